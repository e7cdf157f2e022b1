#pragma once
// The platform pieces the plug-in commands need, as small interfaces: the backend (gtk/) gives
// the real ones, tests give fakes. Nothing here includes a platform header.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw::plugins {

struct FileFilter {
  std::string name;                     // "CSV"
  std::vector<std::string> extensions;  // {"csv"}
};

struct SaveOptions {
  std::optional<std::string> default_path;  // proposed folder and file name
  std::vector<FileFilter> filters;
  std::string title;
};

// The system's save dialog. `done` runs once on the event-loop thread with the chosen path, or
// nothing when the user cancelled.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  virtual void save(const SaveOptions& options, void* parent_window,
                    std::function<void(std::optional<std::string>)> done) = 0;
};

// The system's own handlers for addresses and files. Each returns an error text, or nothing.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual std::optional<std::string> open_url(const std::string& url) = 0;
  virtual std::optional<std::string> open_path(const std::string& path) = 0;
  virtual std::optional<std::string> reveal(const std::string& path) = 0;
};

// One HTTP GET for the updater, blocking; run on the worker pool.
struct HttpGet {
  std::string url;
  bool allow_plain_http = false;  // tests only; production reads over https alone
  std::size_t max_bytes = 0;
  // Called as data arrives: the announced total (if any) and the size of the new chunk.
  std::function<void(std::optional<std::uint64_t> total, std::size_t chunk)> progress;
};

struct HttpResponse {
  bool ok = false;  // a 200 answer read whole
  long status = 0;
  std::string body;
  std::string error;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse get(const HttpGet& request) = 0;
};

}  // namespace fw::plugins
