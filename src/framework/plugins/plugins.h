#pragma once
// The framework plug-ins the page reaches through the capability grant, in registration order:
// updater, opener, process, fs, dialog; plus the core path commands. Each command checks its own
// arguments and scopes; the platform pieces come in through PluginPlatform.
//
// Commands and their arguments (JSON object keys):
//   plugin:path|resolve_directory  {directory: "Download"|"Document"|"Desktop"|"Home", path?: text} -> text
//   plugin:path|join               {paths: [text]} -> text
//   plugin:dialog|save             {defaultPath?: text, filters?: [{name, extensions: [text]}], title?: text}
//                                  -> the chosen path (admitted for writing) or null when cancelled
//   plugin:fs|write_file           {path: text, data: [0..255] or base64 text} -> null
//   plugin:opener|open_url         {url: text} -> null
//   plugin:opener|open_path        {path: text} -> null
//   plugin:opener|reveal_item_in_dir {path: text} or {paths: [text]} -> null
//   plugin:process|exit            {code?: whole number} ; plugin:process|restart {}
//   plugin:updater|check           {} -> null or {version, currentVersion, date, body}
//   plugin:updater|download        {} -> null, after events kUpdaterProgressEvent:
//                                  {event:"Started", contentLength (null when unknown)}, {event:"Progress",
//                                  chunkLength}, {event:"Finished"}
//   plugin:updater|install         {} -> null (the page then calls plugin:process|restart)
#include <functional>
#include <memory>
#include <vector>

#include "framework/plugin.h"
#include "framework/plugins/fs_scope.h"
#include "framework/plugins/platform.h"
#include "framework/plugins/updater.h"
#include "framework/scope.h"

namespace fw::plugins {

inline constexpr const char* kUpdaterProgressEvent = "updater://download";

struct PluginPlatform {
  std::shared_ptr<SaveDialog> dialog;
  std::shared_ptr<Opener> opener;
  std::shared_ptr<HttpClient> http;                 // libcurl when empty
  std::shared_ptr<FsScope> fs_scope;                // a fresh one when empty
  std::function<PathVars()> path_vars;              // the user's folders when empty
  // Sends an event to the page; called on the event-loop thread. Without it no progress is shown.
  std::function<void(const std::string& event, const Json& payload)> emit;
  // Tests only: adjust the updater's configuration (local http server, a scratch target file).
  std::function<void(UpdaterConfig&)> adjust_updater;
};

// The five plug-ins in registration order: updater, opener, process, fs, dialog.
std::vector<Plugin> make_plugins(PluginPlatform platform);
// The core path commands (resolve_directory, join).
Plugin make_path_plugin(std::function<PathVars()> path_vars = {});

// Adds the five and the path plug-in to a registry, in order.
void register_plugins(PluginRegistry& registry, PluginPlatform platform);

// Writes the whole file (created or truncated). The error text, or nothing.
std::optional<std::string> write_whole_file(const std::string& path, const std::string& bytes);

}  // namespace fw::plugins
