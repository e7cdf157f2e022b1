/*
 * Checks Authority against one small capability parsed from JSON: who is granted a command, which
 * refusal text the others get and which scopes come back.
 */
#include "framework/authority.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

// plugin:dialog|open is known but not allowed, and the absence of a scope appears in both its
// forms, as null and as a missing field.
Authority sample() {
  return Authority::from_json(Json::parse(R"({
    "allowed": {
      "plugin:dialog|save": {"local": true, "windows": ["main"], "scope": null},
      "plugin:opener|open_path": {"local": true, "windows": ["main"], "scope": 1},
      "plugin:opener|open_url": {"local": true, "windows": ["main"]}
    },
    "denied": [],
    "command_scopes": {"1": {"allow": [{"path": "$DOCUMENT/**/*.pdf"}], "deny": []}},
    "global_scopes": {"opener": {"allow": [{"url": "https://*"}], "deny": []}},
    "known": ["plugin:dialog|save", "plugin:dialog|open", "plugin:opener|open_path", "plugin:opener|open_url"]
  })"));
}

TEST(Authority, GrantedFromMainOnLocalPages) {
  Authority a = sample();
  EXPECT_TRUE(a.check("plugin:dialog|save", "main", true).ok);
  Verdict remote = a.check("plugin:dialog|save", "main", false);
  EXPECT_FALSE(remote.ok);
  EXPECT_EQ(remote.error, "plugin:dialog|save not allowed by ACL");
  // The page is local here, so the window alone causes the refusal.
  EXPECT_EQ(a.check("plugin:dialog|save", "customer", true).error, "plugin:dialog|save not allowed by ACL");
}

TEST(Authority, KnownButNotGrantedVersusUnknown) {
  Authority a = sample();
  EXPECT_EQ(a.check("plugin:dialog|open", "main", true).error, "plugin:dialog|open not allowed by ACL");
  // known is consulted before the grants, so a name outside it gets a different text.
  EXPECT_EQ(a.check("plugin:dialog|nope", "main", true).error, "plugin:dialog|nope not found");
}

TEST(Authority, ScopesTravelWithTheVerdict) {
  Authority a = sample();
  Verdict v = a.check("plugin:opener|open_path", "main", true);
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(v.command_scope["allow"][0]["path"], "$DOCUMENT/**/*.pdf");
  EXPECT_EQ(v.global_scope["allow"][0]["url"], "https://*");
  Verdict save = a.check("plugin:dialog|save", "main", true);
  // dialog has no numbered scope and no entry in global_scopes, so both stay null instead of
  // becoming empty lists.
  EXPECT_TRUE(save.command_scope.is_null());
  EXPECT_TRUE(save.global_scope.is_null());
}

}  // namespace
}  // namespace fw
