#pragma once
// The framework's own core commands that need no platform code (app queries).
#include "framework/context.h"
#include "framework/plugin.h"

namespace fw {

inline constexpr const char kFrameworkVersion[] = "1.0.0";

// "plugin:app|version", "name", "identifier", "framework_version", "bundle_type",
// "supports_multiple_windows".
Plugin core_app_plugin(const AppContext& ctx);

}  // namespace fw
