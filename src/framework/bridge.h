#pragma once
// The command bridge: every call from the page passes here. Checks, in order: a well-formed
// message {key, command, args}; the per-process key; window "main"; a page the shell served.
// Then "plugin:" commands pass the capability check and go to their plug-in; every other name
// goes to the application's own command handler.
#include <string>

#include "framework/authority.h"
#include "framework/command.h"
#include "framework/plugin.h"

namespace fw {

struct CallOrigin {
  std::string window_label;
  std::string page_url;  // the address of the page the call came from
};

class Bridge {
 public:
  Bridge(std::string key, std::string served_origin, std::string dev_origin,
         const Authority* authority, const PluginRegistry* plugins, Handler native,
         Runtime* runtime);

  // `message` is the JSON text the page posted. `reply` is called exactly once.
  void dispatch(const std::string& message, const CallOrigin& origin, Reply reply) const;

  // True for addresses on the shell's own scheme origin (or the development server's).
  bool is_served(const std::string& url) const;

  static constexpr const char* kMainWindow = "main";

 private:
  std::string key_;
  std::string served_origin_;  // "palvento://app"
  std::string dev_origin_;     // "" in release builds
  const Authority* authority_;
  const PluginRegistry* plugins_;
  Handler native_;
  Runtime* runtime_;
};

// Refusal texts of the bridge itself.
namespace refusal {
inline constexpr const char* kMalformed = "invalid bridge message";
inline constexpr const char* kBadKey = "invalid bridge key";
std::string not_found(const std::string& command);            // "Command {} not found"
std::string wrong_window(const std::string& command, const std::string& window);
std::string foreign_page(const std::string& command);
}  // namespace refusal

}  // namespace fw
