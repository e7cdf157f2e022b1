#pragma once
// The application context the builder is given: identity, windows, policy, plug-in settings,
// package information, the embedded resources and the runtime authority. Built once, read-only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/authority.h"
#include "framework/command.h"

namespace fw {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

struct WindowConfig {
  std::string label;
  std::string url;  // page of the embedded resources ("index.html")
  std::string title;
  int width = 800, height = 600;
  int min_width = 0, min_height = 0;
  bool center = false;
};

struct PackageInfo {
  std::string name, version, authors, description, package_name;
  int major = 0, minor = 0, patch = 0;
};

// One file of the interface as served: decompressed bytes.
struct Asset {
  std::string path;
  std::string_view content_type;
  std::string bytes;
};

class ResourceProvider {
 public:
  virtual ~ResourceProvider() = default;
  // Exact path ("/index.html"); nothing when absent.
  virtual std::optional<Asset> get(std::string_view path) const = 0;
  virtual bool contains(std::string_view path) const = 0;
  // CSP sources ("'sha256-...'") of every script file.
  virtual const std::vector<std::string>& script_hashes() const = 0;
  // Hashes of the inline scripts of one page.
  virtual std::vector<std::string> page_hashes(std::string_view path) const = 0;
};

struct AppContext {
  Identity identity;
  std::vector<WindowConfig> windows;
  std::string csp;          // the base policy; script-src is extended per page when served
  std::string dev_url;      // non-empty only in development builds: load the page from here
  bool devtools = false;    // developer tools may be toggled (development builds only)
  Json plugin_settings = Json::object();
  PackageInfo package;
  std::vector<std::uint8_t> icon_rgba;  // 16 x 16 RGBA
  std::shared_ptr<const ResourceProvider> resources;
  Json permission_catalogue;
  Authority authority;
};

}  // namespace fw
