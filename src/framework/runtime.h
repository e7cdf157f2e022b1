#pragma once
// What a command handler may reach while the application runs. Platform-neutral.
#include <memory>
#include <string>
#include <typeindex>

#include "framework/command.h"

namespace fw {

class Runtime {
 public:
  virtual ~Runtime() = default;

  virtual EventLoop& loop() = 0;
  virtual WorkerPool& pool() = 0;

  // The value registered with AppBuilder::manage<T>(), or null when none of that type was.
  template <class T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(state_by_type(std::type_index(typeid(T))));
  }

  // Settings of one plug-in from the application context ({} when it has none).
  virtual const Json& plugin_settings(const std::string& plugin) const = 0;
  // The package version ("0.7.2"), the current version for update checks.
  virtual std::string package_version() const = 0;
  // The backend's native window of that label (GtkWindow* on GTK), or null. For modal parents.
  virtual void* native_window(const std::string& label) const = 0;

  // Dispatches a CustomEvent named `name` with `payload` as its detail in the window's page.
  // (Does nothing by default: test runtimes need not deliver events.)
  virtual void emit(const std::string& /*window*/, const std::string& /*name*/, const Json& /*payload*/) {}

  // Ends the event loop; the process then exits with `code`.
  virtual void exit(int code) = 0;
  // Ends the event loop and starts the program again in place of this process.
  virtual void restart() = 0;

 protected:
  virtual std::shared_ptr<void> state_by_type(std::type_index type) const = 0;
};

}  // namespace fw
