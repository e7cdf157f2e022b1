#pragma once
// The resource packer used when the executable is built: every file of the interface's built
// folder becomes one brotli stream; scripts yield their policy hashes, pages their inline ones.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace palvento::context {

struct PackedFile {
  std::string path;        // "/assets/index-abc.js"
  std::uint64_t offset = 0, stored = 0, size = 0;
  std::string content_type;
};

struct PackResult {
  std::vector<PackedFile> files;  // sorted by path (byte order)
  std::string blob;               // the compressed streams back to back
  std::vector<std::string> script_hashes;                          // "'sha256-...'"
  std::vector<std::pair<std::string, std::string>> page_hashes;    // page path, hash
  std::size_t compressed_now = 0, from_cache = 0;
};

std::string_view content_type_for(std::string_view path);

// "'sha256-" + base64(SHA-256(bytes)) + "'"
std::string script_hash(std::string_view bytes);

// The bodies of a page's inline scripts (script elements without a src attribute).
std::vector<std::string> inline_scripts(std::string_view html);

std::string brotli_compress(std::string_view bytes);

// Packs `dir`; compressed streams are kept in `cache_dir` by content hash (none when empty).
PackResult pack_folder(const std::filesystem::path& dir, const std::filesystem::path& cache_dir,
                       unsigned threads = 8);

}  // namespace palvento::context
