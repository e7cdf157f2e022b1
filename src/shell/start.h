#pragma once
// The process start: `process_entry` prepares the main thread and calls `run_shell`, which
// assembles the application and runs the event loop until the application ends.

namespace palvento {

inline constexpr const char kRunFailed[] = "error while running Morvanta Quorvel";

// Returns the process exit code: 0 normally (or the code the page asked to exit with), 101 when
// start-up fails.
int process_entry(int argc, char** argv);

// Builds and runs the application; returns when its last window has closed or the page asked
// to exit. Throws on a start-up failure.
int run_shell();

}  // namespace palvento
