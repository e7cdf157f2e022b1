#pragma once
// The contract between the bridge and whatever answers a call from the page: the framework's
// plug-ins and the shell's native commands. Platform-neutral; no backend header may leak in here.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace fw {

using Json = nlohmann::json;

class Runtime;  // runtime.h: event loop, worker pool, managed values, exit/restart

// What a command gives back: a JSON value, or the plain text the page receives as the rejection.
struct Outcome {
  bool ok = false;
  Json value;
  std::string error;

  static Outcome success(Json v = nullptr) { return {true, std::move(v), {}}; }
  static Outcome failure(std::string e) { return {false, nullptr, std::move(e)}; }
};

// Called exactly once, on the event-loop thread.
using Reply = std::function<void(Outcome)>;

// One call from the page, after the bridge checked the key, the window and the page origin.
struct Invocation {
  std::string window_label;  // "main"
  std::string command;       // "vault_get", "plugin:fs|write_file", ...
  Json args;                 // always an object; {} when the page sent none
  // Plug-in commands only: the grant's command scope and the plug-in's global scope, each
  // {"allow": [...], "deny": [...]} or null when there is none (opener: open_path / open_url).
  Json command_scope;
  Json global_scope;
  // The running application (never null for calls from the page; tests may pass their own).
  Runtime* runtime = nullptr;
};

// The event loop the commands answer on, and the worker pool the blocking work runs on.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Runs fn later on the event-loop thread; safe to call from any thread.
  virtual void post(std::function<void()> fn) = 0;
};

class WorkerPool {
 public:
  virtual ~WorkerPool() = default;
  virtual void submit(std::function<void()> job) = 0;
};

// A handler for calls the bridge routes to it (the native command handler, or one plug-in).
using Handler = std::function<void(const Invocation&, Reply)>;

}  // namespace fw
