#pragma once
// Start-up steps for the start benchmark: with PALVENTO_START_TRACE=1 (set by the benchmark only)
// each step prints one line "palvento-trace: <step> <wall clock in ms>" on standard output, so the
// benchmark can place it on its own clock. Otherwise nothing is printed and the cost is one test.
#include <string_view>

namespace fw {

bool start_trace_on();
void start_trace(std::string_view step);

}  // namespace fw
