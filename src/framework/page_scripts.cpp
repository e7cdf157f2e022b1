/*
 * Produces the script texts to inject, writing keys, names and payloads as JSON literals so that
 * quotes inside them cannot end the string.
 */
#include "framework/page_scripts.h"

#include "framework/command.h"
#include "framework/events.h"
#include "framework/page_scripts_data.h"

#include <string_view>

namespace fw {

std::string bridge_script(const std::string& key) {
  std::string text = page_script_text::kBridge;
  // The marker includes its quotes because dump() writes its own pair.
  static constexpr std::string_view marker = "\"__PALVENTO_BRIDGE_KEY__\"";
  auto at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), Json(key).dump());
  return text;
}

std::string opener_script() { return page_script_text::kOpener; }

std::string event_script(const std::string& name, const Json& payload) {
  // Invalid UTF-8 becomes the replacement character; the default handler would throw.
  auto text = [](const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); };
  return "window.dispatchEvent(new CustomEvent(" + text(name) + ", { detail: " + text(payload) + " }));";
}

}  // namespace fw
