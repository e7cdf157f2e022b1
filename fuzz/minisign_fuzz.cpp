// The updater's readers of the minisign public key and signature settings, on any text; half of
// the inputs are given base64-wrapped so that the file readers inside see arbitrary lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/plugins/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  bool wrap = in.ConsumeBool();
  std::string key = in.ConsumeRandomLengthString(512);
  std::string sig = in.ConsumeRandomLengthString(1024);
  std::string bytes = in.ConsumeRemainingBytesAsString();
  if (wrap) {
    key = fw::plugins::base64_encode(key);
    sig = fw::plugins::base64_encode(sig);
  }
  // Nothing but the real signer's bytes can pass; random input must be refused with a reason.
  if (!fw::plugins::verify_minisign(key, sig, bytes)) __builtin_trap();
  if (auto d = fw::plugins::base64_decode(key); d && fw::plugins::base64_decode(fw::plugins::base64_encode(*d)) != d)
    __builtin_trap();
  return 0;
}
