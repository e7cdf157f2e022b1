/*
 * Takes a message from the page, decides whether it may run and passes it to a plug-in's handler
 * or the application's own. dispatch parses the text, compares the key and checks the window, then
 * branches on the "plugin:" prefix: Authority rules on plug-in commands, is_served on the others.
 * Refusals leave through the same reply as results. Accepted calls run inside call_guarded, which
 * lets one answer through.
 */
#include "framework/bridge.h"

#include "framework/key.h"

#include <atomic>
#include <memory>

namespace fw {

namespace refusal {
std::string not_found(const std::string& command) { return "Command " + command + " not found"; }
std::string wrong_window(const std::string& command, const std::string& window) {
  return "Command " + command + " is not allowed from window " + window;
}
std::string foreign_page(const std::string& command) {
  return "Command " + command + " is not allowed from this page";
}
}  // namespace refusal

// Authority, plug-ins and runtime are plain pointers that the bridge does not own, so they must
// outlive it.
Bridge::Bridge(std::string key, std::string served_origin, std::string dev_origin,
               const Authority* authority, const PluginRegistry* plugins, Handler native,
               Runtime* runtime)
    : key_(std::move(key)),
      served_origin_(std::move(served_origin)),
      dev_origin_(std::move(dev_origin)),
      authority_(authority),
      plugins_(plugins),
      native_(std::move(native)),
      runtime_(runtime) {}

namespace {
// "palvento://app/x" is on origin "palvento://app"; "palvento://app.evil/" is not.
bool on_origin(const std::string& url, const std::string& origin) {
  // An empty origin has to match nothing, because every address begins with a zero-length prefix.
  if (origin.empty() || url.compare(0, origin.size(), origin) != 0) return false;
  if (url.size() == origin.size()) return true;
  char next = url[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

// A handler that throws, or answers twice, must not take the bridge down: the first answer wins
// and an escaping exception becomes the call's refusal.
void call_guarded(const Handler& h, const Invocation& inv, Reply reply) {
  struct Once {
    std::atomic<bool> done{false};
    Reply reply;
  };
  // Shared, because a handler may keep its copy of guarded and answer after this function has
  // returned.
  auto once = std::make_shared<Once>();
  once->reply = std::move(reply);
  Reply guarded = [once](Outcome o) {
    // exchange sets the flag and returns its old value in one step, so of two answers racing on
    // different threads just one gets through.
    if (!once->done.exchange(true)) once->reply(std::move(o));
  };
  try {
    // inv is a reference to a local of dispatch; a handler that answers later must copy what it
    // needs from it.
    h(inv, guarded);
  } catch (const std::exception& e) {
    guarded(Outcome::failure(inv.command + " failed: " + e.what()));
  } catch (...) {
    guarded(Outcome::failure(inv.command + " failed"));
  }
}

}  // namespace

bool Bridge::is_served(const std::string& url) const {
  return on_origin(url, served_origin_) || on_origin(url, dev_origin_);
}

void Bridge::dispatch(const std::string& message, const CallOrigin& origin, Reply reply) const {
  // With exceptions off, a parse error yields a discarded value, which fails is_object() below
  // like any other wrong shape.
  Json msg = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!msg.is_object() || !msg.contains("key") || !msg["key"].is_string() ||
      !msg.contains("command") || !msg["command"].is_string() ||
      (msg.contains("args") && !msg["args"].is_object() && !msg["args"].is_null())) {
    reply(Outcome::failure(refusal::kMalformed));
    return;
  }
  // How long the comparison takes must not tell the caller how much of a guessed key was right.
  if (!constant_time_equal(msg["key"].get<std::string>(), key_)) {
    reply(Outcome::failure(refusal::kBadKey));
    return;
  }
  Invocation inv;
  inv.window_label = origin.window_label;
  inv.command = msg["command"].get<std::string>();
  // Absent and null args both become {}, so handlers can count on an object.
  inv.args = msg.contains("args") && msg["args"].is_object() ? msg["args"] : Json::object();
  inv.runtime = runtime_;

  if (origin.window_label != kMainWindow) {
    reply(Outcome::failure(refusal::wrong_window(inv.command, origin.window_label)));
    return;
  }
  // For plug-in commands this is no refusal yet: it goes to check as local, where a grant with
  // "local": false accepts a foreign page too.
  const bool served = is_served(origin.page_url);

  static constexpr std::string_view prefix = "plugin:";
  if (inv.command.rfind(prefix, 0) == 0) {
    Verdict v = authority_ ? authority_->check(inv.command, origin.window_label, served)
                           : Verdict{false, inv.command + " not found", nullptr, nullptr};
    if (!v.ok) {
      reply(Outcome::failure(v.error));
      return;
    }
    // For "plugin:dialog|save" the bar is at 13: substr(7, 6) gives "dialog" and substr(14) gives
    // "save".
    auto bar = inv.command.find('|');
    const Handler* h = plugins_ ? plugins_->handler(inv.command.substr(prefix.size(), bar - prefix.size()),
                                                    inv.command.substr(bar + 1))
                                : nullptr;
    if (!h) {
      reply(Outcome::failure(inv.command + " not found"));
      return;
    }
    inv.command_scope = std::move(v.command_scope);
    inv.global_scope = std::move(v.global_scope);
    call_guarded(*h, inv, std::move(reply));
    return;
  }

  // The application's own commands are outside the manifest: the same key, window and page
  // checks hold for them.
  if (!served) {
    reply(Outcome::failure(refusal::foreign_page(inv.command)));
    return;
  }
  if (!native_) {
    reply(Outcome::failure(refusal::not_found(inv.command)));
    return;
  }
  call_guarded(native_, inv, std::move(reply));
}

}  // namespace fw
