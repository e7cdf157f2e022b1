// Lorry receipts (consignment notes) of a transporter: booking with the freight worked out here,
// the moves booked → in transit → delivered (or cancelled), proof of delivery, the e-way number,
// freight bills made as draft invoices, branches with their own number lines, the branch report
// and truck sheets.
//
// Freight arithmetic, written from the rules and apart from the interface's: the weight is read as
// exact grams; by weight the freight is (rate × grams × 2 + D) / (2 × D) in 128-bit integers, D the
// grams of the basis's unit (the nearest paisa, halves up); never below the least freight; at most
// Rs 2 crore.
#include <algorithm>
#include <set>

#include "billing.h"
#include "crypto.h"
#include "family_transport.h"
#include "paper.h"
#include "paper_draw.h"
#include "sales_docs.h"

namespace dc {

namespace lr {

// Reads a weight in kg as whole grams without floating point: "1250.5" splits into "1250" and "5",
// the second is filled up to "500", and the result is 1250500. Signs, exponents, inner spaces,
// ".5" and "5." all give nullopt, since each part that is present must be digits only.
std::optional<int64_t> weightGrams(const std::string& raw) {
  auto t = trimmed(raw);
  auto dot = t.find('.');
  std::string whole = dot == std::string::npos ? t : t.substr(0, dot);
  std::string frac = dot == std::string::npos ? "" : t.substr(dot + 1);
  auto digits = [](const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; };
  // Nine digits before the dot keep the result at or below 999999999999 grams, well inside 64
  // bits, so stoll and the multiplication cannot overflow.
  if (!digits(whole) || whole.size() > 9) return std::nullopt;
  // The dot itself is tested, because "12." and "12" both leave an empty fraction and only the
  // second is a weight. Past three decimals the value would no longer be whole grams.
  if (dot != std::string::npos && (!digits(frac) || frac.size() > 3)) return std::nullopt;
  while (frac.size() < 3) frac += '0';
  return std::stoll(whole) * 1000 + std::stoll(frac);
}

// Gives the freight with an empty problem, or 0 with a problem to show the user. Packages are read
// only for PACKAGE and the weight only for the three weight bases, so a caller may pass 0 or ""
// for what was not typed.
Freight freightOf(const std::string& basis, int64_t rate, const std::string& weight, int64_t packages, int64_t least) {
  if (rate <= 0) return {0, "The rate must be more than 0"};
  // The rate comes in with no upper bound, so rate times grams may pass 64 bits. The work stays in
  // 128 bits until the limit has been tested.
  __int128 f = 0;
  if (basis == "TRIP") {
    f = rate;
  } else if (basis == "PACKAGE") {
    if (packages <= 0) return {0, "Type the number of packages to work out the freight from a rate per package"};
    f = static_cast<__int128>(rate) * packages;
  } else {
    // Grams in one unit of the basis; 0 marks a basis that is not known.
    int64_t unit = basis == "KG" ? 1000 : basis == "QUINTAL" ? 100000 : basis == "TON" ? 1000000 : 0;
    if (unit == 0) return {0, "rateBasis must be KG, QUINTAL, TON, PACKAGE or TRIP"};
    auto g = weightGrams(weight);
    if (!g || *g == 0) return {0, "Type the weight to work out the freight from a rate"};
    // Adding one unit before dividing by two units rounds halves up. At 5 paise per KG, 500 grams
    // give (5 × 500 × 2 + 1000) / 2000 = 3, where the exact figure is 2.5.
    f = (static_cast<__int128>(rate) * *g * 2 + unit) / (static_cast<__int128>(unit) * 2);
  }
  // The least freight is put in before the limit is tested, so a least above the limit is refused
  // too. A least of 0 means there is none.
  if (least > 0 && f < least) f = least;
  // Must come before the cast below, which would otherwise cut a larger value down to a wrong
  // 64-bit one.
  if (f > LIMIT_PAISE) return {0, "The freight is too large - check the rate and the weight"};
  return {static_cast<int64_t>(f), ""};
}

// With code "AMD", a day in 2026-27 and n 42 this gives "LR-AMD/26-27/00042"; without a code it is
// "LR/26-27/00042". Numbers past 99999 are not cut, they only get longer.
std::string numberOf(const std::string& code, const std::string& day, int64_t n) {
  auto fy = bill::fiscalYearOf(day);  // "2026-27"
  std::string seq = std::to_string(n);
  while (seq.size() < 5) seq = "0" + seq;
  return (code.empty() ? "LR" : "LR-" + code) + "/" + fy.substr(2) + "/" + seq;
}

// Takes the next number in a single statement: the first call for a shop, code and year inserts 1,
// a later one adds 1 and returns the new value. With no read apart from the write, two bookings
// cannot be handed the same number. Each code counts apart and starts again at 1 with each
// financial year.
int64_t nextInLine(Db& db, const std::string& shop, const std::string& code, const std::string& fy) {
  // The line only ever goes up: a cancelled LR keeps its number and no number is given twice.
  auto s = db.prepare("INSERT INTO lr_number_lines(shop,code,fy,last) VALUES(?,?,?,1) "
                      "ON CONFLICT(shop,code,fy) DO UPDATE SET last=last+1 RETURNING last");
  s.bind(1, shop).bind(2, code).bind(3, fy);
  if (!s.step()) throw ApiFail{500, "No number could be given.", "NUMBER_LINE"};
  return s.integer(0);
}

// Gives the reason a move is refused, or nullopt when it may go ahead. CANCELLED and DELIVERED are
// ends: nothing leaves them. A move may skip a step, so BOOKED straight to DELIVERED is allowed.
std::optional<std::string> moveProblem(const std::string& from, const std::string& to, bool billed, const std::string& reason) {
  static const std::vector<std::string> order = {"BOOKED", "IN_TRANSIT", "DELIVERED"};
  if (from == "CANCELLED") return "This lorry receipt is cancelled";
  if (from == "DELIVERED") return "This lorry receipt is already delivered";
  if (from == to) return "The lorry receipt is already at this step";
  if (to == "CANCELLED") {
    // The freight bill has a line for this LR, so cancelling it alone would leave the bill asking
    // for freight that no longer stands.
    if (billed) return "This lorry receipt is in a freight bill. Cancel the bill first";
    if (trimmed(reason).empty()) return "Say why the lorry receipt is cancelled";
    return std::nullopt;
  }
  auto a = std::find(order.begin(), order.end(), from), b = std::find(order.begin(), order.end(), to);
  // Tested before the order is compared, since end() would count as later than every step and let
  // an unknown status through.
  if (b == order.end()) return "status must be IN_TRANSIT, DELIVERED or CANCELLED";
  // A stored status outside the list also ends here, because its place is end() and no step comes
  // after that.
  if (b <= a) return "A lorry receipt only moves forward";
  return std::nullopt;
}

}  // namespace lr

namespace {

const char* const LRS = "consignment_notes";
const char* const BRANCHES = "lr_branches";
const char* const SETTINGS = "lr_settings";
// In paise, so Rs 50,000. truckSheets warns only above it; a truck at exactly this value gets no
// warning.
const int64_t EWAY_LIMIT = 5000000;
const size_t POD_MAX = 1500000;  // a data URL of a shrunk JPEG or a signature

void ensureTables(App& app) {
  // The primary key is more than an index here: the ON CONFLICT clause in nextInLine needs exactly
  // these three columns to be unique. An existing table is left as it is, so the counts live on
  // through a restart.
  app.db().run("CREATE TABLE IF NOT EXISTS lr_number_lines(shop TEXT NOT NULL, code TEXT NOT NULL, fy TEXT NOT NULL, "
               "last INTEGER NOT NULL, PRIMARY KEY(shop,code,fy))", {});
}

std::string lowerText(std::string s) {
  // The cast to unsigned char matters for text beyond ASCII: tolower is undefined for a negative
  // char.
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Standard base64 with padding, used to put page pictures into data URLs. Three bytes become four
// characters, and a rest of one or two bytes is filled up with "=".
std::string b64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size, not i < size - 2, which would wrap round for input shorter than two
  // bytes.
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += t[(v >> k) & 63];
  }
  // One byte left: its 8 bits fill two characters, so "M" becomes "TQ==".
  if (i + 1 == in.size()) {
    uint32_t v = uint8_t(in[i]) << 16;
    out += t[(v >> 18) & 63]; out += t[(v >> 12) & 63]; out += "==";
  } else if (i + 2 == in.size()) {
    // Two bytes left: 16 bits fill three characters, so "Ma" becomes "TWE=".
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += t[(v >> 18) & 63]; out += t[(v >> 12) & 63]; out += t[(v >> 6) & 63]; out += '=';
  }
  return out;
}

// True for a text of lo to hi characters made only of the digits 0 to 9; with lo of 1 or more, an
// empty text fails.
bool allDigits(const std::string& s, size_t lo, size_t hi) {
  return s.size() >= lo && s.size() <= hi && s.find_first_not_of("0123456789") == std::string::npos;
}

// Only builds the failure; the caller has to throw it. The field name goes along so that the form
// can mark the right box.
ApiFail bad(const std::string& field, const std::string& message) {
  return ApiFail{400, message, "FIELD_VALUE", {{"field", field}}};
}

// Tests the form: digits and dashes at fixed places. That form is what lets days be compared as
// plain strings here, and what daysLate relies on when it cuts year, month and day out by
// position. The length comes first, so the positions read after it exist.
bool isDay(const std::string& s) {
  return s.size() == 10 && allDigits(s.substr(0, 4), 4, 4) && s[4] == '-' && allDigits(s.substr(5, 2), 2, 2) && s[7] == '-' &&
         allDigits(s.substr(8, 2), 2, 2);
}

// Brings a number to the one form it is stored in: "gj-01 ab 1234" becomes "GJ01AB1234". Searches
// pass through here as well, so they match however the user spaces the number.
std::string vehicleOf(const std::string& raw) {
  std::string v;
  for (char ch : raw)
    if (ch != ' ' && ch != '-') v += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return v;
}

// Expects text already put through vehicleOf; small letters, spaces and dashes fail.
bool vehicleOk(const std::string& v) {
  // A state series (GJ01AB1234) or a BH series (22BH1234AB).
  size_t i = 0;
  // Eats up to hi characters of one kind from place i and says whether there were at least lo. It
  // moves i even when it fails, which is why i goes back to 0 before the second pattern.
  auto run = [&](bool letters, size_t lo, size_t hi) {
    size_t n = 0;
    while (i < v.size() && n < hi && (letters ? std::isupper(static_cast<unsigned char>(v[i])) : std::isdigit(static_cast<unsigned char>(v[i])))) ++i, ++n;
    return n >= lo;
  };
  i = 0;
  // GJ01AB1234 is eaten as GJ, 01, AB, 1234. The last test, that i has reached the end, refuses
  // anything left over.
  if (run(true, 2, 2) && run(false, 1, 2) && run(true, 0, 3) && run(false, 1, 4) && i == v.size()) return true;
  i = 0;
  // The shortest BH number has 2 + 2 + 4 + 1 = 9 characters. The comma expression steps over the
  // letters BH once they have been matched.
  return v.size() >= 9 && run(false, 2, 2) && v.compare(i, 2, "BH") == 0 && (i += 2, run(false, 4, 4)) && run(true, 1, 2) && i == v.size();
}

// A field that is missing, null or blank gives nullopt, so callers have one case for "not given".
// The length is taken after trimming and in bytes, so letters outside ASCII use up more than one.
// Text of the wrong type or too long throws.
std::optional<std::string> text(const json& body, const char* f, size_t max) {
  if (!body.contains(f) || body[f].is_null()) return std::nullopt;
  if (!body[f].is_string()) throw bad(f, std::string(f) + " must be text");
  auto t = trimmed(body[f].get<std::string>());
  if (t.size() > max) throw bad(f, std::string(f) + " is at most " + std::to_string(max) + " characters");
  if (t.empty()) return std::nullopt;
  return t;
}

// 0 is let through, so a caller that needs a real amount must test for it, as takeBooking does
// with a typed freight.
std::optional<int64_t> paise(const json& body, const char* f) {
  auto v = optInt(body, f);
  if (v && (*v < 0 || *v > lr::LIMIT_PAISE)) throw bad(f, std::string(f) + " must be 0 to 2000000000 paise");
  return v;
}

// With a default the field may be left out; with dflt null it must be there. A value outside the
// list throws in both cases and is not replaced by the default.
std::string oneOf(const json& body, const char* f, std::initializer_list<const char*> allowed, const char* dflt) {
  auto t = text(body, f, 20);
  if (!t) {
    if (dflt) return dflt;
    throw bad(f, std::string(f) + " is needed");
  }
  for (auto a : allowed)
    if (*t == a) return *t;
  throw bad(f, std::string(f) + " is not one of the allowed values");
}

// Looks only among the contacts of the caller's shop, so an id of another shop is refused just
// like one that does not exist.
json partyOf(Ctx& c, const std::string& id, const char* field) {
  auto p = c.app.shopDocRef("contacts", c.shopId, id);
  if (!p) throw ApiFail{422, "That party is not in this shop.", "CONTACT_UNKNOWN", {{"field", field}, {"id", id}}};
  return *p;
}

// A branch without an isActive field counts as in use. Pass mustBeActive false where a branch that
// is switched off must still be found, as when switching it on again.
json branchOr422(Ctx& c, const std::string& id, const char* field, bool mustBeActive) {
  auto b = c.app.getShopDoc(BRANCHES, c.shopId, id);
  if (!b) throw ApiFail{422, "That branch is not in this shop.", "BRANCH_UNKNOWN", {{"field", field}}};
  if (mustBeActive && !b->value("isActive", true)) throw ApiFail{422, "That branch is not in use.", "BRANCH_INACTIVE", {{"field", field}}};
  return *b;
}

// The fields added up into chargesPaise; a new charge needs its name here to be kept and counted.
const char* const CHARGES[] = {"loadingPaise", "unloadingPaise", "detentionPaise", "doorDeliveryPaise", "otherChargePaise"};

// Every field of a booking or a change, checked; the sums worked out here. `was` is the stored LR on a change.
void takeBooking(Ctx& c, json& n, const json* was) {
  // Writes into n field by field and throws at the first bad one, so callers save n only after
  // this returns and a refused change leaves the stored LR alone. A change is a full replacement:
  // an optional field left out of the body becomes null. Only the booking branch keeps its old
  // value. Status, number and invoice are not touched here.
  const json& b = c.body;
  // A full moment is accepted as well and cut to its day. A missing date becomes "", which isDay
  // refuses.
  auto day = text(b, "lrDate", 40).value_or("");
  day = day.substr(0, 10);
  if (!isDay(day)) throw bad("lrDate", "lrDate must be a day YYYY-MM-DD");
  n["lrDate"] = day;
  // Name, GSTIN and phone are copied into the LR, so lists, papers and the freight bill read them
  // without the contact. A later change of the contact reaches the LR only when the LR itself is
  // changed.
  for (auto [idField, prefix] : {std::pair{"consignorContactId", "consignor"}, std::pair{"consigneeContactId", "consignee"}}) {
    auto id = text(b, idField, 100);
    if (!id) throw bad(idField, std::string(idField) + " is needed");
    auto p = partyOf(c, *id, idField);
    n[idField] = *id;
    n[std::string(prefix) + "Name"] = p.value("displayName", p.value("name", ""));
    n[std::string(prefix) + "Gstin"] = p.value("gstin", json());
    n[std::string(prefix) + "Phone"] = p.value("phone", json());
  }
  // Plain text fields, each with its greatest length and whether it is needed; those left out are
  // stored as null.
  for (auto [f, max, need] : {std::tuple{"fromPlace", 80, true}, {"toPlace", 80, true}, {"goodsDescription", 300, true},
                              {"driverName", 60, false}, {"driverPhone", 20, false}, {"packageUnit", 20, false},
                              {"consignorInvoiceNo", 40, false}, {"insurancePolicyNo", 40, false}, {"otherChargeNote", 60, false},
                              {"terms", 1000, false}, {"notes", 1000, false}}) {
    auto t = text(b, f, static_cast<size_t>(max));
    if (need && !t) throw bad(f, std::string(f) + " is needed");
    n[f] = t ? json(*t) : json(nullptr);
  }
  auto vehicle = text(b, "vehicleNo", 20);
  if (vehicle) {
    // Normalised before the check, and the normal form is what is kept, since the vehicle filter
    // and truckSheets compare the stored text.
    auto v = vehicleOf(*vehicle);
    if (!vehicleOk(v)) throw bad("vehicleNo", "A vehicle number looks like GJ01AB1234 - check what you typed");
    n["vehicleNo"] = v;
  } else {
    n["vehicleNo"] = nullptr;
  }
  for (auto [f, ok, message] : {std::tuple{"fromPin", 6, "A pin code is 6 digits"}, {"toPin", 6, "A pin code is 6 digits"}}) {
    auto t = text(b, f, 6);
    if (t && (!allDigits(*t, 6, 6) || (*t)[0] == '0')) throw bad(f, message);
    (void)ok;
    n[f] = t ? json(*t) : json(nullptr);
  }
  auto hsn = text(b, "goodsHsn", 8);
  if (hsn && !allDigits(*hsn, 4, 8)) throw bad("goodsHsn", "An HSN is 4 to 8 digits");
  n["goodsHsn"] = hsn ? json(*hsn) : json(nullptr);
  auto eway = text(b, "ewayBillNo", 12);
  // Twelve times the same digit, such as 000000000000, is refused too: the search for a character
  // other than the first then finds nothing.
  if (eway && (!allDigits(*eway, 12, 12) || eway->find_first_not_of((*eway)[0]) == std::string::npos))
    throw bad("ewayBillNo", "An e-way bill number is exactly 12 digits");
  n["ewayBillNo"] = eway ? json(*eway) : json(nullptr);
  auto invDay = text(b, "consignorInvoiceDate", 10);
  // Both days have the form YYYY-MM-DD, so comparing the strings compares the dates. The same day
  // is allowed.
  if (invDay && (!isDay(*invDay) || *invDay > day)) throw bad("consignorInvoiceDate", "The invoice cannot be dated after the LR");
  n["consignorInvoiceDate"] = invDay ? json(*invDay) : json(nullptr);
  auto pk = optInt(b, "packages");
  if (pk && (*pk < 1 || *pk > 999999)) throw bad("packages", "packages must be 1 to 999999");
  n["packages"] = pk ? json(*pk) : json(nullptr);
  // A unit says nothing without a count. This has to follow the loop of text fields above, which
  // has just set packageUnit.
  if (!pk) n["packageUnit"] = nullptr;
  // 13 characters are nine digits, a dot and three decimals, the longest weight that weightGrams
  // takes.
  auto weight = text(b, "weightKg", 13);
  if (weight && !lr::weightGrams(*weight)) throw bad("weightKg", "Type the weight in kg, like 2000 or 1250.5");
  // Kept as typed and not as a number, so the paper prints what was written; truckSheets reads it
  // again through weightGrams.
  n["weightKg"] = weight ? json(*weight) : json(nullptr);
  for (auto f : {"declaredValuePaise", "consignorInvoiceValuePaise"}) {
    auto v = paise(b, f);
    n[f] = v ? json(*v) : json(nullptr);
  }
  // Looked at with text() first, as oneOf without a default would refuse an LR that leaves it out.
  n["riskBy"] = text(b, "riskBy", 20) ? json(oneOf(b, "riskBy", {"OWNER", "CARRIER"}, nullptr)) : json(nullptr);
  auto basis = oneOf(b, "paymentBasis", {"PAID", "TO_PAY", "TO_BE_BILLED"}, nullptr);
  n["paymentBasis"] = basis;
  n["billTo"] = oneOf(b, "billTo", {"CONSIGNOR", "CONSIGNEE"}, "CONSIGNEE");
  n["gstPaidBy"] = oneOf(b, "gstPaidBy", {"CONSIGNOR", "CONSIGNEE", "TRANSPORTER"}, "CONSIGNEE");

  // Branches: the booking branch is part of the number and never changes once numbered.
  auto booking = text(b, "bookingBranchId", 100);
  if (was) {
    auto before = was->value("bookingBranchId", json());
    // A change may leave the key out. When it is sent it must equal the stored value, and null
    // counts as a value: clearing a branch is refused just as swapping it is.
    if ((booking ? json(*booking) : json(nullptr)) != before && b.contains("bookingBranchId"))
      throw ApiFail{409, "The booking branch is part of the LR number and cannot be changed.", "BRANCH_FIXED", {{"field", "bookingBranchId"}}};
    n["bookingBranchId"] = before;
  } else {
    if (booking) branchOr422(c, *booking, "bookingBranchId", true);
    n["bookingBranchId"] = booking ? json(*booking) : json(nullptr);
  }
  auto delivery = text(b, "deliveryBranchId", 100);
  // A delivery branch that stays the same is not looked up again, so an LR can still be changed
  // after that branch has gone out of use.
  if (delivery && !(was && was->value("deliveryBranchId", json()) == json(*delivery))) branchOr422(c, *delivery, "deliveryBranchId", true);
  n["deliveryBranchId"] = delivery ? json(*delivery) : json(nullptr);

  // Freight: worked out here from a rate, else as typed.
  int64_t freight = 0;
  auto rateBasis = text(b, "rateBasis", 20);
  if (rateBasis) {
    auto rb = oneOf(b, "rateBasis", {"KG", "QUINTAL", "TON", "PACKAGE", "TRIP"}, nullptr);
    auto rate = optInt(b, "ratePaise");
    auto least = paise(b, "minFreightPaise");
    // What was not typed goes in as 0 or "", which freightOf turns into a message about the
    // missing figure. A missing rate is refused there too, so the rate is known to be present
    // further down.
    auto f = lr::freightOf(rb, rate.value_or(0), weight.value_or(""), pk.value_or(0), least.value_or(0));
    if (!f.problem.empty()) throw ApiFail{422, f.problem, "FREIGHT", {{"field", "ratePaise"}}};
    freight = f.paise;
    n["rateBasis"] = rb;
    n["ratePaise"] = *rate;
    n["minFreightPaise"] = least && *least > 0 ? json(*least) : json(nullptr);
  } else {
    auto typed = paise(b, "freightPaise");
    if (!typed) throw bad("freightPaise", "freightPaise is needed");
    freight = *typed;
    // Clears what an earlier rate left behind when a change goes over to a typed freight.
    n["rateBasis"] = n["ratePaise"] = n["minFreightPaise"] = nullptr;
  }
  // Catches a typed freight of 0, which paise() accepts.
  if (freight <= 0) throw bad("freightPaise", "The freight must be more than 0");
  int64_t charges = 0;
  for (auto f : CHARGES) {
    // Read with optInt and not paise(), so a bad charge answers 422 with the code CHARGES. A
    // charge of 0 is stored as null. Each is held to the limit, so the five together cannot
    // overflow.
    auto v = optInt(b, f);
    if (v && (*v < 0 || *v > lr::LIMIT_PAISE)) throw ApiFail{422, "A charge must be an amount of 0 or more", "CHARGES", {{"field", f}}};
    n[f] = v && *v > 0 ? json(*v) : json(nullptr);
    if (v && *v > 0) charges += *v;
  }
  // The note belongs to the other charge and goes when that is empty. It must come after the loop
  // above, which settles whether the charge is there.
  if (!n["otherChargePaise"].is_number()) n["otherChargeNote"] = nullptr;
  int64_t total = freight + charges;
  // Freight and charges may each be within the limit and still pass it together.
  if (total > lr::LIMIT_PAISE) throw ApiFail{422, "The freight and the charges together are too large", "CHARGES", {{"field", "freightPaise"}}};
  auto advance = optInt(b, "advancePaise");
  if (advance && *advance < 0) throw ApiFail{422, "The advance must be an amount of 0 or more", "CHARGES", {{"field", "advancePaise"}}};
  // PAID means the whole freight was paid at booking, so an advance sent with it is dropped; how
  // it was paid is still asked for below.
  int64_t adv = basis == "PAID" ? 0 : advance.value_or(0);
  auto mode = text(b, "paidAtBookingMode", 10);
  // Keeps the balance from going below 0.
  if (adv > total) throw ApiFail{422, "The advance cannot be more than the freight and charges together", "CHARGES", {{"field", "advancePaise"}}};
  if ((adv > 0 || basis == "PAID") && !mode) throw ApiFail{422, adv > 0 ? "Say how the advance was paid" : "Say how the freight was paid at booking", "CHARGES", {{"field", "paidAtBookingMode"}}};
  // The mode is kept only where money was taken at booking. For TO_PAY without an advance it is
  // dropped, even when one was sent.
  n["paidAtBookingMode"] = mode && (adv > 0 || basis == "PAID") ? json(oneOf(b, "paidAtBookingMode", {"CASH", "UPI", "BANK"}, nullptr)) : json(nullptr);
  n["freightPaise"] = freight;
  n["chargesPaise"] = charges;
  n["totalPaise"] = total;
  n["advancePaise"] = adv > 0 ? json(adv) : json(nullptr);
  // A total of 50000 with an advance of 20000 leaves 30000; this is the amount that the freight
  // bill later charges.
  n["balancePaise"] = total - adv;
}

// invoiceId is null from booking on and becomes text when the freight-bill route puts the LR on a
// draft; the other routes read the link through this test.
bool billed(const json& n) { return n.value("invoiceId", json()).is_string(); }

// What the History button shows: each change and status move after booking, with its reason.
void noteHistory(Ctx& c, json& n, const std::string& action, const std::string& reason) {
  // Only adds to the list in memory, so call it before putDoc. In a change it must also follow
  // takeBooking, so that the total noted is the new one.
  auto h = n.value("history", json::array());
  h.push_back({{"at", c.app.nowIso()}, {"action", action}, {"reason", reason.empty() ? json(nullptr) : json(reason)},
               {"totalPaise", n.value("totalPaise", json(nullptr))}, {"by", c.userId}});
  n["history"] = h;
}

// Hands back a copy: changes to it last only when the caller saves them with putDoc.
json lrOr404(Ctx& c, const std::string& id) {
  auto n = c.app.getShopDoc(LRS, c.shopId, id);
  if (!n) throw ApiFail{404, "No such lorry receipt in this shop.", "NOT_FOUND", {{"id", id}}};
  return *n;
}

// The record as read: the bill's standing and the other live LRs carrying the same e-way number.
json lrOut(Ctx& c, const json& n, const std::vector<json>* all) {
  // Works on a copy, so what is added or erased here does not reach the stored record. The list
  // route passes the LRs it has already loaded as `all`; with null they are read here, and only
  // when there is an e-way number to compare.
  json out = n;
  out.erase("tenantId");
  out.erase("history");  // read through the History button
  out["hasPod"] = n.value("podPhoto", json()).is_string() || n.value("podSignature", json()).is_string();
  if (billed(n)) {
    if (auto inv = c.app.shopDocRef("invoices", c.shopId, n["invoiceId"].get<std::string>()))
      out["invoice"] = {{"id", n["invoiceId"]}, {"invoiceNumber", inv->value("invoiceNumber", json())}, {"status", inv->value("status", json())},
                        {"totalPaise", inv->value("totalPaise", json())}, {"balanceDuePaise", inv->value("balanceDuePaise", inv->value("totalPaise", json()))}};
  } else {
    out["invoice"] = nullptr;
  }
  json also = json::array();
  // Without this test, LRs that all lack a number would count as sharing one, null being equal to
  // null.
  if (n.value("ewayBillNo", json()).is_string()) {
    std::vector<json> own;
    if (!all) own = c.app.listDocs(LRS, c.shopId);
    for (auto& o : all ? *all : own)
      if (o.value("id", "") != n.value("id", "") && o.value("status", "") != "CANCELLED" && o.value("ewayBillNo", json()) == n["ewayBillNo"])
        also.push_back(o.value("number", ""));
  }
  out["ewayAlsoOn"] = also;
  return out;
}

// Days past the seventh since the LR date, for LRs still on their way; any other status gives 0.
// An LR of 2026-10-01 seen on 2026-10-10 is 9 days old and so 2 days late, and up to seven days
// give 0.
int64_t daysLate(const json& n, const std::string& today) {
  auto st = n.value("status", "");
  if (st != "BOOKED" && st != "IN_TRANSIT") return 0;
  // Turns a day into a running count so that two can be subtracted over month and year ends. The
  // count has its own starting point, which drops out in the subtraction.
  auto dayNo = [](const std::string& d) {
    int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), dd = std::stoi(d.substr(8, 2));
    // The year is taken to begin in March, so January and February go to the year before and a
    // leap day falls at the very end.
    y -= m <= 2;
    // 153 days make five months from March on: March starts at day 0 and April at (153 + 2) / 5 =
    // 31.
    int era = y / 400, yoe = y - era * 400, doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
    return static_cast<int64_t>(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
  };
  return std::max<int64_t>(0, dayNo(today) - dayNo(n.value("lrDate", today)) - 7);
}

// Lays out one copy of the LR. The pages and pdf routes both start from it and let copiesOf
// multiply it, so picture and PDF show the same content.
paper::Paper lrPaper(App& app, const std::string& shop, const json& n) {
  paper::Paper p;
  p.title = "LORRY RECEIPT";
  auto biz = app.getDoc("businesses", shop);
  p.shop = {biz ? biz->value("tradeName", "") : ""};
  p.meta = {{"LR no.", n.value("number", "")}, {"Date", paper::dayText(n.value("lrDate", ""))},
            {"From → To", n.value("fromPlace", "") + " → " + n.value("toPlace", "")}};
  // Optional fields are stored as null, and json's value() throws when a null is asked for as
  // text. This gives "" instead.
  auto s = [&](const char* k) { return n.value(k, json()).is_string() ? n[k].get<std::string>() : std::string(); };
  p.parties = {{"Consignor", {s("consignorName"), s("consignorGstin")}}, {"Consignee", {s("consigneeName"), s("consigneeGstin")}},
               {"Vehicle", {s("vehicleNo"), s("driverName")}}};
  p.columns = {{"Goods", 3}, {"Packages", 1, true}, {"Weight (kg)", 1, true}, {"E-way bill", 1.5}};
  p.rows = {{{s("goodsDescription"), n.value("packages", json()).is_number() ? std::to_string(n["packages"].get<int64_t>()) : "",
              s("weightKg"), s("ewayBillNo")}, ""}};
  p.totals = {{"Freight", paper::moneyText(n.value("freightPaise", int64_t(0)))}, {"Charges", paper::moneyText(n.value("chargesPaise", int64_t(0)))},
              {"Total", paper::moneyText(n.value("totalPaise", int64_t(0))), true}};
  // Left out when there is no advance, which is stored as null and not as 0.
  if (n.value("advancePaise", json()).is_number()) p.totals.push_back({"Advance", paper::moneyText(n["advancePaise"].get<int64_t>())});
  p.totals.push_back({"Balance (" + n.value("paymentBasis", "") + ")", paper::moneyText(n.value("balancePaise", int64_t(0))), true});
  p.notes = {{"Terms", {s("terms").empty() ? "Goods carried at owner's risk unless stated otherwise." : s("terms")}}};
  p.signFor = p.shop.front();
  return p;
}

// The first n names are used in order, so three copies go without the office one. No count asked
// means one copy, and a single copy carries no name.
std::vector<paper::Paper> copiesOf(const paper::Paper& p, const std::string& q) {
  int n = 1;
  if (!q.empty()) {
    if (!allDigits(q, 1, 1) || (q != "1" && q != "3" && q != "4")) throw ApiFail{400, "copies must be 1, 3 or 4", "QUERY_VALUE", {{"field", "copies"}}};
    n = std::stoi(q);
  }
  static const char* names[] = {"Consignor copy", "Consignee copy", "Driver copy", "Office copy"};
  std::vector<paper::Paper> out;
  for (int i = 0; i < n; ++i) {
    auto one = p;
    if (n > 1) one.copy = names[i];
    out.push_back(one);
  }
  return out;
}

std::string sizeOf(Ctx& c) {
  auto s = c.query("size", "A4");
  if (s != "A4" && s != "A5") throw ApiFail{400, "size must be A4 or A5", "QUERY_VALUE", {{"field", "size"}}};
  return s;
}

// Letters, digits and dashes stay and the rest become dashes: "LR-AMD/26-27/00042" gives
// "LR-AMD-26-27-00042". This also keeps slashes and quotes out of the Content-Disposition header.
std::string fileName(const std::string& number) {
  std::string out;
  for (char ch : number) out += std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' ? ch : '-';
  return out;
}

// Hands the file over in the context; the route then returns a null json as its result.
void fileReply(Ctx& c, const std::string& type, std::string body, const std::string& name) {
  c.fileType = type;
  c.fileBody = std::move(body);
  c.headers["Content-Disposition"] = "attachment; filename=\"" + name + "\"";
}

bool podOk(const json& v) {
  // rfind with position 0 tests only the start of the text, so it is a prefix test. The size
  // counts the whole data URL, prefix and base64 included.
  return v.is_string() && v.get<std::string>().rfind("data:image/", 0) == 0 && v.get<std::string>().size() <= POD_MAX;
}

// The shop's freight service: the one chosen, else the oldest transport service, else one made now.
std::string freightServiceId(Ctx& c) {
  // May write: when the shop has no transport service, one is made and saved. A chosen service
  // that is no longer found is passed over, not treated as an error.
  auto s = c.app.getShopDoc(SETTINGS, c.shopId, "freight");
  if (s && s->value("serviceItemId", json()).is_string()) {
    auto id = (*s)["serviceItemId"].get<std::string>();
    if (c.app.shopDocRef("service-items", c.shopId, id)) return id;
  }
  auto items = c.app.listDocs("service-items", c.shopId);
  for (auto& it : items)
    if (it.value("sacCode", "").rfind("9965", 0) == 0) return it["id"].get<std::string>();
  // The price is 0 because each bill line brings its own. The new service is not written into the
  // settings; the next call finds it again by its code, which begins with 9965.
  json item = {{"id", newId("sv_")}, {"name", "Freight (goods transport)"}, {"sacCode", "996511"}, {"unit", "NOS"},
               {"sellingPricePaise", 0}, {"defaultGstRateBps", 500}, {"isGstExempt", false}, {"isActive", true}, {"createdAt", c.app.nowIso()}};
  c.app.putDoc("service-items", c.shopId, item);
  return item["id"].get<std::string>();
}

// Groups the LRs still to be delivered by vehicle. The map keeps the trucks in order of their
// number. The weight is added up in whole grams and turned into kg text only at the end, so many
// small weights leave no rounding error.
json truckSheets(Ctx& c) {
  std::map<std::string, json> trucks;
  int64_t noVehicle = 0;
  for (auto& n : c.app.listDocs(LRS, c.shopId)) {
    auto st = n.value("status", "");
    if (st != "BOOKED" && st != "IN_TRANSIT") continue;
    // Counted apart, so that LRs without a vehicle do not silently drop out of the sheet.
    if (!n.value("vehicleNo", json()).is_string()) { ++noVehicle; continue; }
    auto v = n["vehicleNo"].get<std::string>();
    // A vehicle met for the first time gives a null json, which the next line fills with zeros and
    // empty lists.
    auto& t = trucks[v];
    if (t.is_null()) t = {{"vehicleNo", v}, {"count", 0}, {"packages", 0}, {"grams", 0}, {"valuePaise", 0}, {"valueUnknown", 0},
                          {"lrs", json::array()}, {"stateRuleCheck", json::array()}, {"withoutEway", json::array()}};
    t["count"] = t["count"].get<int64_t>() + 1;
    if (n.value("packages", json()).is_number()) t["packages"] = t["packages"].get<int64_t>() + n["packages"].get<int64_t>();
    if (n.value("weightKg", json()).is_string()) t["grams"] = t["grams"].get<int64_t>() + lr::weightGrams(n["weightKg"].get<std::string>()).value_or(0);
    // The value on the consignor's invoice goes before the declared one; with neither, the LR is
    // counted under valueUnknown.
    auto value = n.value("consignorInvoiceValuePaise", json()).is_number() ? n["consignorInvoiceValuePaise"] : n.value("declaredValuePaise", json());
    auto eway = n.value("ewayBillNo", json());
    t["lrs"].push_back({{"number", n.value("number", "")}, {"ewayBillNo", eway}});
    // Inside one state (the two pin codes' first two digits agree): judged by the state's own rule.
    auto fp = n.value("fromPin", json()), tp = n.value("toPin", json());
    // Pins 380001 and 382345 agree in "38", while 380001 and 400001 do not. A missing pin counts
    // as not the same state, so the LR then stays in the value and the e-way check below.
    bool sameState = fp.is_string() && tp.is_string() && fp.get<std::string>().substr(0, 2) == tp.get<std::string>().substr(0, 2);
    // Goods inside one state are listed for a check by hand and their value stays out of the
    // truck's sum, just as they stay out of withoutEway below.
    if (sameState) t["stateRuleCheck"].push_back(n.value("number", ""));
    else if (value.is_number()) t["valuePaise"] = t["valuePaise"].get<int64_t>() + value.get<int64_t>();
    if (!value.is_number()) t["valueUnknown"] = t["valueUnknown"].get<int64_t>() + 1;
    if (!eway.is_string() && !sameState) t["withoutEway"].push_back(n.value("number", ""));
  }
  json out = json::array();
  for (auto& [v, t] : trucks) {
    // 1250500 grams give 1250 and "500", shown as "1250.5"; 1005 grams give "5", filled to "005",
    // so "1.005"; whole kilos lose the dot as well.
    int64_t g = t["grams"].get<int64_t>();
    std::string frac = std::to_string(g % 1000);
    while (frac.size() < 3) frac = "0" + frac;
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    t["weightKg"] = std::to_string(g / 1000) + (frac.empty() ? "" : "." + frac);
    t.erase("grams");
    // Judged on the whole truck: two LRs worth 3000000 and 2500000 pass the limit together though
    // neither does alone. At least one must also lack an e-way number.
    t["warning"] = t["valuePaise"].get<int64_t>() > EWAY_LIMIT && !t["withoutEway"].empty();
    // The list only explains a warning, so it is emptied when there is none.
    if (!t["warning"].get<bool>()) t["withoutEway"] = json::array();
    out.push_back(t);
  }
  return json{{"trucks", out}, {"noVehicle", noVehicle}};
}

}  // namespace

void registerTransport(App& app) {
  // The number table has to be there before the first booking asks nextInLine for a number.
  ensureTables(app);
  RouteOpts read{true, "billing.read"}, write{true, "invoice.create"};

  app.route("GET", "/consignment-notes", [](Ctx& c) {
    auto all = c.app.listDocs(LRS, c.shopId);
    auto status = c.query("status"), search = lowerText(trimmed(c.query("search")));
    auto from = c.query("from"), to = c.query("to"), vehicle = vehicleOf(c.query("vehicleNo"));
    auto fromPlace = lowerText(trimmed(c.query("fromPlace"))), toPlace = lowerText(trimmed(c.query("toPlace")));
    auto invoiceId = c.query("invoiceId");
    bool overdue = c.query("overdue") == "true";
    auto today = c.app.todayIst();
    std::vector<json> rows;
    for (auto& n : all) {
      auto st = n.value("status", "");
      // "unbilled" is a filter and not a stored status: it takes LRs that are neither billed nor
      // cancelled. Any other text must equal the status, and an empty one lets all through.
      if (status == "unbilled" ? (billed(n) || st == "CANCELLED") : !status.empty() && st != status) continue;
      auto day = n.value("lrDate", "");
      // Both ends count, and either may be left out.
      if ((!from.empty() && day < from) || (!to.empty() && day > to)) continue;
      auto s = [&](const char* k) { return n.value(k, json()).is_string() ? n[k].get<std::string>() : std::string(); };
      // Part of a number is enough: "1234" finds GJ01AB1234.
      if (!vehicle.empty() && s("vehicleNo").find(vehicle) == std::string::npos) continue;
      if (!fromPlace.empty() && lowerText(s("fromPlace")).find(fromPlace) == std::string::npos) continue;
      if (!toPlace.empty() && lowerText(s("toPlace")).find(toPlace) == std::string::npos) continue;
      if (!invoiceId.empty() && s("invoiceId") != invoiceId) continue;
      if (overdue && daysLate(n, today) == 0) continue;
      if (!search.empty()) {
        std::string hay;
        // Each field ends with a line break, so that a search cannot match across the end of one
        // field and the start of the next.
        for (auto k : {"number", "consignorName", "consigneeName", "fromPlace", "toPlace", "vehicleNo", "driverName", "goodsDescription", "ewayBillNo"})
          hay += lowerText(s(k)) + "\n";
        if (hay.find(search) == std::string::npos) continue;
      }
      rows.push_back(lrOut(c, n, &all));
    }
    // Overdue: the oldest first; else the newest booking first.
    std::sort(rows.begin(), rows.end(), [&](const json& a, const json& b) {
      // createdAt settles the order among LRs of the same day.
      auto ka = a.value("lrDate", "") + a.value("createdAt", ""), kb = b.value("lrDate", "") + b.value("createdAt", "");
      return overdue ? ka < kb : ka > kb;
    });
    return pageOf(rows, c, 100, 100);
  }, read);

  app.route("POST", "/consignment-notes", [](Ctx& c) {
    json n = {{"id", newId("lr_")}, {"status", "BOOKED"}, {"invoiceId", nullptr}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
    // Runs before a number is taken, so a booking that is refused uses none up.
    takeBooking(c, n, nullptr);
    std::string code;
    // Without a booking branch the code stays empty, and the number comes from the shop's own
    // line.
    if (n["bookingBranchId"].is_string()) code = branchOr422(c, n["bookingBranchId"].get<std::string>(), "bookingBranchId", true).value("code", "");
    auto day = n["lrDate"].get<std::string>();
    // The financial year is that of the LR date and not of today, so an LR dated back into March
    // gets a number of the old year's line.
    n["number"] = lr::numberOf(code, day, lr::nextInLine(c.app.db(), c.shopId, code, bill::fiscalYearOf(day)));
    c.app.putDoc(LRS, c.shopId, n);
    c.status = 201;
    return lrOut(c, n, nullptr);
  }, write);

  app.route("POST", "/consignment-notes/{id}/status", [](Ctx& c) {
    auto n = lrOr404(c, c.params[0]);
    auto to = needString(c.body, "status", 20);
    auto reason = text(c.body, "reason", 300).value_or("");
    auto from = n.value("status", "");
    // Checked before any field is touched; a refused move is a 409 that names both steps.
    if (auto p = lr::moveProblem(from, to, billed(n), reason)) throw ApiFail{409, *p, "LR_MOVE", {{"from", from}, {"to", to}}};
    // A day, or a moment written in India time; none is now, on today's India date.
    auto given = text(c.body, "at", 40);
    auto at = given.value_or(c.app.nowIso());
    auto day = given ? at.substr(0, 10) : c.app.todayIst();
    if (!isDay(day)) throw bad("at", "at must be a day or a moment");
    // A cancelling is not bound to these dates, and its time is taken from the clock further down,
    // not from the body.
    if (to != "CANCELLED" && (day < n.value("lrDate", "") || day > c.app.todayIst()))
      throw bad("at", "The day must be between the LR date and today");
    if (to == "IN_TRANSIT") {
      n["inTransitAt"] = at;
      n["inTransitPlace"] = text(c.body, "place", 80) ? json(*text(c.body, "place", 80)) : json(nullptr);
    } else if (to == "DELIVERED") {
      n["deliveredAt"] = at;
      if (auto r = text(c.body, "receiverName", 80)) n["deliveryReceiver"] = *r;
      if (auto r = text(c.body, "remarks", 300)) n["deliveryRemarks"] = *r;
      // Proof may come with the delivery or later through the pod route. A null here is passed
      // over, while there it removes what was kept.
      for (auto [f, k] : {std::pair{"podPhoto", "podPhoto"}, std::pair{"podSignature", "podSignature"}}) {
        if (!c.body.contains(f) || c.body[f].is_null()) continue;
        if (!podOk(c.body[f])) throw bad(f, "Could not keep the proof of delivery");
        n[k] = c.body[f];
      }
    } else {
      n["cancelReason"] = reason;
      n["cancelledAt"] = c.app.nowIso();
    }
    n["status"] = to;
    noteHistory(c, n, to, reason);
    // Saved once, after the last check, so a bad photo or day leaves the LR at its old step.
    c.app.putDoc(LRS, c.shopId, n);
    return json(nullptr);
  }, write);

  app.route("POST", "/consignment-notes/{id}/pod", [](Ctx& c) {
    auto n = lrOr404(c, c.params[0]);
    if (n.value("status", "") != "DELIVERED") throw ApiFail{409, "Proof of delivery is kept once the LR is delivered.", "LR_NOT_DELIVERED"};
    // A key left out keeps what is stored and a null clears it, so the photo and the signature can
    // be changed apart.
    for (auto [f, k] : {std::pair{"photo", "podPhoto"}, std::pair{"signature", "podSignature"}}) {
      if (!c.body.contains(f)) continue;
      if (c.body[f].is_null()) { n[k] = nullptr; continue; }
      if (!podOk(c.body[f])) throw bad(f, "Could not keep the proof of delivery");
      n[k] = c.body[f];
    }
    c.app.putDoc(LRS, c.shopId, n);
    return json(nullptr);
  }, write);

  // Sets or clears this one field. Unlike the full change below it also works on an LR that is
  // already billed; only a cancelled one is refused.
  app.route("POST", "/consignment-notes/{id}/eway", [](Ctx& c) {
    auto n = lrOr404(c, c.params[0]);
    if (n.value("status", "") == "CANCELLED") throw ApiFail{409, "This lorry receipt is cancelled", "LR_CANCELLED"};
    auto e = text(c.body, "ewayBillNo", 12);
    if (e && (!allDigits(*e, 12, 12) || e->find_first_not_of((*e)[0]) == std::string::npos))
      throw bad("ewayBillNo", "An e-way bill number is exactly 12 digits");
    n["ewayBillNo"] = e ? json(*e) : json(nullptr);
    c.app.putDoc(LRS, c.shopId, n);
    return json(nullptr);
  }, write);

  // One draft bill for one party: a line per LR at its balance (what is still to be paid on it).
  app.route("POST", "/consignment-notes/freight-bill", [](Ctx& c) {
    if (!c.body.contains("ids") || !c.body["ids"].is_array() || c.body["ids"].empty() || c.body["ids"].size() > 100)
      throw bad("ids", "ids must list 1 to 100 lorry receipts");
    // Every LR is fetched and checked in this loop before anything is written, so one that cannot
    // be billed stops the whole bill with no LR marked.
    std::vector<json> lrs;
    std::set<std::string> seen, parties;
    for (auto& id : c.body["ids"]) {
      // insert() says false for an id already in the set, so a repeated id is refused and no LR
      // gets two lines.
      if (!id.is_string() || !seen.insert(id.get<std::string>()).second) throw bad("ids", "ids must be distinct lorry receipt ids");
      auto n = lrOr404(c, id.get<std::string>());
      if (n.value("status", "") == "CANCELLED" || billed(n))
        throw ApiFail{409, "LR " + n.value("number", "") + " is cancelled or already billed.", "LR_NOT_BILLABLE", {{"id", id}}};
      // A set of party ids: it holds one entry only when all the LRs are billed to the same
      // contact, which is tested next.
      parties.insert(n.value(n.value("billTo", "") == "CONSIGNOR" ? "consignorContactId" : "consigneeContactId", ""));
      lrs.push_back(n);
    }
    if (parties.size() != 1) throw ApiFail{409, "These LRs are billed to different parties. One freight bill is for one party.", "LR_MIXED_PARTIES"};
    // Comes after the checks because it may create a service.
    auto service = freightServiceId(c);
    json lines = json::array();
    // One flag for the whole bill: it starts true, and a single LR whose GST the transporter pays,
    // or whose party has no GSTIN, turns it off for all the lines.
    bool reverse = true;
    for (auto& n : lrs) {
      std::string desc = "LR " + n.value("number", "") + " · " + n.value("fromPlace", "") + " → " + n.value("toPlace", "");
      lines.push_back({{"serviceItemId", service}, {"quantity", "1"}, {"unitPricePaise", n["balancePaise"]}, {"priceIncludesTax", false},
                       {"description", desc}});
      // Reverse charge when the party pays the GST and has a GSTIN; else the bill carries it.
      auto payer = n.value("gstPaidBy", "");
      auto gstin = n.value(n.value("billTo", "") == "CONSIGNOR" ? "consignorGstin" : "consigneeGstin", json());
      if (payer == "TRANSPORTER" || !gstin.is_string() || gstin.get<std::string>().empty()) reverse = false;
    }
    // The draft is made first and its id is then written into each LR. If making it fails, the LRs
    // stay unbilled and can be tried again.
    auto invoiceId = makeDraftInvoiceFrom(c, *parties.begin(), lines, json{{"reverseCharge", reverse}});
    for (auto& n : lrs) {
      n["invoiceId"] = invoiceId;
      c.app.putDoc(LRS, c.shopId, n);
    }
    c.status = 201;
    return json{{"invoiceId", invoiceId}};
  }, write);

  app.route("GET", "/consignment-notes/freight-service", [](Ctx& c) {
    auto s = c.app.getShopDoc(SETTINGS, c.shopId, "freight");
    json items = json::array();
    for (auto& it : c.app.listDocs("service-items", c.shopId))
      if (it.value("isActive", true)) items.push_back({{"id", it["id"]}, {"name", it.value("name", "")}, {"sacCode", it.value("sacCode", json())}});
    // Shows the choice as stored, null when none was made, and not the service that
    // freightServiceId would fall back to. Only services in use are offered.
    return json{{"serviceItemId", s ? s->value("serviceItemId", json()) : json(nullptr)}, {"items", items}};
  }, read);

  app.route("POST", "/consignment-notes/freight-service", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    // The fixed id "freight" keeps this to one record per shop. Sending no service clears the
    // choice, and freightServiceId then looks for one itself.
    json s = {{"id", "freight"}, {"serviceItemId", nullptr}};
    if (auto id = text(c.body, "serviceItemId", 100)) {
      if (!c.app.shopDocRef("service-items", c.shopId, *id)) throw ApiFail{422, "That service is not in this shop.", "SERVICE_UNKNOWN"};
      s["serviceItemId"] = *id;
    }
    c.app.putDoc(SETTINGS, c.shopId, s);
    return json(nullptr);
  }, write);

  app.route("GET", "/consignment-notes/branches", [](Ctx& c) {
    auto all = c.app.listDocs(BRANCHES, c.shopId);
    std::sort(all.begin(), all.end(), [](const json& a, const json& b) { return a.value("name", "") < b.value("name", ""); });
    json items = json::array();
    for (auto& b : all) items.push_back({{"id", b["id"]}, {"name", b["name"]}, {"code", b["code"]}, {"address", b.value("address", json())},
                                         {"isActive", b.value("isActive", true)}});
    return json{{"items", items}};
  }, read);

  app.route("POST", "/consignment-notes/branches", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    auto name = text(c.body, "name", 80);
    if (!name) throw bad("name", "name is needed");
    auto code = text(c.body, "code", 6).value_or("");
    // Small letters are refused and not turned into capitals. A missing code arrives as "" and
    // fails on its length.
    bool ok = code.size() >= 2 && std::all_of(code.begin(), code.end(), [](char ch) { return std::isupper(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch)); });
    if (!ok) throw bad("code", "2 to 6 capital letters or digits");
    // Branches out of use are compared as well. The number line is kept by code, so two branches
    // with one code would draw from the same line.
    for (auto& b : c.app.listDocs(BRANCHES, c.shopId))
      if (b.value("code", "") == code) throw ApiFail{409, "Another branch has this code.", "BRANCH_CODE_TAKEN", {{"field", "code"}}};
    json b = {{"id", newId("br_")}, {"name", *name}, {"code", code}, {"address", text(c.body, "address", 200) ? json(*text(c.body, "address", 200)) : json(nullptr)},
              {"isActive", true}, {"createdAt", c.app.nowIso()}};
    c.app.putDoc(BRANCHES, c.shopId, b);
    c.status = 201;
    return json(nullptr);
  }, write);

  app.route("PATCH", "/consignment-notes/branches/{id}", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    // Asked for with mustBeActive false, or a branch that is off could not be switched on again.
    // Only isActive changes here; the name and the code stay.
    auto b = branchOr422(c, c.params[0], "id", false);
    auto on = optBool(c.body, "isActive");
    if (!on) throw bad("isActive", "isActive is needed");
    b["isActive"] = *on;
    c.app.putDoc(BRANCHES, c.shopId, b);
    return json(nullptr);
  }, write);

  // Per branch: booked and delivered in the dates (from the start of the financial year when no
  // From), the LRs still to deliver and the to-pay freight still to collect.
  app.route("GET", "/consignment-notes/branch-report", [](Ctx& c) {
    auto today = c.app.todayIst();
    auto from = c.query("from"), to = c.query("to", today);
    // For a day in "2026-27" the first four characters give 2026-04-01.
    if (from.empty()) from = bill::fiscalYearOf(today).substr(0, 4) + "-04-01";
    if (!isDay(from) || !isDay(to)) throw ApiFail{400, "from and to must be days YYYY-MM-DD", "QUERY_VALUE"};
    std::map<std::string, json> rows;
    auto branches = c.app.listDocs(BRANCHES, c.shopId);
    // Makes a branch's row on first use and returns a reference into the map; std::map keeps such
    // references valid when more rows are added. LRs without a branch share the row under "",
    // which sorts first and shows a null branchId.
    auto rowOf = [&](const std::string& id) -> json& {
      auto& r = rows[id];
      if (r.is_null()) {
        r = {{"branchId", id.empty() ? json(nullptr) : json(id)}, {"name", nullptr}, {"code", nullptr}, {"bookedCount", 0}, {"bookedPaise", 0},
             {"deliverCount", 0}, {"deliverPaise", 0}, {"deliveredCount", 0}, {"toPayPaise", 0}};
        // When the id matches no branch, the name and the code stay null and the figures are still
        // shown.
        for (auto& b : branches)
          if (b.value("id", "") == id) r["name"] = b["name"], r["code"] = b["code"];
      }
      return r;
    };
    for (auto& n : c.app.listDocs(LRS, c.shopId)) {
      auto st = n.value("status", "");
      if (st == "CANCELLED") continue;
      auto day = n.value("lrDate", "");
      // All figures of an LR, those of its delivery included, go to the branch that booked it.
      auto id = n.value("bookingBranchId", json()).is_string() ? n["bookingBranchId"].get<std::string>() : "";
      int64_t amount = n.value("totalPaise", int64_t(0));
      auto& r = rowOf(id);
      if (day >= from && day <= to) {
        r["bookedCount"] = r["bookedCount"].get<int64_t>() + 1;
        r["bookedPaise"] = r["bookedPaise"].get<int64_t>() + amount;
      }
      // Not bound to the dates asked: this is what is open now. The to-pay sum below is the same,
      // and it goes on counting after delivery until the LR is billed.
      if (st == "BOOKED" || st == "IN_TRANSIT") {
        r["deliverCount"] = r["deliverCount"].get<int64_t>() + 1;
        r["deliverPaise"] = r["deliverPaise"].get<int64_t>() + amount;
      }
      auto delivered = n.value("deliveredAt", json()).is_string() ? n["deliveredAt"].get<std::string>().substr(0, 10) : "";
      // Goes by the day of delivery and not the LR date, so an LR booked before From can still
      // count as delivered within the dates.
      if (st == "DELIVERED" && delivered >= from && delivered <= to) r["deliveredCount"] = r["deliveredCount"].get<int64_t>() + 1;
      if (n.value("paymentBasis", "") == "TO_PAY" && !billed(n)) r["toPayPaise"] = r["toPayPaise"].get<int64_t>() + n.value("balancePaise", int64_t(0));
    }
    json items = json::array();
    for (auto& [id, r] : rows) items.push_back(r);
    return json{{"items", items}};
  }, read);

  app.route("GET", "/consignment-notes/truck-sheets", [](Ctx& c) { return truckSheets(c); }, read);

  app.route("GET", "/consignment-notes/truck-sheets/pdf", [](Ctx& c) {
    auto vehicle = vehicleOf(c.query("vehicleNo"));
    // Worked out afresh, so the paper shows the LRs open at this moment.
    auto sheets = truckSheets(c);
    for (auto& t : sheets["trucks"]) {
      if (t["vehicleNo"] != vehicle) continue;
      paper::Paper p;
      p.title = "TRUCK SHEET " + vehicle;
      auto biz = c.app.getDoc("businesses", c.shopId);
      p.shop = {biz ? biz->value("tradeName", "") : ""};
      p.columns = {{"LR no.", 2}, {"E-way bill", 2}};
      for (auto& l : t["lrs"]) p.rows.push_back({{l["number"].get<std::string>(), l["ewayBillNo"].is_string() ? l["ewayBillNo"].get<std::string>() : ""}, ""});
      p.totals = {{"LRs", std::to_string(t["count"].get<int64_t>())}, {"Weight (kg)", t["weightKg"].get<std::string>()},
                  {"Goods value", paper::moneyText(t["valuePaise"].get<int64_t>()), true}};
      fileReply(c, "application/pdf", paper::pdfOf({p}, "A4"), "Truck-sheet-" + fileName(vehicle) + ".pdf");
      return json(nullptr);
    }
    // Reached when no sheet matched, which includes a request that names no vehicle.
    throw ApiFail{404, "No open LR is on this vehicle.", "NOT_FOUND", {{"vehicleNo", vehicle}}};
  }, read);

  // Routes of one LR come after the fixed paths above, which a "{id}" would otherwise take.
  app.route("GET", "/consignment-notes/{id}", [](Ctx& c) { return lrOut(c, lrOr404(c, c.params[0]), nullptr); }, read);

  app.route("PATCH", "/consignment-notes/{id}", [](Ctx& c) {
    auto was = lrOr404(c, c.params[0]);
    if (was.value("status", "") == "CANCELLED") throw ApiFail{409, "This LR is cancelled — it cannot be changed.", "LR_CANCELLED"};
    if (billed(was)) throw ApiFail{409, "This LR is on a freight bill — it cannot be changed.", "LR_BILLED"};
    // Starts from the stored record, so id, number, status, proof and history carry over;
    // takeBooking then replaces the booking fields and uses `was` to hold the booking branch
    // fixed.
    json n = was;
    takeBooking(c, n, &was);
    noteHistory(c, n, "EDITED", "");
    c.app.putDoc(LRS, c.shopId, n);
    return lrOut(c, n, nullptr);
  }, write);

  app.route("GET", "/consignment-notes/{id}/pages", [](Ctx& c) {
    auto n = lrOr404(c, c.params[0]);
    auto fmt = sizeOf(c);
    json pages = json::array();
    // Half the default width makes smaller pictures, which go inside the JSON as data URLs so that
    // no second request is needed.
    for (auto& pic : paper::picturesOf(copiesOf(lrPaper(c.app, c.shopId, n), c.query("copies")), fmt, paper::defaultWidthPx(fmt) / 2))
      pages.push_back({{"image", "data:image/png;base64," + b64(pic.png)}, {"width", pic.width}, {"height", pic.height}});
    return json{{"pages", pages}};
  }, read);

  app.route("GET", "/consignment-notes/{id}/pdf", [](Ctx& c) {
    auto n = lrOr404(c, c.params[0]);
    fileReply(c, "application/pdf", paper::pdfOf(copiesOf(lrPaper(c.app, c.shopId, n), c.query("copies")), sizeOf(c)),
              fileName(n.value("number", "LR")) + ".pdf");
    return json(nullptr);
  }, read);

  app.route("GET", "/consignment-notes/{id}/labels", [](Ctx& c) {
    auto n = lrOr404(c, c.params[0]);
    paper::Paper p;
    p.title = "LR " + n.value("number", "");
    p.shop = {n.value("toPlace", "")};
    p.meta = {{"To", n.value("consigneeName", "")}, {"From", n.value("consignorName", "")}};
    // One label per package, at most 50, and a single one when no count was given.
    int64_t count = n.value("packages", json()).is_number() ? std::min<int64_t>(n["packages"].get<int64_t>(), 50) : 1;
    std::vector<paper::Paper> labels;
    for (int64_t i = 1; i <= count; ++i) {
      auto one = p;
      one.copy = std::to_string(i) + " / " + std::to_string(count);
      labels.push_back(one);
    }
    fileReply(c, "application/pdf", paper::pdfOf(labels, "A5"), "labels-" + fileName(n.value("number", "LR")) + ".pdf");
    return json(nullptr);
  }, read);

  app.route("POST", "/consignment-notes/{id}/link", [](Ctx& c) {
    auto n = lrOr404(c, c.params[0]);
    // The token is made once and kept, so asking again gives the same address and a link already
    // sent out goes on matching.
    if (!n.value("trackToken", json()).is_string()) {
      n["trackToken"] = randomToken(18);
      c.app.putDoc(LRS, c.shopId, n);
    }
    return json{{"url", "/track/" + n["trackToken"].get<std::string>()}};
  }, write);
}

}  // namespace dc
