#include "context/pack.h"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace palvento::context {

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file_atomically(const fs::path& p, std::string_view bytes) {
  fs::path tmp = p;
  tmp += ".tmp" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
}

std::string sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr))
    throw std::runtime_error("SHA-256 failed");
  return std::string(reinterpret_cast<char*>(digest), len);
}

std::string hex(std::string_view raw) {
  static constexpr char d[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string base64(std::string_view raw) {
  std::string out(4 * ((raw.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

constexpr std::size_t kLargeFile = 4u << 20;
int quality_for(std::size_t size) { return size > kLargeFile ? 9 : 11; }

}  // namespace

std::string_view content_type_for(std::string_view path) {
  static const std::map<std::string, std::string_view, std::less<>> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".md", "text/markdown; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".onnx", "application/octet-stream"},
      {".gz", "application/gzip"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
  };
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  auto it = types.find(lower(path.substr(dot)));
  return it == types.end() ? std::string_view("application/octet-stream") : it->second;
}

std::string script_hash(std::string_view bytes) { return "'sha256-" + base64(sha256(bytes)) + "'"; }

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> out;
  std::string low = lower(html);
  std::size_t pos = 0;
  while ((pos = low.find("<script", pos)) != std::string::npos) {
    std::size_t tag_end = low.find('>', pos);
    if (tag_end == std::string::npos) break;
    std::string_view tag = std::string_view(low).substr(pos, tag_end - pos);
    std::size_t close = low.find("</script", tag_end);
    if (close == std::string::npos) break;
    bool has_src = false;
    for (std::size_t at = tag.find("src"); at != std::string_view::npos; at = tag.find("src", at + 3)) {
      char before = at > 0 ? tag[at - 1] : ' ';
      std::size_t after = at + 3;
      while (after < tag.size() && tag[after] == ' ') ++after;
      if (std::isspace(static_cast<unsigned char>(before)) && after < tag.size() && tag[after] == '=') has_src = true;
    }
    if (!has_src) out.emplace_back(html.substr(tag_end + 1, close - tag_end - 1));
    pos = close + 8;
  }
  return out;
}

std::string brotli_compress(std::string_view bytes) {
  int quality = quality_for(bytes.size());
  int window = bytes.size() > kLargeFile ? 24 : BROTLI_DEFAULT_WINDOW;
  std::size_t cap = BrotliEncoderMaxCompressedSize(bytes.size());
  if (cap == 0) cap = bytes.size() + 1024;
  std::string out(cap, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, window, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

PackResult pack_folder(const fs::path& dir, const fs::path& cache_dir, unsigned threads) {
  PackResult r;
  if (!fs::is_directory(dir)) return r;
  std::vector<fs::path> paths;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) paths.push_back(e.path());
  struct Work {
    std::string path, raw, stored;
    bool cached = false;
  };
  std::vector<Work> work(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    work[i].path = "/" + fs::relative(paths[i], dir).generic_string();
  std::sort(work.begin(), work.end(), [](const Work& a, const Work& b) { return a.path < b.path; });
  if (!cache_dir.empty()) fs::create_directories(cache_dir);

  std::atomic<std::size_t> next{0};
  std::mutex err_mu;
  std::string error;
  auto worker = [&] {
    for (std::size_t i; (i = next++) < work.size();) {
      try {
        Work& w = work[i];
        w.raw = read_file(dir / w.path.substr(1));
        fs::path cached;
        if (!cache_dir.empty()) {
          cached = cache_dir / (hex(sha256(w.raw)) + "-q" + std::to_string(quality_for(w.raw.size())) + ".br");
          if (fs::exists(cached)) {
            w.stored = read_file(cached);
            w.cached = true;
            continue;
          }
        }
        w.stored = brotli_compress(w.raw);
        if (!cached.empty()) write_file_atomically(cached, w.stored);
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(err_mu);
        error = e.what();
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::max(1u, threads); ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  if (!error.empty()) throw std::runtime_error(error);

  for (auto& w : work) {
    PackedFile f{w.path, r.blob.size(), w.stored.size(), w.raw.size(), std::string(content_type_for(w.path))};
    r.blob += w.stored;
    (w.cached ? r.from_cache : r.compressed_now)++;
    if (w.path.ends_with(".js") || w.path.ends_with(".mjs")) r.script_hashes.push_back(script_hash(w.raw));
    if (w.path.ends_with(".html"))
      for (const auto& s : inline_scripts(w.raw)) r.page_hashes.emplace_back(w.path, script_hash(s));
    r.files.push_back(std::move(f));
  }
  return r;
}

}  // namespace palvento::context
