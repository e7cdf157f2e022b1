#pragma once
// Where a navigation of a window's page may go. Pages of the shell's own origin load in the
// window as before; any other address leaves for the system's own handler under the opener
// plug-in's address rules, or goes nowhere. So a link, a redirect or a script can never put
// another site in the counter's place, where it would also be one step from the bridge.
#include <functional>
#include <string>

#include "framework/authority.h"
#include "framework/bridge.h"
#include "framework/plugin.h"

namespace fw {

enum class NavigationChoice {
  Load,         // stays in the window: the shell's own pages, and a frame's empty or inline document
  OpenOutside,  // handed to the opener plug-in (the system browser for web addresses)
  Refuse,       // neither: the window keeps its page
};

NavigationChoice decide_navigation(const std::string& url, const Bridge& bridge, const Authority& authority,
                                   const std::string& window);

// Hands `url` to the opener plug-in's open_url as a call from `window` would make it, with the
// grant's address rules; `failed` hears the reason when nothing was opened.
void open_outside(const std::string& url, const std::string& window, const Authority& authority,
                  const PluginRegistry& plugins, Runtime* runtime, std::function<void(const std::string&)> failed);

inline constexpr const char kOpenUrlCommand[] = "plugin:opener|open_url";

// The second window a page may open: the customer screen, one of the shell's own pages asked for
// as "?app=customer" (nothing else in the query), from window `main`. Every other new window is
// refused.
inline constexpr const char kCustomerWindow[] = "customer";
bool is_customer_page(const std::string& url, const Bridge& bridge);
bool may_open_window(const std::string& url, const Bridge& bridge, const std::string& from_window);

}  // namespace fw
