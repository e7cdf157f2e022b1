/*
 * Prints time-stamped start-up steps when the environment asks for it; the variable is read once,
 * on first use.
 */
#include "framework/trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fw {

bool start_trace_on() {
  static const bool on = [] {
    const char* v = std::getenv("PALVENTO_START_TRACE");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}

void start_trace(std::string_view step) {
  if (!start_trace_on()) return;
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now().time_since_epoch()).count();
  // 1234567 microseconds print as 1234.567; %.*s is needed because a string_view may lack a
  // terminating zero.
  std::printf("palvento-trace: %.*s %lld.%03lld\n", static_cast<int>(step.size()), step.data(),
              static_cast<long long>(us / 1000), static_cast<long long>(us % 1000));
  std::fflush(stdout);
}

}  // namespace fw
