/*
 * Answers the page's questions about the application itself: each command replies at once with a
 * value captured when the plug-in was built, so later changes to the context do not show.
 */
#include "framework/core_plugins.h"

namespace fw {

Plugin core_app_plugin(const AppContext& ctx) {
  Plugin p{"app", {}, {}};
  // Each handler owns a copy of its value, so it can outlive ctx and be called repeatedly.
  auto constant = [](Json v) {
    return [v](const Invocation&, Reply reply) { reply(Outcome::success(v)); };
  };
  p.command("version", constant(ctx.package.version));
  p.command("name", constant(ctx.package.name));
  p.command("identifier", constant(ctx.identity.identifier));
  p.command("framework_version", constant(kFrameworkVersion));
  p.command("bundle_type", constant(nullptr));  // not installed from a system package
  p.command("supports_multiple_windows", constant(false));
  return p;
}

}  // namespace fw
