// The scheme's path of a requested address and the lookup in the embedded resource table, on
// any address the window could ask for.
#include <brotli/encode.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "context/resources.h"
#include "framework/scheme.h"

namespace {

using palvento::context::TableEntry;

// A small table packed the way the build packs the interface: paths sorted, streams compressed.
struct Table {
  std::vector<std::string> paths = {"/assets/app.js", "/assets/app.css", "/index.html", "/sub/index.html", "/x y.txt"};
  std::vector<std::string> bodies;
  std::string blob;
  std::vector<TableEntry> entries;
  std::vector<const char*> scripts = {"'sha256-abc'"};
  std::vector<palvento::context::PageHash> pages = {{"/index.html", "'sha256-def'"}};
  fw::AppContext ctx;

  Table() {
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      std::string body = "body of " + p;
      std::string packed(BrotliEncoderMaxCompressedSize(body.size()), '\0');
      std::size_t n = packed.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                            reinterpret_cast<const std::uint8_t*>(body.data()), &n,
                            reinterpret_cast<std::uint8_t*>(packed.data()));
      entries.push_back({p.c_str(), blob.size(), n, body.size(),
                         p.ends_with(".html") ? "text/html; charset=utf-8" : "text/plain"});
      blob += packed.substr(0, n);
    }
    palvento::context::PackedTable t{entries.data(), entries.size(),
                                     reinterpret_cast<const unsigned char*>(blob.data()), blob.size(),
                                     scripts.data(), scripts.size(), pages.data(), pages.size()};
    ctx.resources = std::make_shared<palvento::context::EmbeddedResources>(t);
    ctx.csp = "default-src 'self'; script-src 'self'";
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Table table;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string path = fw::request_path(text);
  if (!path.empty() && path[0] != '/') __builtin_trap();
  auto r = fw::serve(table.ctx, path, {"n0nce"});
  if (r.status == 200 && r.body.rfind("body of ", 0) != 0) __builtin_trap();
  // The address part after the origin, looked up as it stands.
  (void)table.ctx.resources->get(text);
  (void)table.ctx.resources->page_hashes(text);
  return 0;
}
