#pragma once
// What a page may be granted when it asks the web view for a device or a facility. Only the
// microphone, and only for the shell's own pages: the voice screen records with it. A camera,
// the screen, a location, notifications and everything else are refused, and so is any page
// that is not ours, since the microphone would let it listen in the shop.
#include <string>

#include "framework/bridge.h"

namespace fw {

enum class PermissionAsk {
  Microphone,            // user media, audio only
  Camera,                // user media, video only
  MicrophoneAndCamera,   // user media, both
  Screen,                // display capture
  Other,                 // location, notifications, pointer lock, media keys, ...
};

// `page_url` is the address of the page that asks.
bool may_grant_permission(const std::string& page_url, PermissionAsk ask, const Bridge& bridge);

}  // namespace fw
