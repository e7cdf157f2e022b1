/*
 * Tests packing a folder and serving its files, from disk to response. Fixture writes a small site
 * to a temporary folder, pack_folder turns it into a PackResult, Owned lays a PackedTable over
 * that result, and EmbeddedResources answers lookups from the table. The table holds raw pointers,
 * so an Owned must outlive the provider that reads it. The last tests call the script scanner and
 * the content type lookup directly.
 */
#include "context/resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "context/pack.h"
#include "framework/scheme.h"

namespace palvento::context {
namespace {

namespace fs = std::filesystem;

// The destructor deletes the folder, so pass this by reference: a copy going out of scope would
// delete the folder the original still uses.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("palvento-pack-" + std::to_string(std::random_device{}()));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  void write(const std::string& rel, const std::string& bytes) const {
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel, std::ios::binary) << bytes;
  }
};

// A packed folder with its own storage, served through the same provider as the shell's.
struct Owned {
  PackResult r;
  std::vector<TableEntry> entries;
  std::vector<const char*> scripts;
  std::vector<PageHash> pages;
  PackedTable table{};
  // pr is moved into r before an address is taken, because the c_str() and data() pointers lead
  // into r and the three vectors. table is filled last, once push_back can no longer move the
  // elements; nothing here may change after that.
  explicit Owned(PackResult pr) : r(std::move(pr)) {
    for (const auto& f : r.files) entries.push_back({f.path.c_str(), f.offset, f.stored, f.size, f.content_type.c_str()});
    for (const auto& h : r.script_hashes) scripts.push_back(h.c_str());
    for (const auto& [p, h] : r.page_hashes) pages.push_back({p.c_str(), h.c_str()});
    table = {entries.data(), entries.size(), reinterpret_cast<const unsigned char*>(r.blob.data()), r.blob.size(),
             scripts.data(), scripts.size(), pages.data(), pages.size()};
  }
};

// A fixed seed repeats the same bytes on every run, and noise like this hardly shrinks when
// compressed.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

struct Fixture {
  TempDir web, cache;
  std::string gz = "\x1f\x8b\x08\x00" + random_bytes(5000, 1);  // already compressed, stays as it is
  std::string woff2 = "wOF2" + random_bytes(3000, 2);
  Fixture() {
    web.write("index.html", "<!doctype html><script>window.a=1</script><script type=\"module\" src=\"./assets/m.js\"></script>");
    web.write("assets/m.js", "");
    web.write("assets/w.mjs", "export{}");
    web.write("help/index.html", "<p>help</p>");
    web.write("ocr/lang/eng.traineddata.gz", gz);
    web.write("assets/font.woff2", woff2);
    web.write("tour/en/welcome.mp3", random_bytes(2000, 3));
  }
};

TEST(ResourceTable, PacksEveryFileAndServesItByteForByte) {
  Fixture f;
  Owned t(pack_folder(f.web.path, f.cache.path, 2));
  EmbeddedResources res(t.table);
  ASSERT_EQ(res.size(), 7u);
  EXPECT_EQ(res.get("/ocr/lang/eng.traineddata.gz")->bytes, f.gz);
  EXPECT_EQ(res.get("/assets/font.woff2")->bytes, f.woff2);
  // An empty file is still found: get returns an asset without bytes, while the missing path below
  // returns no asset.
  EXPECT_EQ(res.get("/assets/m.js")->bytes, "");
  EXPECT_EQ(res.get("/ocr/lang/eng.traineddata.gz")->content_type, "application/gzip");
  EXPECT_EQ(res.get("/assets/font.woff2")->content_type, "font/woff2");
  EXPECT_EQ(res.get("/tour/en/welcome.mp3")->content_type, "audio/mpeg");
  EXPECT_FALSE(res.get("/assets/missing.js"));
  EXPECT_FALSE(res.get("assets/m.js"));  // exact paths only
  EXPECT_FALSE(res.get("/ASSETS/m.js"));
}

TEST(ResourceTable, ScriptAndPageHashes) {
  Fixture f;
  Owned t(pack_folder(f.web.path, "", 1));
  EmbeddedResources res(t.table);
  // Over the uncompressed bytes: SHA-256 of the empty file.
  ASSERT_EQ(res.script_hashes().size(), 2u);
  EXPECT_EQ(res.script_hashes()[0], "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(res.script_hashes()[1], script_hash("export{}"));
  // One quote, 7 characters of "sha256-", 44 of base64 for the 32-byte digest and one quote make
  // 53.
  EXPECT_EQ(res.script_hashes()[0].size(), 53u);
  // Only the inline script counts for the page; the one with src is covered by the file hashes
  // above.
  EXPECT_EQ(res.page_hashes("/index.html"), std::vector<std::string>{script_hash("window.a=1")});
  EXPECT_TRUE(res.page_hashes("/help/index.html").empty());
}

TEST(ResourceTable, CacheMakesAnUnchangedRepackCheap) {
  Fixture f;
  PackResult first = pack_folder(f.web.path, f.cache.path, 2);
  EXPECT_EQ(first.compressed_now, 7u);
  PackResult second = pack_folder(f.web.path, f.cache.path, 2);
  EXPECT_EQ(second.compressed_now, 0u);
  EXPECT_EQ(second.from_cache, 7u);
  EXPECT_EQ(second.blob, first.blob);
  f.web.write("assets/w.mjs", "export{b}");
  // One of the seven files has new content, so just that one is compressed again.
  EXPECT_EQ(pack_folder(f.web.path, f.cache.path, 2).compressed_now, 1u);
}

TEST(ResourceTable, ServedThroughTheSchemeWithFallback) {
  Fixture f;
  // Declared before ctx so that it is destroyed after it: the provider copies the PackedTable, not
  // the bytes its pointers lead to.
  Owned t(pack_folder(f.web.path, "", 2));
  fw::AppContext ctx;
  ctx.resources = std::make_shared<EmbeddedResources>(t.table);
  ctx.csp = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
  // An unknown path gets the start page with status 200, which is why the policy checked below
  // carries the hash of index.html's inline script.
  fw::SchemeResponse missing = fw::serve(ctx, "/assets/nothing-here.js", {"N"});
  EXPECT_EQ(missing.status, 200);
  EXPECT_EQ(missing.content_type, "text/html; charset=utf-8");
  std::string csp;
  for (const auto& [k, v] : missing.headers)
    if (k == "Content-Security-Policy") csp = v;
  // script-src is the last directive in ctx.csp, so sources appended to the end belong to it: file
  // hashes, page hashes, then the nonce.
  EXPECT_EQ(csp, "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' " + t.r.script_hashes[0] + " " +
                     t.r.script_hashes[1] + " " + script_hash("window.a=1") + " 'nonce-N'");
  EXPECT_EQ(fw::serve(ctx, "/help", {}).body, "<p>help</p>");
  EXPECT_EQ(fw::serve(ctx, "/ocr/lang/eng.traineddata.gz", {}).body, f.gz);
}

TEST(ResourceTable, MissingFolderPacksNothing) {
  PackResult r = pack_folder("/nonexistent/palvento-web", "", 1);
  EXPECT_TRUE(r.files.empty());
}

TEST(InlineScripts, OnlyScriptsWithoutSrc) {
  // Tag names match in either case, and data-src is not src, so "b" counts as inline.
  EXPECT_EQ(inline_scripts("<SCRIPT>a</SCRIPT><script src=x></script><script data-src=\"y\">b</script>"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(inline_scripts("<script type=module src='./m.js'></script>").empty());
  EXPECT_TRUE(inline_scripts("<script>unterminated").empty());
}

TEST(ContentTypes, ByExtension) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("/a/b.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/a.wasm"), "application/wasm");
  EXPECT_EQ(content_type_for("/models/x/onnx/m.onnx"), "application/octet-stream");
  EXPECT_EQ(content_type_for("/noext"), "application/octet-stream");
  // The dot belongs to the folder, so this name has no extension.
  EXPECT_EQ(content_type_for("/dir.d/noext"), "application/octet-stream");
}

}  // namespace
}  // namespace palvento::context
