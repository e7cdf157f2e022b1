/*
 * Checks the argument reader by parsing small JSON objects, reading one or two keys and comparing
 * the full refusal text. The texts are compared whole because a caller receives them as they are,
 * so a change of wording in the reader has to be made here too.
 */
#include "shell/args.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using fw::Json;

struct PortCase {
  const char* json;
  const char* error;  // empty: accepted
};

// Covers both ends of the range, the first value past each end, and the wrong types. The two
// wordings differ: a whole number out of range is an invalid value, anything else an invalid type.
TEST(ArgReader, PortRangeAndType) {
  const PortCase cases[] = {
      {R"({"port":0})", ""},
      {R"({"port":65535})", ""},
      {R"({"port":65536})", "invalid args `port` for command `print_raw`: invalid value: integer `65536`, expected u16"},
      {R"({"port":-1})", "invalid args `port` for command `print_raw`: invalid value: integer `-1`, expected u16"},
      {R"({"port":9100.5})", "invalid args `port` for command `print_raw`: invalid type: floating point `9100.5`, expected u16"},
      {R"({"port":"9100"})", "invalid args `port` for command `print_raw`: invalid type: a string, expected u16"},
      {R"({"port":null})", "invalid args `port` for command `print_raw`: invalid type: null, expected u16"},
      {R"({})", "command print_raw missing required key port"},
  };
  for (const auto& c : cases) {
    Json args = Json::parse(c.json);
    // `args` has a name of its own because the reader refers to it and does not copy it.
    ArgReader r("print_raw", args);
    auto p = r.port("port");
    EXPECT_EQ(r.error(), c.error) << c.json;
    // A value comes back exactly when no error was recorded.
    EXPECT_EQ(p.has_value(), std::string(c.error).empty()) << c.json;
  }
}

TEST(ArgReader, BytesEveryElementChecked) {
  Json ok = Json::parse(R"({"bytes":[0,27,255]})");
  ArgReader a("print_raw", ok);
  EXPECT_EQ(a.bytes("bytes"), (std::vector<std::uint8_t>{0, 27, 255}));

  // In the first two rows the leading 1 is fine, so the refusal shows that checking goes on past
  // the first element.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"bytes":[1,256]})", "invalid value: integer `256`, expected u8"},
      {R"({"bytes":[1,-2]})", "invalid value: integer `-2`, expected u8"},
      {R"({"bytes":[1.5]})", "invalid type: floating point `1.5`, expected u8"},
      {R"({"bytes":"AAEC"})", "invalid type: a string, expected a sequence"},
  };
  for (const auto& [json, why] : bad) {
    Json args = Json::parse(json);
    ArgReader r("print_raw", args);
    EXPECT_FALSE(r.bytes("bytes"));
    EXPECT_EQ(r.error(), std::string("invalid args `bytes` for command `print_raw`: ") + why) << json;
  }
}

TEST(ArgReader, FirstProblemWinsAndUnknownKeysAreIgnored) {
  Json args = Json::parse(R"({"port":70000,"extra":true})");
  ArgReader r("print_raw", args);
  // The results are dropped on purpose: the recorded error is what counts. Read alone, 70000 would
  // be refused as above 65535.
  r.text("host");   // missing: reported
  r.port("port");   // also bad, but later
  EXPECT_EQ(r.error(), "command print_raw missing required key host");

  Json fine = Json::parse(R"({"expected":"S","unused":[1,2]})");
  ArgReader t("oauth_await", fine);
  EXPECT_EQ(t.text("expected"), "S");
  EXPECT_FALSE(t.failed());
}

}  // namespace
}  // namespace shell
