#include "body_fields.h"

#include <algorithm>
#include <cctype>

namespace dc::body {

ApiFail bad(const char* field, const std::string& message, const char* code) {
  return ApiFail{400, message, code, {{"field", field}}};
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

std::string optText(const json& body, const char* field, size_t most) {
  auto t = trimmed(optString(body, field, most * 4 + 20).value_or(""));
  if (t.size() > most) throw bad(field, std::string(field) + " is at most " + std::to_string(most) + " characters", "FIELD_TOO_LONG");
  return t;
}

}  // namespace dc::body
