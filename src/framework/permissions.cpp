/*
 * The match is exact, so MicrophoneAndCamera is refused even on a served page.
 */
#include "framework/permissions.h"

namespace fw {

bool may_grant_permission(const std::string& page_url, PermissionAsk ask, const Bridge& bridge) {
  return ask == PermissionAsk::Microphone && bridge.is_served(page_url);
}

}  // namespace fw
