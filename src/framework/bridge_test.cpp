/*
 * Drives Bridge::dispatch with JSON messages and checks the result or the exact refusal text.
 * Fixture wires a bridge to a small authority, two plug-ins and a native handler that counts its
 * calls; msg builds a message and call sends it and returns the answer. The tests follow the order
 * of the bridge's checks, from malformed text over key, window and page to the plug-in and native
 * routes.
 */
#include "framework/bridge.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace fw {
namespace {

const std::string kKey = "0123456789abcdefghij";
const CallOrigin kServed{"main", "palvento://app/index.html"};

// The bridge stores the addresses of authority and plugins, and its handler captures this, so a
// Fixture must stay where it was built. bridge is declared last because its initialiser needs the
// other members.
struct Fixture {
  Authority authority;
  PluginRegistry plugins;
  int native_calls = 0;
  Bridge bridge;

  Fixture()
      : authority(Authority::from_json(Json::parse(R"({
          "allowed": {"plugin:dialog|save": {"local": true, "windows": ["main"]},
                      "plugin:app|version": {"local": true, "windows": ["main"]},
                      "plugin:fs|write_file": {"local": true, "windows": ["main"]}},
          "known": ["plugin:dialog|save", "plugin:dialog|open", "plugin:app|version", "plugin:fs|write_file"]})"))),
        bridge(kKey, "palvento://app", "", &authority, &plugins,
               [this](const Invocation& inv, Reply r) {
                 // Counted before answering or throwing, so a count of 0 proves that a refused
                 // call did not get this far.
                 ++native_calls;
                 if (inv.command == "vault_get") r(Outcome::success(nullptr));
                 else if (inv.command == "boom") throw std::runtime_error("bad");
                 else r(Outcome::failure("Command " + inv.command + " not found"));
               },
               nullptr) {
    // Plug-ins can be added after the bridge is built, since it holds a pointer to the registry
    // and looks handlers up at each call.
    Plugin dialog{"dialog", {}, {}};
    dialog.command("save", [](const Invocation& inv, Reply r) { r(Outcome::success(inv.args)); });
    plugins.add(dialog);
    Plugin app{"app", {}, {}};
    app.command("version", [](const Invocation&, Reply r) {
      r(Outcome::success("0.7.2"));
      r(Outcome::success("again"));  // a second answer is dropped
    });
    plugins.add(app);
  }

  // Suits only handlers that answer before dispatch returns, as the lambda refers to locals of
  // this function. A missing or second answer fails the count.
  Outcome call(const std::string& message, const CallOrigin& origin = kServed) {
    std::optional<Outcome> got;
    int answers = 0;
    bridge.dispatch(message, origin, [&](Outcome o) {
      ++answers;
      got = std::move(o);
    });
    EXPECT_EQ(answers, 1) << message;
    return got.value_or(Outcome::failure("<no answer>"));
  }
  static std::string msg(const std::string& command, const std::string& key = kKey, Json args = Json::object()) {
    return Json{{"key", key}, {"command", command}, {"args", args}}.dump();
  }
};

TEST(Bridge, MalformedMessagesAreRefused) {
  Fixture f;
  // The cases cover text that is not JSON, JSON that is not an object, a missing or non-string key
  // or command, and args given as an array.
  for (const char* bad : {"", "not json", "[]", "42", "{\"key\":1,\"command\":\"vault_get\"}",
                          "{\"command\":\"vault_get\"}", "{\"key\":\"0123456789abcdefghij\"}",
                          "{\"key\":\"0123456789abcdefghij\",\"command\":\"vault_get\",\"args\":[1]}",
                          "{\"key\":\"0123456789abcdefghij\",\"command\":7}"}) {
    Outcome o = f.call(bad);
    EXPECT_FALSE(o.ok) << bad;
    EXPECT_EQ(o.error, refusal::kMalformed) << bad;
  }
  EXPECT_EQ(f.native_calls, 0);
}

TEST(Bridge, KeyWindowAndPageAreCheckedBeforeAnything) {
  Fixture f;
  // This key differs from kKey only in the case of its last letter.
  EXPECT_EQ(f.call(Fixture::msg("vault_get", "0123456789abcdefghiJ")).error, refusal::kBadKey);
  EXPECT_EQ(f.call(Fixture::msg("vault_get", "")).error, refusal::kBadKey);
  // The customer screen's window reaches none of the six native commands.
  for (const char* c : {"print_raw", "oauth_start", "oauth_await", "vault_set", "vault_get", "vault_delete"})
    EXPECT_EQ(f.call(Fixture::msg(c), {"customer", "palvento://app/index.html?app=customer"}).error,
              refusal::wrong_window(c, "customer"));
  EXPECT_EQ(f.call(Fixture::msg("vault_get"), {"main", "https://evil.example/"}).error,
            refusal::foreign_page("vault_get"));
  // The grant is for local pages, so this refusal comes from Authority and not from foreign_page.
  EXPECT_EQ(f.call(Fixture::msg("plugin:dialog|save"), {"main", "https://evil.example/"}).error,
            "plugin:dialog|save not allowed by ACL");
  // Has to stand before the accepted call below, which raises the counter.
  EXPECT_EQ(f.native_calls, 0);
  Outcome ok = f.call(Fixture::msg("vault_get"));
  EXPECT_TRUE(ok.ok);
  // null is a valid result; ok is what tells it from a refusal.
  EXPECT_TRUE(ok.value.is_null());
}

TEST(Bridge, PluginCommandsPassTheCapabilityCheck) {
  Fixture f;
  Outcome save = f.call(Fixture::msg("plugin:dialog|save", kKey, {{"defaultPath", "/x.pdf"}}));
  ASSERT_TRUE(save.ok);
  EXPECT_EQ(save.value["defaultPath"], "/x.pdf");
  EXPECT_EQ(f.call(Fixture::msg("plugin:dialog|open")).error, "plugin:dialog|open not allowed by ACL");
  EXPECT_EQ(f.call(Fixture::msg("plugin:dialog|nothing")).error, "plugin:dialog|nothing not found");
  // Neither this name nor the next is in known, so Authority refuses them before dispatch splits
  // the command at the bar.
  EXPECT_EQ(f.call(Fixture::msg("plugin:")).error, "plugin: not found");
  EXPECT_EQ(f.call(Fixture::msg("plugin:|")).error, "plugin:| not found");
  // Granted, but no plug-in answers it in this build.
  EXPECT_EQ(f.call(Fixture::msg("plugin:fs|write_file")).error, "plugin:fs|write_file not found");
  // The plug-in answers twice; call also checks that just the first answer arrives.
  EXPECT_EQ(f.call(Fixture::msg("plugin:app|version")).value, "0.7.2");
}

TEST(Bridge, NativeCommandsGoToTheHandlerWhichNamesUnknownOnes) {
  Fixture f;
  EXPECT_EQ(f.call(Fixture::msg("Vault_get")).error, "Command Vault_get not found");
  EXPECT_EQ(f.call(Fixture::msg("boom")).error, "boom failed: bad");  // a throwing handler
  // With a null handler the bridge gives the not-found text itself.
  Bridge bare(kKey, "palvento://app", "", &f.authority, &f.plugins, nullptr, nullptr);
  std::optional<Outcome> got;
  bare.dispatch(Fixture::msg("vault_get"), kServed, [&](Outcome o) { got = o; });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->error, "Command vault_get not found");
}

TEST(Bridge, ServedPagesAreOnOurOriginOnly) {
  Fixture f;
  EXPECT_TRUE(f.bridge.is_served("palvento://app/index.html"));
  EXPECT_TRUE(f.bridge.is_served("palvento://app"));
  // The character after the origin decides: "?" ends it, while the "." and "x" in the cases below
  // continue the host name.
  EXPECT_TRUE(f.bridge.is_served("palvento://app?x=1"));
  EXPECT_FALSE(f.bridge.is_served("palvento://app.evil/index.html"));
  EXPECT_FALSE(f.bridge.is_served("palvento://appx/"));
  EXPECT_FALSE(f.bridge.is_served("https://palvento://app/"));
  // The development origin is empty here, and even an empty address must not match it.
  EXPECT_FALSE(f.bridge.is_served(""));
  EXPECT_FALSE(f.bridge.is_served("http://127.0.0.1:5174/"));  // no development server in release
}

}  // namespace
}  // namespace fw
