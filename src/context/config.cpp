#include "context/config.h"

#include "context/build_settings.h"
#include "context/capability.h"
#include "context/resources.h"

namespace palvento::context {

Deployment build_deployment() {
  return Deployment{PALVENTO_API_BASE, PALVENTO_MAKER_API_ORIGIN, PALVENTO_MAKER_WEB_ORIGIN,
                    PALVENTO_CRASH_INGEST_DOMAIN};
}

fw::Json plugin_settings(const std::string& update_endpoint, const std::string& pubkey) {
  fw::Json endpoints = fw::Json::array();
  if (!update_endpoint.empty()) endpoints.push_back(update_endpoint);
  return {{"updater", {{"endpoints", endpoints}, {"pubkey", pubkey}, {"windows", {{"installMode", "passive"}}}}}};
}

std::vector<std::uint8_t> default_window_icon() {
  // A teal disc on a transparent ground.
  std::vector<std::uint8_t> px(16 * 16 * 4, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int dx = 2 * x - 15, dy = 2 * y - 15;
      if (dx * dx + dy * dy > 15 * 15) continue;
      std::uint8_t* p = &px[static_cast<std::size_t>((y * 16 + x) * 4)];
      p[0] = 0x0f, p[1] = 0x76, p[2] = 0x6e, p[3] = 0xff;
    }
  return px;
}

std::shared_ptr<const fw::ResourceProvider> embedded_resources() {
  return std::make_shared<EmbeddedResources>(compiled_table());
}

fw::AppContext build_context(std::shared_ptr<const fw::ResourceProvider> resources) {
  fw::AppContext ctx;
  // Only the update test's second build names another version.
  const std::string version = *PALVENTO_UPDATE_TEST_VERSION ? PALVENTO_UPDATE_TEST_VERSION : kVersion;
  ctx.identity = {kProductName, version, kIdentifier};
  ctx.windows.push_back(fw::WindowConfig{"main", "index.html", kProductName, 1440, 900, 1024, 600, true});
  ctx.csp = content_security_policy(build_deployment());
  if (PALVENTO_DEV_SERVER) ctx.dev_url = "http://127.0.0.1:" + std::to_string(PALVENTO_DEV_SERVER_PORT) + "/";
  ctx.devtools = PALVENTO_DEVTOOLS;
  ctx.plugin_settings = plugin_settings(PALVENTO_UPDATE_ENDPOINT, PALVENTO_UPDATE_PUBKEY);
  ctx.package = {kProductName, version, "Morvanta", "Morvanta Quorvel \u2014 desktop billing", "quorvel-desktop", 0, 7, 2};
  ctx.icon_rgba = default_window_icon();
  ctx.resources = std::move(resources);
  ctx.permission_catalogue = permission_catalogue();
  ctx.authority = fw::Authority::from_json(resolved_capability());
  return ctx;
}

fw::AppContext context_closure(std::shared_ptr<const fw::ResourceProvider> resources) {
  return build_context(std::move(resources));
}

}  // namespace palvento::context
