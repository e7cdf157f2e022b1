#include "context/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "context/build_settings.h"
#include "context/resources.h"

namespace palvento::context {
namespace {

TEST(Config, IdentityWindowAndPackage) {
  fw::AppContext ctx = build_context(nullptr);
  EXPECT_EQ(ctx.identity.product_name, "Palvento");
  EXPECT_EQ(ctx.identity.version, "0.7.2");
  EXPECT_EQ(ctx.identity.identifier, "com.morvanta.palvento");
  ASSERT_EQ(ctx.windows.size(), 1u);
  const fw::WindowConfig& w = ctx.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Palvento");
  EXPECT_EQ(w.width, 1440);
  EXPECT_EQ(w.height, 900);
  EXPECT_EQ(w.min_width, 1024);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_TRUE(w.center);
  EXPECT_EQ(ctx.package.name, "Palvento");
  EXPECT_EQ(ctx.package.authors, "Morvanta");
  EXPECT_EQ(ctx.package.description, "Morvanta Quorvel \u2014 desktop billing");
  EXPECT_EQ(ctx.package.package_name, "quorvel-desktop");
  EXPECT_EQ((std::array{ctx.package.major, ctx.package.minor, ctx.package.patch}), (std::array{0, 7, 2}));
  EXPECT_EQ(ctx.icon_rgba.size(), 1024u);
  EXPECT_EQ(ctx.authority.allowed.size(), 105u);
  EXPECT_TRUE(ctx.dev_url.empty());  // a released shell serves the embedded table
  EXPECT_FALSE(ctx.devtools);
  EXPECT_EQ(ctx.csp.rfind("default-src 'self'; base-uri 'self';", 0), 0u);
}

TEST(Config, TheBuiltApiBaseJoinsConnectSrc) {
  fw::AppContext ctx = build_context(nullptr);
  std::string origin = origin_of(PALVENTO_API_BASE);
  std::string expected = "connect-src 'self'" + (origin.empty() ? std::string() : " " + origin);
  EXPECT_NE(ctx.csp.find(expected), std::string::npos) << ctx.csp;
}

TEST(Config, UpdaterSettings) {
  fw::Json s = plugin_settings("https://www.maker.example/updates/counter/latest.json", "UKVZ");
  EXPECT_EQ(s["updater"]["endpoints"], fw::Json({"https://www.maker.example/updates/counter/latest.json"}));
  EXPECT_EQ(s["updater"]["pubkey"], "UKVZ");
  EXPECT_EQ(s["updater"]["windows"]["installMode"], "passive");
  EXPECT_EQ(s.size(), 1u);  // the other plug-ins run without settings
  EXPECT_TRUE(plugin_settings("", "")["updater"]["endpoints"].empty());
}

TEST(Config, CompiledTableHasTheStartPage) {
  auto res = embedded_resources();
  if (!res->contains("/index.html")) {
    // CI builds the interface before the shell, so there a missing page is a fault of its set-up.
    const char* ci = std::getenv("CI");
    if (ci && (std::string_view(ci) == "true" || std::string_view(ci) == "1"))
      FAIL() << "the interface was not built before this shell (make build-web first)";
    GTEST_SKIP() << "the interface was not built before this shell";
  }
  auto page = res->get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  EXPECT_NE(page->bytes.find("<div id=\"root\">"), std::string::npos);
  EXPECT_FALSE(res->script_hashes().empty());
}

}  // namespace
}  // namespace palvento::context
