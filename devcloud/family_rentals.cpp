// A hire shop's rentals: a booking says what goes out, to whom, when it goes and comes back and how
// the rent is counted; the goods go out at a real moment and come back with what is good, damaged or
// missing. The rent is counted from the real going-out moment to the real return (to the due-back
// time while the goods are still out), at the rate booked. Deposits are held apart from the rent and
// given back less any damage recovery; rent advances are payments with a receipt voucher. The bill is
// one draft invoice, made once.
#include "family_rentals.h"
#include "body_fields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "billing.h"
#include "crypto.h"
#include "money.h"
#include "server.h"

namespace dc {

namespace rentals {

namespace {

// Counts days from 1970-01-01 in the Gregorian calendar. The year is taken to start in March, so
// the leap day falls at its end and the month lengths fit one formula. For 1970-01-01, y becomes
// 1969, era 4, yoe 369 and doy 306; the sum before the last term is 719468, so the result is 0.
int64_t civilDays(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400, yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// Reads exactly n digits at a position. The length test comes first, so a short text gives false
// and no character past the end is read. On false, out may hold a half-read number and must not be
// used.
bool digitsAt(const std::string& s, size_t at, size_t n, int64_t& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

// Turns a moment's text into UTC seconds, or nullopt when any part is off. Seconds may be left out
// and a fraction is skipped, but the offset must be there. 2026-05-01T10:00:00+05:30 has offset
// 19800 and gives the same second as 04:30:00Z.
std::optional<int64_t> momentSeconds(const std::string& s) {
  int64_t y, mo, d, h, mi, sec = 0;
  // The order of these tests matters: the size test stands before the first single-character
  // index, so s[4] to s[13] exist when they are read.
  if (!digitsAt(s, 0, 4, y) || s.size() < 16 || s[4] != '-' || !digitsAt(s, 5, 2, mo) || s[7] != '-' || !digitsAt(s, 8, 2, d) ||
      (s[10] != 'T' && s[10] != ' ') || !digitsAt(s, 11, 2, h) || s[13] != ':' || !digitsAt(s, 14, 2, mi))
    return std::nullopt;
  // 16 is the length of YYYY-MM-DDTHH:MM. From here on, at marks the first character not yet read.
  size_t at = 16;
  if (at < s.size() && s[at] == ':') {
    if (!digitsAt(s, at + 1, 2, sec)) return std::nullopt;
    at += 3;
    if (at < s.size() && s[at] == '.') {
      ++at;
      while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
    }
  }
  int64_t offset = 0;
  if (at < s.size() && s[at] == 'Z') {
    ++at;
  } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    int64_t oh, om;
    // The first digitsAt covers only two characters after the sign, so the colon's position needs
    // its own bound before s[at + 3] is read.
    if (!digitsAt(s, at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' || !digitsAt(s, at + 4, 2, om) || oh > 14 || om > 59)
      return std::nullopt;
    // Signed as written: +05:30 is 19800 and -05:30 is -19800. The return line subtracts it to get
    // from local time to UTC.
    offset = (oh * 3600 + om * 60) * (s[at] == '+' ? 1 : -1);
    at += 6;
  } else {
    return std::nullopt;  // a moment without its offset is no moment
  }
  // The text must be used up to its last character, so a valid moment with anything trailing is
  // refused too.
  if (at != s.size() || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  return civilDays(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec - offset;
}

// Counts the periods to charge. FLAT is one whatever the times; HOUR rounds up and ignores the
// grace; any other basis counts as days. The result is 1 to 9999, so even a zero or backward span
// is charged as one period.
int64_t rentPeriods(const std::string& basis, int64_t fromSec, int64_t toSec, int64_t graceHours) {
  if (basis == "FLAT") return 1;
  int64_t span = std::max<int64_t>(0, toSec - fromSec), n;
  if (basis == "HOUR") {
    // Adding 3599 rounds up: 3600 seconds is 1 hour, 3601 seconds is 2.
    n = (span + 3599) / 3600;
  } else {
    int64_t grace = std::clamp<int64_t>(graceHours, 0, 23) * 3600;
    // Days are 24-hour spans from the start, not calendar days. Two days and 3 hours with 4 grace
    // hours counts 2; with 2 grace hours it counts 3. A remainder equal to the grace is still
    // free.
    n = span / 86400 + (span % 86400 > grace ? 1 : 0);
  }
  return std::clamp<int64_t>(n, 1, 9999);
}

// Reads a quantity as whole thousandths, so later sums are exact integers: "2.5" gives 2500. At
// most 5 digits before the dot and 3 after it are taken, so the largest is 99999.999. A sign, an
// exponent, "2." and ".5" are refused.
std::optional<int64_t> thousandthsOf(const std::string& text) {
  auto t = trimmed(text);
  auto dot = t.find('.');
  std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "" : t.substr(dot + 1);
  auto digits = [](const std::string& s) { return std::all_of(s.begin(), s.end(), [](unsigned char ch) { return std::isdigit(ch); }); };
  // The size limit on whole also keeps stoll below within its range, since stoll throws on a
  // number too large.
  if (whole.empty() || whole.size() > 5 || !digits(whole) || (dot != std::string::npos && (frac.empty() || frac.size() > 3)) || !digits(frac))
    return std::nullopt;
  while (frac.size() < 3) frac += '0';
  // By now frac has three digits, so "2.5" has become 2 and 500. Without the padding, .5 would
  // count as 5 thousandths.
  return std::stoll(whole) * 1000 + std::stoll(frac);
}

// The way back from thousandthsOf, without trailing zeros: 2500 gives "2.5" and 2000 gives "2".
// Meant for values of 0 or more.
std::string thousandthsText(int64_t q) {
  auto text = std::to_string(q / 1000);
  // Adding 1000 and cutting the first digit keeps leading zeros: for 2050, 1050 becomes "050",
  // then "05", and the text is "2.05" and not "2.5".
  auto frac = std::to_string(1000 + q % 1000).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return frac.empty() ? text : text + "." + frac;
}

}  // namespace rentals

namespace {

using rentals::momentSeconds;
using rentals::thousandthsOf;
using rentals::thousandthsText;

const char* const RENTALS = "rentals";
// Stock records share the id of their service item, which is how stockOf finds them. An item
// without a record is one whose stock is not counted.
const char* const STOCK = "rentalStock";
const char* const SERVICES = "service-items";
const char* const PHOTOS = "rentalPhotos";
// The refusal text in addPhoto spells out 40, so the two must change together.
constexpr size_t MAX_PHOTOS = 40;
// Counts characters of the whole data URL. Base64 uses 4 characters for 3 bytes, so the picture
// itself can be about 2.25 million bytes.
constexpr size_t MAX_PHOTO_CHARS = 3'000'000;
// rentPeriods treats any basis it does not know as days, so a new entry here needs its own branch
// there and in periodWords.
const std::set<std::string> BASES = {"DAY", "HOUR", "FLAT"};
const std::set<std::string> PAY_MODES = {"CASH", "UPI", "CARD", "BANK", "CHEQUE"};
const std::set<std::string> ID_KINDS = {"AADHAAR", "PASSPORT", "DRIVING_LICENCE", "VOTER_ID", "PAN", "OTHER"};
// In paise: Rs 999,999,999.99.
constexpr int64_t MAX_MONEY = 99'999'999'999LL;

// Throws a 400 naming the field at fault. Being noreturn, it lets callers use the checked value on
// the next line without an else.
[[noreturn]] void bad(const std::string& message, const char* field, const char* code = "FIELD_VALUE") {
  throw ApiFail{400, message, code, {{"field", field}}};
}

using dc::body::lower;
using dc::body::nullIfEmpty;
using dc::body::optText;

// Reads a required moment from a request body; one that cannot be read ends the request with a
// 400.
int64_t needMoment(const json& b, const char* field) {
  auto t = needString(b, field, 40);
  auto s = momentSeconds(t);
  if (!s) bad(std::string(field) + " must be a moment like 2026-05-01T10:00:00+05:30", field);
  return *s;
}

// For moments on stored bookings: a missing or unreadable one counts as second 0, which is 1970,
// and does not throw. Request bodies go through needMoment.
int64_t secondsOf(const json& o, const char* field) { return momentSeconds(textOr(o, field)).value_or(0); }

// Reads a whole amount of paise from the body. With above0 the least is 1, for money that really
// changes hands; without it 0 is allowed, as for a free charge.
int64_t money(const json& b, const char* field, bool above0) {
  auto v = needInt(b, field);
  if (v < (above0 ? 1 : 0) || v > MAX_MONEY) bad(std::string(field) + (above0 ? " must be above 0" : " must be 0 or more"), field);
  return v;
}

// Takes a quantity as text or as a JSON number; a number is written out by dump and read like
// text, so 2.5 and "2.5" both give 2500. Negative values fail in thousandthsOf, as the sign is no
// digit.
int64_t quantity(const json& v, const char* field, bool above0) {
  if (!v.is_string() && !v.is_number()) bad(std::string(field) + " must be a quantity", field);
  auto q = thousandthsOf(v.is_string() ? v.get<std::string>() : v.dump());
  if (!q || (above0 && *q <= 0)) bad(std::string(field) + (above0 ? " must be a quantity above 0" : " must be a quantity"), field);
  return *q;
}

void needWriter(Ctx& c) { dc::body::needWriter(c, "Only someone who can bill may book rentals or take money for them."); }

json rentalOr404(Ctx& c, const std::string& id) { return dc::body::shopDocOr404(c, RENTALS, id, "No such booking in this shop."); }

// Finds a service that may go on a booking. One switched off is refused like one that does not
// exist; one without the isActive flag counts as active.
std::shared_ptr<const json> serviceOr422(Ctx& c, const std::string& id) {
  auto s = c.app.shopDocRef(SERVICES, c.shopId, id);
  if (!s || s->value("isActive", true) == false)
    throw ApiFail{422, "That service is not in the shop.", "SERVICE_UNKNOWN", {{"field", "serviceItemId"}, {"id", id}}};
  return s;
}

// Finds the customer of a booking. Deleted contacts and vendors are refused; a contact with no
// type counts as a customer.
json contactOr422(Ctx& c, const std::string& id) {
  auto p = c.app.shopDocRef("contacts", c.shopId, id);
  if (!p || !p->value("deletedAt", json()).is_null() || p->value("type", "CUSTOMER") == "VENDOR")
    throw ApiFail{422, "That customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}, {"id", id}}};
  return *p;
}

// An item without a stock record gets these defaults, so callers can read the fields without a
// test. A null ownedQty means the stock is not counted, which is different from owning 0.
json stockOf(Ctx& c, const std::string& serviceItemId) {
  auto s = c.app.getShopDoc(STOCK, c.shopId, serviceItemId);
  return s ? *s : json{{"id", serviceItemId}, {"ownedQty", nullptr}, {"depositPaise", 0}, {"penaltyPaise", 0}};
}

// Null when the booking has no invoiceId or the invoice is not found. The other methods use this
// as their test for a booking that is already billed.
std::shared_ptr<const json> billOf(Ctx& c, const json& r) {
  auto id = textOr(r, "invoiceId");
  return id.empty() ? nullptr : c.app.shopDocRef("invoices", c.shopId, id);
}

// These two statuses are the open ones: their goods count against the stock, and edits, deposits
// and advances are taken.
bool holdsStock(const json& r) { return textOr(r, "status") == "BOOKED" || textOr(r, "status") == "OUT"; }

// The thousandths of each item booked by other open bookings whose times meet [from, to).
std::map<std::string, int64_t> bookedBetween(Ctx& c, int64_t from, int64_t to, const std::string& excludeId) {
  std::map<std::string, int64_t> out;
  for (auto& r : c.app.listDocs(RENTALS, c.shopId)) {
    if (!holdsStock(r) || textOr(r, "id") == excludeId) continue;
    // The times are half open: a booking due back at 10:00 does not clash with one going out at
    // 10:00. The planned outAt is compared, not the real wentOutAt.
    if (secondsOf(r, "outAt") >= to || secondsOf(r, "dueBackAt") <= from) continue;
    // A line with a vendor's name is met with that vendor's goods, so it takes nothing from the
    // shop's own stock.
    for (auto& l : r.value("lines", json::array()))
      if (textOr(l, "vendorName").empty()) out[textOr(l, "serviceItemId")] += intOr(l, "qtyThousandths");
  }
  return out;
}

// The periods the rent is counted for, and the moment it is counted to.
std::pair<int64_t, std::string> periodOf(const json& r) {
  auto status = textOr(r, "status");
  auto basis = textOr(r, "rateBasis", "DAY");
  auto grace = intOr(r, "graceHours");
  // Returned goods are charged for the time they were really away, so an early or late return
  // changes the count.
  if (status == "RETURNED" && !textOr(r, "wentOutAt").empty())
    return {rentals::rentPeriods(basis, secondsOf(r, "wentOutAt"), secondsOf(r, "returnedAt"), grace), "returned"};
  // While the goods are out there is no return moment yet, so the rent runs from the real start to
  // the due-back time.
  if (status == "OUT")
    return {rentals::rentPeriods(basis, secondsOf(r, "wentOutAt"), secondsOf(r, "dueBackAt"), grace), "dueBack"};
  // All other cases use the planned times, which makes the count an estimate for a booking that
  // has not gone out.
  return {rentals::rentPeriods(basis, secondsOf(r, "outAt"), secondsOf(r, "dueBackAt"), grace), "booked"};
}

// Deposit money in paise: taken is all received, held is what the shop still has, recovery is the
// part of held kept for damage, and free is what may be given back or set against the bill.
struct DepositFigures { int64_t taken = 0, held = 0, recovery = 0, free = 0; };
// Works the figures out afresh from the booking each time, so no running balance is stored. With
// 5000 taken, 1000 refunded and a recovery of 1500, held is 4000 and free is 2500; once that 2500
// is given back, held is 1500 and free is 0.
DepositFigures depositsOf(const json& r) {
  DepositFigures f;
  for (auto& d : r.value("deposits", json::array())) f.taken += intOr(d, "amountPaise");
  f.held = f.taken - intOr(r, "depositRefundedPaise") - intOr(r, "depositAppliedPaise");
  // Capped at what is held, so the recovery shown cannot be more than the money there to cover it.
  f.recovery = std::min(intOr(r, "damageRecoveryPaise"), f.held);
  f.free = std::max<int64_t>(0, f.held - f.recovery);
  return f;
}

// Pours the advances received into the plan's instalments, in the plan's stored order, whatever
// payment was meant for which. With instalments of 5000 and 3000 and 6000 paid, the first is PAID
// and the second has 1000. Without a plan the result is null.
json advanceStateOf(Ctx& c, const json& r) {
  auto plan = r.value("advancePlan", json::array());
  if (plan.empty()) return nullptr;
  int64_t paid = 0, planned = 0, dueNow = 0;
  for (auto& a : r.value("advances", json::array())) paid += intOr(a, "amountPaise");
  auto today = c.app.todayIst();
  json rows = json::array();
  for (auto& p : plan) {
    int64_t ask = intOr(p, "amountPaise"), got = std::min(paid, ask);
    paid -= got;
    planned += ask;
    auto day = textOr(p, "dueOn");
    // Days are YYYY-MM-DD texts, so comparing them as text puts them in date order. The cases are
    // tried in turn: a part-paid instalment whose day has passed reads OVERDUE, and PART_PAID is
    // left for days still to come.
    std::string state = got >= ask ? "PAID" : day < today ? "OVERDUE" : day == today ? "DUE_TODAY" : got > 0 ? "PART_PAID" : "LATER";
    if (got < ask && day <= today) dueNow += ask - got;
    rows.push_back({{"dueOn", day}, {"amountPaise", ask}, {"paidPaise", got}, {"state", state}});
  }
  // Summed again because the loop above has used up paid.
  int64_t taken = 0;
  for (auto& a : r.value("advances", json::array())) taken += intOr(a, "amountPaise");
  return json{{"rows", rows}, {"dueNowPaise", dueNow}, {"plannedPaise", planned}, {"leftPaise", std::max<int64_t>(0, planned - taken)}};
}

// Goes through the photos of the whole shop and keeps this booking's, oldest first. Each one
// carries its full data URL, so the result can be large.
std::vector<json> photosOf(Ctx& c, const std::string& rentalId) {
  std::vector<json> out;
  for (auto& p : c.app.listDocs(PHOTOS, c.shopId))
    if (textOr(p, "rentalId") == rentalId) out.push_back(p);
  std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) { return textOr(a, "createdAt") < textOr(b, "createdAt"); });
  return out;
}

// A picture the desk prepared: a JPEG, PNG or WebP data URL of at most 3 MB, kept on the booking.
json addPhoto(Ctx& c) {
  needWriter(c);
  auto r = rentalOr404(c, c.params[0]);
  if (textOr(r, "status") == "CANCELLED") throw ApiFail{409, "A cancelled booking takes no photos.", "CANCELLED"};
  auto url = needString(c.body, "imageDataUrl", MAX_PHOTO_CHARS);
  // rfind with position 0 looks only at the start of the text, so this is a prefix test.
  bool image = url.rfind("data:image/jpeg;base64,", 0) == 0 || url.rfind("data:image/png;base64,", 0) == 0 || url.rfind("data:image/webp;base64,", 0) == 0;
  // The prefixes tested above include the comma. Without a comma, npos + 1 wraps to 0 and the
  // whole text is taken, but image is false by then.
  auto payload = url.substr(url.find(',') + 1);
  // Looks at the characters only; the picture is not decoded.
  bool base64 = !payload.empty() && std::all_of(payload.begin(), payload.end(), [](unsigned char ch) { return std::isalnum(ch) || ch == '+' || ch == '/' || ch == '='; });
  if (!image || !base64) bad("imageDataUrl must be a JPEG, PNG or WebP picture", "imageDataUrl");
  if (photosOf(c, textOr(r, "id")).size() >= MAX_PHOTOS) throw ApiFail{409, "A booking keeps at most 40 photos.", "TOO_MANY_PHOTOS"};
  json p = {{"id", newId("rp_")}, {"rentalId", r["id"]}, {"dataUrl", url}, {"note", nullIfEmpty(optText(c.body, "note", 200))}, {"createdAt", c.app.nowIso()}};
  c.app.putDoc(PHOTOS, c.shopId, p);
  c.status = 201;
  return json{{"id", p["id"]}};
}

// The short form of a booking for lists. Fields read with r["..."] must be on every stored
// booking, because a const json may not be indexed by a missing key; fields that can be absent go
// through value with a null default.
json rowOf(Ctx& c, const json& r) {
  // Overdue is worked out at each request and not stored. It needs goods that are still out; a
  // late return is no longer overdue once recorded.
  bool overdue = textOr(r, "status") == "OUT" && c.app.nowSec() > secondsOf(r, "dueBackAt");
  return {{"id", r["id"]}, {"number", r["number"]}, {"siteAddress", r.value("siteAddress", json())}, {"customerName", r["customerName"]},
          {"customerPhone", r.value("customerPhone", json())}, {"outAt", r["outAt"]}, {"wentOutAt", r.value("wentOutAt", json())},
          {"dueBackAt", r["dueBackAt"]}, {"overdue", overdue}, {"status", r["status"]}};
}

// Builds the full reply from a copy, so the stored booking keeps its working fields while figures
// are added to the reply and internal ones dropped.
json rentalView(Ctx& c, const json& r) {
  json v = r;
  auto row = rowOf(c, r);
  v["overdue"] = row["overdue"];
  auto [periods, upTo] = periodOf(r);
  v["period"] = {{"periods", periods}, {"upTo", upTo}};
  bool flat = textOr(r, "rateBasis") == "FLAT";
  int64_t suggested = 0;
  json lines = json::array();
  for (auto l : r.value("lines", json::array())) {
    auto q = intOr(l, "qtyThousandths");
    auto svc = c.app.shopDocRef(SERVICES, c.shopId, textOr(l, "serviceItemId"));
    // Today's price is shown beside the booked ratePaise for comparison; it is null when the
    // service is gone and does not change the rent.
    l["rateTodayPaise"] = svc ? json(intOr(*svc, "sellingPricePaise")) : json(nullptr);
    // The same product that convert puts on the bill: 2.5 units for 3 days reads 7.5, and a flat
    // rate leaves 2.5.
    l["billedQuantity"] = thousandthsText(flat ? q : q * periods);
    // The stock record's deposit is per unit: 50000 paise for 2.5 units is 50000 * 2500 / 1000 =
    // 125000. Vendor lines add nothing.
    if (textOr(l, "vendorName").empty()) suggested += bill::divRound(intOr(stockOf(c, textOr(l, "serviceItemId")), "depositPaise") * q, 1000);
    l.erase("qtyThousandths");
    lines.push_back(l);
  }
  v["lines"] = lines;
  auto dep = depositsOf(r);
  v["depositPaise"] = dep.taken;
  v["depositHeldPaise"] = dep.held;
  v["damageRecoveryPaise"] = dep.recovery;
  v["depositFreePaise"] = dep.free;
  v["suggestedDepositPaise"] = suggested;
  v["advance"] = advanceStateOf(c, r);
  v["photoCount"] = photosOf(c, textOr(r, "id")).size();
  // Gives the reader a null for each of these fields the booking does not have, so the reply has
  // the same shape at every stage.
  for (auto f : {"wentOutAt", "returnedAt", "siteAddress", "vehicleNo", "driverName", "driverPhone", "idProofType", "idProofLast4", "notes",
                 "cancelReason", "returnNote", "customerPhone"})
    if (!v.contains(f)) v[f] = nullptr;
  if (auto inv = billOf(c, r)) {
    v["invoice"] = {{"id", (*inv)["id"]}, {"invoiceNumber", inv->value("invoiceNumber", json())}, {"status", textOr(*inv, "status")},
                    {"totalPaise", intOr(*inv, "totalPaise")}, {"balanceDuePaise", intOr(*inv, "balanceDuePaise")}};
  } else {
    // Clears a stored invoiceId too when its invoice cannot be found, so the reply does not point
    // at nothing.
    v["invoiceId"] = nullptr;
    v["invoice"] = nullptr;
  }
  // Dropped last: depositsOf has already turned the refunded and applied totals into the held and
  // free figures.
  for (auto f : {"depositRefundedPaise", "depositAppliedPaise", "tenantId"}) v.erase(f);
  return v;
}

// Checks a list of extra charges, booked ones or those of a return, and gives them back in the
// form convert reads. Null means no charges; a charge without a quantity counts as 1.
json checkedCharges(Ctx& c, const json& list, const char* field) {
  json out = json::array();
  if (list.is_null()) return out;
  if (!list.is_array() || list.size() > 30) bad(std::string(field) + " must list at most 30 charges", field);
  for (auto& ch : list) {
    if (!ch.is_object()) bad("Each charge is {serviceItemId, quantity, unitPricePaise, description}", field, "FIELD_TYPE");
    auto svc = serviceOr422(c, needString(ch, "serviceItemId", 100));
    json l = {{"serviceItemId", (*svc)["id"]}, {"name", textOr(*svc, "name")},
              {"quantity", thousandthsText(quantity(ch.value("quantity", json("1")), "quantity", true))}};
    // The price stays off the charge when none is given, so "no price set" remains different from
    // a price of 0.
    if (ch.contains("unitPricePaise") && !ch["unitPricePaise"].is_null()) l["unitPricePaise"] = money(ch, "unitPricePaise", false);
    if (auto d = optText(ch, "description", 300); !d.empty()) l["description"] = d;
    out.push_back(l);
  }
  return out;
}

// Fills a booking from its body; the rate of a line already booked stays, a new line takes today's.
void applyBody(Ctx& c, const json& b, json& r) {
  // The body is taken as the whole booking, on a change as on a new one: optional fields left out
  // are reset, so a PATCH without graceHours sets 0 and one without notes clears them. Status,
  // number, deposits and advances are not touched.
  auto who = contactOr422(c, needString(b, "contactId", 100));
  r["contactId"] = who["id"];
  r["customerName"] = textOr(who, "displayName");
  r["customerPhone"] = nullIfEmpty(textOr(who, "phone"));
  auto basis = needString(b, "rateBasis", 10);
  if (!BASES.count(basis)) bad("rateBasis must be DAY, HOUR or FLAT", "rateBasis");
  r["rateBasis"] = basis;
  auto grace = optInt(b, "graceHours").value_or(0);
  if (grace < 0 || grace > 23) bad("Grace hours are 0 to 23", "graceHours");
  r["graceHours"] = grace;
  auto out = needMoment(b, "outAt"), back = needMoment(b, "dueBackAt");
  if (back <= out) bad("The due-back time must be after it goes out", "dueBackAt");
  // The text is stored as sent, offset included; secondsOf reads it again wherever times are
  // compared.
  r["outAt"] = trimmed(b["outAt"].get<std::string>());
  r["dueBackAt"] = trimmed(b["dueBackAt"].get<std::string>());

  // Must be read before r["lines"] is replaced below, or the booked rates are lost. On a new
  // booking there are no lines, so every item takes the service's present price.
  std::map<std::string, int64_t> oldRates;
  for (auto& l : r.value("lines", json::array())) oldRates.emplace(textOr(l, "serviceItemId"), intOr(l, "ratePaise"));
  auto& ls = b.contains("lines") ? b["lines"] : json();
  if (!ls.is_array() || ls.empty() || ls.size() > 50) bad("A booking has 1 to 50 items", "lines");
  json lines = json::array();
  std::set<std::string> seen;
  for (auto& l : ls) {
    if (!l.is_object()) bad("Each item is {serviceItemId, quantity, description, vendorName, vendorCostPaise}", "lines", "FIELD_TYPE");
    auto svc = serviceOr422(c, needString(l, "serviceItemId", 100));
    auto id = textOr(*svc, "id");
    auto vendor = optText(l, "vendorName", 80);
    // The key is the item with its vendor, in lower case. The same item may stand once from the
    // shop's stock and once from each vendor, but not twice from one source.
    if (!seen.insert(id + "\n" + lower(vendor)).second) bad("This item is already on the booking - change its quantity", "lines");
    auto q = quantity(l.value("quantity", json()), "quantity", true);
    auto rate = oldRates.count(id) ? oldRates[id] : intOr(*svc, "sellingPricePaise");
    // The quantity is kept twice: as text for people and the bill's wording, and as thousandths
    // for sums. back, damaged and missing stay null until recordReturn fills them.
    json line = {{"serviceItemId", id}, {"name", textOr(*svc, "name")}, {"quantity", thousandthsText(q)}, {"qtyThousandths", q},
                 {"description", nullIfEmpty(optText(l, "description", 300))}, {"vendorName", nullIfEmpty(vendor)}, {"vendorCostPaise", nullptr},
                 {"ratePaise", rate}, {"rateSeason", nullptr}, {"back", nullptr}, {"damaged", nullptr}, {"missing", nullptr}};
    if (l.contains("vendorCostPaise") && !l["vendorCostPaise"].is_null()) {
      if (vendor.empty()) bad("A vendor cost needs the vendor's name", "vendorCostPaise");
      line["vendorCostPaise"] = money(l, "vendorCostPaise", false);
    }
    lines.push_back(line);
  }
  r["lines"] = lines;
  int64_t outside = 0;
  // The vendor's cost is per unit: 15000 paise for 2.5 units is 37500. It is counted once,
  // whatever the length of the hire.
  for (auto& l : lines) outside += bill::divRound(intOr(l, "vendorCostPaise") * intOr(l, "qtyThousandths"), 1000);
  r["outsideCostPaise"] = outside;
  r["chargeLines"] = checkedCharges(c, b.value("chargeLines", json()), "chargeLines");

  // A body without a plan, or with null, leaves the empty list, which removes an earlier plan.
  json plan = json::array();
  if (b.contains("advancePlan") && !b["advancePlan"].is_null()) {
    if (!b["advancePlan"].is_array() || b["advancePlan"].size() > 24) bad("An advance plan has at most 24 instalments", "advancePlan");
    for (auto& p : b["advancePlan"]) {
      auto day = needString(p, "dueOn", 20);
      // advanceStateOf compares these days as text, which is right only while they have this form.
      if (!isDayText(day)) bad("dueOn must be a day YYYY-MM-DD", "dueOn");
      plan.push_back({{"dueOn", day}, {"amountPaise", money(p, "amountPaise", true)}});
    }
  }
  r["advancePlan"] = plan;

  // Only the kind of proof and the last 4 characters are kept. The two go together: a kind needs
  // its 4 characters, and characters without a kind are refused.
  auto kind = optText(b, "idProofType", 20);
  auto last4 = optText(b, "idProofLast4", 10);
  if (!kind.empty()) {
    if (!ID_KINDS.count(kind)) bad("Not a kind of ID proof", "idProofType");
    bool four = last4.size() == 4 && std::all_of(last4.begin(), last4.end(), [](unsigned char ch) { return std::isalnum(ch); });
    if (!four) bad("Give the last 4 letters or digits of the ID", "idProofLast4");
    std::transform(last4.begin(), last4.end(), last4.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  } else if (!last4.empty()) {
    bad("Pick the kind of ID proof", "idProofType");
  }
  r["idProofType"] = nullIfEmpty(kind);
  r["idProofLast4"] = kind.empty() ? json(nullptr) : json(last4);
  // Each pair is a free-text field and its length limit; an empty one is stored as null.
  for (auto [f, most] : std::vector<std::pair<const char*, size_t>>{{"siteAddress", 300}, {"notes", 1000}, {"vehicleNo", 20}, {"driverName", 80},
                                                                     {"driverPhone", 15}})
    r[f] = nullIfEmpty(optText(b, f, most));
}

// Refuses more than is free on the booking's times unless the clerk chose to book anyway.
void needStockFree(Ctx& c, const json& r, bool allowOverbook) {
  if (allowOverbook) return;
  // Leaves out this booking's own id. On a change the stored copy is still among the rentals, and
  // without this it would compete with itself for the stock.
  auto booked = bookedBetween(c, secondsOf(r, "outAt"), secondsOf(r, "dueBackAt"), textOr(r, "id"));
  std::map<std::string, int64_t> wanted;
  std::map<std::string, std::string> names;
  for (auto& l : r["lines"])
    if (textOr(l, "vendorName").empty()) {
      wanted[textOr(l, "serviceItemId")] += intOr(l, "qtyThousandths");
      names[textOr(l, "serviceItemId")] = textOr(l, "name");
    }
  for (auto& [id, want] : wanted) {
    auto owned = stockOf(c, id)["ownedQty"];
    // A null ownedQty means the shop keeps no count of this item, so there is nothing to compare
    // with.
    if (!owned.is_string()) continue;  // not counted
    // With 10 owned and 7.5 booked, 2.5 are free, so a wish for 3 is refused. The floor of 0
    // matters after overbooking, when more is booked than owned.
    int64_t free = std::max<int64_t>(0, thousandthsOf(owned.get<std::string>()).value_or(0) - booked[id]);
    if (want > free)
      throw ApiFail{409, "Only " + thousandthsText(free) + " of " + names[id] + " are free on these dates. Book anyway to go ahead.", "OVERBOOKED",
                    {{"serviceItemId", id}, {"freeQty", thousandthsText(free)}}};
  }
}

// Takes the next number of the fiscal year and saves it at once, so a number is used up even if
// the caller fails afterwards. With fy reading 2026-27, the first booking is RNT/2627/1.
std::string nextNumber(Ctx& c) {
  auto fy = bill::fiscalYearOf(c.app.todayIst());
  auto n = lastSequence(c.app, c.shopId, "rental", fy) + 1;
  setLastSequence(c.app, c.shopId, "rental", fy, n);
  return "RNT/" + fy.substr(2, 2) + fy.substr(5, 2) + "/" + std::to_string(n);
}

// Lists bookings newest first, by status and search text. "open" stands for BOOKED and OUT
// together, and an empty status for all.
json list(Ctx& c) {
  auto status = c.query("status");
  if (!status.empty() && status != "open" && status != "BOOKED" && status != "OUT" && status != "RETURNED" && status != "CANCELLED")
    bad("status must be open, BOOKED, OUT, RETURNED, CANCELLED or none", "status");
  auto search = lower(trimmed(c.query("search")));
  std::vector<json> rows;
  int64_t booked = 0, out = 0;
  for (auto& r : c.app.listDocs(RENTALS, c.shopId)) {
    auto st = textOr(r, "status");
    // Counted before the filters below, so openCounts covers the whole shop whatever the list is
    // showing.
    booked += st == "BOOKED";
    out += st == "OUT";
    if (status == "open" ? !holdsStock(r) : !status.empty() && st != status) continue;
    if (!search.empty()) {
      // The line breaks keep a search from matching across the end of one field and the start of
      // the next.
      auto hay = lower(textOr(r, "number") + "\n" + textOr(r, "customerName") + "\n" + textOr(r, "siteAddress"));
      if (hay.find(search) == std::string::npos) continue;
    }
    rows.push_back(r);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return textOr(a, "createdAt") > textOr(b, "createdAt"); });
  std::vector<json> shaped;
  for (auto& r : rows) shaped.push_back(rowOf(c, r));
  auto reply = pageOf(shaped, c, 50, 100);
  reply["openCounts"] = {{"BOOKED", booked}, {"OUT", out}};
  return reply;
}

// Shows every active service with what is booked and free between two moments. It uses the same
// bookedBetween and the same sum as needStockFree, so both give the same free quantity.
json availability(Ctx& c) {
  auto from = momentSeconds(c.query("from")), to = momentSeconds(c.query("to"));
  if (!from || !to || *to <= *from) bad("from and to must be moments, to after from", "to");
  // excludeId lets a booking that is being changed be left out, so its own goods show as free.
  auto booked = bookedBetween(c, *from, *to, c.query("excludeId"));
  json items = json::array();
  for (auto& s : c.app.listDocs(SERVICES, c.shopId)) {
    if (s.value("isActive", true) == false) continue;
    auto id = textOr(s, "id");
    auto st = stockOf(c, id);
    auto b = booked[id];
    // free stays null for an item that is not counted; "0" means counted, with none left.
    json owned = st["ownedQty"], free = nullptr;
    if (owned.is_string()) free = thousandthsText(std::max<int64_t>(0, thousandthsOf(owned.get<std::string>()).value_or(0) - b));
    items.push_back({{"serviceItemId", id}, {"name", textOr(s, "name")}, {"ratePaise", intOr(s, "sellingPricePaise")},
                     {"basePaise", intOr(s, "sellingPricePaise")}, {"seasonLabel", nullptr}, {"seasons", json::array()},
                     {"depositPaise", intOr(st, "depositPaise")}, {"penaltyPaise", intOr(st, "penaltyPaise")}, {"ownedQty", owned},
                     {"bookedQty", thousandthsText(b)}, {"freeQty", free}});
  }
  return json{{"items", items}};
}

// Makes the moves to OUT and CANCELLED. RETURNED is refused here because a return needs its
// counts, which recordReturn takes.
void moveStatus(Ctx& c) {
  needWriter(c);
  auto r = rentalOr404(c, c.params[0]);
  auto to = needString(c.body, "status", 20);
  auto from = textOr(r, "status");
  if (to == from) return;  // a repeat of a move already made (a queued status sent twice)
  // Throws every time, so the code after a refuse call runs only when the move is allowed.
  auto refuse = [&](const std::string& msg) { throw ApiFail{409, msg, "STATUS_MOVE", {{"from", from}, {"to", to}}}; };
  if (to == "OUT") {
    if (from != "BOOKED") refuse("Only a booked rental can go out.");
    // The clerk may give an earlier moment for goods that have already left; otherwise it is now.
    // The rent is counted from this moment.
    auto at = c.body.contains("wentOutAt") && !c.body["wentOutAt"].is_null() ? needMoment(c.body, "wentOutAt") : c.app.nowSec();
    // Allows 60 seconds ahead of the server's clock, so a device running slightly fast is not
    // refused.
    if (at > c.app.nowSec() + 60) bad("The goods cannot go out at a time still to come", "wentOutAt");
    r["wentOutAt"] = c.body.contains("wentOutAt") && !c.body["wentOutAt"].is_null() ? json(trimmed(c.body["wentOutAt"].get<std::string>()))
                                                                                     : json(c.app.nowIso());
    // The rate booked stays: a price changed later changes no booking.
  } else if (to == "CANCELLED") {
    if (from != "BOOKED") refuse("Only a booking whose goods have not gone out can be cancelled.");
    // billOf gives a null pointer when there is no bill, so this refuses when one is found.
    if (billOf(c, r)) refuse("This booking has a bill. Cancel the bill first");
    auto reason = optText(c.body, "reason", 300);
    if (reason.empty()) bad("Say why the booking is cancelled", "reason", "FIELD_REQUIRED");
    r["cancelReason"] = reason;
  } else if (to == "RETURNED") {
    refuse("Record the return to bring the goods back.");
  } else {
    bad("Not a rental status", "status");
  }
  r["status"] = to;
  c.app.putDoc(RENTALS, c.shopId, r);
}

// Quantities in thousandths for one line of the booking, matched to it by position.
struct ReturnLine { int64_t back, damaged, missing; };
// Reads the counts of a return. The list must have one entry per booked line, in the booking's
// order, as entries are matched by index. needSum is false for a quote, which may be asked for
// before the counts add up.
std::vector<ReturnLine> returnLines(const json& r, const json& body, bool needSum) {
  auto& ls = body.contains("lines") ? body["lines"] : json();
  if (!ls.is_array() || ls.size() != r["lines"].size()) bad("Give back, damaged and missing for every item of the booking", "lines");
  std::vector<ReturnLine> out;
  for (size_t i = 0; i < ls.size(); ++i) {
    ReturnLine q{quantity(ls[i].value("back", json()), "back", false), quantity(ls[i].value("damaged", json()), "damaged", false),
                 quantity(ls[i].value("missing", json()), "missing", false)};
    auto sent = intOr(r["lines"][i], "qtyThousandths");
    // Exact, as all are whole thousandths: for 10 sent, 8 back, 1.5 damaged and 0.5 missing is
    // 8000 + 1500 + 500 = 10000.
    if (needSum && q.back + q.damaged + q.missing != sent)
      bad("Back + damaged + missing must be " + thousandthsText(sent) + " for " + textOr(r["lines"][i], "name"), "lines");
    out.push_back(q);
  }
  return out;
}

// The penalty the items ask for: each item's penalty per unit damaged or missing.
int64_t penaltyOf(Ctx& c, const json& r, const std::vector<ReturnLine>& q) {
  // At 20000 paise a unit, 1.5 damaged and 0.5 missing come to 20000 * 2000 / 1000 = 40000. This
  // serves the return quote; recordReturn takes the recovery the clerk enters and does not compare
  // the two.
  int64_t total = 0;
  for (size_t i = 0; i < q.size(); ++i)
    total += bill::divRound(intOr(stockOf(c, textOr(r["lines"][i], "serviceItemId")), "penaltyPaise") * (q[i].damaged + q[i].missing), 1000);
  return total;
}

// Closes a hire. Everything is checked before the booking is touched, and it is stored once at the
// end, so a refused return leaves it OUT and unchanged.
void recordReturn(Ctx& c) {
  needWriter(c);
  auto r = rentalOr404(c, c.params[0]);
  if (textOr(r, "status") != "OUT") throw ApiFail{409, "Only a booking that went out can come back.", "NOT_OUT"};
  auto q = returnLines(r, c.body, true);
  auto recovery = c.body.contains("damageRecoveryPaise") && !c.body["damageRecoveryPaise"].is_null() ? money(c.body, "damageRecoveryPaise", false) : 0;
  // Keeps the recovery within the deposit held, so depositsOf has enough to cover it in full.
  if (recovery > depositsOf(r).held) bad("Damage recovery cannot be more than the deposit held. Put the rest in a charge below.", "damageRecoveryPaise");
  auto extra = checkedCharges(c, c.body.value("extraLines", json()), "extraLines");
  // convert reads the return charges when it makes the bill and makes it once, so charges added
  // after that would not reach the customer.
  if (!extra.empty() && billOf(c, r)) throw ApiFail{409, "This booking already has a bill: add a charge on the bill instead.", "BILLED"};
  for (size_t i = 0; i < q.size(); ++i) {
    r["lines"][i]["back"] = thousandthsText(q[i].back);
    r["lines"][i]["damaged"] = thousandthsText(q[i].damaged);
    r["lines"][i]["missing"] = thousandthsText(q[i].missing);
  }
  r["returnCharges"] = extra;
  r["damageRecoveryPaise"] = recovery;
  r["returnNote"] = nullIfEmpty(optText(c.body, "note", 500));
  // The server's time, not the clerk's: periodOf counts the rent up to this moment.
  r["returnedAt"] = c.app.nowIso();
  r["status"] = "RETURNED";
  c.app.putDoc(RENTALS, c.shopId, r);
}

// The period as the bill's line says it: "1 day", "3 hours", or "one booking" for a flat rate.
std::string periodWords(const std::string& basis, int64_t n) {
  if (basis == "FLAT") return "one booking";
  auto unit = basis == "HOUR" ? "hour" : "day";
  return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

// Makes the draft bill from the rent lines, the booked charges and the return charges, then links
// invoice and booking to each other. It works while the goods are out, counting to the due-back
// time, or after the return, counting to the real one.
json convert(Ctx& c) {
  needWriter(c);
  c.needBox("invoice.create");
  auto r = rentalOr404(c, c.params[0]);
  if (auto inv = billOf(c, r)) return json{{"invoiceId", (*inv)["id"]}};  // made already: the same bill
  auto status = textOr(r, "status");
  if (status != "OUT" && status != "RETURNED") throw ApiFail{409, "Mark the goods gone out first, then make the bill.", "NOT_OUT"};
  auto [periods, upTo] = periodOf(r);
  auto basis = textOr(r, "rateBasis");
  json lines = json::array();
  for (auto& l : r["lines"]) {
    auto q = intOr(l, "qtyThousandths");
    auto desc = textOr(l, "name") + " x " + textOr(l, "quantity") + ", " + periodWords(basis, periods);
    if (!textOr(l, "description").empty()) desc += " (" + textOr(l, "description") + ")";
    // The periods go into the quantity and the rate stays per unit and period: 2 items for 3 days
    // are billed as 6 at the day rate. The description tells the two apart.
    lines.push_back({{"serviceItemId", l["serviceItemId"]}, {"quantity", thousandthsText(basis == "FLAT" ? q : q * periods)},
                     {"unitPricePaise", intOr(l, "ratePaise")}, {"priceIncludesTax", false}, {"description", desc}});
  }
  // These charges keep their own quantity and are not multiplied by the periods.
  for (auto* list : {"chargeLines", "returnCharges"})
    for (auto& ch : r.value(list, json::array())) {
      json l = {{"serviceItemId", ch["serviceItemId"]}, {"quantity", ch["quantity"]}, {"priceIncludesTax", false}};
      if (ch.contains("unitPricePaise")) l["unitPricePaise"] = ch["unitPricePaise"];
      if (ch.contains("description")) l["description"] = ch["description"];
      lines.push_back(l);
    }
  auto to = upTo == "returned" ? textOr(r, "returnedAt") : textOr(r, "dueBackAt");
  json draft = {{"contactId", r["contactId"]}, {"lines", lines}, {"invoiceDate", c.app.todayIst()},
                {"notes", "Rental " + textOr(r, "number") + ", out " + textOr(r, "wentOutAt") + " to " + to}};
  json inv = *storeDraftInvoice(c, draft);
  inv["rentalId"] = r["id"];
  c.app.putDoc("invoices", c.shopId, inv);
  // Once this is stored, billOf finds the invoice: a second convert gives the same bill, and edits
  // and new advances are refused.
  r["invoiceId"] = inv["id"];
  // Keeps the count that was billed; a return recorded later can change what periodOf gives.
  r["billedPeriods"] = periods;
  c.app.putDoc(RENTALS, c.shopId, r);
  c.status = 201;
  return json{{"invoiceId", inv["id"]}};
}

// Records a deposit on the booking itself and makes no entry in payments, unlike an advance; it
// becomes a payment when applyDeposit sets it against the bill.
json takeDeposit(Ctx& c) {
  needWriter(c);
  auto r = rentalOr404(c, c.params[0]);
  if (!holdsStock(r)) throw ApiFail{409, "A deposit is taken while the booking is booked or out.", "NOT_OPEN"};
  auto amount = money(c.body, "amountPaise", true);
  auto mode = needString(c.body, "source", 10);
  if (!PAY_MODES.count(mode)) bad("Not a payment mode", "source");
  // value gives a copy, so the longer list has to be written back to the booking before it is
  // stored.
  auto deps = r.value("deposits", json::array());
  json d = {{"id", newId("rd_")}, {"receivedAt", c.app.nowIso()}, {"source", mode}, {"amountPaise", amount}, {"status", "HELD"}};
  deps.push_back(d);
  r["deposits"] = deps;
  c.app.putDoc(RENTALS, c.shopId, r);
  c.status = 201;
  return json{{"id", d["id"]}};
}

// Gives back up to the free part of the deposit, in one go or several. The status is not checked,
// so this also works for a returned or cancelled booking.
void giveDepositBack(Ctx& c) {
  needWriter(c);
  auto r = rentalOr404(c, c.params[0]);
  auto amount = money(c.body, "amountPaise", true);
  auto dep = depositsOf(r);
  if (amount > dep.free) bad("Only " + ("Rs " + bill::rupeesText(dep.free)) + " of the deposit is free to give back", "amountPaise");
  auto refunded = intOr(r, "depositRefundedPaise") + amount;
  r["depositRefundedPaise"] = refunded;
  // Deposits given back whole, oldest first, read REFUNDED.
  int64_t left = refunded;
  // Marked again from the running total each time. With deposits of 3000 and 2000 and 4000
  // refunded, the first reads REFUNDED and the 1000 left does not cover the second. Deposits are
  // above 0, so none is marked once left is 0.
  for (auto& d : r["deposits"]) {
    auto a = intOr(d, "amountPaise");
    if (left >= a) d["status"] = "REFUNDED";
    left -= std::min(left, a);
  }
  c.app.putDoc(RENTALS, c.shopId, r);
}

// The free deposit paid into the issued bill, as a payment of the customer's.
json applyDeposit(Ctx& c) {
  needWriter(c);
  auto r = rentalOr404(c, c.params[0]);
  auto ref = billOf(c, r);
  if (!ref || textOr(*ref, "status") == "DRAFT" || textOr(*ref, "status") == "CANCELLED")
    throw ApiFail{409, "Issue the bill first; the deposit is set against it then.", "BILL_NOT_ISSUED"};
  json inv = *ref;
  // The smaller of the free deposit and what the bill still asks: 2500 free against 1800 due takes
  // 1800 and leaves 700 free.
  auto take = std::min(depositsOf(r).free, std::max<int64_t>(0, intOr(inv, "balanceDuePaise")));
  // Nothing free or nothing due is no error: the reply says 0 and nothing is stored, so asking
  // again does no harm.
  if (take <= 0) return json{{"appliedPaise", 0}};
  json p = {{"id", newId("pm_")}, {"source", "CASH"}, {"amountPaise", take}, {"unappliedAmountPaise", 0},
            {"allocations", {{{"invoiceId", inv["id"]}, {"amountPaise", take}}}}, {"refunds", json::array()}, {"receipts", json::array()},
            {"suggestions", json::array()}, {"recordedBy", c.userId}, {"contactId", r["contactId"]}, {"payerName", textOr(r, "customerName")},
            {"receivedAt", c.app.nowIso()}, {"status", "MATCHED"}, {"notes", "Deposit of rental " + textOr(r, "number")}, {"rentalId", r["id"]}};
  c.app.putDoc("payments", c.shopId, p);
  // setBalance is given only the invoice, so the new paid amount has to be in it before the call.
  inv["amountPaidPaise"] = intOr(inv, "amountPaidPaise") + take;
  setBalance(inv);
  c.app.putDoc("invoices", c.shopId, inv);
  // This lowers the held figure in depositsOf, so the same money cannot be given back or set
  // against the bill a second time.
  r["depositAppliedPaise"] = intOr(r, "depositAppliedPaise") + take;
  c.app.putDoc(RENTALS, c.shopId, r);
  return json{{"appliedPaise", take}};
}

// Takes rent in advance as a payment not yet set against any bill, and lists it on the booking
// under the same id with its receipt voucher. Refused once billed.
json takeAdvance(Ctx& c) {
  needWriter(c);
  auto r = rentalOr404(c, c.params[0]);
  if (!holdsStock(r) || billOf(c, r)) throw ApiFail{409, "A rent advance is taken while the booking is booked or out and not billed.", "NOT_OPEN"};
  auto amount = money(c.body, "amountPaise", true);
  auto mode = needString(c.body, "source", 10);
  if (!PAY_MODES.count(mode)) bad("Not a payment mode", "source");
  auto now = c.app.nowIso();
  json p = {{"id", newId("pm_")}, {"source", mode}, {"amountPaise", amount}, {"unappliedAmountPaise", amount}, {"allocations", json::array()},
            {"refunds", json::array()}, {"receipts", json::array()}, {"suggestions", json::array()}, {"recordedBy", c.userId},
            {"contactId", r["contactId"]}, {"payerName", textOr(r, "customerName")}, {"receivedAt", now}, {"status", "UNAPPLIED"},
            {"notes", "Rent advance for rental " + textOr(r, "number")}, {"rentalId", r["id"]}};
  c.app.putDoc("payments", c.shopId, p);
  // The GST inside the advance, at the rate of the first item's service.
  int64_t rate = 0;
  if (auto svc = c.app.shopDocRef(SERVICES, c.shopId, textOr(r["lines"][0], "serviceItemId"))) rate = intOr(*svc, "defaultGstRateBps");
  // The amount received includes the tax, so the tax is the part rate / (10000 + rate). At 1800
  // bps, 11800 holds 11800 * 1800 / 11800 = 1800, or 900 each. For an odd tax, sgstPaise takes the
  // extra paisa, so the halves add up to the whole.
  int64_t tax = bill::divRound(amount * rate, 10000 + rate), half = tax / 2;
  auto adv = r.value("advances", json::array());
  char num[48];
  // Numbered from 1 within the booking: the second advance of RNT/2627/5 is RV/RNT/2627/5/2.
  std::snprintf(num, sizeof num, "RV/%s/%zu", textOr(r, "number").c_str(), adv.size() + 1);
  adv.push_back({{"id", p["id"]}, {"receivedAt", now}, {"source", mode}, {"amountPaise", amount},
                 {"voucher", {{"number", num}, {"gstRateBps", rate}, {"cgstPaise", half}, {"sgstPaise", tax - half}, {"igstPaise", 0}}},
                 {"refundVouchers", json::array()}});
  r["advances"] = adv;
  c.app.putDoc(RENTALS, c.shopId, r);
  c.status = 201;
  return json{{"id", p["id"]}};
}

// The dispatch or return slip: a one-page PDF of what went out, or of what came back.
json slipPdf(Ctx& c, bool back) {
  // The dispatch slip can be made at any stage but a cancelled booking's; the return slip needs
  // the counts that recordReturn stores.
  auto r = rentalOr404(c, c.params[0]);
  if (textOr(r, "status") == "CANCELLED") throw ApiFail{409, "A cancelled booking has no slips.", "CANCELLED"};
  if (back && textOr(r, "status") != "RETURNED") throw ApiFail{409, "The return slip is made once the goods are back.", "NOT_RETURNED"};
  std::vector<std::string> rows = {std::string(back ? "Return slip " : "Dispatch slip ") + textOr(r, "number"),
                                   "Customer: " + textOr(r, "customerName"), "Where it goes: " + textOr(r, "siteAddress"),
                                   "Goes out " + textOr(r, "outAt") + ", due back " + textOr(r, "dueBackAt")};
  if (!back && !textOr(r, "vehicleNo").empty()) rows.push_back("Vehicle " + textOr(r, "vehicleNo") + ", driver " + textOr(r, "driverName") + " " + textOr(r, "driverPhone"));
  if (back) rows.push_back("Came back " + textOr(r, "returnedAt"));
  for (auto& l : r["lines"])
    rows.push_back(textOr(l, "name") + " x " + textOr(l, "quantity") +
                   (back ? " - back " + textOr(l, "back") + ", damaged " + textOr(l, "damaged") + ", missing " + textOr(l, "missing") : ""));
  if (back && !textOr(r, "returnNote").empty()) rows.push_back("Note: " + textOr(r, "returnNote"));
  std::string text = "BT /F1 12 Tf 50 780 Td";
  // Td moves from the start of the line before, so the first row stands at 50, 780 and each next
  // one 20 points lower.
  for (size_t i = 0; i < rows.size(); ++i) text += std::string(i ? " 0 -20 Td" : "") + " (" + pdfText(rows[i]) + ") Tj";
  text += " ET";
  c.fileType = "application/pdf";
  // The references inside count these objects from 1 in list order, so "4 0 R" is the stream with
  // the text. Adding or moving an entry means renumbering them. Length counts the text alone,
  // without the line breaks around it.
  c.fileBody = pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
                               "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
                               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  return json();
}

// Replaces an item's whole stock record: a field left out goes back to its default, so saving
// without ownedQty stops the counting. The record takes the service's id, which stockOf looks up.
void saveStock(Ctx& c) {
  c.needRole({"owner", "admin"});
  auto svc = serviceOr422(c, c.params[0]);
  json s = {{"id", (*svc)["id"]}, {"ownedQty", nullptr}, {"depositPaise", 0}, {"penaltyPaise", 0}};
  // 0 is allowed and differs from null: an item with 0 owned is always short, while one with null
  // is not checked.
  if (c.body.contains("ownedQty") && !c.body["ownedQty"].is_null()) s["ownedQty"] = thousandthsText(quantity(c.body["ownedQty"], "ownedQty", false));
  for (auto f : {"depositPaise", "penaltyPaise"})
    if (c.body.contains(f) && !c.body[f].is_null()) s[f] = money(c.body, f, false);
  c.app.putDoc(STOCK, c.shopId, s);
}

}  // namespace

// Ties the methods to their paths. Reading needs billing.read and changing needs billing.write;
// the changing methods also check the caller themselves, through needWriter or, for stock,
// needRole.
void registerRentals(App& app) {
  const RouteOpts read{true, "billing.read"}, write{true, "billing.write"};
  app.route("GET", "/rentals", list, read);
  app.route("GET", "/rentals/availability", availability, read);
  app.route("GET", "/rentals/{id}", [](Ctx& c) { return rentalView(c, rentalOr404(c, c.params[0])); }, read);

  app.route("POST", "/rentals", [](Ctx& c) {
    needWriter(c);
    json r = {{"id", newId("rn_")}, {"status", "BOOKED"}, {"deposits", json::array()}, {"advances", json::array()},
              {"createdAt", c.app.nowIso()}, {"by", c.userId}};
    applyBody(c, c.body, r);
    needStockFree(c, r, optBool(c.body, "allowOverbook").value_or(false));
    // The number is taken after the body and the stock are checked, so a refused booking uses none
    // up.
    r["number"] = nextNumber(c);
    c.app.putDoc(RENTALS, c.shopId, r);
    c.status = 201;
    return json{{"id", r["id"]}, {"number", r["number"]}};
  }, write);

  app.route("PATCH", "/rentals/{id}", [](Ctx& c) {
    needWriter(c);
    auto r = rentalOr404(c, c.params[0]);
    // A booking whose goods are out can still be changed as long as it has no bill.
    if (!holdsStock(r) || billOf(c, r))
      throw ApiFail{409, "This booking is billed, returned or cancelled - it cannot be changed.", "NOT_EDITABLE"};
    applyBody(c, c.body, r);
    needStockFree(c, r, optBool(c.body, "allowOverbook").value_or(false));
    c.app.putDoc(RENTALS, c.shopId, r);
    return json{{"id", r["id"]}, {"number", r["number"]}};
  }, write);

  app.route("POST", "/rentals/{id}/status", [](Ctx& c) { moveStatus(c); return json(nullptr); }, write);
  // Works out the penalty without storing anything, so the read permission is enough although it
  // is a POST.
  app.route("POST", "/rentals/{id}/return-quote", [](Ctx& c) {
    auto r = rentalOr404(c, c.params[0]);
    return json{{"totalPaise", penaltyOf(c, r, returnLines(r, c.body, false))}};
  }, read);
  app.route("POST", "/rentals/{id}/return", [](Ctx& c) { recordReturn(c); return json(nullptr); }, write);
  app.route("POST", "/rentals/{id}/convert-to-invoice", convert, write);
  app.route("POST", "/rentals/{id}/deposit", takeDeposit, write);
  app.route("POST", "/rentals/{id}/return-deposit", [](Ctx& c) { giveDepositBack(c); return json(nullptr); }, write);
  app.route("POST", "/rentals/{id}/apply-deposit", applyDeposit, write);
  app.route("POST", "/rentals/{id}/advance", takeAdvance, write);
  app.route("GET", "/rentals/{id}/photos", [](Ctx& c) {
    auto r = rentalOr404(c, c.params[0]);
    json items = json::array();
    for (auto& p : photosOf(c, textOr(r, "id"))) items.push_back({{"id", p["id"]}, {"dataUrl", p["dataUrl"]}, {"note", p.value("note", json())}});
    return json{{"items", items}};
  }, read);
  app.route("POST", "/rentals/{id}/photos", addPhoto, write);
  app.route("GET", "/rentals/{id}/dispatch-slip", [](Ctx& c) { return slipPdf(c, false); }, read);
  app.route("GET", "/rentals/{id}/return-slip", [](Ctx& c) { return slipPdf(c, true); }, read);
  app.route("PUT", "/rentals/stock/{id}", [](Ctx& c) { saveStock(c); return json(nullptr); }, write);
}

}  // namespace dc
