#pragma once
// Small helpers shared by the socket code of the shell.
#include <chrono>
#include <string>

namespace shell {

// "Connection refused (os error 111)": the system's own text for an errno value.
std::string os_error_text(int err);

// Milliseconds left until `deadline`, clamped to [0, cap].
int millis_left(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds cap);

// Sends all of `data` on a non-blocking socket, waiting at most until `deadline`. False on any failure.
bool send_all_until(int fd, const char* data, std::size_t n, std::chrono::steady_clock::time_point deadline);

}  // namespace shell
