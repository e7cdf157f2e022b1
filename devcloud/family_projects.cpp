// Contract projects: a project per client site with its bill of quantities, retention terms and
// deposits; the measurement book whose signed sheets the engineer cannot change; running-account
// bills priced here at the BOQ rates, each made once into a draft GST bill; mobilisation advances.
// The arithmetic is this file's own: quantities in thousandths, money in paise, rates in basis points.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "family_projects.h"
#include "billing.h"
#include "paper.h"
#include "paper_draw.h"
#include "sales_docs.h"
#include "server.h"

namespace dc {

namespace {

// These strings name where the documents are stored. Records saved under one of them are looked up
// by the same string, so changing it would leave the existing records out of reach.
constexpr const char* PROJECTS = "contract_projects";
constexpr const char* SHEETS = "contract_measurements";
constexpr const char* RA_BILLS = "contract_ra_bills";
constexpr const char* RATE_BOOKS = "contract_rate_books";
constexpr const char* VARIATIONS = "contract_variations";
constexpr int MAX_RETENTION_STAGES = 4;
// Rates are in basis points, so 2000 is 20%. The same ceiling applies to the project's own
// retention rate and to each stage in applyPayload.
constexpr int64_t MAX_RETENTION_BPS = 2000;
// workRa clamps the project's overrun into 0 to this value, so a line can be measured to at most
// one and a half times its contract quantity.
constexpr int64_t MAX_OVERRUN_BPS = 5000;
// This is 99,999,999.999 in thousandths, the largest number projectSignedMillis can read. A
// computed row stays within it, so its text form can be parsed back when sheets are added up.
constexpr int64_t MAX_ROW_MILLIS = 99999999999;
constexpr int64_t MAX_BOQ_QTY_MILLIS = 99999999999;
// The fallback rate of 18%: gstRateOf uses it for a line without a usable service rate,
// advanceVoucher when no line matches the site, and the escalation part of a bill is taxed at it.
constexpr int WORKS_GST_BPS = 1800;
constexpr const char* WORKS_SAC = "995411";

// Refuses the request with status 400 and names the field at fault. The noreturn mark matters to
// the callers: many test an optional, call this, and dereference the optional on the next line
// without an else.
[[noreturn]] void bad(const std::string& message, const std::string& field) {
  throw ApiFail{400, message, "VALIDATION", {{"field", field}}};
}

// Projects that can still take material and bills.
bool isOpen(const std::string& status) { return status == "ACTIVE" || status == "ON_HOLD"; }

// The character is taken as unsigned char because tolower is undefined for negative values, which
// bytes of UTF-8 text can be where char is signed. Such bytes matter here, since names and search
// words pass through.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

// An item's unit in the words a bill of quantities counts in; a piece is a number of pieces.
std::string boqUnitOf(const std::string& unit) {
  // Keeps letters and digits alone, in upper case, so "Sq.ft", "sq ft" and "SQFT" all give the key
  // SQFT and need one entry in the table.
  std::string k;
  for (unsigned char ch : unit)
    if (std::isalnum(ch)) k += static_cast<char>(std::toupper(ch));
  static const std::map<std::string, std::string> UNITS = {
      {"SQFT", "SQFT"}, {"SFT", "SQFT"}, {"SQM", "SQM"},   {"SQMT", "SQM"},  {"M2", "SQM"},   {"CUM", "CUM"},   {"CUMT", "CUM"},
      {"M3", "CUM"},    {"RMT", "RMT"},  {"RM", "RMT"},    {"M", "RMT"},     {"MTR", "RMT"},  {"METRE", "RMT"}, {"NOS", "NOS"},
      {"NO", "NOS"},    {"EACH", "NOS"}, {"KG", "KG"},     {"KGS", "KG"},    {"MT", "MT"},    {"TONNE", "MT"},  {"TON", "MT"},
      {"LTR", "LTR"},   {"L", "LTR"},    {"LITRE", "LTR"}, {"SET", "SET"},   {"POINT", "POINT"}, {"DAY", "DAY"}, {"LS", "LS"},
      {"LUMPSUM", "LS"}};
  // A unit the table does not know, or an empty one, becomes NOS, so the result is one of the
  // units boqUnits accepts.
  auto it = UNITS.find(k);
  return it == UNITS.end() ? "NOS" : it->second;
}

// The units a typed BOQ line or an extra item may carry. The right-hand sides of the table in
// boqUnitOf must stay within this set, or a line made from a quotation would be refused when the
// BOQ is next saved.
const std::set<std::string>& boqUnits() {
  static const std::set<std::string> U = {"SQFT", "SQM", "CUM", "RMT", "NOS", "KG", "MT", "LTR", "SET", "POINT", "DAY", "LS"};
  return U;
}

}  // namespace

// ---- quantities and money, exact ----

// An optional "-", 1 to 8 digits and up to 3 decimals, in thousandths.
std::optional<int64_t> projectSignedMillis(const std::string& raw, bool allowSign) {
  // Parses by hand instead of through a floating type, so 0.1 is exactly 100. "12.5" gives 12 *
  // 1000 plus "5" padded to "500", which is 12500. Forms such as ".5", "5.", "+5" and "1,000" give
  // no value.
  std::string s = trimmed(raw);
  bool neg = false;
  size_t i = 0;
  if (allowSign && i < s.size() && s[i] == '-') { neg = true; ++i; }
  size_t d0 = i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  size_t whole = i - d0;
  // The limit of 8 whole digits also keeps stoll and the multiplication by 1000 far inside 64
  // bits. Leading zeros count towards the 8.
  if (whole < 1 || whole > 8) return std::nullopt;
  int64_t v = std::stoll(s.substr(d0, whole)) * 1000;
  if (i < s.size()) {
    if (s[i] != '.') return std::nullopt;
    size_t f0 = ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    size_t frac = i - f0;
    // The last test refuses trailing text: after the decimals the scan must have reached the end
    // of the string, so "1.5m" is not read as 1.5.
    if (frac < 1 || frac > 3 || i != s.size()) return std::nullopt;
    std::string f = s.substr(f0, frac);
    while (f.size() < 3) f += '0';
    // The fraction is padded on the right before it is read, because "5" after the point means 500
    // thousandths and "05" means 50.
    v += std::stoll(f);
  }
  return neg ? -v : v;
}

// The inverse of projectSignedMillis, with trailing zeros dropped: 12500 gives "12.5", 1000 gives
// "1" and -5 gives "-0.005". Quantities are stored as this text and parsed again with millisOf, so
// the two functions must keep agreeing on the form.
std::string projectQtyText(int64_t millis) {
  bool neg = millis < 0;
  uint64_t a = neg ? static_cast<uint64_t>(-millis) : static_cast<uint64_t>(millis);
  std::string s = std::to_string(a / 1000);
  // The remainder needs its leading zeros back before it can follow the point: 5 thousandths is
  // "005", not "5".
  std::string f = std::to_string(a % 1000);
  while (f.size() < 3) f = "0" + f;
  while (!f.empty() && f.back() == '0') f.pop_back();
  if (!f.empty()) s += "." + f;
  return neg ? "-" + s : s;
}

// A measurement row: the product of its filled factors in thousandths, rounded half away from zero.
std::optional<int64_t> projectRowMillis(const std::vector<std::string>& factors) {
  // Empty factors are left out instead of counting as 1 or 0, so a row may fill just the
  // dimensions it has. "2", "3.5" and "1.25" give 2000 * 3500 * 1250 = 8750000000; divided by 1000
  // twice that is 8750, or 8.75.
  std::vector<int64_t> vals;
  for (auto& f : factors) {
    if (trimmed(f).empty()) continue;
    auto v = projectSignedMillis(f, true);
    if (!v) return std::nullopt;
    vals.push_back(*v);
  }
  // A row with no factor filled has no quantity, which differs from a row that comes to 0.
  // sheetRows gives the two cases different messages.
  if (vals.empty()) return std::nullopt;
  // Zero is settled before multiplying, so a row holding a 0 gives 0 however large its other
  // factors are. It also lets the loop below rely on each factor being at least one thousandth in
  // size.
  for (auto v : vals) if (v == 0) return 0;
  // Every factor is at least one thousandth, so the product only grows: past 128 bits it is far past the limit.
  __int128 p = 1;
  for (auto v : vals) {
    __int128 next;
    if (__builtin_mul_overflow(p, static_cast<__int128>(v), &next)) return std::nullopt;
    p = next;
  }
  __int128 d = 1;
  // Each factor carries its own 1000, and the result keeps one of them, so the divisor is 1000 to
  // the power of the number of factors less one. A single factor is divided by 1.
  for (size_t k = 1; k < vals.size(); ++k) d *= 1000;
  bool neg = p < 0;
  __int128 a = neg ? -p : p;
  // Adds half the divisor before dividing, with both sides doubled so that an odd divisor needs no
  // fraction. 0.001 times 0.5 rounds up to 0.001, while 0.001 times 0.4 rounds to 0 and sheetRows
  // then refuses the row.
  __int128 q = (a * 2 + d) / (d * 2);
  if (q > MAX_ROW_MILLIS) return std::nullopt;
  return static_cast<int64_t>(neg ? -q : q);
}

// Quantity times a rate per unit, to the nearest paisa (half up).
int64_t projectLineAmount(int64_t millis, int64_t ratePaise) {
  // The product is formed in 128 bits before it is scaled down. A quantity of 12345 thousandths at
  // 2550 paise is 31479750; adding 500 and dividing by 1000 gives 31480 paise.
  __int128 v = static_cast<__int128>(millis) * ratePaise;
  bool neg = v < 0;
  // The sign is taken off first so that a reduction is rounded like an addition of the same size.
  // A variation order that takes work away relies on this to cancel an equal order the other way.
  if (neg) v = -v;
  int64_t r = static_cast<int64_t>((v + 500) / 1000);
  return neg ? -r : r;
}

// A share in basis points, to the nearest paisa (half up).
int64_t projectShare(int64_t paise, int64_t bps) {
  // 12345 paise at 1800 basis points is 22221000; adding 5000 and dividing by 10000 gives 2222.
  // Tax, retention, cess, GST-TDS and the suggested advance are worked out through this one
  // function, so they round alike.
  return static_cast<int64_t>((static_cast<__int128>(paise) * bps + 5000) / 10000);
}

// What an RA bill comes to, from its lines' amounts and the deductions asked.
ProjectRaFigures projectRaFigures(const std::vector<ProjectRaLine>& lines, int64_t retentionBps, bool retentionOnTaxable,
                                  int64_t advancePaise, int64_t damagesPaise, int64_t labourCessBps, int64_t gstTdsBps,
                                  int64_t escalationPaise, int escalationGstBps) {
  // Worked example: 100000 paise of work at 18% has 18000 tax and a gross of 118000. Retention of
  // 5% on the gross is 5900, cess at 1% is 1000 and GST-TDS at 2% is 2000, which leaves 109100 to
  // pay before any advance or damages.
  ProjectRaFigures f;
  for (auto& l : lines) {
    int64_t amount = projectLineAmount(l.thisMillis, l.ratePaise);
    f.workDonePaise += amount;
    // Tax is rounded line by line and then added, not taken once on the total, because lines may
    // have different rates. The draft bill may still round its total, and the invoice route
    // carries that difference back.
    f.taxPaise += projectShare(amount, l.gstRateBps);
  }
  // A fall in prices adds nothing: the client is owed a credit note, not a smaller bill.
  if (escalationPaise > 0) {
    f.escalationPaise = escalationPaise;
    f.taxPaise += projectShare(escalationPaise, escalationGstBps);
  }
  int64_t taxable = f.workDonePaise + f.escalationPaise;
  f.grossPaise = taxable + f.taxPaise;
  // The project's retentionBase decides what the percentage is taken on: on 118000 gross with
  // 100000 taxable, 5% is 5900 or 5000. Cess and GST-TDS below are taken on the taxable value in
  // both cases.
  f.retentionPaise = projectShare(retentionOnTaxable ? taxable : f.grossPaise, retentionBps);
  f.advanceRecoveredPaise = advancePaise;
  f.liquidatedDamagesPaise = damagesPaise;
  f.labourCessPaise = projectShare(taxable, labourCessBps);
  f.gstTdsPaise = projectShare(taxable, gstTdsBps);
  // The net can fall below zero when the deductions are large. It is left negative here so that
  // workRa can see it and report the problem.
  f.netPayablePaise = f.grossPaise - f.retentionPaise - f.advanceRecoveredPaise - f.liquidatedDamagesPaise - f.labourCessPaise - f.gstTdsPaise;
  return f;
}

namespace {

// n / d to the nearest whole number, half away from zero; d above 0.
int64_t roundedDiv(__int128 n, __int128 d) {
  // Works on the absolute value and restores the sign, since integer division in C++ cuts towards
  // zero. 5 over 2 gives 3 and -5 over 2 gives -3.
  bool neg = n < 0;
  __int128 a = neg ? -n : n;
  auto q = static_cast<int64_t>((a * 2 + d) / (d * 2));
  return neg ? -q : q;
}

}  // namespace

// The share of the work tied to one index moves in proportion to that index. Work of 1000000 paise
// with a share of 2500 and an index going from 100 to 110 gives 25000 paise: a tenth of a quarter
// of the work. A fall gives a negative amount.
int64_t projectIndexEscalation(int64_t workPaise, int64_t shareBps, int64_t baseMillis, int64_t nowMillis) {
  // Guards the division below. A stored base index that is missing or unreadable comes in from
  // millisOf as 0, and the part then adds nothing.
  if (baseMillis <= 0) return 0;
  return roundedDiv(static_cast<__int128>(workPaise) * shareBps * (nowMillis - baseMillis), static_cast<__int128>(10000) * baseMillis);
}

// The quantity used times the change in its rate. 2.5 units going from 600 to 640 paise give 2500
// * 40 / 1000 = 100 paise; a lower rate gives a negative amount. The division by 1000 takes the
// quantity out of thousandths.
int64_t projectMaterialEscalation(int64_t qtyMillis, int64_t baseRatePaise, int64_t nowRatePaise) {
  return roundedDiv(static_cast<__int128>(qtyMillis) * (nowRatePaise - baseRatePaise), 1000);
}

// Finds the tax already contained in a sum received, so the rate is divided by 100% plus the rate:
// 118000 at 1800 is 118000 * 1800 / 11800 = 18000. A zero rate or a sum of 0 leaves the result as
// constructed.
ProjectTaxInside projectTaxInside(int64_t grossPaise, int64_t rateBps, bool interState) {
  ProjectTaxInside t;
  if (grossPaise <= 0 || rateBps <= 0) return t;
  t.taxPaise = roundedDiv(static_cast<__int128>(grossPaise) * rateBps, 10000 + rateBps);
  if (interState) t.igstPaise = t.taxPaise;
  else {
    // CGST is what remains after SGST, not a second halving, so the two add up to the tax exactly.
    // A tax of 15 paise splits into 7 SGST and 8 CGST.
    t.sgstPaise = t.taxPaise / 2;
    t.cgstPaise = t.taxPaise - t.sgstPaise;
  }
  return t;
}

namespace {

// The stored form of the figures. Tax is not among these fields, which is why storeRa keeps it
// apart as draftTaxPaise and the preview returns it under totals.
json figuresJson(const ProjectRaFigures& f) {
  return {{"workDonePaise", f.workDonePaise}, {"escalationPaise", f.escalationPaise}, {"grossPaise", f.grossPaise}, {"creditedPaise", 0}, {"retentionPaise", f.retentionPaise},
          {"advanceRecoveredPaise", f.advanceRecoveredPaise}, {"liquidatedDamagesPaise", f.liquidatedDamagesPaise},
          {"labourCessPaise", f.labourCessPaise}, {"gstTdsPaise", f.gstTdsPaise}, {"netPayablePaise", f.netPayablePaise}};
}

// Reads a stored quantity. A missing or unreadable one counts as 0 here, which suits adding up
// saved documents; input from a request goes through projectSignedMillis directly so that a bad
// number can be refused.
int64_t millisOf(const json& o, const char* f) { return projectSignedMillis(textOr(o, f, "0"), true).value_or(0); }

// Looks the record up within the caller's shop, so an id belonging to another shop is answered as
// not found, like one that does not exist.
json projectOr404(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc(PROJECTS, c.shopId, id);
  if (!p) throw ApiFail{404, "Project not found", "NOT_FOUND", {{"id", id}}};
  return *p;
}

json raOr404(Ctx& c, const std::string& id) {
  auto r = c.app.getShopDoc(RA_BILLS, c.shopId, id);
  if (!r) throw ApiFail{404, "RA bill not found", "NOT_FOUND", {{"id", id}}};
  return *r;
}

json sheetOr404(Ctx& c, const std::string& id) {
  auto s = c.app.getShopDoc(SHEETS, c.shopId, id);
  if (!s) throw ApiFail{404, "Measurement sheet not found", "NOT_FOUND", {{"id", id}}};
  return *s;
}

// The handlers that change a project call this before they touch it. The status route does not,
// because leaving CLOSED is a move it has to allow.
void needNotClosed(const json& p) {
  if (textOr(p, "status") == "CLOSED") throw ApiFail{409, "This project is closed — it cannot be changed.", "PROJECT_CLOSED"};
}

// The project's RA bills in number order.
std::vector<json> raBillsOf(Ctx& c, const std::string& projectId) {
  std::vector<json> out;
  for (auto& r : c.app.listDocs(RA_BILLS, c.shopId))
    if (textOr(r, "projectId") == projectId) out.push_back(r);
  // The order is relied on by others: projectView takes the last live bill as the latest, and a
  // retention release fills the bills from the front.
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) { return intOr(a, "number") < intOr(b, "number"); });
  return out;
}

std::vector<json> sheetsOf(Ctx& c, const std::string& projectId) {
  std::vector<json> out;
  for (auto& s : c.app.listDocs(SHEETS, c.shopId))
    if (textOr(s, "projectId") == projectId) out.push_back(s);
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) { return intOr(a, "number") < intOr(b, "number"); });
  return out;
}

// A cancelled RA bill stays stored and keeps its number, but its quantities, work and advance no
// longer count. Code that adds up bills tests this first.
bool raLive(const json& r) { return textOr(r, "status") != "CANCELLED"; }

// The bill made from an RA bill, as it stands now; null when none or when it was cancelled.
json invoiceMark(Ctx& c, const json& r) {
  // The RA bill stores just the invoice id; status, number and balance are read afresh each time,
  // so payments and cancellations show without touching the RA bill. A cancelled invoice still
  // gives a mark, with that status, so callers must test the status as well as the type.
  auto m = r.value("invoice", json());
  if (!m.is_object()) return nullptr;
  auto inv = c.app.shopDocRef("invoices", c.shopId, textOr(m, "id"));
  if (!inv) return nullptr;
  return {{"id", m["id"]}, {"status", inv->value("status", "")}, {"invoiceNumber", inv->value("invoiceNumber", json())},
          {"balanceDuePaise", inv->value("balanceDuePaise", json())}, {"totalPaise", inv->value("totalPaise", json())},
          {"dueDate", inv->value("dueDate", json())}};
}

// A bill that counts: made and not cancelled; issued: past its draft too.
bool billMade(const json& mark) { return mark.is_object() && textOr(mark, "status") != "CANCELLED"; }
bool billIssued(const json& mark) { return billMade(mark) && textOr(mark, "status") != "DRAFT"; }

// Retention the client still holds on an RA bill's bill: what was withheld less what he released.
int64_t retentionHeldOn(const json& r, const json& mark) {
  // Nothing is held until a bill has been made: a measured RA bill has draft figures, but the
  // client has not been asked for the money. A cancelled RA bill or a cancelled invoice also holds
  // nothing.
  if (!raLive(r) || !billMade(mark) || !r.value("figures", json()).is_object()) return 0;
  return std::max<int64_t>(0, intOr(r["figures"], "retentionPaise") - intOr(r, "retentionReleasedPaise"));
}

const std::set<std::string>& payModes() {
  static const std::set<std::string> MODES = {"BANK", "CHEQUE", "UPI", "CASH", "CARD"};
  return MODES;
}

// Thousandths billed per BOQ line on the live RA bills, leaving one out (the bill being changed).
std::map<std::string, int64_t> billedPerLine(const std::vector<json>& bills, const std::string& except = "") {
  // Adds the quantity of each bill, not its quantity to date, so 40 on RA-1 and 25 on RA-2 give
  // 65. When a bill is being changed its own id is passed, or its old quantity would count as
  // billed before it.
  std::map<std::string, int64_t> out;
  for (auto& r : bills) {
    if (!raLive(r) || textOr(r, "id") == except) continue;
    for (auto& l : r.value("lines", json::array())) out[textOr(l, "boqLineId")] += millisOf(l, "thisQty");
  }
  return out;
}

std::map<std::string, int64_t> signedPerLine(const std::vector<json>& sheets) {
  std::map<std::string, int64_t> out;
  for (auto& s : sheets) {
    // Draft and cancelled sheets do not count. Cancelling a signed sheet therefore lowers these
    // totals at once.
    if (textOr(s, "status") != "SIGNED") continue;
    for (auto& row : s.value("rows", json::array())) out[textOr(row, "boqLineId")] += millisOf(row, "qty");
  }
  return out;
}

// The total the client has paid in advance, whatever has since been recovered. projectView and
// workRa take the recovered part away separately.
int64_t receivedAdvance(const json& p) {
  int64_t s = 0;
  for (auto& a : p.value("advances", json::array())) s += intOr(a, "amountPaise");
  return s;
}

// Counts the advance deducted on live RA bills whether or not their invoice has been made, so an
// advance set aside on one measured bill cannot be promised again on another.
int64_t recoveredAdvance(const std::vector<json>& bills, const std::string& except = "") {
  int64_t s = 0;
  for (auto& r : bills)
    if (raLive(r) && textOr(r, "id") != except) s += intOr(r, "advanceRecoveredPaise");
  return s;
}

// The GST rate of a BOQ line: its service's, else the works contract's.
int gstRateOf(Ctx& c, const json& line) {
  auto sid = line.value("serviceItemId", json());
  if (sid.is_string() && !sid.get<std::string>().empty()) {
    auto s = c.app.shopDocRef("service-items", c.shopId, sid.get<std::string>());
    // An exempt service gives 0 even when it also carries a rate, so this test has to come before
    // the rate is read.
    if (s && s->value("isGstExempt", false)) return 0;
    if (s && (*s)["defaultGstRateBps"].is_number_integer()) return (*s)["defaultGstRateBps"].get<int>();
  }
  // Reached when the line names no service, when the service cannot be found, or when its rate is
  // not a whole number.
  return WORKS_GST_BPS;
}

// The rate of the stage the work of a new bill starts in: by the share of the contract measured before it.
int64_t retentionRateFor(const json& p, int64_t workBeforePaise) {
  // With one stage up to 5000 at 1000 and a contract of 1000000 paise, 400000 of earlier work is
  // 4000 basis points, so the new bill is held at 10%. At 500000 the stage is over and the
  // project's own rate applies. A bill that crosses the boundary keeps the rate of the stage it
  // started in.
  int64_t contract = intOr(p, "contractValuePaise");
  auto slabs = p.value("retentionSlabs", json::array());
  if (contract > 0 && slabs.is_array())
    for (auto& s : slabs) {
      __int128 shareBps = static_cast<__int128>(workBeforePaise) * 10000 / contract;
      // The first stage that has not ended wins, which works because applyPayload stores stages
      // with strictly rising ends.
      if (shareBps < intOr(s, "uptoBps")) return intOr(s, "retentionBps");
    }
  return intOr(p, "retentionBps");
}

json summaryOf(Ctx& c, const json& r, const json& p) {
  json row = json::object();
  // Missing fields are written as null instead of being left out, so each row has the same keys.
  for (auto k : {"id", "ra", "number", "measuredOn", "certifiedOn", "status", "figures", "retentionBps", "isFinal"}) row[k] = r.value(k, json());
  row["projectId"] = r["projectId"];
  row["projectName"] = p.value("name", "");
  row["projectCode"] = p.value("code", "");
  row["clientName"] = p.value("clientName", "");
  row["invoice"] = invoiceMark(c, r);
  // Until a bill is made there are no final figures, so the row shows the draft ones from the
  // measurement.
  if (!row["figures"].is_object() && r.value("draftFigures", json()).is_object()) row["figures"] = r["draftFigures"];
  row["retentionHeldPaise"] = retentionHeldOn(r, row["invoice"]);
  return row;
}

// The project as its page reads it: the stored record with its abstract, figures and RA bills.
json projectView(Ctx& c, json p) {
  // Takes the project by value and adds computed fields to that copy. The routes store the project
  // before calling this, so the abstract, the rows and the totals go into the answer and not into
  // the stored record.
  std::string id = textOr(p, "id");
  auto bills = raBillsOf(c, id);
  auto billed = billedPerLine(bills);
  // Points into the vector of bills, so that vector must not be changed or go away while the
  // pointer is used. Since the bills are in number order, the last live one found is the latest.
  const json* latest = nullptr;
  for (auto& r : bills) if (raLive(r)) latest = &r;
  std::map<std::string, int64_t> inLatest;
  if (latest) for (auto& l : (*latest)["lines"]) inLatest[textOr(l, "boqLineId")] = millisOf(l, "thisQty");

  json abstract = json::array();
  int64_t boqTotal = 0;
  for (auto& l : p["boq"]) {
    // Lines taken out of the BOQ are left out of the abstract and its total. The loop after this
    // one still gives them their billed quantity.
    if (!l.value("isActive", true)) continue;
    int64_t contract = millisOf(l, "contractQty"), done = billed[textOr(l, "id")];
    boqTotal += projectLineAmount(contract, intOr(l, "ratePaise"));
    abstract.push_back({{"boqLineId", l["id"]}, {"lineNo", l["lineNo"]}, {"description", l["description"]}, {"unit", l["unit"]},
                        {"ratePaise", l["ratePaise"]}, {"contractQty", l["contractQty"]}, {"billedToDate", projectQtyText(done)},
                        {"thisBill", latest ? json(projectQtyText(inLatest[textOr(l, "id")])) : json(nullptr)},
                        {"balanceQty", projectQtyText(contract - done)}});
  }
  for (auto& l : p["boq"]) l["billedQty"] = projectQtyText(billed[textOr(l, "id")]);

  int64_t work = 0, gross = 0, retention = 0, released = 0, received = 0, payable = 0, overdue = 0, notDue = 0, unbilled = 0;
  const std::string today = c.app.todayIst();
  json rows = json::array();
  // Runs once per RA bill and stops early at three points: a cancelled one gives a row alone, one
  // without a live invoice adds its work and gross, and one whose invoice is a draft adds
  // retention too. Receipts and dues come from issued invoices.
  for (auto& r : bills) {
    json s = summaryOf(c, r, p);
    rows.push_back(s);
    if (!raLive(r)) continue;
    json f = r.value("figures", json()).is_object() ? r["figures"] : r.value("draftFigures", json::object());
    work += intOr(f, "workDonePaise");
    gross += intOr(f, "grossPaise");
    json inv = s["invoice"];
    if (!inv.is_object() || textOr(inv, "status") == "CANCELLED") { ++unbilled; continue; }
    retention += intOr(f, "retentionPaise");
    released += intOr(r, "retentionReleasedPaise");
    if (textOr(inv, "status") == "DRAFT") continue;
    int64_t total = intOr(inv, "totalPaise"), balance = intOr(inv, "balanceDuePaise");
    // Whatever has lowered the balance counts as received, and this includes advances and
    // retention put against the bill through allocate.
    received += total - balance;
    // What the client keeps back is not due now: retention not yet released, advance not yet put
    // against the bill, damages and the deductions he pays to the government.
    int64_t held = retentionHeldOn(r, inv) + std::max<int64_t>(0, intOr(f, "advanceRecoveredPaise") - intOr(r, "advanceAppliedPaise")) +
                   intOr(f, "liquidatedDamagesPaise") + intOr(f, "labourCessPaise") + intOr(f, "gstTdsPaise");
    // With a balance of 118000, 5900 of retention and 20000 of advance not yet put against the
    // bill, 92100 is due now. The floor at 0 covers a client who has already paid into the part he
    // could have held.
    int64_t due = std::max<int64_t>(0, balance - held);
    payable += due;
    std::string dueDate = textOr(inv, "dueDate");
    (!dueDate.empty() && dueDate < today ? overdue : notDue) += due;
  }
  int64_t stillHeld = std::max<int64_t>(0, retention - released);
  // The advance recovered is split by whether the RA bill has a live invoice: recovered when it
  // has, set aside when it is just measured. What is left is the amount received less both parts.
  int64_t advanceIn = receivedAdvance(p), advanceOut = 0, advanceAside = 0, advanceTax = 0;
  for (auto& r : bills)
    if (raLive(r)) (billMade(invoiceMark(c, r)) ? advanceOut : advanceAside) += intOr(r, "advanceRecoveredPaise");
  for (auto& a : p.value("advances", json::array()))
    if (a.value("voucher", json()).is_object()) advanceTax += intOr(a["voucher"], "taxPaise");
  p["workBilledPaise"] = work;
  p["abstract"] = abstract;
  p["raBills"] = rows;
  p["latestRa"] = latest ? summaryOf(c, *latest, p) : json(nullptr);
  p["figures"] = {{"contractValuePaise", intOr(p, "contractValuePaise")},
                  {"originalContractValuePaise", intOr(p, "contractValuePaise") - intOr(p, "variationPaise")},
                  {"variationPaise", intOr(p, "variationPaise")}, {"boqTotalPaise", boqTotal}, {"workBilledPaise", work},
                  {"workLeftPaise", std::max<int64_t>(0, intOr(p, "contractValuePaise") - work)}, {"billedWithGstPaise", gross},
                  {"retentionHeldPaise", stillHeld}, {"retentionWithheldPaise", retention}, {"retentionReleasedPaise", released},
                  {"receivedPaise", received}, {"tdsPaise", 0}, {"payableNowPaise", payable}, {"payableOverduePaise", overdue},
                  {"payableNotDuePaise", notDue},
                  {"unbilledRaBills", unbilled}, {"advanceReceivedPaise", advanceIn}, {"advanceRecoveredPaise", advanceOut},
                  {"advanceSetAsidePaise", advanceAside}, {"advanceTaxPaise", advanceTax},
                  {"advanceLeftPaise", advanceIn - advanceOut - advanceAside}};
  if (!p.contains("advances")) p["advances"] = json::array();
  if (!p.contains("retentionReleases")) p["retentionReleases"] = json::array();
  // Days are kept as year-month-day text of fixed width, so comparing the strings compares the
  // dates. The due day is looked at just when some retention is still held.
  p["retentionDue"] = stillHeld == 0 ? "NONE" : textOr(p, "retentionDueOn").empty() ? "NOT_SET"
                      : textOr(p, "retentionDueOn") > today ? "DUE_LATER" : textOr(p, "retentionDueOn") == today ? "DUE_TODAY" : "OVERDUE";
  return p;
}

// What the list shows of a project.
json listRow(Ctx& c, const json& p) {
  // Builds the whole project view to read a few values from it, so the list and the project's page
  // show the same totals. The cost is that each row reads the project's RA bills and their
  // invoices.
  json v = projectView(c, p);
  json row = json::object();
  for (auto k : {"id", "name", "code", "workOrderNo", "clientName", "contractValuePaise", "workBilledPaise", "status"}) row[k] = v.value(k, json());
  int live = 0;
  for (auto& r : v["raBills"]) if (textOr(r, "status") != "CANCELLED") ++live;
  row["raBills"] = live;
  row["lastRa"] = v["latestRa"].is_object() ? v["latestRa"]["ra"] : json(nullptr);
  return row;
}

// The fixed width and the leading zeros are what allow days to be compared as plain strings
// throughout these functions. Text such as "2026-4-1" is refused for that reason.
bool isDay(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  int m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
  return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// An absent or empty day comes back as an empty string and a malformed one is refused. Callers
// that need a day test for the empty string and give their own message.
std::string optDay(const json& b, const char* f) {
  auto v = optString(b, f, 10);
  if (!v || v->empty()) return "";
  if (!isDay(*v)) bad(std::string(f) + " must be a day like 2026-04-01", f);
  return *v;
}

// A missing amount is 0, so a stored deposit or guarantee is a number and never null; a negative
// one is refused.
int64_t optPaise(const json& b, const char* f) {
  auto v = optInt(b, f).value_or(0);
  if (v < 0) bad(std::string(f) + " cannot be below 0", f);
  return v;
}

// The fields a create or a change sets; the client must be a customer of the shop.
void applyPayload(Ctx& c, json& p, const json& b, bool create) {
  std::string contactId = needString(b, "contactId", 100);
  auto contact = c.app.shopDocRef("contacts", c.shopId, contactId);
  if (!contact) throw ApiFail{422, "This customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
  if (contact->value("type", "") == "VENDOR")
    throw ApiFail{422, "Vendor-only contacts cannot be the client of a project: mark them as Customer or Both.", "CONTACT_NOT_CUSTOMER", {{"field", "contactId"}}};
  // The invoice route takes the client from the project at the moment it makes the bill. The
  // client is therefore fixed while a live RA bill exists; cancelled ones do not hold it.
  if (!create && textOr(p, "contactId") != contactId) {
    bool hasBills = false;
    for (auto& r : raBillsOf(c, textOr(p, "id"))) hasBills = hasBills || raLive(r);
    if (hasBills) throw ApiFail{409, "The client cannot change once the project has RA bills.", "CLIENT_LOCKED", {{"field", "contactId"}}};
  }
  std::string name = trimmed(needString(b, "name", 120));
  if (name.empty()) bad("Give the project a name", "name");
  int64_t value = needInt(b, "contractValuePaise");
  if (value <= 0) bad("The contract value must be more than ₹0", "contractValuePaise");
  std::string start = optDay(b, "startOn");
  if (start.empty()) bad("Give the day the project starts", "startOn");
  auto ret = optInt(b, "retentionBps");
  if (ret && (*ret < 0 || *ret > MAX_RETENTION_BPS)) bad("Retention can be up to 20%", "retentionBps");
  std::string base = optString(b, "retentionBase", 10).value_or("GROSS");
  if (base != "GROSS" && base != "TAXABLE") bad("retentionBase is GROSS or TAXABLE", "retentionBase");
  json slabs = json::array();
  if (b.contains("retentionSlabs") && b["retentionSlabs"].is_array()) {
    if (b["retentionSlabs"].size() > MAX_RETENTION_STAGES) bad("Up to 4 stages of retention", "retentionSlabs");
    int64_t prev = 0;
    for (auto& s : b["retentionSlabs"]) {
      int64_t upto = intOr(s, "uptoBps"), r = intOr(s, "retentionBps");
      // Stages must rise strictly and end below 100%. retentionRateFor takes the first one whose
      // end lies above the work done, so equal or falling ends would leave a stage that could not
      // be reached; the rest of the contract uses the project's own rate.
      if (upto < 1 || upto > 9999 || upto <= prev) bad("Each stage must end after the one before it, below 100%", "retentionSlabs");
      if (r < 0 || r > MAX_RETENTION_BPS) bad("Retention can be up to 20%", "retentionSlabs");
      slabs.push_back({{"uptoBps", upto}, {"retentionBps", r}});
      prev = upto;
    }
  }
  std::string end = optDay(b, "expectedEndOn"), due = optDay(b, "retentionDueOn");
  if (!end.empty() && end < start) bad("The end is before the start", "expectedEndOn");
  if (!due.empty() && due < start) bad("The retention due day is before the start", "retentionDueOn");
  int64_t bg = optPaise(b, "bankGuaranteePaise");
  std::string bgNo = trimmed(optString(b, "bankGuaranteeNo", 60).value_or("")), bgTill = optDay(b, "bankGuaranteeValidTill");
  // A guarantee number or validity day without an amount is refused, so the three fields are
  // filled together or the amount stands alone.
  if (bg == 0 && (!bgNo.empty() || !bgTill.empty())) bad("Give the amount of the bank guarantee, or clear its number and day", "bankGuaranteePaise");
  std::string site = optString(b, "siteStateCode", 2).value_or("");
  if (!site.empty() && (site.size() != 2 || !std::isdigit(static_cast<unsigned char>(site[0])) || !std::isdigit(static_cast<unsigned char>(site[1]))))
    bad("siteStateCode must be two digits", "siteStateCode");

  // When a change leaves them out, the retention rate, its due day and the notes keep their stored
  // values. The other optional fields are overwritten with an empty value or default: no stages, a
  // base of GROSS, deposits of 0. A client of this route must send the full form.
  p["contactId"] = contactId;
  // The client's name is copied onto the project, so lists and papers show it without reading the
  // contact. The copy is refreshed the next time the project is saved through here.
  p["clientName"] = contact->value("displayName", "");
  p["name"] = name;
  p["contractValuePaise"] = value;
  p["startOn"] = start;
  p["siteAddress"] = trimmed(optString(b, "siteAddress", 300).value_or(""));
  p["siteStateCode"] = site.empty() ? json(nullptr) : json(site);
  p["workOrderNo"] = trimmed(optString(b, "workOrderNo", 60).value_or(""));
  p["workOrderDate"] = optDay(b, "workOrderDate");
  if (ret) p["retentionBps"] = *ret;
  else if (!p.contains("retentionBps")) p["retentionBps"] = 500;
  p["retentionBase"] = base;
  p["retentionSlabs"] = slabs;
  p["expectedEndOn"] = end;
  if (b.contains("retentionDueOn")) p["retentionDueOn"] = due;
  p["emdPaise"] = optPaise(b, "emdPaise");
  p["securityDepositPaise"] = optPaise(b, "securityDepositPaise");
  p["bankGuaranteePaise"] = bg;
  p["bankGuaranteeNo"] = bgNo;
  p["bankGuaranteeValidTill"] = bgTill;
  p["bankGuaranteeState"] = nullptr;
  if (bg > 0 && !bgTill.empty()) {
    std::string today = c.app.todayIst();
    if (bgTill < today) p["bankGuaranteeState"] = "EXPIRED";
  }
  if (b.contains("notes")) p["notes"] = trimmed(optString(b, "notes", 1000).value_or(""));
}

// The project's code: as typed (upper case), else the next P-number.
std::string codeFor(Ctx& c, const json& b) {
  auto projects = c.app.listDocs(PROJECTS, c.shopId);
  std::string code;
  if (auto t = optString(b, "code", 20); t && !trimmed(*t).empty()) {
    // Codes are stored in upper case, so "p-7" and "P-7" count as the same code in the check for
    // duplicates below.
    for (unsigned char ch : trimmed(*t)) code += static_cast<char>(std::toupper(ch));
    bool ok = std::isalnum(static_cast<unsigned char>(code[0]));
    for (unsigned char ch : code) ok = ok && (std::isalnum(ch) || ch == '/' || ch == '-');
    if (!ok) bad("A code starts with a letter or digit, then letters, digits, / or -", "code");
  } else {
    // Starts one above the number of projects and moves on past codes already in use. With 3
    // projects the first try is P-0004; if someone typed that code earlier, the result is P-0005.
    // Numbers of more than 4 digits are not padded.
    for (size_t n = projects.size() + 1;; ++n) {
      std::string d = std::to_string(n);
      code = "P-" + std::string(d.size() < 4 ? 4 - d.size() : 0, '0') + d;
      bool used = false;
      for (auto& p : projects) used = used || textOr(p, "code") == code;
      if (!used) break;
    }
  }
  for (auto& p : projects)
    if (textOr(p, "code") == code) throw ApiFail{409, "Another project has the code " + code + ".", "CODE_TAKEN", {{"field", "code"}}};
  return code;
}

// The moves a project may make.
bool mayMove(const std::string& from, const std::string& to) {
  // COMPLETED can go back to ACTIVE, and CLOSED can be reached from COMPLETED alone. An unknown
  // status has no entry, so it can move nowhere.
  static const std::map<std::string, std::set<std::string>> STEPS = {
      {"ACTIVE", {"ON_HOLD", "COMPLETED"}}, {"ON_HOLD", {"ACTIVE", "COMPLETED"}}, {"COMPLETED", {"ACTIVE", "CLOSED"}}, {"CLOSED", {"COMPLETED"}}};
  auto it = STEPS.find(from);
  return it != STEPS.end() && it->second.count(to);
}

// ---- measurement sheets ----

json sheetRows(const json& p, const json& b) {
  if (!b.contains("rows") || !b["rows"].is_array() || b["rows"].empty()) bad("A sheet needs at least one row", "rows");
  if (b["rows"].size() > 500) bad("At most 500 rows on a sheet", "rows");
  std::map<std::string, json> lines;
  // Only active BOQ lines may be measured; a line that has been taken out is refused in the same
  // way as an unknown id.
  for (auto& l : p["boq"]) if (l.value("isActive", true)) lines[textOr(l, "id")] = l;
  json rows = json::array();
  int n = 0;
  for (auto& r : b["rows"]) {
    // Made before the counter moves on, so the path in an error is counted from 0 like the list in
    // the request, while the stored rowNo starts at 1.
    std::string where = "rows[" + std::to_string(n) + "]";
    std::string lineId = needString(r, "boqLineId", 100);
    auto it = lines.find(lineId);
    if (it == lines.end()) bad("Pick a work of the bill of quantities", where + ".boqLineId");
    std::string particulars = trimmed(needString(r, "particulars", 200));
    if (particulars.empty()) bad("Say what was measured", where + ".particulars");
    std::vector<std::string> factors;
    json row = {{"rowNo", ++n}, {"boqLineId", lineId}, {"particulars", particulars}};
    for (auto f : {"nos", "length", "breadth", "height"}) {
      std::string v = trimmed(optString(r, f, 20).value_or(""));
      factors.push_back(v);
      // The factors are stored as typed, next to the computed quantity, so the printed sheet shows
      // how the quantity came about. An unfilled factor is stored as null.
      row[f] = v.empty() ? json(nullptr) : json(v);
    }
    auto q = projectRowMillis(factors);
    if (!q) bad("Fill Nos, length, breadth or height with numbers of up to 8 digits and 3 places", where + ".nos");
    // A row that comes to 0 is refused, including one that rounds to 0 because its factors are
    // very small. A negative factor is allowed, so a row can take away an opening from a wall.
    if (*q == 0) bad("The row comes to 0: check the numbers", where + ".nos");
    row["qty"] = projectQtyText(*q);
    // Line number, description and unit are copied from the BOQ, so a sheet still reads as it was
    // measured after the BOQ line is reworded.
    row["lineNo"] = it->second["lineNo"];
    row["description"] = it->second["description"];
    row["unit"] = it->second["unit"];
    rows.push_back(row);
  }
  return rows;
}

json sheetView(const json& s) {
  json v = s;
  // The flag follows from the status, matching the PUT route, which refuses a sheet that is not a
  // draft.
  v["editable"] = textOr(s, "status") == "DRAFT";
  std::map<std::string, std::pair<int64_t, json>> per;
  // The map sorts by line id, so a separate list remembers the order in which lines first appear
  // on the sheet. The first row of each line also supplies its number, description and unit.
  std::vector<std::string> order;
  for (auto& r : s.value("rows", json::array())) {
    std::string id = textOr(r, "boqLineId");
    if (!per.count(id)) { order.push_back(id); per[id] = {0, r}; }
    per[id].first += millisOf(r, "qty");
  }
  json abs = json::array();
  for (auto& id : order)
    abs.push_back({{"boqLineId", id}, {"lineNo", per[id].second["lineNo"]}, {"description", per[id].second["description"]},
                   {"unit", per[id].second["unit"]}, {"qty", projectQtyText(per[id].first)}});
  v["abstract"] = abs;
  v["rowCount"] = s.value("rows", json::array()).size();
  return v;
}

// ---- RA bills ----

struct RaWork {
  json lines = json::array();        // the stored lines
  // The short form of the lines for the preview: what was billed before and what this bill adds.
  json previewLines = json::array();
  // Texts for the user. The preview returns them with the figures, while creating or changing a
  // bill is refused as soon as there is one.
  json problems = json::array();
  // Warnings travel with the preview and do not stop a bill. Measuring more than the signed sheets
  // show is such a case.
  json warnings = json::array();
  ProjectRaFigures figures;
  int64_t retentionBps = 0, advanceLeftPaise = 0;
  // Stays null unless the request asks for a share of the bill and something new is measured, so
  // the caller can tell no suggestion from a suggestion of 0.
  json suggestedAdvance = nullptr;
  json escalation = nullptr;  // {rows, billed, paise}, or null when none was asked
  json formula = nullptr;     // the formula the bill is measured with
  // True once one line has more to date than was billed before. Without it the bill has nothing to
  // charge and a problem is added.
  bool measured = false;
};

// The escalation asked on a bill against its formula: one row per part given, each part's amount
// worked out on its own and the total added to the bill only when prices rose.
json escalationOf(const json& formula, const json& asked, int64_t workPaise, json& problems) {
  // No escalation asked gives null, which is stored as such. A part that cannot be worked out adds
  // a problem and is skipped, so one request can report several mistakes at once.
  if (!asked.is_array() || asked.empty()) return nullptr;
  if (!formula.is_object()) { problems.push_back("This project has no price-escalation formula."); return nullptr; }
  bool index = textOr(formula, "kind") == "INDEX";
  std::map<std::string, json> parts;
  // Parts are matched by name without regard to case. checkedFormula refuses two names that differ
  // in case alone, so parts do not overwrite each other here.
  for (auto& part : formula.value("parts", json::array())) parts[lower(textOr(part, "name"))] = part;
  json rows = json::array();
  std::set<std::string> seen;
  int64_t total = 0;
  for (auto& a : asked) {
    std::string name = trimmed(textOr(a, "name"));
    auto it = parts.find(lower(name));
    if (it == parts.end()) { problems.push_back("The formula has no part \"" + name + "\"."); continue; }
    // Each part may be given once. A second row for it would count the same rise twice.
    if (!seen.insert(it->first).second) { problems.push_back("The part \"" + name + "\" is given twice."); continue; }
    const json& part = it->second;
    json row = {{"name", part["name"]}};
    int64_t paise = 0;
    if (index) {
      auto now = projectSignedMillis(textOr(a, "currentIndex"), true);
      if (!now || *now <= 0) { problems.push_back(textOr(part, "name") + ": the index now must be more than 0."); continue; }
      int64_t base = millisOf(part, "baseIndex");
      // The index is applied to the work on this bill before tax, not to the whole contract. The
      // base index comes from the formula and the present one from the request.
      paise = projectIndexEscalation(workPaise, intOr(part, "shareBps"), base, *now);
      row.update({{"shareBps", part["shareBps"]}, {"baseIndex", part["baseIndex"]}, {"currentIndex", projectQtyText(*now)}});
    } else {
      auto qty = projectSignedMillis(textOr(a, "qty"), false);
      int64_t rate = intOr(a, "currentRatePaise");
      if (!qty || *qty <= 0) { problems.push_back(textOr(part, "name") + ": the quantity used must be more than 0."); continue; }
      if (rate <= 0) { problems.push_back(textOr(part, "name") + ": the rate now must be more than 0."); continue; }
      paise = projectMaterialEscalation(*qty, intOr(part, "baseRatePaise"), rate);
      row.update({{"qty", projectQtyText(*qty)}, {"baseRatePaise", part["baseRatePaise"]}, {"currentRatePaise", rate}});
    }
    row["paise"] = paise;
    // Parts that fell are added with their minus sign, so they reduce the ones that rose. With
    // parts of 25000 and -10000 the total is 15000.
    total += paise;
    rows.push_back(row);
  }
  if (rows.empty()) return nullptr;
  // The total is kept even when it is negative, with billed set to false, so the record shows the
  // fall. workRa then passes 0 to the figures.
  return {{"kind", formula["kind"]}, {"rows", rows}, {"billed", total > 0}, {"paise", total}};
}

// Works an RA bill out from the body: the quantities to date per line against what the other live
// bills billed, the retention of the stage its work starts in, the advance and the deductions.
RaWork workRa(Ctx& c, const json& p, const json& b, const std::string& raId, const json* changing) {
  RaWork w;
  auto bills = raBillsOf(c, textOr(p, "id"));
  // For a new bill raId is empty and no bill is left out. For a change the bill's own quantities
  // are left out, so "before" means what the other live bills have billed.
  auto billed = billedPerLine(bills, raId);
  auto signedQty = signedPerLine(sheetsOf(c, textOr(p, "id")));
  std::map<std::string, int64_t> typed;
  if (b.contains("lines") && b["lines"].is_array())
    for (auto& l : b["lines"]) {
      std::string id = textOr(l, "boqLineId");
      auto q = projectSignedMillis(textOr(l, "cumulativeQty"), false);
      // A minus sign is not accepted here, as a quantity to date counts from the start of the
      // work. If a line is sent twice, the later value is used.
      if (!q) { w.problems.push_back("A quantity to date is not a number of up to 8 digits and 3 decimals."); continue; }
      typed[id] = *q;
    }
  int64_t overrun = std::clamp<int64_t>(intOr(p, "overrunBps"), 0, MAX_OVERRUN_BPS);
  std::vector<ProjectRaLine> priced;
  std::set<std::string> known;
  for (auto& l : p["boq"]) {
    if (!l.value("isActive", true)) continue;
    std::string id = textOr(l, "id");
    known.insert(id);
    int64_t before = billed[id];
    // A line that was not sent stays at what is billed already, so its quantity on this bill is 0.
    // With 40 billed and 65 sent, this bill takes 25.
    int64_t toDate = typed.count(id) ? typed[id] : before;
    int64_t contract = millisOf(l, "contractQty");
    // The contract quantity plus the overrun the project permits: 100 with an overrun of 500
    // allows 105. The product is formed in 128 bits and a fraction of a thousandth is cut off.
    int64_t allowed = static_cast<int64_t>(static_cast<__int128>(contract) * (10000 + overrun) / 10000);
    std::string label = "Line " + std::to_string(intOr(l, "lineNo"));
    if (toDate < before) w.problems.push_back(label + ": the quantity to date cannot be less than the " + projectQtyText(before) + " already billed.");
    if (toDate > allowed) w.problems.push_back(label + ": more than the contract quantity " + textOr(l, "contractQty") + " allows.");
    int64_t thisQty = toDate - before;
    if (thisQty > 0) w.measured = true;
    // Compares the quantity to date with the total on signed sheets, both counted from the start
    // of the project. Lines that were not sent give no warning.
    if (typed.count(id) && toDate > signedQty[id])
      w.warnings.push_back({{"code", "RA_ABOVE_SIGNED"}, {"line", intOr(l, "lineNo")}, {"measuredQty", projectQtyText(toDate)},
                            {"signedQty", projectQtyText(signedQty[id])}});
    w.previewLines.push_back({{"boqLineId", id}, {"previousQty", projectQtyText(before)}, {"thisQty", projectQtyText(thisQty)}});
    // Lines with nothing new are stored as well, so the bill shows the full BOQ position at its
    // date. Rate, service and GST rate are copied; later changes to the project do not reprice
    // what was measured.
    w.lines.push_back({{"boqLineId", id}, {"lineNo", l["lineNo"]}, {"description", l["description"]}, {"unit", l["unit"]},
                       {"ratePaise", l["ratePaise"]}, {"serviceItemId", l.value("serviceItemId", json())},
                       {"cumulativeQty", projectQtyText(toDate)}, {"previousQty", projectQtyText(before)}, {"thisQty", projectQtyText(thisQty)},
                       {"gstRateBps", gstRateOf(c, l)}});
    if (thisQty > 0) priced.push_back({thisQty, intOr(l, "ratePaise"), gstRateOf(c, l)});
  }
  // Catches ids that are unknown or belong to a line no longer active. Their quantities took no
  // part in the loop above and would otherwise disappear without a word.
  for (auto& [id, q] : typed) if (!known.count(id)) w.problems.push_back("A line of this bill is not in the bill of quantities.");
  if (!w.measured) w.problems.push_back("Nothing new is measured: every quantity to date is what was billed already.");

  // Retention: a bill being changed keeps the rate it was measured at.
  int64_t workBefore = 0;
  for (auto& r : bills)
    if (raLive(r) && textOr(r, "id") != raId) {
      json f = r.value("figures", json()).is_object() ? r["figures"] : r.value("draftFigures", json::object());
      workBefore += intOr(f, "workDonePaise");
    }
  // A new bill takes its rate from the stage reached by the earlier work. The retention base, cess
  // and GST-TDS follow the same rule: from the bill when it is being changed, from the project
  // when it is new.
  w.retentionBps = changing ? intOr(*changing, "retentionBps") : retentionRateFor(p, workBefore);
  bool onTaxable = changing ? textOr(*changing, "retentionBase") == "TAXABLE" : textOr(p, "retentionBase") == "TAXABLE";
  int64_t cess = changing ? intOr(*changing, "labourCessBps") : intOr(p, "labourCessBps");
  int64_t tds = changing ? intOr(*changing, "gstTdsBps") : intOr(p, "gstTdsBps");

  // Leaves out the advance on the bill being changed, so that its own recovery is free to be set
  // again. With 50000 received and 20000 on other bills, this one may recover up to 30000.
  w.advanceLeftPaise = receivedAdvance(p) - recoveredAdvance(bills, raId);
  int64_t advance = intOr(b, "advanceRecoveredPaise"), damages = intOr(b, "liquidatedDamagesPaise");
  if (advance < 0 || damages < 0) w.problems.push_back("The advance and the damages cannot be below 0.");
  if (advance > w.advanceLeftPaise) w.problems.push_back("More advance is recovered than is left to recover.");
  // A bill being changed keeps the formula it was measured with; a new one takes the project's.
  w.formula = changing && changing->contains("escalationFormula") ? (*changing)["escalationFormula"] : p.value("escalationFormula", json());
  // The escalation needs the value of the work before the full figures exist, so it is added up
  // here with the same rounding that projectRaFigures uses.
  int64_t work = 0;
  for (auto& l : priced) work += projectLineAmount(l.thisMillis, l.ratePaise);
  w.escalation = escalationOf(w.formula, b.value("escalation", json()), work, w.problems);
  int64_t rise = w.escalation.is_object() ? std::max<int64_t>(0, intOr(w.escalation, "paise")) : 0;
  // Negative deductions are passed as 0, so the figures shown beside the problem are not raised by
  // them.
  w.figures = projectRaFigures(priced, w.retentionBps, onTaxable, std::max<int64_t>(0, advance), std::max<int64_t>(0, damages), cess, tds,
                               rise, WORKS_GST_BPS);
  if (w.figures.netPayablePaise < 0) w.problems.push_back("The deductions come to more than the bill.");
  if (auto pct = optInt(b, "advancePercentBps")) {
    if (*pct < 1 || *pct > 10000) bad("The share is 1 to 100%", "advancePercentBps");
    if (w.measured) {
      // The share is taken on the bill after retention: with 118000 gross and 5900 held, 10% of
      // 112100 is 11210. It is then capped at the advance still left, and never falls below 0.
      int64_t afterRetention = w.figures.grossPaise - w.figures.retentionPaise;
      w.suggestedAdvance = std::min(std::max<int64_t>(0, w.advanceLeftPaise), projectShare(afterRetention, *pct));
    }
  }
  return w;
}

void checkRaDays(const json& b, const std::string& today) {
  std::string measured = optDay(b, "measuredOn");
  // The measured day is required and may not lie in the future; the certified day may be left out.
  // It is not compared with today, just with the measured day.
  if (measured.empty()) bad("Give the day the work was measured", "measuredOn");
  if (measured > today) bad("The work cannot be measured after today", "measuredOn");
  std::string cert = optDay(b, "certifiedOn");
  if (!cert.empty() && cert < measured) bad("The certification day cannot be before the day the work was measured.", "certifiedOn");
}

// A project on hold refuses a new bill but lets the latest one be corrected, which is what the
// create flag is for. The id in except lets the final bill itself be changed without being blocked
// by its own final mark.
void needMeasurable(const json& p, bool create, const std::vector<json>& bills, const std::string& except) {
  std::string st = textOr(p, "status");
  if (st == "CLOSED") throw ApiFail{409, "This project is closed: no more RA bills.", "PROJECT_CLOSED"};
  if (create && st == "ON_HOLD") throw ApiFail{409, "This project is on hold: take it off hold to measure a new RA bill.", "PROJECT_ON_HOLD"};
  for (auto& r : bills)
    if (raLive(r) && r.value("isFinal", false) && textOr(r, "id") != except)
      throw ApiFail{409, "The final RA bill is measured: no more RA bills unless it is cancelled.", "FINAL_BILL_MADE"};
}

// Why an RA bill cannot be changed or cancelled now; empty when it can.
std::string lockOf(Ctx& c, const json& r, const std::vector<json>& bills) {
  // The order of the tests decides which reason is shown. Once these pass, the bill is live, has
  // no live invoice and is the highest live number.
  if (!raLive(r)) return "CANCELLED";
  json inv = invoiceMark(c, r);
  if (inv.is_object() && textOr(inv, "status") != "CANCELLED") return "HAS_BILL";
  for (auto& o : bills)
    if (raLive(o) && intOr(o, "number") > intOr(r, "number")) return "NOT_LATEST";
  return "";
}

json raView(Ctx& c, const json& r) {
  json p = projectOr404(c, textOr(r, "projectId"));
  auto bills = raBillsOf(c, textOr(r, "projectId"));
  json v = r;
  v["project"] = {{"name", p.value("name", "")}, {"code", p.value("code", "")}};
  v["clientName"] = p.value("clientName", "");
  v["invoice"] = invoiceMark(c, r);
  std::string lock = lockOf(c, r, bills);
  v["editable"] = lock.empty();
  v["cancellable"] = lock.empty();
  v["lockedBecause"] = lock.empty() ? json(nullptr) : json(lock);
  bool billedNow = v["invoice"].is_object() && textOr(v["invoice"], "status") != "CANCELLED";
  // Without a live invoice the final figures are hidden and the draft ones are shown under their
  // own key. A reader can therefore tell a measured amount from a billed one by which of the two
  // is null.
  if (!billedNow) {
    v["figures"] = nullptr;
    v["draft"] = raLive(r) ? json{{"figures", r.value("draftFigures", json())}, {"totals", {{"totalTaxPaise", intOr(r, "draftTaxPaise")}}},
                                  {"problems", json::array()}, {"retentionBps", r.value("retentionBps", json())}}
                           : json(nullptr);
  }
  std::string block;
  // The first reason that fits is used, and the order follows the work: the bill must exist, be
  // live, be issued, have recovered an advance, and still have some of it to apply. An empty text
  // means the advance can be put against the bill.
  if (!raLive(r)) block = "CANCELLED";
  else if (!v["invoice"].is_object()) block = "NO_BILL";
  else if (textOr(v["invoice"], "status") == "CANCELLED") block = "BILL_CANCELLED";
  else if (textOr(v["invoice"], "status") == "DRAFT") block = "NOT_ISSUED";
  else if (intOr(r, "advanceRecoveredPaise") == 0) block = "NO_ADVANCE_RECOVERED";
  else if (intOr(r, "advanceAppliedPaise") >= intOr(r, "advanceRecoveredPaise")) block = "ALREADY_APPLIED";
  v["advanceBlockedBecause"] = block.empty() ? json(nullptr) : json(block);
  if (!v.contains("advanceAppliedPaise")) v["advanceAppliedPaise"] = 0;
  int late = 0;
  // Counts just while the work is measured but neither billed nor certified.
  if (!billedNow && raLive(r) && textOr(r, "certifiedOn").empty()) {
    // Whole days from the measured day to today, by the civil calendar.
    auto days = [](const std::string& d) {
      int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2)), dd = std::stoi(d.substr(8, 2));
      // Treats March as the first month of the year, so the leap day falls at the end and the
      // month lengths follow one formula. 400-year blocks of 146097 days do the rest. The last
      // constant makes 1970-01-01 day 0; the result is used here as a difference alone.
      y -= m <= 2;
      int era = (y >= 0 ? y : y - 399) / 400, yoe = y - era * 400, doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
      return era * 146097 + (yoe * 365 + yoe / 4 - yoe / 100 + doy) - 719468;
    };
    std::string m = textOr(r, "measuredOn");
    if (isDay(m)) late = std::max(0, days(c.app.todayIst()) - days(m));
  }
  // Measured on 1 March, the bill gives 0 up to 31 March, which is 30 days later, and 31 on 1
  // April. The value is the number of days, not a flag.
  v["lateInvoiceWarning"] = late > 30 ? late : 0;
  return v;
}

json storeRa(Ctx& c, json& r, const json& p, const json& b, const RaWork& w) {
  // Shared by creating and changing. The caller must already have refused a result with problems
  // and run checkRaDays, because nothing is checked here. Days and lines are replaced, while the
  // final mark and the notes keep their value when they were not sent.
  r["measuredOn"] = optDay(b, "measuredOn");
  r["certifiedOn"] = optDay(b, "certifiedOn");
  r["lines"] = w.lines;
  r["retentionBps"] = w.retentionBps;
  r["advanceRecoveredPaise"] = w.figures.advanceRecoveredPaise;
  r["liquidatedDamagesPaise"] = w.figures.liquidatedDamagesPaise;
  r["draftFigures"] = figuresJson(w.figures);
  // Kept beside the draft figures because figuresJson leaves the tax out; raView reads it back for
  // the totals.
  r["draftTaxPaise"] = w.figures.taxPaise;
  r["escalation"] = w.escalation;
  // The formula is stored with the bill, so a later change of the project's formula does not alter
  // how this bill is worked out when it is corrected.
  r["escalationFormula"] = w.formula;
  if (auto f = optBool(b, "isFinal")) r["isFinal"] = *f;
  if (b.contains("notes")) r["notes"] = trimmed(optString(b, "notes", 1000).value_or(""));
  (void)p;
  c.app.putDoc(RA_BILLS, c.shopId, r);
  return raView(c, r);
}

// The service a BOQ line is billed as: its own, else the works contract the cloud keeps for the shop.
std::string worksServiceOf(Ctx& c) {
  // The id is built from the shop's id, so the service is created on first use and found again
  // afterwards. A random id would add another copy each time a bill is made.
  std::string id = "sv_works_" + c.shopId;
  if (!c.app.shopDocRef("service-items", c.shopId, id)) {
    // The price is 0 because each invoice line brings its own BOQ rate; the service supplies the
    // name, the code and the GST rate.
    json s = {{"id", id}, {"name", "Works contract"}, {"sacCode", WORKS_SAC}, {"unit", "NOS"}, {"sellingPricePaise", 0},
              {"defaultGstRateBps", WORKS_GST_BPS}, {"isGstExempt", false}, {"isActive", true}, {"createdAt", c.app.nowIso()}};
    c.app.putDoc("service-items", c.shopId, s);
  }
  return id;
}


// ---- variation orders and the escalation formula ----

std::vector<json> variationsOf(Ctx& c, const std::string& projectId) {
  std::vector<json> out;
  for (auto& v : c.app.listDocs(VARIATIONS, c.shopId))
    if (textOr(v, "projectId") == projectId) out.push_back(v);
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) { return intOr(a, "number") < intOr(b, "number"); });
  return out;
}

// An order's lines, each priced: an extra item at its own rate, more or less of a line at that line's rate.
json orderLines(const json& p, const json& b, int64_t& value) {
  if (!b.contains("lines") || !b["lines"].is_array() || b["lines"].empty()) bad("An order needs at least one line", "lines");
  if (b["lines"].size() > 100) bad("At most 100 lines on an order", "lines");
  std::map<std::string, json> boq;
  for (auto& l : p["boq"]) if (l.value("isActive", true)) boq[textOr(l, "id")] = l;
  json lines = json::array();
  // Returns the lines and puts the worth of the order into value. It is reset first, so whatever
  // the caller passes in does not count.
  value = 0;
  int n = 0;
  for (auto& in : b["lines"]) {
    std::string where = "lines[" + std::to_string(n++) + "]";
    std::string kind = needString(in, "kind", 10);
    // A minus sign is read here because a CHANGE line may take work away. An ADD line with a
    // negative quantity is refused further down.
    auto qty = projectSignedMillis(needString(in, "qty", 20), true);
    if (!qty || *qty == 0) bad("The quantity must be a number other than 0, up to 3 decimals", where + ".qty");
    json line = {{"lineNo", n}, {"kind", kind}, {"qty", projectQtyText(*qty)}};
    if (kind == "ADD") {
      std::string desc = trimmed(needString(in, "description", 300));
      if (desc.empty()) bad("An extra item needs its work", where + ".description");
      std::string unit = needString(in, "unit", 10);
      if (!boqUnits().count(unit)) bad("Pick a unit of the list", where + ".unit");
      if (*qty < 0) bad("An extra item's quantity must be more than 0", where + ".qty");
      int64_t rate = needInt(in, "ratePaise");
      if (rate <= 0) bad("The rate must be more than ₹0", where + ".ratePaise");
      line.update({{"boqLineId", nullptr}, {"description", desc}, {"unit", unit}, {"ratePaise", rate}});
    } else if (kind == "CHANGE") {
      std::string id = needString(in, "boqLineId", 100);
      auto it = boq.find(id);
      if (it == boq.end()) bad("Pick a line of the bill of quantities", where + ".boqLineId");
      // Rate, unit and description come from the BOQ line and not from the request, so a change is
      // priced as the line is at that time. An extra item has no BOQ line yet and gets one on
      // approval.
      line.update({{"boqLineId", id}, {"description", it->second["description"]}, {"unit", it->second["unit"]}, {"ratePaise", it->second["ratePaise"]}});
    } else {
      bad("A line is ADD or CHANGE", where + ".kind");
    }
    // Taking 2.5 away from a line at 40000 paise is worth -100000. The order's value is the sum of
    // such amounts and may therefore be negative or 0.
    line["valuePaise"] = projectLineAmount(*qty, intOr(line, "ratePaise"));
    value += intOr(line, "valuePaise");
    lines.push_back(line);
  }
  return lines;
}

// Used for a new order and for a changed draft. The lines are replaced as a whole and priced again
// from the present BOQ.
void applyOrderBody(json& v, const json& p, const json& b, const std::string& today) {
  std::string title = trimmed(needString(b, "title", 200));
  if (title.empty()) bad("Say what the order is for", "title");
  std::string day = optDay(b, "orderedOn");
  if (day.empty()) bad("Give the day it was ordered", "orderedOn");
  if (day > today) bad("The order cannot be after today", "orderedOn");
  int64_t value = 0;
  v["lines"] = orderLines(p, b, value);
  v["valuePaise"] = value;
  v["title"] = title;
  v["orderedOn"] = day;
  v["reason"] = trimmed(optString(b, "reason", 500).value_or(""));
  v["clientRef"] = trimmed(optString(b, "clientRef", 80).value_or(""));
}

// The formula as sent, checked the way the desk checks it; null removes it.
json checkedFormula(const json& f) {
  // Returns null for a null formula, which clears the stored one. Otherwise it builds a new object
  // from the fields it knows, so extra fields in the request are not stored.
  if (f.is_null()) return nullptr;
  if (!f.is_object()) bad("formula must be an object or null", "formula");
  std::string kind = textOr(f, "kind");
  if (kind != "INDEX" && kind != "MATERIAL") bad("Pick a formula kind", "formula.kind");
  auto parts = f.value("parts", json::array());
  if (!parts.is_array() || parts.empty() || parts.size() > 8) bad("A formula has 1 to 8 parts", "formula.parts");
  std::set<std::string> names;
  int64_t shares = 0;
  json out = {{"kind", kind}, {"parts", json::array()}};
  for (size_t i = 0; i < parts.size(); ++i) {
    auto& in = parts[i];
    std::string where = "formula.parts[" + std::to_string(i) + "]";
    std::string name = trimmed(needString(in, "name", 60));
    if (name.empty()) bad("Each part needs a name", where + ".name");
    // Names are compared in lower case because escalationOf finds parts that way. "Steel" and
    // "steel" would end up as the same key there.
    if (!names.insert(lower(name)).second) bad("A part is listed twice", where + ".name");
    json part = {{"name", name}};
    if (kind == "INDEX") {
      int64_t share = intOr(in, "shareBps");
      if (share < 1 || share > 10000) bad("The share must be between 0 and 100%", where + ".shareBps");
      auto base = projectSignedMillis(textOr(in, "baseIndex"), true);
      if (!base || *base <= 0) bad("The base index must be more than 0", where + ".baseIndex");
      // Shares are added up here and checked after the loop, together with the fixed part.
      shares += share;
      part["shareBps"] = share;
      part["baseIndex"] = projectQtyText(*base);
    } else {
      int64_t rate = intOr(in, "baseRatePaise");
      if (rate <= 0) bad("The base rate must be more than 0", where + ".baseRatePaise");
      part["baseRatePaise"] = rate;
    }
    out["parts"].push_back(part);
  }
  if (kind == "INDEX") {
    int64_t fixed = intOr(f, "fixedBps");
    if (fixed < 0 || fixed > 9000) bad("The part that does not move must be between 0 and 90%", "formula.fixedBps");
    // The fixed part and the shares make up the whole bill: 1500 fixed with shares of 4000 and
    // 4500 gives 10000 and passes. A MATERIAL formula has no shares, as it works from quantities
    // and rates.
    if (fixed + shares != 10000) bad("The fixed part and the shares must add up to 100%", "formula.fixedBps");
    out["fixedBps"] = fixed;
  }
  return out;
}

// ---- advances and retention released ----

std::string shopName(Ctx& c) {
  auto shop = c.app.getDoc("businesses", c.shopId);
  // The trade name is used first, then the plain name; the papers print this as the heading and
  // the signature line. A shop record that cannot be found gives an empty text.
  return shop ? textOr(*shop, "tradeName", textOr(*shop, "name")) : "";
}

std::string shopState(Ctx& c) {
  auto shop = c.app.getDoc("businesses", c.shopId);
  return shop ? textOr(*shop, "stateCode") : "";
}

// The state of the sites an advance is for: the one chosen, else the project's, else the client's.
std::string placeOf(Ctx& c, const json& p, const std::string& site) {
  // Goes from the most particular to the most general: the site given with the advance, then the
  // project's state, then the client's. The result may be empty when none of them is known.
  if (!site.empty()) return site;
  if (!textOr(p, "siteStateCode").empty()) return textOr(p, "siteStateCode");
  auto client = c.app.shopDocRef("contacts", c.shopId, textOr(p, "contactId"));
  return client ? textOr(*client, "stateCode") : "";
}

// The receipt voucher of an advance for the works: the GST inside it at the highest rate among the
// BOQ lines of the sites it is for (the works contract's when there are none), IGST across states.
json advanceVoucher(Ctx& c, const json& p, const std::string& site, int64_t amount, const std::string& day) {
  // Starts at -1 and not at 0, because 0 is a real rate for exempt work. If the matching lines are
  // all exempt the voucher has no tax; if no line matches, the works contract rate is used.
  int rate = -1;
  for (auto& l : p.value("boq", json::array())) {
    if (!l.value("isActive", true)) continue;
    std::string own = textOr(l, "siteStateCode");
    // With a site chosen, just the lines of that state count. Without one, just the lines that
    // name no state count.
    if (site.empty() ? !own.empty() : own != site) continue;
    rate = std::max(rate, gstRateOf(c, l));
  }
  if (rate < 0) rate = WORKS_GST_BPS;
  std::string place = placeOf(c, p, site), seller = shopState(c);
  // IGST applies when both states are known and differ. If either is unknown the supply is treated
  // as within the state, and the tax is split into CGST and SGST.
  bool inter = !place.empty() && !seller.empty() && place != seller;
  auto t = projectTaxInside(amount, rate, inter);
  std::string fy = bill::fiscalYearOf(day);
  // The series is kept per shop, prefix and fiscal year, and the year comes from the day received,
  // not from today. The new number is saved straight away, before the voucher itself is stored, so
  // calling this twice uses two numbers.
  int64_t seq = lastSequence(c.app, c.shopId, "RV", fy) + 1;
  setLastSequence(c.app, c.shopId, "RV", fy, seq);
  return {{"id", newId("rv_")}, {"number", bill::renderNumber(DEFAULT_INVOICE_FORMAT, fy, seq, "RV")}, {"gstRateBps", rate},
          {"taxPaise", t.taxPaise}, {"cgstPaise", t.cgstPaise}, {"sgstPaise", t.sgstPaise}, {"igstPaise", t.igstPaise},
          {"placeOfSupplyStateCode", place}};
}

// A payment from the client recorded in the shop's books: money against bills, or held ahead.
json clientPayment(Ctx& c, const json& p, const std::string& source, int64_t amount, const std::string& day, const std::string& reference,
                   const std::string& notes, const json& body) {
  // Builds the payment without storing it: the whole amount starts as unapplied, with no
  // allocations. The caller allocates from it if needed and then saves it.
  json pay = {{"id", newId("pm_")}, {"source", source}, {"amountPaise", amount}, {"unappliedAmountPaise", amount}, {"allocations", json::array()},
              {"refunds", json::array()}, {"receipts", json::array()}, {"suggestions", json::array()}, {"recordedBy", c.userId},
              {"contactId", p["contactId"]}, {"payerName", p.value("clientName", "")}, {"receivedAt", day}, {"status", "UNAPPLIED"},
              {"reference", reference}, {"notes", notes}, {"projectId", p["id"]}};
  // Cash has no transfer or cheque number, so one sent with a cash payment is dropped instead of
  // being refused.
  std::string instrument = source == "CASH" ? "" : trimmed(optString(body, "instrumentNo", 60).value_or(""));
  if (!instrument.empty()) pay["instrumentNo"] = instrument;
  std::string bank = optString(body, "bankAccountId", 100).value_or("");
  if (!bank.empty()) {
    // The bank account must belong to this shop. The check throws before the payment is returned,
    // so a wrong account leaves no payment behind.
    if (!c.app.shopDocRef("bankAccounts", c.shopId, bank))
      throw ApiFail{422, "That bank account is not in the shop.", "BANK_ACCOUNT_UNKNOWN", {{"field", "bankAccountId"}}};
    pay["bankAccountId"] = bank;
  }
  return pay;
}

// Puts part of a payment against a bill.
void allocate(json& pay, json& inv, int64_t amount) {
  // Changes both documents in memory; the caller stores them. The amount must already be limited
  // to what the payment has unapplied and to what the bill owes, since no limit is applied here.
  pay["allocations"].push_back({{"invoiceId", inv["id"]}, {"amountPaise", amount}});
  pay["unappliedAmountPaise"] = intOr(pay, "unappliedAmountPaise") - amount;
  // A payment is MATCHED when nothing of it is left: 10000 with 4000 allocated is
  // PARTIALLY_ALLOCATED, and allocating the other 6000 completes it.
  pay["status"] = intOr(pay, "unappliedAmountPaise") == 0 ? "MATCHED" : "PARTIALLY_ALLOCATED";
  inv["amountPaidPaise"] = intOr(inv, "amountPaidPaise") + amount;
  // The balance is derived from the paid amount, so it has to be set again after amountPaidPaise
  // has moved.
  setBalance(inv);
}

std::string receivedDay(Ctx& c, const char* field, const char* afterToday) {
  std::string day = optDay(c.body, field);
  // An empty day means today. A day in the future is refused with the caller's own message, since
  // the same function serves advances and releases.
  if (day.empty()) day = c.app.todayIst();
  if (day > c.app.todayIst()) bad(afterToday, field);
  return day;
}

std::string needPayMode(Ctx& c) {
  std::string source = needString(c.body, "source", 10);
  if (!payModes().count(source)) bad("Pick how it was paid", "source");
  return source;
}

std::string modeWord(const std::string& m) {
  static const std::map<std::string, std::string> W = {{"BANK", "Bank transfer"}, {"CHEQUE", "Cheque"}, {"UPI", "UPI"}, {"CASH", "Cash"}, {"CARD", "Card"}};
  auto it = W.find(m);
  return it == W.end() ? m : it->second;
}

// Basis points as a short percentage: 1800 gives "18%", 250 gives "2.5%" and 905 gives "9.05%".
// The padding to two digits keeps 905 from reading as 9.5.
std::string percentWord(int64_t bps) {
  std::string s = std::to_string(bps / 100);
  if (bps % 100) {
    std::string f = std::to_string(bps % 100);
    if (f.size() < 2) f = "0" + f;
    if (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return s + "%";
}

paper::Paper voucherPaper(Ctx& c, const json& p, const json& a) {
  const json& v = a["voucher"];
  // The amount received already contains the tax, so the value before GST is found by taking the
  // tax away and not by adding to it.
  int64_t amount = intOr(a, "amountPaise"), tax = intOr(v, "taxPaise"), rate = intOr(v, "gstRateBps");
  paper::Paper out;
  out.title = "Receipt voucher";
  out.shop = {shopName(c)};
  out.meta = {{"Voucher no.", textOr(v, "number")}, {"Date", paper::dayText(textOr(a, "receivedAt"))}, {"Paid by", modeWord(textOr(a, "source"))}};
  if (!textOr(a, "instrumentNo").empty()) out.meta.push_back({"UTR / cheque no.", textOr(a, "instrumentNo")});
  if (!textOr(v, "placeOfSupplyStateCode").empty()) out.meta.push_back({"Place of supply", textOr(v, "placeOfSupplyStateCode")});
  out.parties = {{"Received from", {textOr(p, "clientName")}}, {"Project", {textOr(p, "code") + " · " + textOr(p, "name")}}};
  out.columns = {{"Particulars", 3}, {"Amount", 1.4, true}};
  out.rows.push_back({{"Mobilisation advance for the works contract (SAC " + std::string(WORKS_SAC) + ")", paper::moneyText(amount - tax)}, ""});
  out.totals = {{"Value before GST", paper::moneyText(amount - tax)}};
  if (intOr(v, "igstPaise") > 0) out.totals.push_back({"IGST " + percentWord(rate), paper::moneyText(intOr(v, "igstPaise"))});
  // The rate is halved for the label, and SGST gets the remainder, so the two printed rates add up
  // to the full one. Taxes of 0 are not printed, which leaves either the IGST line or the CGST and
  // SGST lines.
  if (intOr(v, "cgstPaise") > 0) out.totals.push_back({"CGST " + percentWord(rate / 2), paper::moneyText(intOr(v, "cgstPaise"))});
  if (intOr(v, "sgstPaise") > 0) out.totals.push_back({"SGST " + percentWord(rate - rate / 2), paper::moneyText(intOr(v, "sgstPaise"))});
  out.totals.push_back({"Received", paper::moneyText(amount), true});
  out.words = paper::amountInWords(amount);
  out.notes = {{"", {"The GST on this advance is paid in the month it was received. The advance is set off against the RA bills."}}};
  out.signFor = out.shop[0];
  return out;
}

paper::Paper releasePaper(Ctx& c, const json& p, const json& rel) {
  paper::Paper out;
  out.title = "Retention release note";
  out.shop = {shopName(c)};
  out.meta = {{"Note no.", textOr(rel, "number")}, {"Date", paper::dayText(textOr(rel, "releasedOn"))}, {"Paid by", modeWord(textOr(rel, "source"))}};
  if (!textOr(rel, "instrumentNo").empty()) out.meta.push_back({"UTR / cheque no.", textOr(rel, "instrumentNo")});
  out.parties = {{"Released by", {textOr(p, "clientName")}}, {"Project", {textOr(p, "code") + " · " + textOr(p, "name")}}};
  out.columns = {{"RA bill", 3}, {"Retention released", 1.4, true}};
  // One line per RA bill the release was spread over, as stored with the release. The lines add up
  // to the total printed below them.
  for (auto& b : rel.value("bills", json::array())) out.rows.push_back({{textOr(b, "ra"), paper::moneyText(intOr(b, "amountPaise"))}, ""});
  out.totals = {{"Released", paper::moneyText(intOr(rel, "amountPaise")), true}};
  out.words = paper::amountInWords(intOr(rel, "amountPaise"));
  out.notes = {{"", {"Retention the client held on the RA bills, paid back. No GST is charged again: GST was charged on the whole bill."}}};
  out.signFor = out.shop[0];
  return out;
}

std::string unitWordOf(const std::string& unit) {
  static const std::map<std::string, std::string> W = {{"SQFT", "sq ft"}, {"SQM", "sq m"}, {"CUM", "cu m"}, {"RMT", "running m"}, {"NOS", "nos"},
                                                       {"KG", "kg"}, {"MT", "tonne"}, {"LTR", "litre"}, {"SET", "set"}, {"POINT", "point"},
                                                       {"DAY", "day"}, {"LS", "lump sum"}};
  auto it = W.find(unit);
  return it == W.end() ? unit : it->second;
}

paper::Paper sheetPaper(Ctx& c, const json& p, const json& s) {
  // The view supplies the abstract, so the printed totals per work are added up the same way as on
  // the screen.
  json v = sheetView(s);
  paper::Paper out;
  out.title = "Measurement sheet";
  out.shop = {shopName(c)};
  out.meta = {{"Sheet no.", std::to_string(intOr(s, "number"))}, {"Measured on", paper::dayText(textOr(s, "measuredOn"))}};
  // A cancelled sheet can still be printed, and the reason for cancelling is shown at its head so
  // that the paper cannot pass for a valid one.
  if (textOr(s, "status") == "CANCELLED") out.meta.push_back({"Cancelled", textOr(s, "cancelReason")});
  out.parties = {{"Project", {textOr(p, "code") + " · " + textOr(p, "name"), textOr(p, "siteAddress")}}, {"Client", {textOr(p, "clientName")}}};
  out.columns = {{"Work", 2.6}, {"Particulars", 2.2}, {"Nos", 0.8, true}, {"Length", 0.9, true}, {"Breadth", 0.9, true}, {"Height", 0.9, true}, {"Quantity", 1.2, true}};
  for (auto& r : s.value("rows", json::array()))
    out.rows.push_back({{std::to_string(intOr(r, "lineNo")) + ". " + textOr(r, "description"), textOr(r, "particulars"), textOr(r, "nos"),
                         textOr(r, "length"), textOr(r, "breadth"), textOr(r, "height"), textOr(r, "qty") + " " + unitWordOf(textOr(r, "unit"))}, ""});
  for (auto& a : v["abstract"])
    out.totals.push_back({std::to_string(intOr(a, "lineNo")) + ". " + textOr(a, "description"), textOr(a, "qty") + " " + unitWordOf(textOr(a, "unit"))});
  std::vector<std::string> sign;
  // The name and post of the engineer are printed for a signed sheet alone. A draft and a
  // cancelled one both say that they are not signed.
  if (textOr(s, "status") == "SIGNED") {
    std::string who = textOr(s, "signedByName");
    if (!textOr(s, "signedByRole").empty()) who += ", " + textOr(s, "signedByRole");
    sign.push_back("Measured and accepted by " + who + " on " + paper::dayText(textOr(s, "signedOn")) + ".");
  } else {
    sign.push_back("Not signed by the client engineer.");
  }
  if (!textOr(s, "notes").empty()) sign.push_back(textOr(s, "notes"));
  out.notes = {{"Abstract and signature", sign}};
  out.signFor = out.shop[0];
  return out;
}

// The project holding a record of this id in one of its lists (advances by voucher, releases).
std::optional<std::pair<json, json>> projectWith(Ctx& c, const char* list, const std::string& id, bool byVoucher) {
  // Vouchers and release notes live inside their project, with no index of their own, so the
  // projects of the shop are searched one by one. The result holds copies of the project and the
  // entry, good for reading and printing.
  for (auto& p : c.app.listDocs(PROJECTS, c.shopId))
    for (auto& e : p.value(list, json::array())) {
      // An advance is found by the id of its voucher and a release by its own id. An advance
      // without a voucher gives an empty key.
      std::string key = byVoucher ? (e.value("voucher", json()).is_object() ? textOr(e["voucher"], "id") : "") : textOr(e, "id");
      if (key == id) return std::make_pair(p, e);
    }
  return std::nullopt;
}

}  // namespace

// The handlers load documents as copies, check and change them, and store them with putDoc. A
// check that throws before the first putDoc therefore leaves the stored records as they were; keep
// new checks ahead of the saves.
void registerProjects(App& app) {
  app.route("GET", "/contract-projects", [](Ctx& c) {
    auto status = c.query("status"), search = lower(trimmed(c.query("search")));
    std::vector<json> rows;
    for (auto& p : c.app.listDocs(PROJECTS, c.shopId)) {
      std::string st = p.value("status", "");
      // "open" is a word of this filter and not a status: it covers ACTIVE and ON_HOLD. Another
      // text must equal the status exactly, and an empty one lets each project through.
      if (status == "open" ? !isOpen(st) : !status.empty() && st != status) continue;
      if (!search.empty()) {
        std::string hay = lower(textOr(p, "code") + " " + textOr(p, "name") + " " + textOr(p, "clientName") + " " + textOr(p, "siteAddress") + " " +
                                textOr(p, "workOrderNo"));
        if (hay.find(search) == std::string::npos) continue;
      }
      rows.push_back(listRow(c, p));
    }
    // Sorted by code as text, highest first. The padding of generated codes to four digits is what
    // puts P-0010 above P-0009.
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return a.value("code", "") > b.value("code", ""); });
    return pageOf(rows, c, 50, 100);
  }, {true, "billing.read"});

  app.route("GET", "/contract-projects/gov/rate-books", [](Ctx& c) {
    json items = json::array();
    for (auto& b : c.app.listDocs(RATE_BOOKS, c.shopId)) {
      json row = b;
      // The items are left out of the list of books; they are read one book at a time through the
      // next route.
      row.erase("items");
      items.push_back(row);
    }
    return json{{"items", items}};
  }, {true, "billing.read"});

  app.route("GET", "/contract-projects/gov/rate-books/{id}/items", [](Ctx& c) {
    auto b = c.app.getShopDoc(RATE_BOOKS, c.shopId, c.params[0]);
    if (!b) throw ApiFail{404, "Rate book not found", "NOT_FOUND", {{"id", c.params[0]}}};
    std::string q = lower(trimmed(c.query("q")));
    json items = json::array();
    for (auto& it : b->value("items", json::array())) {
      if (!q.empty() && lower(textOr(it, "code") + " " + textOr(it, "description")).find(q) == std::string::npos) continue;
      items.push_back(it);
      // Stops after 100 matches, so a search word is needed to reach the items further down in a
      // large book.
      if (items.size() >= 100) break;
    }
    return json{{"items", items}};
  }, {true, "billing.read"});

  app.route("GET", "/contract-projects/{id}", [](Ctx& c) { return projectView(c, projectOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("POST", "/contract-projects", [](Ctx& c) {
    // The overrun and the deductions start at 0 and are not part of the form applyPayload reads.
    // The deductions have a route of their own.
    json p = {{"id", newId("cp_")}, {"status", "ACTIVE"}, {"statusNote", nullptr}, {"boq", json::array()}, {"advances", json::array()},
              {"overrunBps", 0}, {"labourCessBps", 0}, {"gstTdsBps", 0}, {"createdAt", c.app.nowIso()}};
    applyPayload(c, p, c.body, true);
    p["code"] = codeFor(c, c.body);
    c.app.putDoc(PROJECTS, c.shopId, p);
    c.status = 201;
    return projectView(c, p);
  }, {true, "billing.write"});

  app.route("PATCH", "/contract-projects/{id}", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    needNotClosed(p);
    // The code is given when the project is created and is not touched here, so a code sent with a
    // change has no effect.
    applyPayload(c, p, c.body, false);
    c.app.putDoc(PROJECTS, c.shopId, p);
    return projectView(c, p);
  }, {true, "billing.write"});

  app.route("POST", "/contract-projects/{id}/status", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    std::string to = needString(c.body, "status", 20), from = textOr(p, "status");
    if (!mayMove(from, to)) throw ApiFail{409, "A project that is " + from + " cannot move to " + to + ".", "PROJECT_STEP", {{"from", from}, {"to", to}}};
    std::string note = trimmed(optString(c.body, "note", 300).value_or(""));
    // A reason is needed when work is put on hold and when a closed project is opened again. For
    // other moves the note may be empty, and it then clears the earlier one.
    if ((to == "ON_HOLD" || from == "CLOSED") && note.empty()) bad("Say why", "note");
    p["status"] = to;
    p["statusNote"] = note.empty() ? json(nullptr) : json(note);
    c.app.putDoc(PROJECTS, c.shopId, p);
    return projectView(c, p);
  }, {true, "billing.write"});

  // The BOQ is saved whole: kept lines by id, billed lines keep unit, rate, service and state.
  app.route("PUT", "/contract-projects/{id}/boq", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    needNotClosed(p);
    if (!c.body.contains("lines") || !c.body["lines"].is_array()) bad("lines must be a list", "lines");
    if (c.body["lines"].size() > 500) bad("At most 500 lines", "lines");
    // What live RA bills have billed decides which lines are locked. Cancelling the bills on a
    // line frees it again.
    auto billed = billedPerLine(raBillsOf(c, textOr(p, "id")));
    std::map<std::string, json> old;
    int lastNo = 0;
    // The highest line number is taken over the inactive lines as well, so a new line does not get
    // the number of a line that was taken out and is still stored.
    for (auto& l : p["boq"]) { old[textOr(l, "id")] = l; lastNo = std::max<int>(lastNo, static_cast<int>(intOr(l, "lineNo"))); }
    json lines = json::array();
    std::set<std::string> kept;
    int i = 0;
    for (auto& in : c.body["lines"]) {
      std::string where = "lines[" + std::to_string(i++) + "]";
      std::string desc = trimmed(needString(in, "description", 300));
      if (desc.empty()) bad("Each line needs its work", where + ".description");
      std::string unit = needString(in, "unit", 10);
      if (!boqUnits().count(unit)) bad("Pick a unit of the list", where + ".unit");
      auto qty = projectSignedMillis(needString(in, "contractQty", 20), false);
      if (!qty || *qty <= 0 || *qty > MAX_BOQ_QTY_MILLIS) bad("The contract quantity must be more than 0, up to 3 decimals", where + ".contractQty");
      int64_t rate = needInt(in, "ratePaise");
      if (rate <= 0) bad("The rate must be more than ₹0", where + ".ratePaise");
      json service = in.value("serviceItemId", json());
      if (service.is_string() && !service.get<std::string>().empty() && !c.app.shopDocRef("service-items", c.shopId, service.get<std::string>()))
        throw ApiFail{422, "That service is not in the shop.", "SERVICE_UNKNOWN", {{"field", where + ".serviceItemId"}}};
      // An empty service text is stored as null, so that comparing it with the stored value below
      // does not take a mere difference in form for a change.
      if (!service.is_string() || service.get<std::string>().empty()) service = nullptr;
      std::string st = optString(in, "siteStateCode", 2).value_or("");
      json line;
      std::string id = optString(in, "id", 100).value_or("");
      if (!id.empty() && old.count(id)) {
        // Starts from the stored line and overwrites the fields of the form, so the id, the line
        // number and marks such as fromVariation survive the save.
        line = old[id];
        kept.insert(id);
        bool locked = billed[id] > 0;
        // Earlier bills were priced with these four values, so they stay once something is billed.
        // Description and contract quantity may still change.
        if (locked && (unit != textOr(line, "unit") || rate != intOr(line, "ratePaise") || service != line.value("serviceItemId", json()) ||
                       (st.empty() ? json(nullptr) : json(st)) != line.value("siteStateCode", json())))
          throw ApiFail{409, "Line " + std::to_string(intOr(line, "lineNo")) + " is billed: its unit, rate, service and state stay.", "BOQ_LINE_LOCKED",
                        {{"field", where}}};
        // A line with 60 billed can go down to 60 and no further. Lower values would show more
        // billed than contracted.
        if (*qty < billed[id]) bad("The contract quantity cannot be below what is billed", where + ".contractQty");
      } else {
        // A line with no id, or with an id this project does not have, gets a fresh id and the
        // next number. The id that was sent is not used.
        line = {{"id", newId("bq_")}, {"lineNo", ++lastNo}};
      }
      line["description"] = desc;
      line["unit"] = unit;
      line["contractQty"] = projectQtyText(*qty);
      line["ratePaise"] = rate;
      line["serviceItemId"] = service;
      line["siteStateCode"] = st.empty() ? json(nullptr) : json(st);
      line["isActive"] = true;
      lines.push_back(line);
    }
    for (auto& [id, l] : old) {
      if (kept.count(id)) continue;
      // Leaving a billed line out of the request does not remove it: the whole save is refused and
      // nothing is stored.
      if (billed[id] > 0) throw ApiFail{409, "Line " + std::to_string(intOr(l, "lineNo")) + " is billed: it stays.", "BOQ_LINE_LOCKED"};
      if (l.value("isActive", true) && billed.count(id)) { json gone = l; gone["isActive"] = false; lines.push_back(gone); }
    }
    // The stored flag is worked out again for each line on each save, so what a request says about
    // it has no effect.
    for (auto& l : lines) l["locked"] = billed[textOr(l, "id")] > 0;
    p["boq"] = lines;
    c.app.putDoc(PROJECTS, c.shopId, p);
    return projectView(c, p);
  }, {true, "billing.write"});

  // Once per offer: a second call names the project already made from it.
  app.route("POST", "/contract-projects/from-quotation/{id}", [](Ctx& c) {
    auto e = c.app.getShopDoc("estimates", c.shopId, c.params[0]);
    if (!e) throw ApiFail{404, "Estimate not found", "NOT_FOUND", {{"id", c.params[0]}}};
    if (e->value("kind", "") == "PROFORMA")
      throw ApiFail{409, "A proforma invoice cannot be made into a project.", "PROJECT_FROM_PROFORMA", {{"id", c.params[0]}}};
    std::string status = e->value("status", "");
    if (status != "ACCEPTED")
      throw ApiFail{409, "Only an accepted quotation or estimate can be made into a project.", "ESTIMATE_STATUS", {{"status", status}}};
    auto projects = c.app.listDocs(PROJECTS, c.shopId);
    // fromEstimateId, written on the project below, is what marks an offer as used. The answer
    // carries the id of the existing project, so the caller can open it.
    for (auto& p : projects)
      if (p.value("fromEstimateId", "") == c.params[0])
        throw ApiFail{409, "A project was already made from this document.", "PROJECT_ALREADY_MADE", {{"projectId", p["id"]}}};

    json boq = json::array();
    int lineNo = 0;
    for (auto& l : (*e)["lines"]) {
      std::string desc = l.value("description", json()).is_string() ? l["description"].get<std::string>() : l.value("name", "");
      boq.push_back({{"id", newId("bq_")}, {"lineNo", ++lineNo}, {"description", desc},
                     {"unit", boqUnitOf(l.value("unit", json()).is_string() ? l["unit"].get<std::string>() : "")},
                     {"contractQty", l.value("quantity", "0")}, {"ratePaise", l.value("unitPricePaise", 0)}, {"billedQty", "0"},
                     {"serviceItemId", nullptr}, {"siteStateCode", nullptr}, {"locked", false}, {"isActive", true}});
    }
    std::string client = (*e)["buyerSnapshot"].value("displayName", "");
    std::string number = e->value("estimateNumber", json()).is_string() ? (*e)["estimateNumber"].get<std::string>() : "";
    json p = {{"id", newId("cp_")}, {"code", "PRJ-" + std::to_string(projects.size() + 1)},
              {"name", number.empty() ? client : client + " · " + number}, {"contactId", (*e)["contactId"]}, {"clientName", client},
              {"contractValuePaise", e->value("taxableAmountPaise", 0)}, {"workBilledPaise", 0}, {"status", "ACTIVE"},
              {"statusNote", nullptr}, {"startOn", c.app.todayIst()}, {"workOrderNo", nullptr}, {"boq", boq}, {"retentionBps", 500},
              {"retentionBase", "GROSS"}, {"retentionSlabs", json::array()}, {"advances", json::array()}, {"overrunBps", 0},
              {"labourCessBps", 0}, {"gstTdsBps", 0}, {"fromEstimateId", c.params[0]}, {"createdAt", c.app.nowIso()}};
    c.app.putDoc(PROJECTS, c.shopId, p);
    c.status = 201;
    return json{{"projectId", p["id"]}};
  }, {true, "invoice.create"});

  // ---- measurement book ----
  app.route("GET", "/contract-projects/{id}/measurements", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    auto sheets = sheetsOf(c, c.params[0]);
    json items = json::array();
    for (auto& s : sheets) {
      json v = sheetView(s);
      json row = json::object();
      for (auto k : {"id", "number", "notes", "measuredOn", "rowCount", "signedByName", "signedByRole", "status"}) row[k] = v.value(k, json());
      items.push_back(row);
    }
    // The totals set signed against billed quantities per line. Lines without a sheet or a bill
    // show 0 because looking up a missing key in the map gives 0.
    auto signedQty = signedPerLine(sheets);
    auto billed = billedPerLine(raBillsOf(c, c.params[0]));
    json totals = json::array();
    for (auto& l : p["boq"]) {
      if (!l.value("isActive", true)) continue;
      std::string id = textOr(l, "id");
      totals.push_back({{"boqLineId", id}, {"lineNo", l["lineNo"]}, {"description", l["description"]}, {"unit", l["unit"]},
                        {"signedQty", projectQtyText(signedQty[id])}, {"billedQty", projectQtyText(billed[id])}});
    }
    return json{{"items", items}, {"signedTotals", totals}};
  }, {true, "billing.read"});

  app.route("GET", "/contract-projects/measurements/{id}", [](Ctx& c) { return sheetView(sheetOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("GET", "/contract-projects/measurements/{id}/pdf", [](Ctx& c) {
    json s = sheetOr404(c, c.params[0]);
    json p = projectOr404(c, textOr(s, "projectId"));
    c.fileType = "application/pdf";
    c.fileBody = paper::pdfOf({sheetPaper(c, p, s)}, "A4");
    return json();
  }, {true, "billing.read"});

  app.route("POST", "/contract-projects/{id}/measurements", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    needNotClosed(p);
    std::string day = optDay(c.body, "measuredOn");
    if (day.empty()) bad("Give the day of the measurement", "measuredOn");
    if (day > c.app.todayIst()) bad("The measurement cannot be after today", "measuredOn");
    int64_t number = 0;
    // The number is one above the highest so far, cancelled sheets included, so a number is not
    // given out twice within a project.
    for (auto& s : sheetsOf(c, c.params[0])) number = std::max(number, intOr(s, "number"));
    json s = {{"id", newId("ms_")}, {"projectId", c.params[0]}, {"number", number + 1}, {"measuredOn", day},
              {"notes", trimmed(optString(c.body, "notes", 500).value_or(""))}, {"status", "DRAFT"}, {"rows", sheetRows(p, c.body)},
              {"signedByName", nullptr}, {"signedByRole", nullptr}, {"signedOn", nullptr}, {"signatureImage", nullptr},
              {"cancelReason", nullptr}, {"createdAt", c.app.nowIso()}};
    c.app.putDoc(SHEETS, c.shopId, s);
    c.status = 201;
    return sheetView(s);
  }, {true, "billing.write"});

  app.route("PUT", "/contract-projects/measurements/{id}", [](Ctx& c) {
    json s = sheetOr404(c, c.params[0]);
    // Drafts alone can change, which is what makes a signature final. The way to correct a signed
    // sheet is to cancel it and enter a new one.
    if (textOr(s, "status") != "DRAFT") throw ApiFail{409, "A signed or cancelled sheet cannot be changed.", "SHEET_LOCKED"};
    json p = projectOr404(c, textOr(s, "projectId"));
    needNotClosed(p);
    // The rows are replaced as a whole and read against the present BOQ. The measured day is not
    // among the fields this route changes.
    s["rows"] = sheetRows(p, c.body);
    if (c.body.contains("notes")) s["notes"] = trimmed(optString(c.body, "notes", 500).value_or(""));
    c.app.putDoc(SHEETS, c.shopId, s);
    return sheetView(s);
  }, {true, "billing.write"});

  // The engineer's signature: a PNG picture the size a pad makes, kept with the name and post.
  app.route("POST", "/contract-projects/measurements/{id}/sign", [](Ctx& c) {
    json s = sheetOr404(c, c.params[0]);
    if (textOr(s, "status") != "DRAFT") throw ApiFail{409, "Only a draft sheet can be signed.", "SHEET_LOCKED"};
    std::string name = trimmed(needString(c.body, "signedByName", 120));
    if (name.empty()) bad("Type the name of the engineer first.", "signedByName");
    std::string image = needString(c.body, "signatureImage", 400'000);
    // The pad gives a PNG, or a JPEG when a PNG of its size would be too large.
    std::string body;
    // The picture must start with one of these two headers, and what follows is kept for the next
    // check. With any other start the body stays empty and the request is refused.
    for (const std::string head : {"data:image/png;base64,", "data:image/jpeg;base64,"})
      if (image.rfind(head, 0) == 0) body = image.substr(head.size());
    // Looks at the characters alone, to make sure the text is of the base64 alphabet. The picture
    // itself is not decoded here.
    if (body.empty() || body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") != std::string::npos)
      bad("The signature must be a PNG or JPEG picture", "signatureImage");
    s["status"] = "SIGNED";
    s["signedByName"] = name;
    s["signedByRole"] = trimmed(optString(c.body, "signedByRole", 80).value_or(""));
    // The day of signing is today in Indian time and is not taken from the request.
    s["signedOn"] = c.app.todayIst();
    s["signatureImage"] = image;
    c.app.putDoc(SHEETS, c.shopId, s);
    return sheetView(s);
  }, {true, "billing.write"});

  app.route("POST", "/contract-projects/measurements/{id}/cancel", [](Ctx& c) {
    json s = sheetOr404(c, c.params[0]);
    if (textOr(s, "status") == "CANCELLED") throw ApiFail{409, "This sheet is cancelled already.", "SHEET_CANCELLED"};
    std::string why = trimmed(needString(c.body, "reason", 300));
    if (why.empty()) bad("Say why", "reason");
    // A signed sheet can be cancelled too. Its quantities then stop counting as signed, while the
    // rows and the signature stay on record with the reason.
    s["status"] = "CANCELLED";
    s["cancelReason"] = why;
    c.app.putDoc(SHEETS, c.shopId, s);
    return sheetView(s);
  }, {true, "billing.cancel"});


  // ---- variation orders ----
  app.route("GET", "/contract-projects/{id}/variations", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    json items = json::array();
    for (auto& v : variationsOf(c, c.params[0])) items.push_back(v);
    // Just the sum of approved orders is stored; the original value is the present value less that
    // sum. A contract of 1150000 with 150000 of variations began at 1000000.
    int64_t moved = intOr(p, "variationPaise");
    return json{{"originalContractValuePaise", intOr(p, "contractValuePaise") - moved}, {"variationPaise", moved},
                {"contractValuePaise", intOr(p, "contractValuePaise")}, {"items", items}};
  }, {true, "billing.read"});

  app.route("POST", "/contract-projects/{id}/variations", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    needNotClosed(p);
    int64_t number = 0;
    for (auto& v : variationsOf(c, c.params[0])) number = std::max(number, intOr(v, "number"));
    // A draft order has no effect on the BOQ or the contract value. Those move when it is
    // approved.
    json v = {{"id", newId("vo_")}, {"projectId", c.params[0]}, {"number", number + 1}, {"label", "VO-" + std::to_string(number + 1)},
              {"status", "DRAFT"}, {"decidedByName", nullptr}, {"decisionNote", nullptr}, {"createdAt", c.app.nowIso()}};
    applyOrderBody(v, p, c.body, c.app.todayIst());
    c.app.putDoc(VARIATIONS, c.shopId, v);
    c.status = 201;
    return v;
  }, {true, "billing.write"});

  app.route("PUT", "/contract-projects/variations/{id}", [](Ctx& c) {
    auto v = c.app.getShopDoc(VARIATIONS, c.shopId, c.params[0]);
    if (!v) throw ApiFail{404, "Variation order not found", "NOT_FOUND", {{"id", c.params[0]}}};
    // Approval has already changed the project, so a decided order stays as it is and is undone by
    // a new order with the opposite quantities.
    if (textOr(*v, "status") != "DRAFT") throw ApiFail{409, "A decided order cannot be changed; make another order the other way.", "VARIATION_DECIDED"};
    json p = projectOr404(c, textOr(*v, "projectId"));
    needNotClosed(p);
    applyOrderBody(*v, p, c.body, c.app.todayIst());
    c.app.putDoc(VARIATIONS, c.shopId, *v);
    return *v;
  }, {true, "billing.write"});

  // Approving puts the order's lines into the BOQ and moves the contract value by its worth, once.
  app.route("POST", "/contract-projects/variations/{id}/decide", [](Ctx& c) {
    auto v = c.app.getShopDoc(VARIATIONS, c.shopId, c.params[0]);
    if (!v) throw ApiFail{404, "Variation order not found", "NOT_FOUND", {{"id", c.params[0]}}};
    if (textOr(*v, "status") != "DRAFT") throw ApiFail{409, "This order is decided already.", "VARIATION_DECIDED"};
    json p = projectOr404(c, textOr(*v, "projectId"));
    needNotClosed(p);
    std::string decision = needString(c.body, "decision", 10);
    if (decision != "APPROVED" && decision != "REJECTED") bad("decision is APPROVED or REJECTED", "decision");
    std::string who = trimmed(needString(c.body, "decidedByName", 120));
    if (who.empty()) bad("Say who at the client decided", "decidedByName");
    std::string day = optDay(c.body, "decidedOn");
    if (day.empty()) day = c.app.todayIst();
    if (day > c.app.todayIst()) bad("The decision cannot be after today", "decidedOn");
    // All lines are applied to the copy of the project first, and it is saved after the loop. If
    // one line is refused, the lines before it leave no trace either.
    if (decision == "APPROVED") {
      auto billed = billedPerLine(raBillsOf(c, textOr(p, "id")));
      int lastNo = 0;
      for (auto& l : p["boq"]) lastNo = std::max<int>(lastNo, static_cast<int>(intOr(l, "lineNo")));
      for (auto& l : (*v)["lines"]) {
        int64_t q = millisOf(l, "qty");
        if (textOr(l, "kind") == "ADD") {
          // An extra item becomes an ordinary BOQ line with the next line number. The id of the
          // order is kept on it, so its origin can be traced.
          p["boq"].push_back({{"id", newId("bq_")}, {"lineNo", ++lastNo}, {"description", l["description"]}, {"unit", l["unit"]},
                              {"contractQty", projectQtyText(q)}, {"ratePaise", l["ratePaise"]}, {"serviceItemId", nullptr},
                              {"siteStateCode", nullptr}, {"locked", false}, {"isActive", true}, {"fromVariation", (*v)["id"]}});
          continue;
        }
        for (auto& b : p["boq"]) {
          if (textOr(b, "id") != textOr(l, "boqLineId") || !b.value("isActive", true)) continue;
          int64_t next = millisOf(b, "contractQty") + q;
          // With 100 contracted and 60 billed, a change of -50 would leave 50 and is refused. A
          // line cannot reach 0 this way either, even when nothing is billed on it.
          if (next <= 0 || next < billed[textOr(b, "id")])
            throw ApiFail{409, "Line " + std::to_string(intOr(b, "lineNo")) + " would fall below what is billed on it.", "VARIATION_BELOW_BILLED"};
          b["contractQty"] = projectQtyText(next);
        }
      }
      // The value and the sum of variations move by the same amount. That keeps the original
      // value, which is worked out as their difference, unchanged.
      p["contractValuePaise"] = intOr(p, "contractValuePaise") + intOr(*v, "valuePaise");
      p["variationPaise"] = intOr(p, "variationPaise") + intOr(*v, "valuePaise");
      c.app.putDoc(PROJECTS, c.shopId, p);
    }
    (*v)["status"] = decision;
    (*v)["decidedByName"] = who;
    (*v)["decidedOn"] = day;
    (*v)["decisionNote"] = trimmed(optString(c.body, "decisionNote", 300).value_or(""));
    // A rejected order is stored with its decision and leaves the project as it was. Either way
    // the status is no longer DRAFT, so a second decision is refused.
    c.app.putDoc(VARIATIONS, c.shopId, *v);
    return *v;
  }, {true, "billing.write"});

  app.route("PUT", "/contract-projects/{id}/escalation", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    needNotClosed(p);
    if (!c.body.contains("formula")) bad("formula is needed (null removes it)", "formula");
    // Bills already measured carry their own copy of the formula, so a new one counts from the
    // next RA bill on.
    p["escalationFormula"] = checkedFormula(c.body["formula"]);
    c.app.putDoc(PROJECTS, c.shopId, p);
    return projectView(c, p);
  }, {true, "billing.write"});

  // ---- RA bills ----
  app.route("POST", "/contract-projects/{id}/ra-bills/preview", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    std::string raId = optString(c.body, "raBillId", 100).value_or("");
    // When the preview is for a change, the stored bill supplies its rates and its quantities are
    // left out of the earlier ones, just as the PATCH route does it. The preview would otherwise
    // differ from what is saved.
    std::optional<json> changing;
    if (!raId.empty()) {
      changing = raOr404(c, raId);
      if (textOr(*changing, "projectId") != c.params[0]) throw ApiFail{404, "RA bill not found", "NOT_FOUND"};
    }
    auto w = workRa(c, p, c.body, raId, changing ? &*changing : nullptr);
    json f = figuresJson(w.figures);
    // Problems are returned beside the figures and not thrown, so a form can show both while it is
    // being filled in. Nothing is stored.
    return json{{"lines", w.previewLines}, {"problems", w.problems}, {"warnings", w.warnings}, {"figures", f},
                {"totals", {{"totalTaxPaise", w.figures.taxPaise}}}, {"escalation", w.escalation}, {"retentionBps", w.retentionBps},
                {"advanceLeftPaise", w.advanceLeftPaise}, {"suggestedAdvancePaise", w.suggestedAdvance}};
  }, {true, "billing.read"});

  app.route("POST", "/contract-projects/{id}/ra-bills", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    auto bills = raBillsOf(c, c.params[0]);
    needMeasurable(p, true, bills, "");
    checkRaDays(c.body, c.app.todayIst());
    auto w = workRa(c, p, c.body, "", nullptr);
    // The first problem serves as the message and the whole list goes along with it. The preview
    // gives the same texts.
    if (!w.problems.empty()) throw ApiFail{422, w.problems[0].get<std::string>(), "RA_PROBLEM", {{"problems", w.problems}}};
    int64_t number = 0;
    for (auto& r : bills) number = std::max(number, intOr(r, "number"));
    // Retention base, cess and GST-TDS are copied from the project at this moment. workRa reads
    // them from the bill when it is changed, so later changes to the project do not reach it.
    json r = {{"id", newId("ra_")}, {"projectId", c.params[0]}, {"number", number + 1}, {"ra", "RA-" + std::to_string(number + 1)},
              {"status", "MEASURED"}, {"invoice", nullptr}, {"isFinal", false}, {"notes", ""}, {"advanceAppliedPaise", 0},
              {"retentionBase", textOr(p, "retentionBase", "GROSS")}, {"labourCessBps", intOr(p, "labourCessBps")},
              {"gstTdsBps", intOr(p, "gstTdsBps")}, {"cancelReason", nullptr}, {"createdAt", c.app.nowIso()}};
    c.status = 201;
    return storeRa(c, r, p, c.body, w);
  }, {true, "billing.write"});

  app.route("PATCH", "/contract-ra-bills/{id}", [](Ctx& c) {
    json r = raOr404(c, c.params[0]);
    json p = projectOr404(c, textOr(r, "projectId"));
    auto bills = raBillsOf(c, textOr(p, "id"));
    if (auto lock = lockOf(c, r, bills); !lock.empty())
      throw ApiFail{409, "Only the latest RA bill with no bill yet can be changed.", "RA_LOCKED", {{"lockedBecause", lock}}};
    // The bill's own id is passed, so a final bill can be corrected while it still blocks new
    // ones.
    needMeasurable(p, false, bills, textOr(r, "id"));
    checkRaDays(c.body, c.app.todayIst());
    auto w = workRa(c, p, c.body, textOr(r, "id"), &r);
    if (!w.problems.empty()) throw ApiFail{422, w.problems[0].get<std::string>(), "RA_PROBLEM", {{"problems", w.problems}}};
    return storeRa(c, r, p, c.body, w);
  }, {true, "billing.write"});

  app.route("GET", "/contract-ra-bills", [](Ctx& c) {
    std::string projectId = c.query("projectId"), status = c.query("status");
    std::vector<json> rows;
    std::map<std::string, json> projects;
    for (auto& r : c.app.listDocs(RA_BILLS, c.shopId)) {
      std::string pid = textOr(r, "projectId");
      if (!projectId.empty() && pid != projectId) continue;
      // Each project is read once and kept for the other bills of the same project. A bill whose
      // project cannot be found is left out of the list.
      if (!projects.count(pid)) {
        auto p = c.app.getShopDoc(PROJECTS, c.shopId, pid);
        if (!p) continue;
        projects[pid] = *p;
      }
      json row = summaryOf(c, r, projects[pid]);
      // A bill whose invoice was cancelled counts as unbilled, since a new invoice can be made for
      // it. Cancelled RA bills are in neither group.
      bool cancelled = !raLive(r), billedNow = row["invoice"].is_object() && textOr(row["invoice"], "status") != "CANCELLED";
      if (status == "cancelled" && !cancelled) continue;
      if (status == "billed" && (cancelled || !billedNow)) continue;
      if (status == "unbilled" && (cancelled || billedNow)) continue;
      row["createdAt"] = r.value("createdAt", "");
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return textOr(a, "createdAt") > textOr(b, "createdAt"); });
    return pageOf(rows, c, 50, 100);
  }, {true, "billing.read"});

  app.route("GET", "/contract-ra-bills/{id}", [](Ctx& c) { return raView(c, raOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("POST", "/contract-ra-bills/{id}/cancel", [](Ctx& c) {
    json r = raOr404(c, c.params[0]);
    if (auto lock = lockOf(c, r, raBillsOf(c, textOr(r, "projectId"))); !lock.empty())
      throw ApiFail{409, "Only the latest RA bill with no bill yet can be cancelled.", "RA_LOCKED", {{"lockedBecause", lock}}};
    std::string why = trimmed(needString(c.body, "reason", 300));
    if (why.empty()) bad("Say why the RA bill is cancelled", "reason");
    // From here on the bill's quantities and advance no longer count, so the next RA bill can take
    // them up again. Its number stays used.
    r["status"] = "CANCELLED";
    r["cancelReason"] = why;
    c.app.putDoc(RA_BILLS, c.shopId, r);
    return raView(c, r);
  }, {true, "billing.cancel"});

  // Made once: the draft bill of this RA bill's work at the BOQ rates; the RA bill is then locked.
  app.route("POST", "/contract-ra-bills/{id}/invoice", [](Ctx& c) {
    json r = raOr404(c, c.params[0]);
    if (!raLive(r)) throw ApiFail{409, "This RA bill is cancelled.", "RA_CANCELLED"};
    json mark = invoiceMark(c, r);
    // A cancelled invoice does not block: the work may be billed again, and the new id then
    // replaces the old one on the RA bill.
    if (mark.is_object() && textOr(mark, "status") != "CANCELLED")
      throw ApiFail{409, "This RA bill has a bill already.", "RA_BILLED", {{"invoiceId", mark["id"]}}};
    json p = projectOr404(c, textOr(r, "projectId"));
    json lines = json::array();
    for (auto& l : r["lines"]) {
      // The RA bill stores a line for each active BOQ line; those with nothing new would be
      // invoice lines of quantity 0.
      if (millisOf(l, "thisQty") <= 0) continue;
      json service = l.value("serviceItemId", json());
      std::string sid = service.is_string() && !service.get<std::string>().empty() ? service.get<std::string>() : worksServiceOf(c);
      // The price is marked as without tax because the BOQ rates and the figures of the RA bill
      // are before GST. The unit goes into the description, as the works service itself is counted
      // in NOS.
      lines.push_back({{"serviceItemId", sid}, {"quantity", textOr(l, "thisQty")}, {"unitPricePaise", intOr(l, "ratePaise")},
                       {"priceIncludesTax", false},
                       {"description", std::to_string(intOr(l, "lineNo")) + ". " + textOr(l, "description") + " (" + textOr(l, "unit") + ")"}});
    }
    if (lines.empty()) throw ApiFail{409, "Nothing is measured on this RA bill.", "NOTHING_TO_BILL"};
    // The rise in prices is a line of the bill, billed as the works contract.
    if (int64_t rise = intOr(r.value("draftFigures", json::object()), "escalationPaise"); rise > 0)
      lines.push_back({{"serviceItemId", worksServiceOf(c)}, {"quantity", "1"}, {"unitPricePaise", rise}, {"priceIncludesTax", false},
                       {"description", "Price escalation (" + textOr(r, "ra") + ")"}});
    json extras = {{"notes", textOr(r, "ra") + " · " + textOr(p, "code") + " · " + textOr(p, "name")}};
    // The place of supply is sent when the project has a site state. Without one the field is left
    // out of the extras.
    if (!textOr(p, "siteStateCode").empty()) extras["placeOfSupplyStateCode"] = textOr(p, "siteStateCode");
    std::string invoiceId = makeDraftInvoiceFrom(c, textOr(p, "contactId"), lines, extras);
    r["invoice"] = {{"id", invoiceId}};
    // The bill is the client's debt: when it rounds its total to the rupee, the RA bill's total and
    // net follow it, so what the RA bill says is payable is what the bill owes after the deductions.
    json f = r["draftFigures"];
    if (auto inv = c.app.shopDocRef("invoices", c.shopId, invoiceId)) {
      // If the RA bill comes to 118049 paise and the invoice is rounded to 118000, the difference
      // is -49, and gross and net both go down by 49. Retention and the other deductions stay as
      // measured.
      int64_t diff = intOr(*inv, "totalPaise") - intOr(f, "grossPaise");
      f["roundOffPaise"] = diff;
      f["grossPaise"] = intOr(f, "grossPaise") + diff;
      f["netPayablePaise"] = intOr(f, "netPayablePaise") + diff;
    }
    // The final figures are a separate copy with the rounding in it. Their presence, together with
    // a live invoice, is what makes retention count as held.
    r["figures"] = f;
    r["status"] = "BILLED";
    c.app.putDoc(RA_BILLS, c.shopId, r);
    c.status = 201;
    return json{{"invoiceId", invoiceId}};
  }, {true, "invoice.create"});

  // The client's mobilisation advance: a payment from him held ahead with its receipt voucher (the
  // GST inside it falls due now), recovered on the RA bills and put against their bills once.
  app.route("POST", "/contract-projects/{id}/advance", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    needNotClosed(p);
    int64_t amount = needInt(c.body, "amountPaise");
    if (amount <= 0 || amount > 99'999'999'999) bad("The advance must be more than ₹0", "amountPaise");
    std::string source = needPayMode(c);
    std::string day = receivedDay(c, "receivedOn", "The advance cannot be received after today");
    std::string site = optString(c.body, "siteStateCode", 2).value_or("");
    if (!site.empty() && (site.size() != 2 || !std::isdigit(static_cast<unsigned char>(site[0])) || !std::isdigit(static_cast<unsigned char>(site[1]))))
      bad("siteStateCode must be two digits", "siteStateCode");
    // Built before the voucher on purpose: an unknown bank account throws here, before
    // advanceVoucher has used up a number of the series.
    json pay = clientPayment(c, p, source, amount, day, textOr(p, "code"), "Mobilisation advance · " + textOr(p, "code"), c.body);
    json voucher = advanceVoucher(c, p, site, amount, day);
    c.app.putDoc("payments", c.shopId, pay);
    // Records the money as held for the project under the payment's id. The first amount is what
    // is still unapplied and the last one is what was received; they are equal now and part when
    // the advance is applied.
    holdAdvance(c.app, c.shopId, {pay["id"], textOr(p, "clientName"), "project", textOr(p, "id"), textOr(p, "code"), day, amount,
                                  voucher["id"], voucher["number"], amount});
    // The advance kept on the project points to the payment by id. Applying it later reads what is
    // left from the payment and not from here.
    json a = {{"id", newId("pa_")}, {"paymentId", pay["id"]}, {"amountPaise", amount}, {"source", source}, {"receivedAt", day},
              {"instrumentNo", pay.value("instrumentNo", "")}, {"siteStateCode", site.empty() ? json(nullptr) : json(site)},
              {"voucher", voucher}, {"refundVouchers", json::array()}};
    if (!p.contains("advances") || !p["advances"].is_array()) p["advances"] = json::array();
    p["advances"].push_back(a);
    c.app.putDoc(PROJECTS, c.shopId, p);
    c.status = 201;
    return a;
  }, {true, "payments.write"});

  app.route("GET", "/contract-projects/advance-vouchers/{id}/pdf", [](Ctx& c) {
    auto found = projectWith(c, "advances", c.params[0], true);
    if (!found) throw ApiFail{404, "Receipt voucher not found", "NOT_FOUND", {{"id", c.params[0]}}};
    c.fileType = "application/pdf";
    // The voucher is printed from what was stored when the advance came in, so a later change of
    // rates does not alter the tax shown.
    c.fileBody = paper::pdfOf({voucherPaper(c, found->first, found->second)}, "A5");
    return json();
  }, {true, "billing.read"});

  // The advance recovered on an RA bill goes against its issued bill once, from the advances the
  // client paid, oldest first.
  app.route("POST", "/contract-ra-bills/{id}/apply-advance", [](Ctx& c) {
    json r = raOr404(c, c.params[0]);
    // Takes the reason from the same view the page shows, so the button and this check agree on
    // when an advance can be applied.
    json view = raView(c, r);
    if (view["advanceBlockedBecause"].is_string()) {
      static const std::map<std::string, std::string> WHY = {
          {"CANCELLED", "This RA bill is cancelled."}, {"NO_BILL", "Make the bill first; then issue it."},
          {"NOT_ISSUED", "Issue the bill first; then the advance recovered goes against it."},
          {"BILL_CANCELLED", "The bill is cancelled. Make the bill again first."},
          {"NO_ADVANCE_RECOVERED", "No advance is recovered on this RA bill. Change the measurement to recover some."},
          {"ALREADY_APPLIED", "The advance recovered on this bill is already against it."}};
      std::string code = view["advanceBlockedBecause"];
      throw ApiFail{409, WHY.count(code) ? WHY.at(code) : code, "ADVANCE_" + code};
    }
    json p = projectOr404(c, textOr(r, "projectId"));
    auto inv = c.app.getShopDoc("invoices", c.shopId, textOr(view["invoice"], "id"));
    if (!inv) throw ApiFail{409, "Make the bill first; then issue it.", "ADVANCE_NO_BILL"};
    // The smaller of what is still to be applied and what the bill owes. With 20000 recovered and
    // a balance of 15000, 15000 is applied, and 5000 stays open on the RA bill.
    int64_t want = std::min(intOr(r, "advanceRecoveredPaise") - intOr(r, "advanceAppliedPaise"), std::max<int64_t>(0, intOr(*inv, "balanceDuePaise")));
    if (want <= 0) throw ApiFail{409, "Nothing is left to pay on this bill.", "ADVANCE_BILL_PAID"};
    int64_t applied = 0;
    for (auto& a : p.value("advances", json::array())) {
      if (applied == want) break;
      auto pay = c.app.getShopDoc("payments", c.shopId, textOr(a, "paymentId"));
      // An advance whose payment is gone or cancelled has no money behind it, so the next one is
      // tried.
      if (!pay || textOr(*pay, "status") == "CANCELLED") continue;
      // Takes what this payment has left, up to the part still wanted. For 15000 with payments
      // holding 10000 and 8000, the first gives 10000 and the second 5000.
      int64_t take = std::min(intOr(*pay, "unappliedAmountPaise"), want - applied);
      if (take <= 0) continue;
      allocate(*pay, *inv, take);
      c.app.putDoc("payments", c.shopId, *pay);
      // Updates the record of the held advance to what the payment has left after this step, under
      // the same payment id and voucher.
      holdAdvance(c.app, c.shopId, {textOr(*pay, "id"), textOr(p, "clientName"), "project", textOr(p, "id"), textOr(p, "code"), textOr(a, "receivedAt"),
                                    intOr(*pay, "unappliedAmountPaise"), a["voucher"].is_object() ? textOr(a["voucher"], "id") : "",
                                    a["voucher"].is_object() ? textOr(a["voucher"], "number") : "", intOr(a, "amountPaise")});
      applied += take;
    }
    // Reached when no advance had money left. The invoice and the RA bill have not been saved at
    // this point, so they stay as they were.
    if (applied == 0) throw ApiFail{409, "No advance of the client is left to put against the bill.", "ADVANCE_NONE_LEFT"};
    (*inv)["advanceAppliedPaise"] = intOr(*inv, "advanceAppliedPaise") + applied;
    c.app.putDoc("invoices", c.shopId, *inv);
    // Adds to what was applied before, so a call that covered a part can be followed by another
    // for the rest. raView reports ALREADY_APPLIED once it reaches the amount recovered.
    r["advanceAppliedPaise"] = intOr(r, "advanceAppliedPaise") + applied;
    c.app.putDoc(RA_BILLS, c.shopId, r);
    return json{{"appliedPaise", applied}, {"raBill", raView(c, r)}};
  }, {true, "payments.write"});

  // Retention the client pays back: a payment against the RA bills' bills, oldest first (or the one
  // chosen), never more than they still hold, with a numbered release note and no GST again.
  app.route("POST", "/contract-projects/{id}/retention-release", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    int64_t amount = needInt(c.body, "amountPaise");
    if (amount <= 0) bad("The retention released must be more than ₹0", "amountPaise");
    std::string source = needPayMode(c);
    std::string day = receivedDay(c, "releasedOn", "The release cannot be after today");
    std::string only = optString(c.body, "raBillId", 100).value_or("");
    // An issued bill that still holds retention: its RA bill, its invoice and the most that can be
    // released on it. The copies are changed and saved in the loop below.
    struct Open { json r, inv; int64_t room; };
    std::vector<Open> open;
    bool named = false;
    for (auto& r : raBillsOf(c, c.params[0])) {
      if (!only.empty() && textOr(r, "id") != only) continue;
      // Set as soon as the chosen bill is found in this project, even if nothing is held on it.
      // That separates a wrong id from a bill with no retention left.
      named = true;
      json mark = invoiceMark(c, r);
      if (!billIssued(mark)) continue;
      auto inv = c.app.getShopDoc("invoices", c.shopId, textOr(mark, "id"));
      if (!inv) continue;
      // Never more than the bill still owes: what the client paid of it is not held.
      int64_t room = std::min(retentionHeldOn(r, mark), std::max<int64_t>(0, intOr(*inv, "balanceDuePaise")));
      if (room > 0) open.push_back({r, *inv, room});
    }
    if (!only.empty() && !named) throw ApiFail{422, "That RA bill is not of this project.", "RA_UNKNOWN", {{"field", "raBillId"}}};
    int64_t ceiling = 0;
    for (auto& o : open) ceiling += o.room;
    if (ceiling == 0) throw ApiFail{409, "No retention is held on an issued bill.", "NO_RETENTION_HELD"};
    if (amount > ceiling)
      throw ApiFail{422, "More than the retention held (" + paper::moneyText(ceiling) + ")", "RETENTION_ABOVE_HELD", {{"field", "amountPaise"}, {"heldPaise", ceiling}}};
    std::string fy = bill::fiscalYearOf(day);
    // The number is taken after the amount has been checked against what is held, so a request
    // refused for its amount does not use one up.
    int64_t seq = lastSequence(c.app, c.shopId, "RR", fy) + 1;
    setLastSequence(c.app, c.shopId, "RR", fy, seq);
    std::string number = bill::renderNumber(DEFAULT_INVOICE_FORMAT, fy, seq, "RR");
    json bills = json::array();
    int64_t left = amount;
    // Fills the bills in number order, with a payment of its own for each. Releasing 6000 with
    // room for 5000 and 3000 gives payments of 5000 and 1000. The ceiling check above means that
    // nothing is left over at the end.
    for (auto& o : open) {
      if (left == 0) break;
      int64_t take = std::min(left, o.room);
      json pay = clientPayment(c, p, source, take, day, number, "Retention released · " + textOr(o.r, "ra") + " · " + textOr(p, "code"), c.body);
      allocate(pay, o.inv, take);
      c.app.putDoc("payments", c.shopId, pay);
      c.app.putDoc("invoices", c.shopId, o.inv);
      // Lowers what retentionHeldOn reports for this bill. The invoice's balance has fallen by the
      // same amount through allocate, so the release does not change what is due now.
      o.r["retentionReleasedPaise"] = intOr(o.r, "retentionReleasedPaise") + take;
      c.app.putDoc(RA_BILLS, c.shopId, o.r);
      bills.push_back({{"raBillId", o.r["id"]}, {"ra", o.r["ra"]}, {"amountPaise", take}, {"paymentId", pay["id"]}});
      left -= take;
    }
    // One release note covers the payments made above and lists each with its bill. They share its
    // number as their reference.
    json rel = {{"id", newId("rr_")}, {"number", number}, {"amountPaise", amount}, {"releasedOn", day}, {"source", source},
                {"instrumentNo", source == "CASH" ? "" : trimmed(optString(c.body, "instrumentNo", 60).value_or(""))}, {"bills", bills}};
    if (!p.contains("retentionReleases") || !p["retentionReleases"].is_array()) p["retentionReleases"] = json::array();
    p["retentionReleases"].push_back(rel);
    c.app.putDoc(PROJECTS, c.shopId, p);
    c.status = 201;
    return rel;
  }, {true, "payments.write"});

  app.route("GET", "/contract-projects/retention-releases/{id}/pdf", [](Ctx& c) {
    auto found = projectWith(c, "retentionReleases", c.params[0], false);
    if (!found) throw ApiFail{404, "Release note not found", "NOT_FOUND", {{"id", c.params[0]}}};
    c.fileType = "application/pdf";
    c.fileBody = paper::pdfOf({releasePaper(c, found->first, found->second)}, "A5");
    return json();
  }, {true, "billing.read"});

  app.route("PUT", "/contract-projects/{id}/deductions", [](Ctx& c) {
    json p = projectOr404(c, c.params[0]);
    needNotClosed(p);
    // Both rates must be sent, 0 included. They apply to RA bills measured from now on, because
    // each bill keeps the rates it was created with.
    int64_t cess = needInt(c.body, "labourCessBps"), tds = needInt(c.body, "gstTdsBps");
    if (cess < 0 || cess > 200) bad("Labour welfare cess is up to 2%", "labourCessBps");
    if (tds < 0 || tds > 200) bad("GST-TDS is up to 2%", "gstTdsBps");
    p["labourCessBps"] = cess;
    p["gstTdsBps"] = tds;
    c.app.putDoc(PROJECTS, c.shopId, p);
    return projectView(c, p);
  }, {true, "billing.write"});
}

}  // namespace dc
