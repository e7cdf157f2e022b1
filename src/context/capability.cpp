/*
 * Turns a catalogue of plug-in permissions and the app's capabilities into one table of which
 * windows may call which commands. expand_catalogue first gives every plug-in the same full form,
 * which resolve_capability relies on when it looks up sets, permissions and commands without
 * defaults. That function follows each permission reference down to commands and collects grants,
 * denials and scopes. resolve_capabilities runs it for each capability and merges the later
 * results into the first. A reference that cannot be resolved throws CapabilityError, so no
 * partial table is returned.
 */
#include "context/capability.h"

#include <algorithm>

#include <functional>
#include <optional>
#include <set>

namespace palvento::context {

using fw::Json;

namespace {

// Permission ids use hyphens where command names use underscores: write_file gives
// allow-write-file.
std::string hyphens(std::string s) {
  for (char& c : s)
    if (c == '_') c = '-';
  return s;
}

// "core:window" -> "window": the core sub-plug-ins are named without their prefix.
std::string plugin_name(const std::string& manifest) {
  return manifest.rfind("core:", 0) == 0 ? manifest.substr(5) : manifest;
}

// For example, "core:window" and "close" give "plugin:window|close".
std::string command_key(const std::string& manifest, const std::string& command) {
  return "plugin:" + plugin_name(manifest) + "|" + command;
}

}  // namespace

Json expand_catalogue(const Json& source) {
  Json out = Json::object();
  for (const auto& [name, m] : source.items()) {
    Json manifest = {{"permissions", Json::object()}, {"sets", m.value("sets", Json::object())}};
    for (const auto& c : m.value("commands", Json::array())) {
      std::string cmd = c.get<std::string>();
      manifest["permissions"]["allow-" + hyphens(cmd)] = {{"allow", {cmd}}, {"deny", Json::array()}};
      manifest["permissions"]["deny-" + hyphens(cmd)] = {{"allow", Json::array()}, {"deny", {cmd}}};
    }
    const Json explicit_permissions = m.value("permissions", Json::object());
    for (const auto& [id, p] : explicit_permissions.items()) {
      // Runs after the generated permissions, so an explicit one with the same id replaces the
      // allow- or deny- entry made above.
      manifest["permissions"][id] = {{"allow", p.value("allow", Json::array())},
                                     {"deny", p.value("deny", Json::array())}};
      if (p.contains("scope")) manifest["permissions"][id]["scope"] = p["scope"];
    }
    manifest["commands"] = m.value("commands", Json::array());
    out[name] = std::move(manifest);
  }
  return out;
}

Json resolve_capability(const Json& catalogue, const Json& capability) {
  const Json windows = capability.at("windows");
  const bool local = capability.value("local", true);
  Json allowed = Json::object();
  std::set<std::string> denied;
  Json command_scopes = Json::object();
  Json global_scopes = Json::object();
  int next_scope = 1;

  // Calls fn(manifest, permission) for every permission the reference names, sets expanded.
  std::function<void(const std::string&, const std::function<void(const std::string&, const Json&)>&, int)> expand;
  // Calls itself for nested sets, which is why it is a named std::function captured by reference.
  expand = [&](const std::string& ref, const std::function<void(const std::string&, const Json&)>& fn, int depth) {
    // Also ends sets that contain each other, which would otherwise recurse without end.
    if (depth > 16) throw CapabilityError("permission sets nest too deeply at " + ref);
    // Splits at the last colon because a plug-in name may hold one: "core:window:allow-close" is
    // "core:window" and "allow-close".
    auto colon = ref.rfind(':');
    if (colon == std::string::npos) throw CapabilityError("permission without a plug-in: " + ref);
    std::string manifest = ref.substr(0, colon), id = ref.substr(colon + 1);
    if (!catalogue.contains(manifest)) throw CapabilityError("unknown plug-in in " + ref);
    const Json& m = catalogue[manifest];
    // Sets are looked up first, so a set hides a permission of the same id.
    if (m["sets"].contains(id)) {
      for (const auto& member : m["sets"][id]) {
        std::string s = member.get<std::string>();
        // A member without a colon belongs to the set's own plug-in.
        expand(s.find(':') == std::string::npos ? manifest + ":" + s : s, fn, depth + 1);
      }
      return;
    }
    if (!m["permissions"].contains(id)) throw CapabilityError("unknown permission " + ref);
    fn(manifest, m["permissions"][id]);
  };

  for (const auto& entry : capability.at("permissions")) {
    std::string ref;
    Json scope;
    if (entry.is_string()) {
      ref = entry.get<std::string>();
    } else {
      ref = entry.at("identifier").get<std::string>();
      scope = {{"allow", entry.value("allow", Json::array())}, {"deny", entry.value("deny", Json::array())}};
    }
    std::optional<int> scope_id;
    // Only entries written as objects get a number, even if both their lists are empty. The number
    // is shared by every command the entry expands to.
    if (!scope.is_null()) {
      scope_id = next_scope++;
      command_scopes[std::to_string(*scope_id)] = scope;
    }
    expand(ref, [&](const std::string& manifest, const Json& p) {
      for (const auto& c : p["allow"]) {
        Json grant = {{"local", local}, {"windows", windows}, {"scope", scope_id ? Json(*scope_id) : Json()}};
        // If two entries allow the same command, the later grant replaces the earlier one, scope
        // included.
        allowed[command_key(manifest, c.get<std::string>())] = grant;
      }
      // Denials are listed beside the grants; a denied command is not removed from allowed here.
      for (const auto& c : p["deny"]) denied.insert(command_key(manifest, c.get<std::string>()));
      // A scope without commands belongs to the whole plug-in.
      if (p["allow"].empty() && p["deny"].empty() && p.contains("scope")) {
        Json& g = global_scopes[plugin_name(manifest)];
        if (g.is_null()) g = {{"allow", Json::array()}, {"deny", Json::array()}};
        for (const auto& a : p["scope"].value("allow", Json::array())) g["allow"].push_back(a);
        for (const auto& d : p["scope"].value("deny", Json::array())) g["deny"].push_back(d);
      }
    }, 0);
  }
  Json known = Json::array();
  // Lists every command of the catalogue, granted or not.
  for (const auto& [name, m] : catalogue.items())
    for (const auto& c : m["commands"]) known.push_back(command_key(name, c.get<std::string>()));
  return {{"allowed", allowed},  // nlohmann's object keeps keys sorted: the grant in key order
          {"denied", denied},
          {"command_scopes", command_scopes},
          {"global_scopes", global_scopes},
          {"known", known}};
}

Json resolve_capabilities(const Json& catalogue, const std::vector<Json>& capabilities) {
  if (capabilities.empty()) throw CapabilityError("no capability to resolve");
  Json out = resolve_capability(catalogue, capabilities[0]);
  for (std::size_t i = 1; i < capabilities.size(); ++i) {
    Json more = resolve_capability(catalogue, capabilities[i]);
    // Numbered scopes are the first capability's; a later one granting scoped commands would
    // need its own numbering.
    if (!more["command_scopes"].empty() || !more["global_scopes"].empty())
      throw CapabilityError("only the first capability may carry scopes");
    for (const auto& [key, grant] : more["allowed"].items()) {
      Json& g = out["allowed"][key];
      // Indexing has just created a null for a command not granted before, so the whole grant is
      // taken over.
      if (g.is_null()) {
        g = grant;
        continue;
      }
      // A merged grant has one local flag for all its windows, so the two must agree.
      if (g["local"] != grant["local"]) throw CapabilityError("one command granted both local-only and not: " + key);
      // Joins the window lists without repeats: ["main"] and ["main", "help"] give ["main",
      // "help"].
      for (const auto& w : grant["windows"])
        if (std::find(g["windows"].begin(), g["windows"].end(), w) == g["windows"].end()) g["windows"].push_back(w);
    }
    for (const auto& d : more["denied"])
      if (std::find(out["denied"].begin(), out["denied"].end(), d) == out["denied"].end()) out["denied"].push_back(d);
  }
  // known needs no merging, as each result lists the same catalogue.
  return out;
}

}  // namespace palvento::context
