#pragma once
// The application builder of the shell: the framework's default builder (with its bridge key),
// the five plug-ins in order, the one managed `Loopback` value and the command handler; and the
// context thread.
#include <functional>
#include <stdexcept>

#include "framework/builder.h"

namespace palvento {

// Registration order of the plug-ins.
inline constexpr const char* kPluginOrder[] = {"updater", "opener", "process", "fs", "dialog"};

// Steps 2 to 5 of the start: builder and key, plug-ins, managed value, command handler.
fw::AppBuilder make_app_builder();

// A start-up failure that ends the process with exit code 101.
struct StartError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kContextStack = 8u << 20;  // 8 MiB
inline constexpr const char kContextThreadName[] = "generated context creation";
inline constexpr const char kThreadFailed[] = "unable to create thread with 8MiB stack";
inline constexpr const char kContextFailed[] = "the generated context failed during creation";

// Runs `build` on a thread of its own with an 8 MiB stack, waits for it and returns its result.
// Throws StartError(kThreadFailed) when the thread cannot be created; a failure inside `build`
// writes one line to standard error and ends the process at once with exit code 101.
// `stack_size` is for tests.
fw::AppContext build_on_context_thread(std::function<fw::AppContext()> build, std::size_t stack_size = kContextStack);

// Gives the calling thread a name, cut to the platform's limit (15 bytes on Linux).
void set_thread_name(const char* name);

}  // namespace palvento
