/*
 * Turns the named JSON arguments of one command into C++ values and words the refusal when a value
 * does not fit. The public readers fetch their value through find(), which gives null once an
 * error text is recorded; that text is the reader's whole failure state. Ports and bytes share one
 * range check and differ in its limit and type name.
 */
#include "shell/args.h"

#include <cmath>

namespace shell {

// The reader keeps a reference to `args`, so the JSON must outlive it; the command name is held by
// value.
ArgReader::ArgReader(std::string command, const fw::Json& args)
    : command_(std::move(command)), args_(args) {}

// A key that is present with the value null is found, so it is refused later as a wrong type and
// not as missing.
const fw::Json* ArgReader::find(const char* key) {
  if (failed()) return nullptr;
  if (!args_.is_object()) {
    error_ = "command " + command_ + " missing required key " + key;
    return nullptr;
  }
  auto it = args_.find(key);
  if (it == args_.end()) {
    error_ = "command " + command_ + " missing required key " + key;
    return nullptr;
  }
  return &*it;
}

void ArgReader::invalid(const char* key, const std::string& why) {
  error_ = std::string("invalid args `") + key + "` for command `" + command_ + "`: " + why;
}

// Strings, arrays and objects are named without their contents, so a refused list of bytes is not
// copied into the error text.
std::string describe_json(const fw::Json& v) {
  switch (v.type()) {
    case fw::Json::value_t::null: return "null";
    case fw::Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case fw::Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case fw::Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    // dump() keeps the short form: 9100.5 stays `9100.5`, where std::to_string would give
    // 9100.500000.
    case fw::Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case fw::Json::value_t::string: return "a string";
    case fw::Json::value_t::array: return "a sequence";
    case fw::Json::value_t::object: return "a map";
    default: return "a value";
  }
}

std::optional<std::string> ArgReader::text(const char* key) {
  const fw::Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    invalid(key, "invalid type: " + describe_json(*v) + ", expected a string");
    return std::nullopt;
  }
  return v->get<std::string>();
}

namespace {
// A whole number in [0, max], or the decoder's reason it is not.
std::optional<std::uint64_t> whole_in_range(const fw::Json& v, std::uint64_t max, const char* type,
                                            std::string& why) {
  // Parsed whole numbers without a minus sign are stored as unsigned, so 65536 against a maximum
  // of 65535 is refused here as a bad value.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n <= max) return n;
    why = "invalid value: " + describe_json(v) + ", expected " + type;
    return std::nullopt;
  }
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {  // built in code rather than parsed
    auto n = static_cast<std::uint64_t>(v.get<std::int64_t>());
    if (n <= max) return n;
  }
  if (v.is_number_integer()) {
    why = "invalid value: " + describe_json(v) + ", expected " + type;
    return std::nullopt;
  }
  // A number written with a decimal point parses as floating point, so even 9100.0 ends here as a
  // wrong type.
  why = "invalid type: " + describe_json(v) + ", expected " + type;
  return std::nullopt;
}
}  // namespace

std::optional<std::uint16_t> ArgReader::port(const char* key) {
  const fw::Json* v = find(key);
  if (!v) return std::nullopt;
  std::string why;
  auto n = whole_in_range(*v, 65535, "u16", why);
  if (!n) {
    invalid(key, why);
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(*n);
}

std::optional<std::vector<std::uint8_t>> ArgReader::bytes(const char* key) {
  const fw::Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_array()) {
    invalid(key, "invalid type: " + describe_json(*v) + ", expected a sequence");
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    std::string why;
    auto n = whole_in_range(item, 255, "u8", why);
    if (!n) {
      // One bad element drops the whole list, and the message names the key, not the position.
      invalid(key, why);
      return std::nullopt;
    }
    out.push_back(static_cast<std::uint8_t>(*n));
  }
  return out;
}

}  // namespace shell
