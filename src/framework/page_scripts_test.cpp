/*
 * Checks the generated scripts as plain text, without running them: where the key appears and how
 * values are quoted.
 */
#include "framework/page_scripts.h"

#include <gtest/gtest.h>

#include "framework/events.h"

namespace fw {
namespace {

TEST(PageScripts, TheKeyIsWrittenIntoTheBridgeScriptOnly) {
  std::string s = bridge_script("0123456789abcdefghij");
  EXPECT_NE(s.find("var key = \"0123456789abcdefghij\";"), std::string::npos);
  // No placeholder may remain once the key is in.
  EXPECT_EQ(s.find("__PALVENTO_BRIDGE_KEY__"), std::string::npos);
  EXPECT_NE(s.find("window.webkit.messageHandlers"), std::string::npos);
  EXPECT_EQ(opener_script().find("0123456789abcdefghij"), std::string::npos);
  EXPECT_NE(opener_script().find("plugin:opener|open_url"), std::string::npos);
}

TEST(PageScripts, EventScriptQuotesNameAndPayload) {
  EXPECT_EQ(event_script("vq:update-progress", Json{{"event", "Started"}}),
            "window.dispatchEvent(new CustomEvent(\"vq:update-progress\", { detail: {\"event\":\"Started\"} }));");
  // The name tries to close the string and the call. Its quotes come out escaped, so it stays one
  // literal, and a null payload is written as null.
  EXPECT_EQ(event_script("x\"); alert(1); (\"", nullptr),
            "window.dispatchEvent(new CustomEvent(\"x\\\"); alert(1); (\\\"\", { detail: null }));");
}

}  // namespace
}  // namespace fw
