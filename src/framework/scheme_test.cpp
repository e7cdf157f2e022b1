/*
 * Checks the lookup order, the HTML policy header, the 404 answer and the address parsing against
 * a small in-memory table. context() builds an AppContext around a MapProvider with three files,
 * and the tests hand it to serve and compare status, body and headers. The three file bodies
 * differ from each other, so a body tells which file answered.
 */
#include "framework/scheme.h"

#include <gtest/gtest.h>

#include <map>

namespace fw {
namespace {

class MapProvider : public ResourceProvider {
 public:
  // std::less<> lets find take a string_view without building a std::string key.
  std::map<std::string, std::string, std::less<>> files;
  std::vector<std::string> hashes{"'sha256-AAA='", "'sha256-BBB='"};
  std::optional<Asset> get(std::string_view path) const override {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    std::string_view type = path.ends_with(".html") ? "text/html; charset=utf-8" : "text/javascript; charset=utf-8";
    return Asset{it->first, type, it->second};
  }
  bool contains(std::string_view path) const override { return files.find(path) != files.end(); }
  const std::vector<std::string>& script_hashes() const override { return hashes; }
  std::vector<std::string> page_hashes(std::string_view path) const override {
    // Inline hashes exist for the full file path alone, so a request for "/help" gets them just
    // when serve passes on the resolved path.
    return path == "/help/index.html" ? std::vector<std::string>{"'sha256-INLINE='"} : std::vector<std::string>{};
  }
};

AppContext context() {
  auto p = std::make_shared<MapProvider>();
  p->files = {{"/index.html", "<start>"}, {"/assets/a.js", "js"}, {"/help/index.html", "<help>"}};
  AppContext ctx;
  ctx.resources = p;
  ctx.csp = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
  return ctx;
}

// Returns the first header of that name, or null. The pointer reaches into r, so r must outlive
// it; a temporary response would leave it dangling.
const std::string* header(const SchemeResponse& r, const std::string& name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return &v;
  return nullptr;
}

TEST(Scheme, LookupFallsBackToDirectoryIndexThenStartPage) {
  AppContext ctx = context();
  struct Case {
    const char* path;
    const char* body;
  } cases[] = {{"/assets/a.js", "js"},  {"/help", "<help>"},          {"/help/", "<help>"},
               {"/", "<start>"},        {"/assets/missing.js", "<start>"}, {"/no/such/page", "<start>"},
               {"/index.html", "<start>"}};
  for (const auto& c : cases) {
    SchemeResponse r = serve(ctx, c.path, {});
    EXPECT_EQ(r.status, 200) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
  }
}

TEST(Scheme, HtmlCarriesThePolicyWithHashesAndNonces) {
  AppContext ctx = context();
  SchemeResponse page = serve(ctx, "/help", {"n1", "n2"});
  ASSERT_NE(header(page, "Content-Security-Policy"), nullptr);
  // The exact comparison also fixes the order: the policy's own sources, then script hashes, page
  // hashes and nonces.
  EXPECT_EQ(*header(page, "Content-Security-Policy"),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-AAA=' 'sha256-BBB=' "
            "'sha256-INLINE=' 'nonce-n1' 'nonce-n2'");
  // A nonce is passed here too, yet a script answer must carry no policy.
  SchemeResponse js = serve(ctx, "/assets/a.js", {"n1"});
  EXPECT_EQ(header(js, "Content-Security-Policy"), nullptr);
  EXPECT_EQ(js.content_type, "text/javascript; charset=utf-8");
}

TEST(Scheme, NoTableAnswersNotFound) {
  AppContext ctx;
  EXPECT_EQ(serve(ctx, "/index.html", {}).status, 404);
}

TEST(Scheme, RequestPathOfOurOriginOnly) {
  EXPECT_EQ(request_path("palvento://app/index.html"), "/index.html");
  EXPECT_EQ(request_path("palvento://app"), "/");
  EXPECT_EQ(request_path("palvento://app/a%20b.js?x=1#frag"), "/a b.js");
  EXPECT_EQ(request_path("palvento://app?x"), "/");
  EXPECT_EQ(request_path("palvento://other/index.html"), "");
  // Shares the origin as a prefix but goes on with 'x', so it is another host.
  EXPECT_EQ(request_path("palvento://appx/index.html"), "");
  EXPECT_EQ(request_path("palvento://app/%zz"), "/%zz");
}

TEST(Scheme, ExtendScriptSrcKeepsDirectiveOrder) {
  EXPECT_EQ(extend_script_src("a; script-src 'self'; b", {"x", "y"}), "a; script-src 'self' x y; b");
  EXPECT_EQ(extend_script_src("script-src 'self'", {"x"}), "script-src 'self' x");
  EXPECT_EQ(extend_script_src("a", {}), "a");
}

}  // namespace
}  // namespace fw
