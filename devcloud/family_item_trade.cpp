// The trade details an item record keeps: a medicine's schedule, who a garment is for, and a spare
// part's numbers, rack, warranty and the vehicles it fits. Checked on every create and edit of an
// item, so a record the counter reads back always has the shape the bill's fitment match expects.
#include <cctype>
#include <set>

#include "server.h"

namespace dc {

namespace {

// An empty text is refused, so both halves of a make/model pair must be present. Letters must be
// lower case, which is why "Maruti/Swift" fails. The casts are needed because std::islower and
// std::isdigit are undefined for a negative char, as UTF-8 bytes can be.
bool slug(const std::string& s) {
  if (s.empty()) return false;
  for (char ch : s)
    if (!(std::islower(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch)) || ch == '-')) return false;
  return true;
}

bool yearOrEmpty(const std::string& s) {
  if (s.empty()) return true;
  if (s.size() != 4) return false;
  for (char ch : s) if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

// "*", or "make/model" with an optional "@from-to" where either year may be left out.
bool fitmentKeyOk(const std::string& key) {
  if (key == "*") return true;
  auto at = key.find('@');
  // With no "@", at is npos and substr keeps the whole key. Any second slash lands in the model
  // half, where slug refuses it.
  std::string pair = key.substr(0, at);
  auto slash = pair.find('/');
  if (slash == std::string::npos || !slug(pair.substr(0, slash)) || !slug(pair.substr(slash + 1))) return false;
  if (at == std::string::npos) return true;
  std::string span = key.substr(at + 1);
  // The dash is required once "@" is there. "2018-" gives from "2018" and an open end; "2018"
  // alone is refused.
  auto dash = span.find('-');
  if (dash == std::string::npos) return false;
  std::string from = span.substr(0, dash), to = span.substr(dash + 1);
  if (!yearOrEmpty(from) || !yearOrEmpty(to)) return false;
  // Two texts of four digits sort as their numbers do, so comparing text is enough: "2020-2018"
  // fails and "2018-2018" passes.
  return from.empty() || to.empty() || from <= to;
}

// For values of the right type that break a rule. A wrong JSON type is thrown as FIELD_TYPE at the
// place it is found.
[[noreturn]] void refuse(const std::string& field, const std::string& message) {
  throw ApiFail{400, message, "FIELD_VALUE", {{"field", field}}};
}

// The match is exact in case: "Kids" passes and "kids" is refused.
void oneOf(const json& d, const char* field, std::initializer_list<const char*> allowed) {
  auto v = optString(d, field, 20);
  if (!v) return;
  for (auto* a : allowed) if (*v == a) return;
  refuse(field, std::string(field) + " is not one of the allowed values");
}

std::vector<std::string> texts(const json& part, const char* field, size_t maxEach) {
  std::vector<std::string> out;
  // A missing key must return here, because reading an absent key of a const json is undefined.
  if (!part.contains(field) || part[field].is_null()) return out;
  if (!part[field].is_array()) throw ApiFail{400, std::string("autoPart.") + field + " must be a list", "FIELD_TYPE", {{"field", std::string("autoPart.") + field}}};
  for (auto& v : part[field]) {
    if (!v.is_string() || v.get<std::string>().size() > maxEach)
      throw ApiFail{400, std::string("autoPart.") + field + " holds short texts only", "FIELD_TYPE", {{"field", std::string("autoPart.") + field}}};
    out.push_back(v.get<std::string>());
  }
  return out;
}

void checkAutoPart(const json& part) {
  if (part.is_null()) return;
  if (!part.is_object()) throw ApiFail{400, "autoPart must be an object", "FIELD_TYPE", {{"field", "autoPart"}}};
  for (auto* f : {"partNo", "oemNo", "rack", "replacedById"}) {
    if (!part.contains(f) || part[f].is_null()) continue;
    if (!part[f].is_string() || part[f].get<std::string>().size() > 100)
      throw ApiFail{400, std::string("autoPart.") + f + " must be a short text", "FIELD_TYPE", {{"field", std::string("autoPart.") + f}}};
  }
  auto others = texts(part, "otherNos", 100);
  if (others.size() > 20) refuse("autoPart.otherNos", "At most 20 other part numbers");
  // The set drops repeats, so a smaller size means a duplicate. Spelling counts: "A" and "a" are
  // two numbers.
  if (std::set<std::string>(others.begin(), others.end()).size() != others.size()) refuse("autoPart.otherNos", "A part number is listed twice");
  auto fits = texts(part, "fits", 80);
  if (fits.size() > 200) refuse("autoPart.fits", "At most 200 vehicles on one part");
  for (auto& k : fits) if (!fitmentKeyOk(k)) refuse("autoPart.fits", "Not a vehicle this part can fit: " + k);
  if (std::set<std::string>(fits.begin(), fits.end()).size() != fits.size()) refuse("autoPart.fits", "A vehicle is listed twice");
  // This test is what lets m be dereferenced below without a check of its own.
  if (part.contains("warrantyMonths") && !part["warrantyMonths"].is_null()) {
    auto m = optInt(part, "warrantyMonths");
    if (*m < 1 || *m > 120) refuse("autoPart.warrantyMonths", "The warranty is 1 to 120 months");
  }
}

}  // namespace

void checkItemTrade(json& d) {
  oneOf(d, "drugSchedule", {"H", "H1", "X", "NDPS"});
  oneOf(d, "gender", {"Men", "Women", "Kids", "Unisex"});
  // The result is dropped on purpose; the call is made for its length check, which throws.
  optString(d, "saltComposition", 200);
  for (auto* f : {"articleNo", "season"}) optString(d, f, 40);
  optString(d, "brand", 80);
  if (d.contains("autoPart")) checkAutoPart(d["autoPart"]);
}

}  // namespace dc
