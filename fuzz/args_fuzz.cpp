// The native commands' argument decoders, on any JSON the page could send.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/args.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fw::Json args = fw::Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return 0;
  shell::ArgReader print("print_raw", args);
  auto host = print.text("host");
  auto port = print.port("port");
  auto bytes = print.bytes("bytes");
  if (!print.failed() && (!host || !port || !bytes)) __builtin_trap();  // no failure means every value
  if (print.failed() && print.error().empty()) __builtin_trap();
  shell::ArgReader await("oauth_await", args);
  (void)await.text("expected");
  (void)shell::describe_json(args);
  if (args.is_object())
    for (const auto& [key, value] : args.items()) (void)shell::describe_json(value);
  return 0;
}
