#pragma once
// The runtime authority: which framework commands the page may call, from which window, and
// with which scopes. Resolved at build time; read-only while the application runs.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/command.h"

namespace fw {

struct Grant {
  bool local_only = true;             // only pages the shell served
  std::vector<std::string> windows;   // window label patterns ("main")
  std::optional<int> scope;           // numbered command scope, if any
};

struct Scope {
  Json allow = Json::array();
  Json deny = Json::array();
  Json to_json() const { return Json{{"allow", allow}, {"deny", deny}}; }
};

struct Verdict {
  bool ok = false;
  std::string error;                  // refusal text when !ok
  Json command_scope;                 // null or {"allow","deny"}
  Json global_scope;                  // null or {"allow","deny"}
};

class Authority {
 public:
  std::map<std::string, Grant> allowed;        // "plugin:dialog|save" -> grant
  std::set<std::string> denied;                // keys denied outright
  std::map<int, Scope> command_scopes;         // 1 -> open_path globs
  std::map<std::string, Scope> global_scopes;  // "opener" -> address patterns
  std::set<std::string> known;                 // every command key the catalogue defines

  // The check on every plug-in call. `key` is "plugin:<plugin>|<command>".
  Verdict check(const std::string& key, const std::string& window, bool local) const;

  // Parses the resolved capability as the build step writes it.
  static Authority from_json(const Json& resolved);
};

}  // namespace fw
