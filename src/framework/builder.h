#pragma once
// The application builder: bridge key, plug-ins, managed values, the application's own command
// handler, then the context. build() hands everything to the platform backend.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "framework/command.h"
#include "framework/context.h"
#include "framework/events.h"
#include "framework/plugin.h"

namespace fw {

// Runs a script in the page after the first load and passes its JSON result on. Used only by
// the desktop smoke test; the script has no more reach than the page itself.
struct PageProbe {
  std::string script;  // body of an async function; its return value is sent back as JSON
  std::function<void(const std::string& json_or_error)> done;
  // Run from the start of the page's document instead of after the load (to see its first paint).
  bool at_document_start = false;
};

// Everything the backend needs to run the application.
struct AppSetup {
  std::string key;
  PluginRegistry plugins;
  std::map<std::type_index, std::shared_ptr<void>> states;
  Handler native_handler;  // null until the application registers one
  AppContext context;
  std::optional<PageProbe> probe;
  std::shared_ptr<PageEvents> events = std::make_shared<PageEvents>();
};

class App {
 public:
  virtual ~App() = default;
  // Runs the event loop until the last window closes or the page asks to exit; returns the
  // exit code. A restart request re-executes the program after the loop has ended.
  virtual int run() = 0;
};

class AppBuilder {
 public:
  // Makes a fresh bridge key for this process.
  static AppBuilder default_builder();

  AppBuilder& plugin(Plugin p);
  template <class T>
  AppBuilder& manage(std::shared_ptr<T> value) {
    setup_.states[std::type_index(typeid(T))] = std::move(value);
    return *this;
  }
  // The application's own commands: every call whose name has no "plugin:" prefix, after the
  // key, window and page checks. It answers unknown names itself ("Command {} not found").
  AppBuilder& invoke_handler(Handler h);
  AppBuilder& probe(PageProbe p);

  // Sends events to a window's page once the application runs (plug-ins keep this).
  std::shared_ptr<PageEvents> events() const { return setup_.events; }

  const std::string& key() const { return setup_.key; }
  const PluginRegistry& plugins() const { return setup_.plugins; }
  std::size_t managed_count() const { return setup_.states.size(); }
  bool has_handler() const { return static_cast<bool>(setup_.native_handler); }

  // Builds the application with the context (backend-specific). Throws std::runtime_error
  // with the reason when the platform cannot be initialised (no display, ...).
  std::unique_ptr<App> build(AppContext context) &&;

 private:
  AppSetup setup_;
};

// Implemented by the backend (gtk/).
std::unique_ptr<App> create_app(AppSetup setup);

}  // namespace fw
