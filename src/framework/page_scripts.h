#pragma once
// Scripts the framework injects at document start into the top frame of every served page.
#include <string>

namespace fw {

// Name of the script message handler and of the page's bridge object (window.__palvento).
inline constexpr const char kBridgeHandler[] = "palvento";
inline constexpr const char kBridgeGlobal[] = "__palvento";

// Defines window.__palvento.invoke(command, args) -> Promise; the key stays in the closure.
std::string bridge_script(const std::string& key);

// The opener's click rule: a primary-button click, not already handled, without Meta or Alt,
// on a link with an address that opens a new window (target "_blank") or is clicked with
// Ctrl or Shift, whose scheme is http:, https:, mailto: or tel:, goes to open_url instead.
std::string opener_script();

}  // namespace fw
