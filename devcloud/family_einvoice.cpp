// E-invoice and e-way bill as a sample registry: no portal is ever reached. Issued B2B tax invoices
// get a well-formed sample IRN (a hash of the seller's GSTIN, the document type, number and
// financial year), an acknowledgement and signed-QR text; e-way bills get 12-digit numbers. The
// records keep their state and the windows the portal keeps: an IRN or an e-way bill may be
// cancelled for 24 hours, an e-way bill extended from 8 hours before to 8 hours after it runs out.
// Tests move a bill's records back in time through the control action "einvoiceAge".
#include <algorithm>
#include <cctype>
#include <ctime>
#include <regex>

#include "billing.h"
#include "server.h"

namespace dc {

namespace {

// Moments here are whole seconds since 1970 in UTC, and IST is the 5 hour 30 minute offset (19800
// seconds) that is added to get India time.
constexpr int64_t HOUR = 3600, DAY = 86400, IST = 330 * 60;
// 5,000,000 paise is ₹50,000. The tests against it are strict, so an invoice of exactly this
// amount still counts as below the limit.
constexpr int64_t EWAY_VALUE_LIMIT_PAISE = 5'000'000;
constexpr int64_t CANCEL_WINDOW = 24 * HOUR, EXTEND_WINDOW = 8 * HOUR;
constexpr int IRP_DAYS = 30, IRP_WARN_DAYS = 5;

// Writes a moment as fixed-width UTC text, with the milliseconds always zero, so 0 gives
// "1970-01-01T00:00:00.000Z". The trip sheet list sorts by this text, which works only while each
// part keeps its width and its zone.
std::string isoOf(int64_t sec) {
  std::time_t t = static_cast<std::time_t>(sec);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];  // room for any int the compiler cannot rule out
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return buf;
}

std::string dayOf(int64_t sec) { return isoOf(sec).substr(0, 10); }

// Seconds of 00:00 UTC of a "YYYY-MM-DD" day; -1 when unreadable.
int64_t secOfDay(const std::string& day) {
  // Zeroed first because strptime fills in only the fields that its format names, and timegm reads
  // the hours, minutes and seconds as well.
  std::tm tm{};
  // Only the first ten characters count, so a full timestamp is read as its day. Callers test for
  // a result below 0, which means a day before 1970 is treated like an unreadable one.
  if (day.size() < 10 || !strptime(day.substr(0, 10).c_str(), "%Y-%m-%d", &tm)) return -1;
  return static_cast<int64_t>(timegm(&tm));
}

// The last second of the India day that is `days` days after the India day of `sec`.
int64_t endOfIndiaDay(int64_t sec, int64_t days) {
  // Shifting into India time before dividing makes the day change at India's midnight instead of
  // at 00:00 UTC.
  int64_t local = sec + IST;
  // Goes to the start of the day after the wanted one, steps back a second and returns to UTC. For
  // sec 0 and 1 day: local is 19800, its day is 0, and 2 * 86400 - 1 - 19800 = 152999, which is
  // 18:29:59 UTC or 23:59:59 in India on 2 January 1970.
  return (local / DAY + days + 1) * DAY - 1 - IST;
}

// Brings typed vehicle numbers and tax IDs to one form, so "mh 12 ab 1234" becomes "MH12AB1234".
// The patterns below accept capitals only, so this has to run before them.
std::string upperNoBlanks(const std::string& s) {
  std::string out;
  // Read as unsigned char because isspace and toupper are undefined for negative values, which
  // bytes of non-ASCII text can be where char is signed.
  for (unsigned char ch : s)
    if (!std::isspace(ch)) out += static_cast<char>(std::toupper(ch));
  return out;
}

// Two letters, then 4 to 13 letters or digits, 6 to 15 characters in all. An empty string fails,
// so callers with an optional vehicle test for empty first.
bool isVehicle(const std::string& v) { return std::regex_match(v, std::regex("^[A-Z]{2}[0-9A-Z]{4,13}$")); }
// Tests the shape only: two digits, then 13 letters or digits. No check character is worked out.
bool isTaxId(const std::string& v) { return std::regex_match(v, std::regex("^[0-9]{2}[0-9A-Z]{13}$")); }

int64_t nowOf(Ctx& c) { return c.app.nowSec(); }

// Each operation passes its own list of allowed codes. A missing reasonCode becomes -1, which is
// in none of the lists, so it is refused with the same 400 as a code that was not offered.
int reasonCodeOf(const json& body, std::initializer_list<int> allowed) {
  auto code = body.value("reasonCode", json());
  int n = code.is_number_integer() ? code.get<int>() : code.is_string() && !code.get<std::string>().empty() &&
                                                               std::all_of(code.get<std::string>().begin(), code.get<std::string>().end(), ::isdigit)
                                                           ? std::stoi(code.get<std::string>().substr(0, 4))
                                                           : -1;
  if (std::find(allowed.begin(), allowed.end(), n) == allowed.end())
    throw ApiFail{400, "Pick one of the reasons offered.", "REASON_CODE", {{"field", "reasonCode"}}};
  return n;
}

// The length is measured after trimming, so blanks do not count towards the 3 characters. When the
// remark is not needed, a short or missing one is passed through as it stands.
std::string remarkOf(const json& body, bool needed) {
  auto r = trimmed(optString(body, "remark", 200).value_or(""));
  if (needed && r.size() < 3) throw ApiFail{400, "Write a remark of at least 3 characters.", "REMARK_SHORT", {{"field", "remark"}}};
  return r;
}

// The field name is a parameter so that the error points at the right input: distanceKm when a
// bill is raised, remainingDistanceKm when it is extended. Text such as "12" and fractions such as
// 12.5 are refused, not converted.
int64_t distanceOf(const json& body, const char* field) {
  auto d = body.value(field, json());
  if (!d.is_number_integer() || d.get<int64_t>() < 1 || d.get<int64_t>() > 9999)
    throw ApiFail{400, "The distance is whole kilometres, 1 to 9999.", "DISTANCE_INVALID", {{"field", field}}};
  return d.get<int64_t>();
}

// The portal gives a day of validity per 200 km begun.
int64_t validDays(int64_t km) { return (km + 199) / 200; }

// Makes sample numbers that are repeatable: the same seed gives the same digits. Callers get
// different numbers by putting a prefix and an id into the seed. n must be at least 1, because the
// first digit is inspected.
std::string digitsOf(const std::string& seed, size_t n) {
  std::string h = sha256(seed), out;
  // Each hash byte gives one digit, its value modulo 10, so a byte of 137 gives '7'. The cast
  // keeps the byte in 0 to 255, as a negative remainder would fall outside '0' to '9', and the
  // index wraps round if n is longer than the hash.
  for (size_t i = 0; out.size() < n; ++i) out += static_cast<char>('0' + static_cast<unsigned char>(h[i % h.size()]) % 10);
  // A leading zero would be lost if the number were ever read as an integer, leaving it a digit
  // short.
  if (out[0] == '0') out[0] = '7';
  return out;
}

// Decides whether an invoice can have an IRN at all. Both GSTINs must be non-empty text, and
// generateIrn and sampleQr later read them without testing again, so they depend on this check.
bool isB2bTaxInvoice(const json& inv) {
  auto gstin = inv.value("buyerSnapshot", json::object()).value("gstin", json());
  auto seller = inv.value("sellerSnapshot", json::object()).value("gstin", json());
  return inv.value("documentType", "") == "TAX_INVOICE" && gstin.is_string() && !gstin.get<std::string>().empty() &&
         seller.is_string() && !seller.get<std::string>().empty();
}

// Charge lines are ignored, and one line without a service item, or with a product, makes the
// answer false. An invoice with no lines, or with charges only, is also false, so it is handled as
// goods.
bool onlyServices(const json& inv) {
  bool any = false;
  for (auto& l : inv.value("lines", json::array())) {
    if (l.value("isCharge", false)) continue;
    any = true;
    if (l.value("serviceItemId", json()).is_null() || !l.value("productId", json()).is_null()) return false;
  }
  return any;
}

// The IRN record is stored under the invoice's own id, so an invoice has at most one. A cancelled
// record stays in that place.
std::optional<json> irnOf(Ctx& c, const std::string& invoiceId) { return c.app.getShopDoc("einvoices", c.shopId, invoiceId); }

// The invoice's e-way bills, the newest last.
std::vector<json> ewaysOf(Ctx& c, const std::string& invoiceId) {
  // An invoice can have several e-way bills, because cancelled ones are kept. Callers take the
  // last element as the current one.
  std::vector<json> out;
  for (auto& e : c.app.listDocs("ewayBills", c.shopId))
    if (e.value("invoiceId", "") == invoiceId) out.push_back(e);
  std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) { return a.value("generatedAtSec", 0) < b.value("generatedAtSec", 0); });
  return out;
}

// Works on a copy, so the stored record keeps its second counts. Those are for calculation; the
// caller sees the matching text moments that setMoments wrote.
json publicEway(const json& e) {
  json out = e;
  for (auto f : {"generatedAtSec", "validUntilSec", "cancellableUntilSec", "tenantId"}) out.erase(f);
  return out;
}

// Reports how long a pending invoice can still be sent in. Any other status, or an invoice date
// that cannot be read, gives "none", and generateIrn does not take that as late.
json irpWindowOf(Ctx& c, const json& inv, const std::string& status) {
  int64_t day = secOfDay(inv.value("invoiceDate", ""));
  if (status != "pending" || day < 0) return {{"applies", false}, {"state", "none"}, {"lastDay", nullptr}};
  // Both days are taken as midnight UTC of a calendar date, so their difference is a whole number
  // of days.
  int64_t last = day + IRP_DAYS * DAY, today = secOfDay(c.app.todayIst());
  // For an invoice of 1 April the last day is 1 May: the state is "open" up to 25 April, "warn"
  // from 26 April to 1 May, and "late" from 2 May.
  std::string state = today > last ? "late" : last - today <= IRP_WARN_DAYS * DAY ? "warn" : "open";
  return {{"applies", true}, {"state", state}, {"lastDay", dayOf(last)}};
}

// A stored record wins over the invoice's own data, so a cancelled IRN stays "cancelled" and never
// falls back to "pending".
std::string irnStatusOf(Ctx& c, const json& inv) {
  if (auto r = irnOf(c, inv.value("id", ""))) return r->value("status", "pending");
  return isB2bTaxInvoice(inv) ? "pending" : "not_applicable";
}

// Builds the row that both the list and the IRN actions return. It reads the IRN and e-way bills
// from the store again, so a caller that has changed a record must save it first or the row shows
// the old state.
json rowOf(Ctx& c, const json& inv) {
  std::string id = inv.value("id", "");
  auto status = irnStatusOf(c, inv);
  auto irn = irnOf(c, id);
  auto eways = ewaysOf(c, id);
  int64_t total = inv.value("totalPaise", int64_t(0));
  bool services = onlyServices(inv);
  auto buyer = inv.value("buyerSnapshot", json::object());
  return {{"invoiceId", id}, {"invoiceNumber", inv.value("invoiceNumber", json())}, {"invoiceDate", inv.value("invoiceDate", json())},
          {"buyerName", buyer.value("displayName", json())}, {"totalPaise", total}, {"irnStatus", status},
          {"irn", irn ? irn->value("irn", json()) : json(nullptr)}, {"ackNumber", irn ? irn->value("ackNumber", json()) : json(nullptr)},
          {"ackDate", irn ? irn->value("ackDate", json()) : json(nullptr)},
          {"signedQr", irn ? irn->value("signedQr", json()) : json(nullptr)},
          {"cancellableUntil", irn && status == "generated" ? irn->value("cancellableUntil", json()) : json(nullptr)},
          {"irpWindow", irpWindowOf(c, inv, status)}, {"ewayBill", eways.empty() ? json(nullptr) : publicEway(eways.back())},
          {"ewayRequired", !services && total > EWAY_VALUE_LIMIT_PAISE}, {"ewayMayRaiseAnyway", !services},
          {"ewayVehicleSum", nullptr}, {"ewayCollect", false}};
}

// The gate for both generating an IRN and raising an e-way bill: an unknown id is refused by
// invoiceOr404, and a draft or any other status gets a 422.
json issuedInvoice(Ctx& c, const std::string& id) {
  auto inv = invoiceOr404(c, id);
  if (inv.value("status", "") != "ISSUED") throw ApiFail{422, "Only an issued invoice can be reported.", "INVOICE_NOT_ISSUED"};
  return inv;
}

// Builds three base64url parts joined by dots, like a signed token. The last part is a plain hash
// of the first two with no key involved, and both the header and the payload say that it is a
// sample. TotInvVal is in paise, as on the invoice.
std::string sampleQr(const json& inv, const std::string& irn, const std::string& ackDate) {
  json payload = {{"SellerGstin", inv["sellerSnapshot"]["gstin"]}, {"BuyerGstin", inv["buyerSnapshot"]["gstin"]},
                  {"DocNo", inv.value("invoiceNumber", "")}, {"DocTyp", "INV"}, {"DocDt", inv.value("invoiceDate", "")},
                  {"TotInvVal", inv.value("totalPaise", int64_t(0))}, {"ItemCnt", inv.value("lines", json::array()).size()},
                  {"Irn", irn}, {"IrnDt", ackDate}, {"Sample", true}};
  std::string head = base64url(R"({"alg":"none","typ":"SAMPLE"})"), body = base64url(dumpJson(payload));
  return head + "." + body + "." + base64url(sha256(head + "." + body));
}

json generateIrn(Ctx& c, const std::string& id) {
  auto inv = issuedInvoice(c, id);
  if (!isB2bTaxInvoice(inv))
    throw ApiFail{422, "Only a tax invoice to a buyer with a GSTIN is reported to the IRP.", "IRN_NOT_APPLICABLE"};
  // Any stored record blocks a new IRN, whatever its status; only the message differs. Cancelling
  // therefore does not free the invoice for another try.
  if (auto kept = irnOf(c, id))
    throw ApiFail{409, kept->value("status", "") == "cancelled" ? "This invoice's IRN was cancelled; the IRP takes a number only once."
                                                                 : "This invoice already has an IRN.", "IRN_EXISTS"};
  // "pending" is passed in directly because the checks above have already shown that the invoice
  // is eligible and has no record.
  if (irpWindowOf(c, inv, "pending").value("state", "") == "late")
    throw ApiFail{422, "Too late for the IRP: it takes a bill only for 30 days from its date.", "IRP_WINDOW_CLOSED"};
  std::string fy = inv.value("fiscalYear", bill::fiscalYearOf(inv.value("invoiceDate", "")));
  // The IRN depends only on these four parts, so the same invoice gets the same 64 hex characters
  // each time. Changing the order or the separators would change the IRN of every invoice.
  std::string irn = hex(sha256(inv["sellerSnapshot"]["gstin"].get<std::string>() + "|INV|" + inv.value("invoiceNumber", "") + "|" + fy));
  int64_t now = nowOf(c);
  // ackAtSec is what the cancel route measures its deadline from; cancellableUntil is the same
  // deadline as text for display. The id is the invoice's id, which is how irnOf finds the record.
  json r = {{"id", id}, {"status", "generated"}, {"mode", "sample"}, {"irn", irn}, {"ackNumber", digitsOf("ack|" + irn, 15)},
            {"ackDate", isoOf(now)}, {"ackAtSec", now}, {"cancellableUntil", isoOf(now + CANCEL_WINDOW)}};
  // Added after the record is built because the QR text repeats the acknowledgement date set
  // above.
  r["signedQr"] = sampleQr(inv, irn, r["ackDate"]);
  c.app.putDoc("einvoices", c.shopId, r);
  return rowOf(c, inv);
}

json ewayOr404(Ctx& c, const std::string& id) {
  auto e = c.app.getShopDoc("ewayBills", c.shopId, id);
  if (!e) throw ApiFail{404, "No such e-way bill", "NOT_FOUND"};
  return *e;
}

// The second counts are the source and the text moments are derived from them, so call this after
// changing any of the three and before saving. All three must already be set.
void setMoments(json& e) {
  e["generatedAt"] = isoOf(e["generatedAtSec"]);
  e["validUntil"] = isoOf(e["validUntilSec"]);
  e["cancellableUntil"] = isoOf(e["cancellableUntilSec"]);
}

// Runs every check before an id is made or anything is stored, so a refused request leaves no
// trace. An IRN is not required; only a cancelled one stands in the way.
json raiseEway(Ctx& c, const std::string& invoiceId) {
  auto inv = issuedInvoice(c, invoiceId);
  auto& b = c.body;
  if (auto irn = irnOf(c, invoiceId); irn && irn->value("status", "") == "cancelled")
    throw ApiFail{422, "This invoice's IRN was cancelled; it cannot travel on an e-way bill.", "IRN_CANCELLED"};
  if (onlyServices(inv)) throw ApiFail{422, "A bill of services needs no e-way bill.", "EWAY_NOT_FOR_SERVICES"};
  // Running out does not change a bill's status, so an expired bill still blocks a new one until
  // it is cancelled. Cancelled bills do not block.
  for (auto& e : ewaysOf(c, invoiceId))
    if (e.value("status", "") == "ACTIVE") throw ApiFail{409, "This invoice already has an e-way bill.", "EWAY_EXISTS"};
  int64_t total = inv.value("totalPaise", int64_t(0));
  // A missing "voluntary" counts as no. With a total of 5,000,000 paise the flag is needed; with
  // 5,000,001 it is not.
  if (total <= EWAY_VALUE_LIMIT_PAISE && optBool(b, "voluntary") != true)
    throw ApiFail{422, "An e-way bill is required only above ₹50,000. Ask for one anyway to raise it.", "EWAY_BELOW_LIMIT", {{"field", "voluntary"}}};
  int64_t km = distanceOf(b, "distanceKm");
  std::string mode = optString(b, "transportMode", 8).value_or("ROAD");
  if (mode != "ROAD" && mode != "RAIL" && mode != "AIR" && mode != "SHIP")
    throw ApiFail{400, "transportMode is ROAD, RAIL, AIR or SHIP", "FIELD_VALUE", {{"field", "transportMode"}}};
  std::string vehicle = upperNoBlanks(optString(b, "vehicleNumber", 20).value_or(""));
  std::string transporter = upperNoBlanks(optString(b, "transporterId", 20).value_or(""));
  // A vehicle number that is given must be well formed for any transport mode, though it is stored
  // only for ROAD.
  if (!vehicle.empty() && !isVehicle(vehicle)) throw ApiFail{400, "That is not a vehicle number.", "VEHICLE_INVALID", {{"field", "vehicleNumber"}}};
  if (!transporter.empty() && !isTaxId(transporter))
    throw ApiFail{400, "A transporter ID is a 15-character GSTIN or TRANSIN.", "TRANSPORTER_INVALID", {{"field", "transporterId"}}};
  // Fields that may stay unset are written as null so that each record has the same keys.
  // "voluntary" comes from the total, not from the request, so the flag sent with a large invoice
  // is stored as false.
  json e = {{"invoiceId", invoiceId}, {"invoiceNumber", inv.value("invoiceNumber", json())}, {"status", "ACTIVE"}, {"mode", "sample"},
            {"distanceKm", km}, {"transportMode", mode}, {"vehicleNumber", nullptr}, {"transportDocNumber", nullptr},
            {"transportDocDate", nullptr}, {"transporterId", transporter.empty() ? json(nullptr) : json(transporter)},
            {"transporterName", nullptr}, {"voluntary", total <= EWAY_VALUE_LIMIT_PAISE}, {"extensions", 0}, {"history", json::array()}};
  if (auto n = optString(b, "transporterName", 100); n && !trimmed(*n).empty()) e["transporterName"] = trimmed(*n);
  if (mode == "ROAD") {
    // With a transporter ID alone the vehicle stays null, and changeVehicle can fill it in later.
    if (vehicle.empty() && transporter.empty())
      throw ApiFail{400, "Give the vehicle number, or the transporter's ID so they add the vehicle later.", "VEHICLE_OR_TRANSPORTER", {{"field", "vehicleNumber"}}};
    if (!vehicle.empty()) e["vehicleNumber"] = vehicle;
  } else {
    auto doc = trimmed(optString(b, "transportDocNumber", 15).value_or(""));
    auto date = optString(b, "transportDocDate", 10).value_or("");
    if (doc.empty()) throw ApiFail{400, "Give the transport document's number.", "TRANSPORT_DOC", {{"field", "transportDocNumber"}}};
    if (secOfDay(date) < 0) throw ApiFail{400, "Give the transport document's date.", "TRANSPORT_DOC_DATE", {{"field", "transportDocDate"}}};
    e["transportDocNumber"] = doc;
    e["transportDocDate"] = date;
  }
  int64_t now = nowOf(c);
  e["id"] = newId("ewb_");
  // The number is derived from the new id, so the id has to be set first.
  e["ewbNumber"] = digitsOf("ewb|" + c.shopId + "|" + e["id"].get<std::string>(), 12);
  e["generatedAtSec"] = now;
  // The day of issue is not counted. For 350 km validDays gives (350 + 199) / 200 = 2, so a bill
  // made at any time on 1 June in India runs until 23:59:59 there on 3 June.
  e["validUntilSec"] = endOfIndiaDay(now, validDays(km));
  e["cancellableUntilSec"] = now + CANCEL_WINDOW;
  setMoments(e);
  c.app.putDoc("ewayBills", c.shopId, e);
  c.status = 201;
  return publicEway(e);
}

// Looks at the status only, not at the time. Callers that need an unexpired bill compare
// validUntilSec themselves, while cancelling and extending have time windows of their own.
json liveEway(Ctx& c, const std::string& id) {
  auto e = ewayOr404(c, id);
  if (e.value("status", "") != "ACTIVE") throw ApiFail{422, "This e-way bill is not active.", "EWAY_NOT_ACTIVE"};
  return e;
}

json changeVehicle(Ctx& c, const std::string& id) {
  auto e = liveEway(c, id);
  // The last valid second still counts, since only a later time is refused.
  if (nowOf(c) > e.value("validUntilSec", int64_t(0))) throw ApiFail{422, "This e-way bill has run out; extend it first.", "EWAY_EXPIRED"};
  int reason = reasonCodeOf(c.body, {1, 2, 3, 4});
  // Only reason 3 demands a remark; for the other codes it may be left out.
  auto remark = remarkOf(c.body, reason == 3);
  auto vehicle = upperNoBlanks(optString(c.body, "vehicleNumber", 20).value_or(""));
  if (!isVehicle(vehicle)) throw ApiFail{400, "That is not a vehicle number.", "VEHICLE_INVALID", {{"field", "vehicleNumber"}}};
  auto place = trimmed(optString(c.body, "fromPlace", 50).value_or(""));
  if (place.size() < 2) throw ApiFail{400, "Say where the goods are now.", "PLACE_SHORT", {{"field", "fromPlace"}}};
  // This entry has to be added before the vehicle is overwritten, because "from" reads the old
  // value. It is null when the bill was raised with only a transporter ID.
  e["history"].push_back({{"at", isoOf(nowOf(c))}, {"change", "vehicle"}, {"from", e["vehicleNumber"]}, {"to", vehicle},
                          {"fromPlace", place}, {"reasonCode", reason}, {"remark", remark}});
  e["vehicleNumber"] = vehicle;
  // Giving a vehicle turns the bill into a road bill, whatever mode it had before.
  e["transportMode"] = "ROAD";
  c.app.putDoc("ewayBills", c.shopId, e);
  return publicEway(e);
}

json cancelEway(Ctx& c, const std::string& id) {
  auto e = liveEway(c, id);
  int reason = reasonCodeOf(c.body, {1, 2, 3, 4});
  auto remark = remarkOf(c.body, true);
  // The deadline itself is already too late: a bill made at second T can be cancelled up to T +
  // 86399 and is refused from T + 86400.
  if (nowOf(c) >= e.value("cancellableUntilSec", int64_t(0)))
    throw ApiFail{422, "An e-way bill can be cancelled only within 24 hours of making it.", "EWAY_CANCEL_WINDOW_PASSED"};
  // Once it is no longer ACTIVE, raiseEway will accept a new e-way bill for the same invoice.
  e["status"] = "CANCELLED";
  e["cancelledAt"] = isoOf(nowOf(c));
  e["cancelReasonCode"] = reason;
  e["cancelRemark"] = remark;
  c.app.putDoc("ewayBills", c.shopId, e);
  return publicEway(e);
}

json extendEway(Ctx& c, const std::string& id) {
  auto e = liveEway(c, id);
  int64_t now = nowOf(c), until = e.value("validUntilSec", int64_t(0));
  // Both ends of the window are included, so a bill can be extended at exactly 8 hours before or
  // after its end.
  if (now < until - EXTEND_WINDOW || now > until + EXTEND_WINDOW)
    throw ApiFail{422, "An e-way bill is extended only from 8 hours before to 8 hours after it runs out.", "EWAY_EXTEND_WINDOW"};
  auto& b = c.body;
  auto place = trimmed(optString(b, "fromPlace", 50).value_or(""));
  if (place.size() < 3) throw ApiFail{400, "Say where the goods are now.", "PLACE_SHORT", {{"field", "fromPlace"}}};
  auto state = optString(b, "fromStateCode", 2).value_or("");
  // The code stays text so that a leading zero, as in "07", is kept. Only the two-digit shape is
  // tested, not whether such a state exists.
  if (!std::regex_match(state, std::regex("^[0-9]{2}$"))) throw ApiFail{400, "Pick the state.", "STATE_CODE", {{"field", "fromStateCode"}}};
  auto pin = optString(b, "fromPincode", 6).value_or("");
  if (!std::regex_match(pin, std::regex("^[1-9][0-9]{5}$"))) throw ApiFail{400, "A PIN code has 6 digits.", "PINCODE", {{"field", "fromPincode"}}};
  int64_t km = distanceOf(b, "remainingDistanceKm");
  auto status = optString(b, "consignmentStatus", 1).value_or("");
  if (status != "M" && status != "T") throw ApiFail{400, "consignmentStatus is M or T", "FIELD_VALUE", {{"field", "consignmentStatus"}}};
  int reason = reasonCodeOf(b, {1, 2, 4, 5, 99});
  auto remark = remarkOf(b, true);
  // A vehicle is demanded only for status "M" on a road bill. With "T", or with another transport
  // mode, the stored vehicle is left as it was.
  if (status == "M" && e.value("transportMode", "") == "ROAD") {
    auto vehicle = upperNoBlanks(optString(b, "vehicleNumber", 20).value_or(""));
    if (!isVehicle(vehicle)) throw ApiFail{400, "That is not a vehicle number.", "VEHICLE_INVALID", {{"field", "vehicleNumber"}}};
    e["vehicleNumber"] = vehicle;
  }
  // Counting from the later of the two moments means that extending early loses no time. With an
  // end on 3 June and 250 km left (2 days), extending at 20:00 on 3 June gives the end of 5 June,
  // and at 02:00 on 4 June the end of 6 June.
  e["validUntilSec"] = endOfIndiaDay(std::max(now, until), validDays(km));
  e["extensions"] = e.value("extensions", 0) + 1;
  e["history"].push_back({{"at", isoOf(now)}, {"change", "extend"}, {"fromPlace", place}, {"fromStateCode", state}, {"fromPincode", pin},
                          {"remainingDistanceKm", km}, {"consignmentStatus", status}, {"reasonCode", reason}, {"remark", remark}});
  // Rewrites the text moments after validUntilSec has changed. The cancel deadline keeps its
  // value, so extending does not reopen cancelling.
  setMoments(e);
  c.app.putDoc("ewayBills", c.shopId, e);
  return publicEway(e);
}

std::string stateCodeOf(const json& b) {
  auto state = optString(b, "fromStateCode", 2).value_or("");
  if (!std::regex_match(state, std::regex("^[0-9]{2}$"))) throw ApiFail{400, "Pick the state.", "STATE_CODE", {{"field", "fromStateCode"}}};
  return state;
}

std::string tripPlaceOf(const json& b) {
  auto place = trimmed(optString(b, "fromPlace", 50).value_or(""));
  if (place.size() < 3) throw ApiFail{400, "Say where the goods start from.", "PLACE_SHORT", {{"field", "fromPlace"}}};
  return place;
}

// A trip sheet over the given e-way bills, which all move to its vehicle.
json makeTripSheet(Ctx& c, const std::vector<json>& bills, const std::string& vehicle, const std::string& place, const std::string& state) {
  json numbers = json::array(), ids = json::array();
  int64_t now = nowOf(c);
  // Taken by value because the vehicle and mode are changed before saving, while the caller's list
  // stays as it is. The whole record is written back, so the bills passed in must be freshly read
  // or newer changes would be lost.
  for (auto e : bills) {
    numbers.push_back(e["ewbNumber"]);
    ids.push_back(e["id"]);
    e["vehicleNumber"] = vehicle;
    e["transportMode"] = "ROAD";
    c.app.putDoc("ewayBills", c.shopId, e);
  }
  json t = {{"id", newId("trip_")}, {"status", "ACTIVE"}, {"mode", "sample"}, {"vehicleNumber", vehicle}, {"fromPlace", place},
            {"fromStateCode", state}, {"generatedAt", isoOf(now)}, {"ewbNumbers", numbers}, {"ewayBillIds", ids}};
  // Needs the sheet's id as its seed, so it is added after the sheet is built.
  t["cewbNumber"] = digitsOf("trip|" + c.shopId + "|" + t["id"].get<std::string>(), 10);
  c.app.putDoc("tripSheets", c.shopId, t);
  c.status = 201;
  return t;
}

// Moves a bill's IRN and e-way bill moments back by some hours, as if they were made that long ago.
json ageRecords(App& app, const json& b) {
  auto shop = b.value("shopId", ""), invoiceId = b.value("invoiceId", "");
  // Hours may be fractional, so 1.5 moves the records by 5400 seconds. A negative number moves
  // them forward.
  int64_t by = static_cast<int64_t>(b.value("hours", 0.0) * HOUR);
  int moved = 0;
  if (auto r = app.getShopDoc("einvoices", shop, invoiceId)) {
    // Changes the second count and both texts together, since the cancel route reads the seconds
    // and the rows show the texts.
    int64_t at = r->value("ackAtSec", int64_t(0)) - by;
    (*r)["ackAtSec"] = at;
    (*r)["ackDate"] = isoOf(at);
    (*r)["cancellableUntil"] = isoOf(at + CANCEL_WINDOW);
    app.putDoc("einvoices", shop, *r);
    ++moved;
  }
  for (auto& e : app.listDocs("ewayBills", shop)) {
    if (e.value("invoiceId", "") != invoiceId) continue;
    // All three moments move by the same amount, so the bill keeps its length and only its
    // distance from now changes. Cancelled bills of the invoice are moved too.
    for (auto f : {"generatedAtSec", "validUntilSec", "cancellableUntilSec"}) e[f] = e.value(f, int64_t(0)) - by;
    setMoments(e);
    app.putDoc("ewayBills", shop, e);
    ++moved;
  }
  if (moved == 0) throw ApiFail{404, "That bill has no IRN or e-way bill in that shop", "NOT_FOUND"};
  return {{"moved", moved}};
}

}  // namespace

void registerEInvoice(App& app) {
  // Reading routes and changing routes ask for different rights; some routes below add a role
  // check of their own.
  const RouteOpts read{true, "billing.read"}, write{true, "billing.write"};

  app.route("GET", "/e-invoice", [](Ctx& c) {
    std::vector<json> bills;
    for (auto& inv : c.app.listDocs("invoices", c.shopId))
      if (inv.value("status", "") == "ISSUED") bills.push_back(inv);
    // Newest invoice date first, and within a day the latest created first. Both are compared as
    // text, which follows time for year-first dates.
    std::stable_sort(bills.begin(), bills.end(), [](const json& a, const json& b) {
      return a.value("invoiceDate", "") != b.value("invoiceDate", "") ? a.value("invoiceDate", "") > b.value("invoiceDate", "")
                                                                      : a.value("createdAt", "") > b.value("createdAt", "");
    });
    // Starting each status at zero keeps all four in the answer even when no invoice has that
    // status.
    json rows = json::array(), counts = {{"generated", 0}, {"pending", 0}, {"cancelled", 0}, {"not_applicable", 0}};
    for (auto& inv : bills) {
      auto r = rowOf(c, inv);
      counts[r["irnStatus"].get<std::string>()] = counts.value(r["irnStatus"].get<std::string>(), 0) + 1;
      rows.push_back(std::move(r));
    }
    // The stand-in never knows the shop's yearly turnover.
    return json{{"mode", "sample"}, {"counts", counts}, {"eInvoiceMandatory", nullptr}, {"invoices", rows}};
  }, read);

  app.route("POST", "/e-invoice/{id}/generate", [](Ctx& c) { return generateIrn(c, c.params[0]); }, write);

  app.route("POST", "/e-invoice/bulk-generate", [](Ctx& c) {
    auto ids = c.body.value("invoiceIds", json());
    if (!ids.is_array() || ids.empty() || ids.size() > 100)
      throw ApiFail{400, "invoiceIds is a list of 1 to 100 ids", "FIELD_TYPE", {{"field", "invoiceIds"}}};
    json results = json::array();
    int ok = 0;
    // Each invoice is handled by itself: an ApiFail from generateIrn becomes a failed row and the
    // loop goes on. An id listed twice succeeds the first time and is then reported as already
    // having an IRN.
    for (auto& id : ids) {
      if (!id.is_string()) throw ApiFail{400, "invoiceIds is a list of ids", "FIELD_TYPE", {{"field", "invoiceIds"}}};
      try {
        generateIrn(c, id.get<std::string>());
        results.push_back({{"invoiceId", id}, {"ok", true}, {"error", nullptr}});
        ++ok;
      } catch (const ApiFail& f) {
        results.push_back({{"invoiceId", id}, {"ok", false}, {"error", f.message}});
      }
    }
    return json{{"generated", ok}, {"failed", static_cast<int>(ids.size()) - ok}, {"results", results}};
  }, write);

  // Voiding a reported bill at the IRP is a cancel, kept to the roles that keep the shop's tax.
  app.route("POST", "/e-invoice/{id}/cancel", [](Ctx& c) {
    c.needRole({"owner", "admin", "accountant"});
    c.needBox("billing.cancel");
    auto inv = invoiceOr404(c, c.params[0]);
    auto r = irnOf(c, c.params[0]);
    if (!r || r->value("status", "") != "generated") throw ApiFail{422, "This invoice has no IRN to cancel.", "IRN_NOT_GENERATED"};
    int reason = reasonCodeOf(c.body, {1, 2, 3, 4});
    auto remark = remarkOf(c.body, true);
    // Measured from ackAtSec, which ageRecords moves, so a test can close this window without
    // waiting.
    if (nowOf(c) >= r->value("ackAtSec", int64_t(0)) + CANCEL_WINDOW)
      throw ApiFail{422, "An IRN can be cancelled only within 24 hours; after that the bill needs a credit note.", "IRN_CANCEL_WINDOW_PASSED"};
    (*r)["status"] = "cancelled";
    (*r)["cancelledAt"] = isoOf(nowOf(c));
    (*r)["cancelReasonCode"] = reason;
    (*r)["cancelRemark"] = remark;
    // The cancelled record is kept, not deleted; it is what later makes generateIrn and raiseEway
    // refuse this invoice.
    c.app.putDoc("einvoices", c.shopId, *r);
    return rowOf(c, inv);
  }, write);

  // The id here is the invoice's, while the three routes below take the id of the e-way bill
  // itself.
  app.route("POST", "/e-way-bill/{id}/generate", [](Ctx& c) { return raiseEway(c, c.params[0]); }, write);
  app.route("PATCH", "/e-way-bill/{id}/vehicle", [](Ctx& c) { return changeVehicle(c, c.params[0]); }, write);
  app.route("POST", "/e-way-bill/{id}/cancel", [](Ctx& c) { return cancelEway(c, c.params[0]); }, write);
  app.route("POST", "/e-way-bill/{id}/extend", [](Ctx& c) { return extendEway(c, c.params[0]); }, write);
  app.route("GET", "/e-way-bill/consolidated", [](Ctx& c) {
    auto list = c.app.listDocs("tripSheets", c.shopId);
    // Latest sheet first. Comparing text is enough because isoOf writes fixed-width UTC moments.
    std::stable_sort(list.begin(), list.end(), [](const json& a, const json& b) { return a.value("generatedAt", "") > b.value("generatedAt", ""); });
    for (auto& t : list) t.erase("tenantId");
    return json{{"consolidated", list}};
  }, read);

  // Several live e-way bills on one vehicle.
  app.route("POST", "/e-way-bill/consolidated", [](Ctx& c) {
    auto ids = c.body.value("ewayBillIds", json());
    if (!ids.is_array() || ids.size() < 2 || ids.size() > 100)
      throw ApiFail{400, "A trip sheet takes 2 to 100 e-way bills.", "EWAY_BILL_IDS", {{"field", "ewayBillIds"}}};
    std::vector<json> bills;
    for (auto& id : ids) {
      if (!id.is_string()) throw ApiFail{400, "ewayBillIds is a list of ids", "FIELD_TYPE", {{"field", "ewayBillIds"}}};
      // Each bill must be active and unexpired, and nothing is saved in this loop, so one unfit
      // bill stops the request before any other bill has changed vehicle.
      auto e = liveEway(c, id.get<std::string>());
      if (nowOf(c) > e.value("validUntilSec", int64_t(0))) throw ApiFail{422, "E-way bill " + e.value("ewbNumber", "") + " has run out.", "EWAY_EXPIRED"};
      for (auto& b : bills)
        if (b["id"] == e["id"]) throw ApiFail{400, "An e-way bill is named twice.", "EWAY_BILL_IDS", {{"field", "ewayBillIds"}}};
      bills.push_back(e);
    }
    auto vehicle = upperNoBlanks(optString(c.body, "vehicleNumber", 20).value_or(""));
    if (!isVehicle(vehicle)) throw ApiFail{400, "That is not a vehicle number.", "VEHICLE_INVALID", {{"field", "vehicleNumber"}}};
    auto place = tripPlaceOf(c.body);
    // The state code is checked while the arguments are evaluated, so a bad one is still refused
    // before makeTripSheet writes anything.
    return makeTripSheet(c, bills, vehicle, place, stateCodeOf(c.body));
  }, write);

  // A new vehicle for a trip: a new sheet replaces the old one, which is kept as superseded.
  app.route("POST", "/e-way-bill/consolidated/{id}/regenerate", [](Ctx& c) {
    auto t = c.app.getShopDoc("tripSheets", c.shopId, c.params[0]);
    if (!t) throw ApiFail{404, "No such trip sheet", "NOT_FOUND"};
    if (t->value("status", "") != "ACTIVE") throw ApiFail{422, "This trip sheet was replaced already.", "TRIP_NOT_ACTIVE"};
    auto vehicle = upperNoBlanks(optString(c.body, "vehicleNumber", 20).value_or(""));
    if (!isVehicle(vehicle)) throw ApiFail{400, "That is not a vehicle number.", "VEHICLE_INVALID", {{"field", "vehicleNumber"}}};
    // Both sides have been through upperNoBlanks, so the same vehicle typed with other spacing or
    // in small letters is still recognised.
    if (vehicle == t->value("vehicleNumber", "")) throw ApiFail{422, "The trip is on that vehicle already.", "TRIP_SAME_VEHICLE", {{"field", "vehicleNumber"}}};
    auto place = tripPlaceOf(c.body);
    auto state = stateCodeOf(c.body);
    // This call and the next are made only for their checks: a bad reason or a short remark is
    // refused, but neither value is stored.
    reasonCodeOf(c.body, {1, 2, 3, 4});
    remarkOf(c.body, true);
    std::vector<json> bills;
    // Bills cancelled since the old sheet was made are left out, so the new sheet can hold fewer
    // bills than the one it replaces.
    for (auto& id : (*t)["ewayBillIds"])
      if (auto e = c.app.getShopDoc("ewayBills", c.shopId, id.get<std::string>()); e && e->value("status", "") == "ACTIVE") bills.push_back(*e);
    (*t)["status"] = "SUPERSEDED";
    // The old sheet is closed before the new one is made, and only after all the input checks
    // above have passed, so a refused request leaves it active.
    c.app.putDoc("tripSheets", c.shopId, *t);
    return makeTripSheet(c, bills, vehicle, place, state);
  }, write);

  // No portal login is kept: the stand-in reaches no portal, so a login given is refused, unkept.
  app.route("GET", "/gsp/connection", [](Ctx&) {
    return json{{"connected", false}, {"status", "none"}, {"gstin", nullptr}, {"usernameMasked", nullptr}, {"lastError", nullptr},
                {"platformReady", false}, {"mode", "sample"}};
  }, read);
  app.route("PUT", "/gsp/connection", [](Ctx& c) {
    c.needRole({"owner", "admin"});
    auto gstin = upperNoBlanks(needString(c.body, "gstin", 15));
    if (!isTaxId(gstin)) throw ApiFail{400, "A GSTIN has 15 characters.", "GSTIN_INVALID", {{"field", "gstin"}}};
    // The username and password are only checked for being given; their values are neither stored
    // nor sent back. The answer repeats the GSTIN alone.
    needString(c.body, "username", 64);
    needString(c.body, "password", 64);
    return json{{"connected", false}, {"status", "error"}, {"gstin", gstin}, {"usernameMasked", nullptr},
                {"lastError", "This test cloud reaches no e-invoice portal, so the login was not kept."}, {"platformReady", false},
                {"mode", "sample"}};
  }, write);

  // Control handlers form a chain. The previous one is copied here, before the member is
  // overwritten, because calling app.extraControl from inside the new handler would make it call
  // itself.
  auto earlier = app.extraControl;
  // Handles its own action and passes the rest to the earlier handler, failing only when there is
  // none. It holds a reference to app, so app must outlive the handler.
  app.extraControl = [&app, earlier](const json& b) -> json {
    if (b.value("action", "") == "einvoiceAge") return ageRecords(app, b);
    if (earlier) return earlier(b);
    throw ApiFail{400, "Unknown control action", "UNKNOWN_ACTION"};
  };
}

}  // namespace dc
