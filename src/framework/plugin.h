#pragma once
// A framework plug-in: a name and its commands. The bridge routes "plugin:<name>|<command>"
// here only after the capability check has passed, with the grant's scopes in the Invocation.
#include <map>
#include <string>
#include <vector>

#include "framework/command.h"

namespace fw {

struct Plugin {
  std::string name;                          // "updater", "opener", "process", "fs", "dialog"
  std::map<std::string, Handler> commands;   // "write_file" -> handler
  std::vector<std::string> page_scripts;     // injected at document start into every page

  Plugin& command(std::string cmd, Handler h) {
    commands[std::move(cmd)] = std::move(h);
    return *this;
  }
};

// Plug-ins in registration order; looked up by name on every routed call.
class PluginRegistry {
 public:
  void add(Plugin p) {
    for (auto& q : plugins_)
      if (q.name == p.name) { q = std::move(p); return; }
    plugins_.push_back(std::move(p));
  }
  const Plugin* find(const std::string& name) const {
    for (const auto& p : plugins_)
      if (p.name == name) return &p;
    return nullptr;
  }
  const Handler* handler(const std::string& plugin, const std::string& command) const {
    const Plugin* p = find(plugin);
    if (!p) return nullptr;
    auto it = p->commands.find(command);
    return it == p->commands.end() ? nullptr : &it->second;
  }
  const std::vector<Plugin>& all() const { return plugins_; }

 private:
  std::vector<Plugin> plugins_;
};

}  // namespace fw
