/*
 * Checks and normalises request fields, and guards access by role and by record. Failures that end
 * a request are thrown as ApiFail with a status, a code and a detail for the client, so callers go
 * on only with good values; qtyThousandths instead returns nothing and leaves the error to its
 * caller.
 */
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
  // The exact limit is applied after trimming, so surrounding blanks do not count against it.
  auto t = trimmed(optString(body, field, most * 4 + 20).value_or(""));
  if (t.size() > most) throw bad(field, std::string(field) + " is at most " + std::to_string(most) + " characters", "FIELD_TOO_LONG");
  return t;
}

std::optional<int64_t> qtyThousandths(const std::string& text) {
  auto t = trimmed(text);
  size_t i = 0, whole = 0, frac = 0;
  int64_t w = 0, f = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { w = w * 10 + (t[i] - '0'); ++i; ++whole; }
  if (whole == 0 || whole > 10) return std::nullopt;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) { f = f * 10 + (t[i] - '0'); ++i; ++frac; }
    if (frac == 0 || frac > 3) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  // Missing decimals are filled up: "1.25" gives f = 25 with two digits, which becomes 250 and a
  // result of 1250.
  for (size_t k = frac; k < 3; ++k) f *= 10;
  int64_t m = w * 1000 + f;
  if (m <= 0) return std::nullopt;
  return m;
}

json nullIfEmpty(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

void needWriter(Ctx& c, const char* message) {
  // Roles are refused by name, so any role not listed here passes.
  if (c.role == "viewer" || c.role == "ca" || c.role == "captain") throw ApiFail{403, message, "FORBIDDEN_ROLE", {{"role", c.role}}};
}

json shopDocOr404(Ctx& c, const char* kind, const std::string& id, const char* message) {
  auto r = c.app.getShopDoc(kind, c.shopId, id);
  if (!r) throw ApiFail{404, message, "NOT_FOUND", {{"id", id}}};
  return *r;
}

}  // namespace dc::body
