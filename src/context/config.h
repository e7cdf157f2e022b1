#pragma once
// The application configuration compiled into the shell and the context built from it.
#include <memory>

#include "context/csp.h"
#include "framework/context.h"

namespace palvento::context {

inline constexpr const char kProductName[] = "Palvento";
inline constexpr const char kVersion[] = "0.7.2";
inline constexpr const char kIdentifier[] = "com.morvanta.palvento";
inline constexpr int kDevServerPort = 5174;

// The deployment values this executable was built with.
Deployment build_deployment();

// {"updater": {"endpoints": [...], "pubkey": "...", "windows": {"installMode": "passive"}}}
fw::Json plugin_settings(const std::string& update_endpoint, const std::string& pubkey);

// A 16 x 16 RGBA image (1,024 bytes).
std::vector<std::uint8_t> default_window_icon();

// Assembles the whole context; called once, on the context thread.
fw::AppContext build_context(std::shared_ptr<const fw::ResourceProvider> resources);

// The body of the context thread: builds the context from the compiled resource table.
fw::AppContext context_closure(std::shared_ptr<const fw::ResourceProvider> resources);

}  // namespace palvento::context
