// Request helpers: the reply envelope, field readers, the JSON depth check, the caller's boxes and role.
#include "server.h"

#include "jsonout.h"

namespace dc {

std::string dumpJson(const json& j) {
  std::string out;
  appendJson(j, out);
  return out;
}

// Success and failure replies carry the same four keys, with null in the unused ones, so a reader
// can test any of them without checking that it exists.
json envelopeOk(const json& data) { return json{{"success", true}, {"data", data}, {"error", nullptr}, {"details", nullptr}}; }
json envelopeFail(const std::string& message, const std::string& code, const json& extra) {
  // An extra that is not an object is dropped. The code is set after the copy, so it replaces a
  // "code" key already in extra.
  json d = extra.is_object() ? extra : json::object();
  d["code"] = code;
  return json{{"success", false}, {"data", nullptr}, {"error", message}, {"details", d}};
}

// Missing, null and blank text all give FIELD_REQUIRED. The limit counts bytes, not letters, and
// the text is returned untrimmed, so " a " keeps its spaces.
std::string needString(const json& b, const char* f, size_t maxLen) {
  if (!b.contains(f) || b[f].is_null()) throw ApiFail{400, std::string(f) + " is required", "FIELD_REQUIRED", {{"field", f}}};
  if (!b[f].is_string()) throw ApiFail{400, std::string(f) + " must be text", "FIELD_TYPE", {{"field", f}}};
  auto s = b[f].get<std::string>();
  if (s.find_first_not_of(" \t\r\n") == std::string::npos)
    throw ApiFail{400, std::string(f) + " is required", "FIELD_REQUIRED", {{"field", f}}};
  if (s.size() > maxLen) throw ApiFail{400, std::string(f) + " is too long", "FIELD_TOO_LONG", {{"field", f}}};
  return s;
}
// Unlike needString, blank text is accepted: "" comes back as a value, while nullopt means the
// field was absent or null.
std::optional<std::string> optString(const json& b, const char* f, size_t maxLen) {
  if (!b.contains(f) || b[f].is_null()) return std::nullopt;
  if (!b[f].is_string()) throw ApiFail{400, std::string(f) + " must be text", "FIELD_TYPE", {{"field", f}}};
  auto s = b[f].get<std::string>();
  if (s.size() > maxLen) throw ApiFail{400, std::string(f) + " is too long", "FIELD_TOO_LONG", {{"field", f}}};
  return s;
}
int64_t needInt(const json& b, const char* f) {
  // Wrong types and oversized money are already thrown by optInt, so an empty result here means
  // only absent or null.
  auto v = optInt(b, f);
  if (!v) throw ApiFail{400, std::string(f) + " is required", "FIELD_REQUIRED", {{"field", f}}};
  return *v;
}
std::optional<int64_t> optInt(const json& b, const char* f) {
  if (!b.contains(f) || b[f].is_null()) return std::nullopt;
  // A number written with a decimal point, such as 5.0, is parsed as floating point and refused
  // here.
  if (!b[f].is_number_integer()) throw ApiFail{400, std::string(f) + " must be a whole number", "FIELD_TYPE", {{"field", f}}};
  // Money beyond 2^53 paise cannot travel as a JSON number to the interface without rounding.
  std::string name = f;
  // The length test keeps size() - 5 from wrapping on short names. The match is case-sensitive:
  // "totalPaise" gets the range check, "quantity" does not.
  if (name.size() >= 5 && name.compare(name.size() - 5, 5, "Paise") == 0) {
    const json& v = b[f];
    // Unsigned values are compared unsigned: 18446744073709551615 read as int64_t would become -1
    // and pass the range test.
    bool tooBig = v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(MAX_SAFE_PAISE)
                                         : (v.get<int64_t>() > MAX_SAFE_PAISE || v.get<int64_t>() < -MAX_SAFE_PAISE);
    if (tooBig) throw ApiFail{400, name + " is too large", "FIELD_VALUE", {{"field", f}, {"max", MAX_SAFE_PAISE}}};
  }
  return b[f].get<int64_t>();
}

// Scans the raw text without building a value and stops at the first bracket past the limit. With
// limit 2, [[[]]] returns true at its third bracket, while [{"a":"[["}] reaches only 2 because
// brackets inside strings do not count.
bool jsonDeeperThan(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char ch : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (ch == '\\') escaped = true;
      else if (ch == '"') inString = false;
    } else if (ch == '"') inString = true;
    else if (ch == '[' || ch == '{') { if (++depth > limit) return true; }
    else if (ch == ']' || ch == '}') --depth;
  }
  return false;
}
// 0, 1 and "true" are refused, and the optional lets a caller tell an explicit false from a field
// left out.
std::optional<bool> optBool(const json& b, const char* f) {
  if (!b.contains(f) || b[f].is_null()) return std::nullopt;
  if (!b[f].is_boolean()) throw ApiFail{400, std::string(f) + " must be true or false", "FIELD_TYPE", {{"field", f}}};
  return b[f].get<bool>();
}

void checkTradeFields(const json& b, const std::string& where) {
  // Absent and null both pass; the error names the caller's where as the field.
  if (!b.contains("tradeFields") || b["tradeFields"].is_null() || b["tradeFields"].is_object()) return;
  throw ApiFail{400, "Trade fields must be an object", "FIELD_TYPE", {{"field", where}}};
}

std::string Ctx::query(const std::string& k, const std::string& dflt) const {
  // A parameter present but empty returns its empty text, not dflt.
  return req.has_param(k.c_str()) ? req.get_param_value(k.c_str()) : dflt;
}
bool Ctx::hasBox(const std::string& box) const {
  // The type test comes first because get<std::string> throws on an entry that is not text.
  for (auto& b : boxes) if (b.is_string() && b.get<std::string>() == box) return true;
  return false;
}
void Ctx::needBox(const std::string& box) const {
  if (!hasBox(box))
    throw ApiFail{403, "Your role in this shop does not allow this (" + box + ").", "FORBIDDEN", {{"box", box}}};
}
void Ctx::needRole(std::initializer_list<const char*> roles) const {
  // One match is enough; an empty list refuses every role.
  for (auto r : roles) if (role == r) return;
  throw ApiFail{403, "Only the shop's owner or an admin can change this.", "FORBIDDEN_ROLE", {{"role", role}}};
}

// One pass over the input keeps the added ampersands from being escaped again: < becomes &lt;, not
// &amp;lt;. Text already escaped is escaped a second time, so call it once per value.
std::string markupEscape(const std::string& s) {
  std::string o;
  for (char ch : s) {
    switch (ch) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&#39;"; break;
      default: o.push_back(ch);
    }
  }
  return o;
}

}  // namespace dc
