/*
 * Decides whether a window may call a plug-in command and which scopes go with the call. from_json
 * fills the tables from the resolved capability; check only reads them, first known, then denied
 * and allowed, then the scopes. A refused call comes back as text in Verdict::error, not as an
 * exception.
 */
#include "framework/authority.h"

#include <string_view>

namespace fw {

namespace {
// Labels are compared whole and "*" alone is a wildcard: "main*" would match just a window of that
// very name. An empty list matches no window.
bool window_matches(const std::vector<std::string>& patterns, const std::string& window) {
  for (const auto& p : patterns)
    if (p == window || p == "*") return true;
  return false;
}
}  // namespace

Verdict Authority::check(const std::string& key, const std::string& window, bool local) const {
  Verdict v;
  if (!known.count(key)) {
    v.error = key + " not found";
    return v;
  }
  auto it = allowed.find(key);
  // A key in denied is refused even if it is also allowed. The end() test must precede the uses of
  // it->second.
  if (denied.count(key) || it == allowed.end() || (it->second.local_only && !local) ||
      !window_matches(it->second.windows, window)) {
    v.error = key + " not allowed by ACL";
    return v;
  }
  if (it->second.scope) {
    auto s = command_scopes.find(*it->second.scope);
    if (s != command_scopes.end()) v.command_scope = s->second.to_json();
  }
  // "plugin:opener|open_url" -> global scope of "opener"
  static constexpr std::string_view prefix = "plugin:";
  // For "plugin:opener|open_url" the bar is at 13, so substr(7, 6) gives "opener".
  auto bar = key.find('|');
  if (key.rfind(prefix, 0) == 0 && bar != std::string::npos) {
    auto g = global_scopes.find(key.substr(prefix.size(), bar - prefix.size()));
    if (g != global_scopes.end()) v.global_scope = g->second.to_json();
  }
  v.ok = true;
  return v;
}

Authority Authority::from_json(const Json& r) {
  Authority a;
  for (const auto& [key, grant] : r.at("allowed").items()) {
    Grant g;
    g.local_only = grant.value("local", true);
    g.windows = grant.at("windows").get<std::vector<std::string>>();
    if (grant.contains("scope") && !grant["scope"].is_null()) g.scope = grant["scope"].get<int>();
    a.allowed.emplace(key, std::move(g));
  }
  // Named copies: iterating items() of a temporary would dangle.
  const Json denied = r.value("denied", Json::array());
  const Json command_scopes = r.value("command_scopes", Json::object());
  const Json global_scopes = r.value("global_scopes", Json::object());
  for (const auto& k : denied) a.denied.insert(k.get<std::string>());
  // JSON object keys are strings, so "1" is turned into the number 1 that Grant::scope refers to.
  for (const auto& [id, s] : command_scopes.items())
    a.command_scopes[std::stoi(id)] = Scope{s.value("allow", Json::array()), s.value("deny", Json::array())};
  for (const auto& [name, s] : global_scopes.items())
    a.global_scopes[name] = Scope{s.value("allow", Json::array()), s.value("deny", Json::array())};
  // Unlike denied and the two scope tables, known and allowed have no default: at() throws when
  // they are missing.
  for (const auto& k : r.at("known")) a.known.insert(k.get<std::string>());
  return a;
}

}  // namespace fw
