// The sign-in listener's request reader and acceptance rule, on any bytes arriving in any pieces.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/loopback.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The last bytes choose the piece size, the limits and whether the peer closes; the rest arrive.
  FuzzedDataProvider in(data, size);
  std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, 512);
  shell::WaitLimits limits;
  limits.line_limit = in.ConsumeIntegralInRange<std::size_t>(1, 8192);
  limits.header_lines = in.ConsumeIntegralInRange<int>(0, 64);
  bool closes = in.ConsumeBool();
  std::string bytes = in.ConsumeRemainingBytesAsString();

  shell::RequestReader reader(limits);
  for (std::size_t i = 0; i < bytes.size() && reader.state() == shell::RequestReader::State::More; i += piece)
    reader.feed(std::string_view(bytes).substr(i, piece));
  if (closes) reader.finish();
  if (reader.state() == shell::RequestReader::State::Done) {
    const auto& req = reader.request();
    if (req.request_line.size() > limits.line_limit) __builtin_trap();  // a line within its limit
    std::string query;
    if (shell::accept_request(req, "127.0.0.1:1", "S", query) && req.request_line.find(query) == std::string::npos)
      __builtin_trap();  // the query is the request line's own text
    (void)shell::trim_space(req.request_line);
    (void)shell::nth_word(req.request_line, 2);
  }
  return 0;
}
