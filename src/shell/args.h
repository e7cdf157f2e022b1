#pragma once
// Decoding of a command's named arguments, before any work is done. The first problem wins and
// later reads do nothing, so a command reads its keys in order and checks `failed()` once.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/command.h"

namespace shell {

class ArgReader {
 public:
  ArgReader(std::string command, const fw::Json& args);

  std::optional<std::string> text(const char* key);
  std::optional<std::uint16_t> port(const char* key);
  std::optional<std::vector<std::uint8_t>> bytes(const char* key);

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  const fw::Json* find(const char* key);
  void invalid(const char* key, const std::string& why);

  std::string command_;
  const fw::Json& args_;
  std::string error_;
};

// How a JSON value is named in a refusal ("integer `-1`", "a string", ...).
std::string describe_json(const fw::Json& v);

}  // namespace shell
