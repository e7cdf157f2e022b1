#include "context/capability.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "framework/authority.h"
#include "framework/scope.h"

namespace palvento::context {
namespace {

using fw::Json;

fw::Authority compiled() { return fw::Authority::from_json(resolved_capability()); }

TEST(Capability, GrantsExactly105CommandsToWindowMainOnLocalPages) {
  fw::Authority a = compiled();
  EXPECT_EQ(a.allowed.size(), 105u);
  EXPECT_TRUE(a.denied.empty());
  for (const auto& [key, g] : a.allowed) {
    EXPECT_TRUE(g.local_only) << key;
    EXPECT_EQ(g.windows, std::vector<std::string>{"main"}) << key;
    EXPECT_EQ(g.scope.has_value(), key == "plugin:opener|open_path") << key;
  }
}

TEST(Capability, GroupsPerPlugin) {
  std::map<std::string, int> per;
  for (const auto& [key, g] : compiled().allowed) per[key.substr(7, key.find('|') - 7)]++;
  std::map<std::string, int> expected{{"app", 8},   {"dialog", 1},  {"event", 4},     {"fs", 3},      {"image", 5},
                                      {"menu", 22}, {"opener", 3},  {"path", 8},      {"process", 2}, {"resources", 1},
                                      {"tray", 12}, {"updater", 4}, {"webview", 4},   {"window", 28}};
  EXPECT_EQ(per, expected);
  fw::Authority a = compiled();
  for (const char* k : {"plugin:fs|open", "plugin:fs|write", "plugin:fs|write_file", "plugin:path|resolve_directory",
                        "plugin:path|join", "plugin:updater|download_and_install", "plugin:process|restart",
                        "plugin:webview|internal_toggle_devtools", "plugin:window|internal_toggle_maximize",
                        "plugin:app|framework_version"})
    EXPECT_TRUE(a.allowed.count(k)) << k;
}

TEST(Capability, TheCheckOnCalls) {
  fw::Authority a = compiled();
  EXPECT_TRUE(a.check("plugin:dialog|save", "main", true).ok);
  struct Case {
    const char* key;
    const char* window;
    bool local;
    const char* error;
  } refused[] = {
      {"plugin:dialog|open", "main", true, "plugin:dialog|open not allowed by ACL"},
      {"plugin:dialog|message", "main", true, "plugin:dialog|message not allowed by ACL"},
      {"plugin:dialog|ask", "main", true, "plugin:dialog|ask not allowed by ACL"},
      {"plugin:fs|read_file", "main", true, "plugin:fs|read_file not allowed by ACL"},
      {"plugin:window|close", "main", true, "plugin:window|close not allowed by ACL"},
      {"plugin:window|set_size", "main", true, "plugin:window|set_size not allowed by ACL"},
      {"plugin:dialog|save", "customer", true, "plugin:dialog|save not allowed by ACL"},
      {"plugin:dialog|save", "main", false, "plugin:dialog|save not allowed by ACL"},
      {"plugin:dialog|teleport", "main", true, "plugin:dialog|teleport not found"},
      {"plugin:nothing|here", "main", true, "plugin:nothing|here not found"},
  };
  for (const auto& c : refused) {
    fw::Verdict v = a.check(c.key, c.window, c.local);
    EXPECT_FALSE(v.ok) << c.key;
    EXPECT_EQ(v.error, c.error);
  }
}

TEST(Capability, TheTwoScopes) {
  fw::Authority a = compiled();
  ASSERT_EQ(a.command_scopes.size(), 1u);
  const fw::Scope& s = a.command_scopes.at(1);
  ASSERT_EQ(s.allow.size(), 24u);
  EXPECT_TRUE(s.deny.empty());
  EXPECT_EQ(s.allow[0], Json({{"path", "$DOWNLOAD/**/*.pdf"}}));
  EXPECT_EQ(s.allow[5], Json({{"path", "$DOWNLOAD/**/*.xml"}}));
  EXPECT_EQ(s.allow[6], Json({{"path", "$DOCUMENT/**/*.pdf"}}));
  EXPECT_EQ(s.allow[23], Json({{"path", "$HOME/**/*.xml"}}));
  ASSERT_EQ(a.global_scopes.size(), 1u);
  EXPECT_EQ(a.global_scopes.at("opener").allow,
            Json::parse(R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));

  fw::Verdict v = a.check("plugin:opener|open_path", "main", true);
  ASSERT_TRUE(v.ok);
  fw::PathVars vars{{"$HOME", "/home/c"}, {"$DOWNLOAD", "/home/c/Downloads"},
                    {"$DOCUMENT", "/home/c/Documents"}, {"$DESKTOP", "/home/c/Desktop"}};
  EXPECT_TRUE(fw::scope_allows_path(v.command_scope, "/home/c/Documents/a/bill.pdf", vars));
  EXPECT_FALSE(fw::scope_allows_path(v.command_scope, "/home/c/Documents/a/bill.txt", vars));
  EXPECT_FALSE(fw::scope_allows_path(v.command_scope, "/srv/bill.pdf", vars));
  fw::Verdict url = a.check("plugin:opener|open_url", "main", true);
  EXPECT_TRUE(fw::scope_allows_url(url.global_scope, "tel:100"));
  EXPECT_FALSE(fw::scope_allows_url(url.global_scope, "file:///home/c/x"));
}

TEST(Capability, CatalogueCarriesAllowAndDenyPerCommand) {
  Json cat = permission_catalogue();
  for (const char* m : {"core", "core:app", "core:event", "core:image", "core:menu", "core:path", "core:resources",
                        "core:tray", "core:webview", "core:window", "dialog", "fs", "opener", "process", "updater"})
    EXPECT_TRUE(cat.contains(m)) << m;
  EXPECT_EQ(cat.size(), 15u);
  EXPECT_EQ(cat["core:window"]["permissions"]["deny-set-title"]["deny"], Json({"set_title"}));
  EXPECT_EQ(cat["fs"]["permissions"]["allow-write-file"]["allow"], Json({"open", "write", "write_file"}));
}

TEST(Capability, UnknownReferencesFailTheBuild) {
  Json cat = expand_catalogue(Json::parse(R"({"dialog": {"commands": ["save"]}})"));
  EXPECT_THROW(resolve_capability(cat, Json::parse(R"({"windows":["main"],"permissions":["dialog:allow-open"]})")),
               CapabilityError);
  EXPECT_THROW(resolve_capability(cat, Json::parse(R"({"windows":["main"],"permissions":["nope:default"]})")),
               CapabilityError);
  EXPECT_THROW(resolve_capability(cat, Json::parse(R"({"windows":["main"],"permissions":["plain"]})")),
               CapabilityError);
  Json ok = resolve_capability(cat, Json::parse(R"({"windows":["main"],"permissions":["dialog:allow-save"]})"));
  EXPECT_EQ(ok["allowed"].size(), 1u);
  EXPECT_TRUE(ok["allowed"].contains("plugin:dialog|save"));
}

TEST(Capability, SourcesResolveToTheCompiledTable) {
  auto read = [](const std::string& name) {
    std::ifstream in(std::string(PALVENTO_CONTEXT_SOURCE) + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
  };
  Json cat = expand_catalogue(read("permissions.json"));
  EXPECT_EQ(resolve_capabilities(cat, {read("capability.json"), read("capability-customer.json")}), resolved_capability());
  // The customer screen's own capability grants nothing, and adds nothing to the counter's.
  EXPECT_TRUE(resolve_capability(cat, read("capability-customer.json"))["allowed"].empty());
  EXPECT_EQ(resolve_capability(cat, read("capability.json")), resolved_capability());
}

TEST(Capability, TheCustomerWindowMayCallNoCommandAtAll) {
  fw::Authority a = compiled();
  for (const auto& key : a.known) EXPECT_FALSE(a.check(key, "customer", true).ok) << key;
  EXPECT_TRUE(a.check("plugin:app|version", "main", true).ok);
}

TEST(Capability, SeveralCapabilitiesMergeTheirWindowsPerCommand) {
  Json cat = expand_catalogue(Json::parse(R"({"dialog": {"commands": ["save", "open"]}, "opener": {"commands": ["open_url"],
    "permissions": {"allow-default-urls": {"scope": {"allow": [{"url": "https://*"}]}}}}})"));
  Json main = Json::parse(R"({"windows":["main"],"permissions":["dialog:allow-save"]})");
  Json merged = resolve_capabilities(cat, {main, Json::parse(R"({"windows":["side"],"permissions":["dialog:allow-save","dialog:allow-open"]})")});
  EXPECT_EQ(merged["allowed"]["plugin:dialog|save"]["windows"], Json::parse(R"(["main","side"])"));
  EXPECT_EQ(merged["allowed"]["plugin:dialog|open"]["windows"], Json::parse(R"(["side"])"));
  EXPECT_EQ(resolve_capabilities(cat, {main, Json::parse(R"({"windows":["side"],"permissions":[]})")}), resolve_capability(cat, main));
  EXPECT_THROW(resolve_capabilities(cat, {main, Json::parse(R"({"windows":["side"],"permissions":["opener:allow-default-urls"]})")}),
               CapabilityError);
  EXPECT_THROW(resolve_capabilities(cat, {}), CapabilityError);
}

}  // namespace
}  // namespace palvento::context
