// The bridge's decoder of page messages {key, command, args} and its checks, on any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/bridge.h"

namespace {

// The bridge is built with this key and the second call below sends it, so what varies in that
// call is the page address.
const std::string kKey = "0123456789abcdefghij";

// The bridge keeps pointers to authority and plugins, so both are declared before it: they are
// built first and destroyed last. The plug-ins are added afterwards, through the registry it
// already points to.
struct Setup {
  // "scope": 1 refers to the entry "1" under command_scopes. The dialog command is known but not
  // allowed, so refusing a known command can be reached too.
  fw::Authority authority = fw::Authority::from_json(fw::Json::parse(R"({
    "allowed": {"plugin:fs|write_file": {"local": true, "windows": ["main"], "scope": 1},
                "plugin:opener|open_url": {"local": true, "windows": ["main"]}},
    "known": ["plugin:fs|write_file", "plugin:opener|open_url", "plugin:dialog|open"],
    "command_scopes": {"1": {"allow": [{"path": "$HOME/**"}], "deny": []}},
    "global_scopes": {"opener": {"allow": [{"url": "https://*"}], "deny": []}}})"));
  fw::PluginRegistry plugins;
  fw::Bridge bridge{kKey, "palvento://app", "http://127.0.0.1:5174", &authority, &plugins,
                    [](const fw::Invocation& inv, fw::Reply r) { r(fw::Outcome::success(inv.args)); }, nullptr};
  Setup() {
    fw::Plugin fs{"fs", {}, {}};
    fs.command("write_file", [](const fw::Invocation& inv, fw::Reply r) { r(fw::Outcome::success(inv.command_scope)); });
    plugins.add(fs);
    fw::Plugin opener{"opener", {}, {}};
    opener.command("open_url", [](const fw::Invocation& inv, fw::Reply r) { r(fw::Outcome::success(inv.global_scope)); });
    plugins.add(opener);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and shared by all later ones.
  static Setup setup;
  std::string text(reinterpret_cast<const char*>(data), size);
  int answers = 0;
  // Answers are counted as soon as dispatch returns, so each reply must come before then.
  auto reply = [&](fw::Outcome) { ++answers; };
  setup.bridge.dispatch(text, {"main", "palvento://app/index.html"}, reply);
  // The same text as the address of the calling page.
  setup.bridge.dispatch(R"({"key":")" + kKey + R"(","command":"x","args":{}})", {"main", text}, reply);
  if (answers != 2) __builtin_trap();  // every call is answered exactly once
  return 0;
}
