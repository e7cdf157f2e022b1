#pragma once
// Self-update: read the release manifest over https from the configured endpoint, offer only a
// newer version, download the file it names for this platform, verify its minisign signature
// over the exact downloaded bytes with the configured key, and only then replace the executable
// (atomically; the page asks the process plug-in to restart afterwards).
//
// The release manifest the endpoint serves:
//   {"version": "0.7.3", "notes": "...", "pub_date": "2026-12-01T00:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://.../palvento", "signature": "<base64 of the .minisig file>"}}}
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/command.h"
#include "framework/plugins/platform.h"

namespace fw::plugins {

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // release manifest addresses, tried in order
  std::string pubkey;                  // base64 of the minisign public-key file
  std::string current_version;         // the package version
  std::string platform;                // manifest key of this build, "linux-x86_64"
  std::string executable_path;         // the file that install replaces
  bool allow_plain_http = false;       // tests only, loopback only: never set from the application's settings
  std::size_t max_manifest_bytes = 1 << 20;
  std::size_t max_download_bytes = std::size_t{512} << 20;
};

// The updater settings of the application context ({endpoints, pubkey, ...}) plus the version.
UpdaterConfig updater_config(const Json& settings, const std::string& current_version);

// Semantic versions ("1.2.3", "v1.2.3-beta.2+build"): <0, 0 or >0; nothing when either is not one.
std::optional<int> compare_versions(const std::string& a, const std::string& b);

struct Release {
  std::string version;
  std::string date;
  std::string notes;
  std::string url;
  std::string signature;
};

class Updater {
 public:
  explicit Updater(HttpClient& http) : http_(http) {}

  // A newer release, nothing when there is none, or the error text.
  struct Check {
    std::optional<Release> release;
    std::string error;
  };
  Check check(const UpdaterConfig& config);

  // Fetches and verifies the release found by the last check. `progress` is called with the
  // announced total and each chunk's size. Returns the error text, or nothing.
  using Progress = std::function<void(std::optional<std::uint64_t> total, std::size_t chunk)>;
  std::optional<std::string> download(const UpdaterConfig& config, const Progress& progress);

  // Puts the verified download in place of the executable.
  std::optional<std::string> install(const UpdaterConfig& config);

 private:
  HttpClient& http_;
  std::mutex mu_;
  std::optional<Release> pending_;
  std::optional<std::string> verified_;  // bytes whose signature checked out
  std::string verified_version_;
  bool downloading_ = false;
};

// Replaces `target` with `bytes`: a new file beside it, synced, then renamed over it.
std::optional<std::string> replace_file_atomically(const std::string& target, const std::string& bytes);

}  // namespace fw::plugins
