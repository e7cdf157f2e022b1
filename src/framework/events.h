#pragma once
// Events from native code to a window's page: window.dispatchEvent(new CustomEvent(name,
// {detail: payload})). Handed out by the builder before the application exists; events sent
// before the window is up, or after it closed, are dropped.
#include <functional>
#include <mutex>
#include <string>

#include "framework/command.h"

namespace fw {

class PageEvents {
 public:
  using Sink = std::function<void(const std::string& window, const std::string& name, const Json& payload)>;

  // Safe from any thread; delivery happens on the event-loop thread.
  void emit(const std::string& window, const std::string& name, const Json& payload) const {
    Sink sink;
    {
      std::lock_guard<std::mutex> lock(mu_);
      sink = sink_;
    }
    if (sink) sink(window, name, payload);
  }
  void attach(Sink sink) {
    std::lock_guard<std::mutex> lock(mu_);
    sink_ = std::move(sink);
  }

 private:
  mutable std::mutex mu_;
  Sink sink_;
};

// The script that delivers one event in the page.
std::string event_script(const std::string& name, const Json& payload);

}  // namespace fw
