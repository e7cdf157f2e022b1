// Job-work challans. OUT: the shop sends its goods to a job worker; items of its list leave stock
// and come back with what returns. IN: an owner's goods come to be processed; no stock moves. Each
// movement (came back, lost in the process, sold from the worker's place) is counted against what is
// still out, and a challan closes when nothing is. Inputs must come back within one year of being
// sent and capital goods within three (moulds, dies, jigs and tools have no limit); goods not back in
// time are treated as supplied on the day they left. The ITC-04 tables are worked out from the same
// records, for a half-year or the whole year.
#include "family_jobchallans.h"
#include "body_fields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "crypto.h"
#include "paper.h"
#include "paper_draw.h"
#include "purchases.h"
#include "money.h"
#include "server.h"

namespace dc {

namespace jobchallans {

namespace {

// Stores job-work challans and answers the routes that write, list, print and report them. A
// challan is one document with its lines, entries and status: create writes it, and later calls
// read it, check its status, change it and store it whole. What is still out is not stored but
// worked out by countsOf from the lines and the entries not voided; the views, the closing of a
// challan and ITC-04 rest on that. Stock moves only through moveStock, so a change that shifts
// goods must call it. Days are compared as text, which works because they are written year first
// at fixed width.
bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as the table is read at m - 1. February has 29 days in 2024 and 2000
// but 28 in 2100, which divides by 100 and not by 400.
int64_t monthDays(int64_t y, int64_t m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

}  // namespace

// The text is checked before it is converted, so a caller can tell a bad day from a real one. Code
// that reads the result without testing it must hold a day that was checked before.
std::optional<int64_t> dayNumber(const std::string& s) { return isDayText(s) ? std::optional<int64_t>(dayNumberOf(s)) : std::nullopt; }

std::string dayOfNumber(int64_t z) { return dayTextOf(z); }

// The check comes first because the year, month and day are cut out at fixed positions. An empty
// result means the day did not read, and returnLimit hands it on unchanged.
std::string yearsLater(const std::string& day, int years) {
  if (!dayNumber(day)) return "";
  int64_t y = std::stoll(day.substr(0, 4)) + years, m = std::stoll(day.substr(5, 2)), d = std::stoll(day.substr(8, 2));
  char buf[72];
  // The day is held to the length of the month it lands in: 2024-02-29 plus one year gives min(29,
  // 28), so 2025-02-28. The zero padding matters, since these texts are compared with < and >
  // elsewhere.
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                static_cast<long long>(std::min(d, monthDays(y, m))));
  return buf;
}

// An empty text means no limit to the callers. Any kind other than the two named gets it too, so a
// new kind with a limit needs its own branch here as well as a place in KINDS.
std::string returnLimit(const std::string& goodsKind, const std::string& sentOn) {
  if (goodsKind == "INPUTS") return yearsLater(sentOn, 1);
  if (goodsKind == "CAPITAL") return yearsLater(sentOn, 3);
  return "";
}

// The shape is checked in full before std::stoi runs, which would throw on text that is no number.
// The three outputs are set only when the answer is true; on false they keep what the caller had
// in them.
bool itc04Span(const std::string& fy, const std::string& period, std::string& from, std::string& to, std::string& dueBy) {
  if (fy.size() != 7 || fy[4] != '-' || !std::all_of(fy.begin(), fy.begin() + 4, ::isdigit) || !std::isdigit(static_cast<unsigned char>(fy[5])) ||
      !std::isdigit(static_cast<unsigned char>(fy[6])))
    return false;
  int start = std::stoi(fy.substr(0, 4));
  // The second part must be the next year's last two digits: 2026-27 passes as 2027 % 100 is 27,
  // 2099-00 passes as 2100 % 100 is 0, and 2026-28 fails.
  if (start < 1900 || std::stoi(fy.substr(5, 2)) != (start + 1) % 100) return false;
  auto y = [](int n) { return std::to_string(n); };
  // The year runs from April to March, so H1 lies within the starting calendar year while H2 and
  // YEAR end in the next one. For 2026-27, H2 is 2026-10-01 to 2027-03-31, due by 2027-04-25.
  if (period == "H1") {
    from = y(start) + "-04-01", to = y(start) + "-09-30", dueBy = y(start) + "-10-25";
  } else if (period == "H2") {
    from = y(start) + "-10-01", to = y(start + 1) + "-03-31", dueBy = y(start + 1) + "-04-25";
  } else if (period == "YEAR") {
    from = y(start) + "-04-01", to = y(start + 1) + "-03-31", dueBy = y(start + 1) + "-04-25";
  } else {
    return false;
  }
  return true;
}

}  // namespace jobchallans

namespace {

using jobchallans::dayNumber;

const char* const CHALLANS = "jobChallans";
const std::set<std::string> KINDS = {"INPUTS", "CAPITAL", "TOOLS"};
// All three take goods off what is still out, but only RETURNED puts them back into stock.
const std::set<std::string> MOVES = {"RETURNED", "WASTE", "SOLD"};
// In paise, so the most a line may carry is Rs 99,99,99,999.99.
constexpr int64_t MAX_VALUE = 99'999'999'999LL;
// Counted inclusively: a challan with 30 days left, or due today with 0 left, is due soon; one
// with 31 left is not.
constexpr int64_t SOON_DAYS = 30;
constexpr size_t MAX_LINES = 100;

// It does not return, which is why callers can write "if (!q) bad(...)" and read *q on the next
// line.
[[noreturn]] void bad(const std::string& message, const std::string& field) {
  throw ApiFail{400, message, "FIELD_VALUE", {{"field", field}}};
}

// A quantity of 1 to 10 whole digits and up to 3 decimals, in thousandths; none when not one.
std::optional<int64_t> thousandths(const json& v) { return v.is_string() ? body::qtyThousandths(v.get<std::string>()) : std::nullopt; }

// Takes thousandths that are not negative; moveStock puts the minus sign on by itself.
std::string qtyText(int64_t q) {
  auto text = std::to_string(q / 1000);
  // Adding 1000 and dropping the first digit keeps the leading zeros of the fraction: 2005 gives
  // 1005, then "005", so "2.005". Trailing zeros then go: 2500 gives "500", then "5", so "2.5",
  // and 50000 is plain "50".
  auto frac = std::to_string(1000 + q % 1000).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return frac.empty() ? text : text + "." + frac;
}

// The text is read with a looser bound and trimmed before it is measured, so blanks around it do
// not count against the limit. The size is in bytes, so letters outside ASCII use up more than one
// each. A missing field gives "".
std::string optText(const json& b, const char* field, size_t most) {
  auto t = trimmed(optString(b, field, most * 4 + 20).value_or(""));
  if (t.size() > most) bad(std::string(field) + " is at most " + std::to_string(most) + " characters", field);
  return t;
}

json nullIfEmpty(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

// Everyone who keeps the shop's stock may write challans; viewers and the accountant only read.
void needWriter(Ctx& c) { dc::body::needWriter(c, "Only someone who keeps the stock may write job-work challans."); }

json challanOr404(Ctx& c, const std::string& id) { return dc::body::shopDocOr404(c, CHALLANS, id, "No such job-work challan in this shop."); }

// The first two characters of a GSTIN are the state's code, so they serve when the contact has no
// state of its own. The result may still be empty, which crossesState reads as unknown.
std::string stateOfContact(const json& p) {
  auto s = textOr(p, "stateCode");
  if (s.empty() && textOr(p, "gstin").size() >= 2) s = textOr(p, "gstin").substr(0, 2);
  return s;
}

// Goods of an OUT line leaving the shop's stock (sign -1) or coming back (+1).
void moveStock(Ctx& c, const json& ch, const json& line, int64_t millis, int sign) {
  auto pid = textOr(line, "productId");
  // Callers pass each line without looking at it first: goods that are not an item of the shop,
  // and goods on an IN challan, end here with no stock touched.
  if (pid.empty() || millis <= 0 || textOr(ch, "direction") != "OUT") return;
  auto id = "inv_" + pid;
  auto row = c.app.getShopDoc("inventory", c.shopId, id);
  // An item that has no inventory row yet starts from zero, and the row is made by the putDoc
  // below.
  json inv = row ? *row : json{{"id", id}, {"productId", pid}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
  // The stock may fall below zero and is not stopped: 20 on hand with 50 sent gives 20000 - 50000
  // = -30000, shown as "-30". The row is read afresh on each call, so two lines with the same item
  // add up.
  int64_t on = inv.value("onHandMillis", int64_t(0)) + sign * millis;
  inv["onHandMillis"] = on;
  inv["quantityOnHand"] = on == 0 ? std::string("0") : (on < 0 ? "-" : "") + qtyText(on < 0 ? -on : on);
  c.app.putDoc("inventory", c.shopId, inv);
  logStockMove(c.app, c.shopId, pid, sign < 0 ? "JOB_WORK_OUT" : "JOB_WORK_IN", sign * millis, on, textOr(ch, "number"));
}

// All four are in thousandths of the line's unit. Nothing here holds left() at zero or above;
// addEntry does that by refusing more than is left.
struct LineCount { int64_t sent = 0, returned = 0, waste = 0, sold = 0; int64_t left() const { return sent - returned - waste - sold; } };

// What each line sent, and what its movements not voided took off, counting only entries on or
// before `upTo` when one is given.
std::map<std::string, LineCount> countsOf(const json& ch, const std::string& upTo = "") {
  std::map<std::string, LineCount> out;
  // Each line gets its count here, even when it has no entries, so nothing moved still shows as
  // all of it left.
  for (auto& l : ch["lines"]) out[textOr(l, "id")].sent = intOr(l, "qtyMillis");
  for (auto& e : ch.value("entries", json::array())) {
    // Voided entries stay in the document and are passed over here, which is all it takes to undo
    // their count. The day upTo itself is counted in.
    if (e.value("voided", false) || (!upTo.empty() && textOr(e, "returnedOn") > upTo)) continue;
    auto& n = out[textOr(e, "lineId")];
    // Whatever is neither RETURNED nor WASTE falls to sold, so a new kind in MOVES needs its own
    // branch below.
    auto kind = textOr(e, "kind");
    (kind == "RETURNED" ? n.returned : kind == "WASTE" ? n.waste : n.sold) += intOr(e, "qtyMillis");
  }
  return out;
}

// Adds up lines whose units may differ, so above zero it is only a rough figure. Zero is exact: as
// no line goes below zero, the sum is zero only when every line is.
int64_t stillOut(const json& ch) {
  int64_t sum = 0;
  for (auto& [id, n] : countsOf(ch)) sum += n.left();
  return sum;
}

// A day set by extend takes the place of the limit by kind. Empty means the goods have no limit.
std::string dueOf(const json& ch) {
  auto moved = textOr(ch, "extendedTo");
  return moved.empty() ? jobchallans::returnLimit(textOr(ch, "goodsKind"), textOr(ch, "sentOn")) : moved;
}

// The first two are json so that null, meaning no limit, can go into a reply as it is.
struct DueState { json dueOn, daysLeft; bool overdue = false, soon = false; };
DueState dueState(Ctx& c, const json& ch) {
  DueState s;
  auto due = dueOf(ch);
  s.dueOn = nullIfEmpty(due);
  s.daysLeft = nullptr;
  if (due.empty()) return s;
  auto left = *dayNumber(due) - *dayNumber(c.app.todayIst());
  // Set before the status is looked at, so a closed or cancelled challan still tells its days left
  // but is neither overdue nor due soon.
  s.daysLeft = left;
  if (textOr(ch, "status") != "OPEN") return s;
  // On the due day itself left is 0, so the goods are late only from the next day on.
  s.overdue = left < 0;
  s.soon = !s.overdue && left <= SOON_DAYS;
  return s;
}

// Keys read with [] must be in the document, as ch is const and nlohmann's operator[] does not add
// a missing one. Create writes all of those.
json rowOf(Ctx& c, const json& ch) {
  auto d = dueState(c, ch);
  return {{"id", ch["id"]}, {"number", ch["number"]}, {"workerName", ch["workerName"]}, {"direction", ch["direction"]},
          {"process", ch.value("process", json())}, {"sentOn", ch["sentOn"]}, {"dueOn", d.dueOn}, {"stillOut", qtyText(stillOut(ch))},
          {"status", ch["status"]}, {"overdue", d.overdue}, {"dueSoon", d.soon}, {"daysLeft", d.daysLeft}};
}

bool unregistered(const json& ch) { return textOr(ch, "workerGstin").empty(); }

// When either state is unknown the answer is false, so no e-way bill is asked for on a guess. The
// shop's state is looked up now; the worker's is the one kept on the challan.
bool crossesState(Ctx& c, const json& ch) {
  auto shop = shopStateOf(c.app, c.shopId), worker = textOr(ch, "workerState");
  return !shop.empty() && !worker.empty() && shop != worker;
}

// Shows voided entries too, marked as such, while the figures of the lines leave them out. Fields
// that only extend or cancel add are read with value(), so they show as null until then.
json viewOf(Ctx& c, const json& ch) {
  auto d = dueState(c, ch);
  auto counts = countsOf(ch);
  json lines = json::array();
  for (auto& l : ch["lines"]) {
    auto& n = counts[textOr(l, "id")];
    lines.push_back({{"id", l["id"]}, {"productId", l.value("productId", json())}, {"description", l["description"]}, {"hsn", l.value("hsn", json())},
                     {"quantity", qtyText(n.sent)}, {"unit", l["unit"]}, {"valuePaise", intOr(l, "valuePaise")}, {"returned", qtyText(n.returned)},
                     {"waste", qtyText(n.waste)}, {"sold", qtyText(n.sold)}, {"left", qtyText(n.left())}});
  }
  json entries = json::array();
  for (auto& e : ch.value("entries", json::array()))
    entries.push_back({{"id", e["id"]}, {"returnedOn", e["returnedOn"]}, {"lineId", e["lineId"]}, {"kind", e["kind"]},
                       {"quantity", qtyText(intOr(e, "qtyMillis"))}, {"voided", e.value("voided", false)}});
  bool out = textOr(ch, "direction") == "OUT";
  json deemed = nullptr;
  // Speaks only of goods the shop sent: those of an IN challan belong to someone else. It is
  // worked out at each reading, so a later due day or the last entry clears it.
  if (out && d.overdue && stillOut(ch) > 0)
    deemed = {{"note", "Not back within the time limit: the goods still out are treated as supplied by you on the day they were sent (" +
                           textOr(ch, "sentOn") + "). Pay GST on their value, with interest."}};
  return {{"id", ch["id"]}, {"number", ch["number"]}, {"workerName", ch["workerName"]}, {"workerGstin", nullIfEmpty(textOr(ch, "workerGstin"))},
          {"direction", ch["direction"]}, {"sentOn", ch["sentOn"]}, {"process", ch.value("process", json())}, {"goodsKind", ch["goodsKind"]},
          {"dueOn", d.dueOn}, {"extendedTo", ch.value("extendedTo", json())}, {"extendReason", ch.value("extendReason", json())},
          {"dueSoon", d.soon}, {"overdue", d.overdue}, {"daysLeft", d.daysLeft}, {"deemedSupply", deemed},
          {"workerUnregistered", unregistered(ch)}, {"declaredPlace", ch.value("declaredPlace", false)}, {"ewayNeeded", crossesState(c, ch)},
          {"ewayBillNumber", ch.value("ewayBillNumber", json())}, {"vehicleNo", ch.value("vehicleNo", json())}, {"notes", ch.value("notes", json())},
          {"status", ch["status"]}, {"cancelReason", ch.value("cancelReason", json())}, {"lines", lines}, {"entries", entries}};
}

// January to March belong to the year that began the April before: 2026-11-14 and 2027-02-10 both
// give "2627". This short form goes into the challan's number; ITC-04 is asked for with "2026-27".
std::string fyOfDay(const std::string& day) {
  int y = std::stoi(day.substr(0, 4)), start = std::stoi(day.substr(5, 2)) >= 4 ? y : y - 1;
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02d%02d", start % 100, (start + 1) % 100);
  return buf;
}

// The input is checked line by line into a new array before a number is taken or stock moves, so a
// bad line leaves both as they were.
json create(Ctx& c) {
  needWriter(c);
  auto& b = c.body;
  auto direction = needString(b, "direction", 3);
  if (direction != "OUT" && direction != "IN") bad("direction is OUT or IN", "direction");
  auto contactId = needString(b, "contactId", 80);
  auto party = c.app.shopDocRef("contacts", c.shopId, contactId);
  // A deleted contact is refused like an unknown one.
  if (!party || !party->value("deletedAt", json()).is_null())
    throw ApiFail{422, "That party is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
  auto kind = needString(b, "goodsKind", 10);
  if (!KINDS.count(kind)) bad("goodsKind is INPUTS, CAPITAL or TOOLS", "goodsKind");
  auto sentOn = needString(b, "sentOn", 10);
  // The day must be proved well formed before the next check, which compares it with today as
  // text.
  if (!dayNumber(sentOn)) bad("sentOn must be a day like 2026-11-14", "sentOn");
  if (sentOn > c.app.todayIst()) bad("The goods cannot be sent after today", "sentOn");
  auto eway = optText(b, "ewayBillNumber", 12);
  // optText has already refused more than 12 characters, so this catches the shorter ones and
  // those with other signs.
  if (!eway.empty() && (eway.size() != 12 || !std::all_of(eway.begin(), eway.end(), ::isdigit))) bad("An e-way bill number has 12 digits", "ewayBillNumber");
  bool out = direction == "OUT";
  if (!b.contains("lines") || !b["lines"].is_array() || b["lines"].empty() || b["lines"].size() > MAX_LINES)
    bad("Give 1 to 100 lines of goods", "lines");
  json lines = json::array();
  for (auto& l : b["lines"]) {
    if (!l.is_object()) bad("A line is an object", "lines");
    auto desc = optText(l, "description", 200);
    if (desc.size() < 2) bad("Describe the goods", "lines.description");
    json line = {{"id", newId("jl_")}, {"description", desc}, {"unit", optText(l, "unit", 10).empty() ? "NOS" : optText(l, "unit", 10)}};
    auto pid = optText(l, "productId", 80);
    if (!pid.empty()) {
      // Only goods of the shop may name an item, as it is the item that ties a line to stock.
      if (!out) bad("Goods received to process are not the shop's items", "lines.productId");
      auto p = c.app.shopDocRef("products", c.shopId, pid);
      if (!p) throw ApiFail{422, "That item is not in the shop.", "PRODUCT_UNKNOWN", {{"field", "lines.productId"}, {"id", pid}}};
      line["productId"] = pid;
    }
    auto hsn = optText(l, "hsn", 8);
    if (!hsn.empty() && (hsn.size() < 4 || !std::all_of(hsn.begin(), hsn.end(), ::isdigit))) bad("An HSN code has 4 to 8 digits", "lines.hsn");
    line["hsn"] = nullIfEmpty(hsn);
    // Kept as a whole number of thousandths, so that counting entries against it is exact: "2.5"
    // becomes 2500.
    auto q = thousandths(l.value("quantity", json()));
    if (!q) bad("Give the quantity as a number above zero, up to 3 decimals", "lines.quantity");
    line["qtyMillis"] = *q;
    // A value left out or sent as null counts as 0; the line then adds nothing to the totals of
    // ITC-04.
    int64_t value = l.contains("valuePaise") && !l["valuePaise"].is_null() ? needInt(l, "valuePaise") : 0;
    if (value < 0 || value > MAX_VALUE) bad("valuePaise must be 0 or more", "lines.valuePaise");
    line["valuePaise"] = value;
    lines.push_back(line);
  }
  // The series follows the day of writing and not sentOn: a challan for goods sent in March but
  // written in April takes its number from the new year.
  auto fy = fyOfDay(c.app.todayIst());
  auto n = lastSequence(c.app, c.shopId, "JWC", fy) + 1;
  // The number is stored as used before the challan is built, so the next challan of that year
  // gets the one after it, as JWC/2627/1 and then JWC/2627/2.
  setLastSequence(c.app, c.shopId, "JWC", fy, n);
  // The party's name, GSTIN and state are copied in, so the paper and ITC-04 keep what held when
  // the challan was written, even if the contact changes later.
  json ch = {{"id", newId("jw_")}, {"number", "JWC/" + fy + "/" + std::to_string(n)}, {"direction", direction}, {"contactId", contactId},
             {"workerName", party->value("displayName", party->value("name", ""))}, {"workerGstin", textOr(*party, "gstin")},
             {"workerState", stateOfContact(*party)}, {"goodsKind", kind}, {"process", nullIfEmpty(optText(b, "process", 80))},
             {"sentOn", sentOn}, {"vehicleNo", nullIfEmpty(optText(b, "vehicleNo", 20))}, {"ewayBillNumber", nullIfEmpty(eway)},
             {"notes", nullIfEmpty(optText(b, "notes", 500))}, {"declaredPlace", out && optBool(b, "declaredPlace").value_or(false)},
             {"status", "OPEN"}, {"lines", lines}, {"entries", json::array()}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
  // The whole quantity leaves stock at once. Entries then put back what returns, and cancel puts
  // back all of it.
  for (auto& l : ch["lines"]) moveStock(c, ch, l, intOr(l, "qtyMillis"), -1);
  c.app.putDoc(CHALLANS, c.shopId, ch);
  c.status = 201;
  return json{{"id", ch["id"]}, {"number", ch["number"]}};
}

// Adds one movement to a line of an open challan. The quantity is held against countsOf, stock
// moves for goods that came back, and the challan closes when nothing is left.
json addEntry(Ctx& c) {
  needWriter(c);
  auto ch = challanOr404(c, c.params[0]);
  if (textOr(ch, "status") != "OPEN") throw ApiFail{409, "Entries are added while the challan is open.", "NOT_OPEN"};
  auto lineId = needString(c.body, "lineId", 80);
  auto counts = countsOf(ch);
  // Points into ch, so the lines must not be changed while it is in use.
  const json* line = nullptr;
  for (auto& l : ch["lines"])
    if (textOr(l, "id") == lineId) line = &l;
  if (!line) bad("Pick the goods of this challan", "lineId");
  auto kind = needString(c.body, "kind", 10);
  if (!MOVES.count(kind)) bad("kind is RETURNED, WASTE or SOLD", "kind");
  bool out = textOr(ch, "direction") == "OUT";
  if (kind == "SOLD" && !out) bad("Goods received to process are not the shop's to sell", "kind");
  auto q = thousandths(c.body.value("quantity", json()));
  if (!q) bad("Give the quantity as a number above zero, up to 3 decimals", "quantity");
  // Keeps each line from going below zero. With 50 sent, 45 back and 3 lost, 2 is taken and 2.001
  // is refused as 2001 > 2000. Exactly what is left is allowed.
  if (*q > counts[lineId].left()) bad("More than is still with the job worker (" + qtyText(counts[lineId].left()) + ")", "quantity");
  auto on = needString(c.body, "returnedOn", 10);
  if (!dayNumber(on)) bad("returnedOn must be a day like 2026-11-14", "returnedOn");
  // An entry dated before the goods left could fall in an ITC-04 period that ends before the
  // challan's own day.
  if (on < textOr(ch, "sentOn") || on > c.app.todayIst()) bad("The day is from the challan's day to today", "returnedOn");
  json e = {{"id", newId("je_")}, {"lineId", lineId}, {"kind", kind}, {"qtyMillis", *q}, {"returnedOn", on}, {"voided", false},
            {"at", c.app.nowIso()}, {"by", c.userId}};
  // Goods lost or sold left stock when the challan was written, so only what came back moves it
  // again.
  if (kind == "RETURNED") moveStock(c, ch, *line, *q, +1);
  ch["entries"].push_back(e);
  // Counted after the new entry is in. Lost and sold goods close a challan just as returned ones
  // do.
  if (stillOut(ch) == 0) ch["status"] = "CLOSED";
  c.app.putDoc(CHALLANS, c.shopId, ch);
  c.status = 201;
  return json{{"id", e["id"]}};
}

// Marks an entry voided instead of removing it, so the record with its reason stays. Works on a
// closed challan too, since undoing an entry is how one is opened again.
void voidEntry(Ctx& c) {
  needWriter(c);
  auto ch = challanOr404(c, c.params[0]);
  if (textOr(ch, "status") == "CANCELLED") throw ApiFail{409, "The challan is cancelled.", "CANCELLED"};
  auto reason = trimmed(needString(c.body, "reason", 300));
  for (auto& e : ch["entries"]) {
    if (textOr(e, "id") != c.params[1]) continue;
    // A second void would take the same goods out of stock twice.
    if (e.value("voided", false)) throw ApiFail{409, "That entry is cancelled already.", "ALREADY_VOIDED"};
    e["voided"] = true;
    e["voidReason"] = reason;
    e["voidedAt"] = c.app.nowIso();
    // Turns round what addEntry did to stock. Lost or sold goods moved none, so there is nothing
    // to undo for them.
    if (textOr(e, "kind") == "RETURNED")
      for (auto& l : ch["lines"])
        if (textOr(l, "id") == textOr(e, "lineId")) moveStock(c, ch, l, intOr(e, "qtyMillis"), -1);
    // Goods counted back are out again: the challan is open once more.
    if (textOr(ch, "status") == "CLOSED") ch["status"] = "OPEN";
    c.app.putDoc(CHALLANS, c.shopId, ch);
    return;
  }
  // Reached only when no entry has the id, as the loop returns once it has stored the change.
  throw ApiFail{404, "No such entry on this challan.", "NOT_FOUND"};
}

// Moves the due day of an open challan. This asks for the owner or an admin, where the other
// changes ask for someone who keeps the stock.
void extend(Ctx& c) {
  c.needRole({"owner", "admin"});
  auto ch = challanOr404(c, c.params[0]);
  if (textOr(ch, "status") != "OPEN") throw ApiFail{409, "Only an open challan's due day can move.", "NOT_OPEN"};
  auto due = dueOf(ch);
  if (due.empty()) throw ApiFail{409, "These goods have no time limit.", "NO_LIMIT"};
  auto day = needString(c.body, "newDueOn", 10);
  if (!dayNumber(day)) bad("newDueOn must be a day like 2027-11-14", "newDueOn");
  // Measured against the day now in force, which may itself be an extension, so the day can only
  // stay or move later. The same day is let through.
  if (day < due) bad("The new due day is not before the current one (" + due + ")", "newDueOn");
  ch["extendedTo"] = day;
  ch["extendReason"] = trimmed(needString(c.body, "reason", 300));
  ch["extendedBy"] = c.userId;
  c.app.putDoc(CHALLANS, c.shopId, ch);
}

// Works on open and closed challans alike, but only once every entry is voided. The goods are then
// all out again, so putting back the full quantity of each line leaves stock as if nothing had
// been sent.
void cancel(Ctx& c) {
  needWriter(c);
  auto ch = challanOr404(c, c.params[0]);
  if (textOr(ch, "status") == "CANCELLED") throw ApiFail{409, "The challan is cancelled already.", "CANCELLED"};
  // With a return of 45 still counted, putting back the full 50 would add those 45 a second time.
  for (auto& e : ch["entries"])
    if (!e.value("voided", false)) throw ApiFail{409, "Cancel every entry of the challan first.", "HAS_ENTRIES"};
  ch["cancelReason"] = trimmed(needString(c.body, "reason", 300));
  ch["status"] = "CANCELLED";
  for (auto& l : ch["lines"]) moveStock(c, ch, l, intOr(l, "qtyMillis"), +1);
  c.app.putDoc(CHALLANS, c.shopId, ch);
}

// The newest day comes first, and challans of the same day are ordered by when they were written.
json list(Ctx& c) {
  auto status = c.query("status");
  if (!status.empty() && status != "OPEN") bad("status is OPEN or none", "status");
  auto all = c.app.listDocs(CHALLANS, c.shopId);
  std::stable_sort(all.begin(), all.end(), [](const json& a, const json& b) {
    return std::make_pair(textOr(a, "sentOn"), textOr(a, "createdAt")) > std::make_pair(textOr(b, "sentOn"), textOr(b, "createdAt"));
  });
  std::vector<json> rows;
  int64_t overdue = 0, soon = 0;
  for (auto& ch : all) {
    auto r = rowOf(c, ch);
    // Both counts are taken before the status filter, so they are the same whichever list is asked
    // for. Closed and cancelled challans add nothing, as dueState marks only open ones.
    overdue += r["overdue"].get<bool>();
    soon += r["dueSoon"].get<bool>();
    if (status.empty() || textOr(ch, "status") == "OPEN") rows.push_back(r);
  }
  auto reply = pageOf(rows, c, 50, 100);
  reply["overdueCount"] = overdue;
  reply["dueSoonCount"] = soon;
  return reply;
}

// The share of a line's value that a part of its quantity carries.
int64_t valueOfPart(const json& line, int64_t millis) {
  // A line with no quantity carries no value, and the division below must not meet a zero.
  auto sent = intOr(line, "qtyMillis");
  if (sent <= 0) return 0;
  // The product can pass what 64 bits hold: a value near 10^11 times a quantity near 10^13 is
  // about 10^24.
  auto v = static_cast<__int128>(intOr(line, "valuePaise")) * millis;
  return static_cast<int64_t>((v * 2 + sent) / (sent * 2));  // rounded half up
}

// Builds the four tables in one pass over the challans, oldest first. Each row is put under the
// period by its own day: sent goods by sentOn, entries by returnedOn, and what is not back by the
// count at the period's end.
json itc04(Ctx& c) {
  std::string from, to, dueBy;
  auto fy = c.query("fy"), period = c.query("period", "H1");
  if (!jobchallans::itc04Span(fy, period, from, to, dueBy)) bad("Give the year as 2026-27 and the period as H1, H2 or YEAR", "fy");
  json t4 = json::array(), t5a = json::array(), t5c = json::array(), left = json::array();
  int64_t sentValue = 0, leftValue = 0, lateCount = 0;
  auto all = c.app.listDocs(CHALLANS, c.shopId);
  std::stable_sort(all.begin(), all.end(), [](const json& a, const json& b) { return textOr(a, "sentOn") < textOr(b, "sentOn"); });
  for (auto& ch : all) {
    // A challan sent before the period stays in, as its goods may come back or still be out within
    // it. Closed ones stay too; those sent after the period do not.
    if (textOr(ch, "direction") != "OUT" || textOr(ch, "status") == "CANCELLED" || textOr(ch, "sentOn") > to) continue;
    // Makes a row of the same shape for all four tables, so itc04Csv can print them with one loop.
    auto row = [&](const json& l, int64_t millis, bool loss, const json& on, int64_t value) {
      return json{{"challanNumber", ch["number"]}, {"challanDate", ch["sentOn"]}, {"jobWorker", ch["workerName"]},
                  {"jobWorkerGstin", nullIfEmpty(textOr(ch, "workerGstin"))}, {"description", l["description"]}, {"lossOrWaste", loss},
                  {"hsn", l.value("hsn", json())}, {"unit", l["unit"]}, {"quantity", qtyText(millis)}, {"entryDate", on}, {"valuePaise", value}};
    };
    std::map<std::string, const json*> lineOf;
    for (auto& l : ch["lines"]) lineOf[textOr(l, "id")] = &l;
    // Table 4 holds only what was sent within the period; an older challan was listed in the
    // period it was sent in.
    if (textOr(ch, "sentOn") >= from)
      for (auto& l : ch["lines"]) {
        t4.push_back(row(l, intOr(l, "qtyMillis"), false, nullptr, intOr(l, "valuePaise")));
        sentValue += intOr(l, "valuePaise");
      }
    for (auto& e : ch["entries"]) {
      auto on = textOr(e, "returnedOn");
      if (e.value("voided", false) || on < from || on > to || !lineOf.count(textOr(e, "lineId"))) continue;
      auto& l = *lineOf[textOr(e, "lineId")];
      // Lost goods go into table 5A with what came back, told apart by lossOrWaste; only sales go
      // into 5C.
      auto q = intOr(e, "qtyMillis");
      (textOr(e, "kind") == "SOLD" ? t5c : t5a).push_back(row(l, q, textOr(e, "kind") == "WASTE", on, valueOfPart(l, q)));
    }
    // Counts entries up to the last day of the period, so goods that came back later still show as
    // out at its end.
    auto atEnd = countsOf(ch, to);
    // For a period still running, lateness is judged by today: with to at 2027-03-31 and today at
    // 2026-12-01, goods due on 2027-01-15 are not late yet.
    auto due = dueOf(ch), endOrToday = std::min(to, c.app.todayIst());
    bool late = false;
    for (auto& l : ch["lines"]) {
      auto n = atEnd[textOr(l, "id")].left();
      if (n <= 0) continue;
      auto v = valueOfPart(l, n);
      left.push_back(row(l, n, false, nullptr, v));
      leftValue += v;
      // Set once for the challan however many of its lines are out, as the review note counts
      // challans.
      late = late || (!due.empty() && due < endOrToday);
    }
    lateCount += late;
  }
  json review = nullptr;
  if (lateCount > 0)
    review = std::to_string(lateCount) + (lateCount == 1 ? " challan's goods were" : " challans' goods were") +
             " not back within the time limit by the end of the period: they are treated as supplied. Check them with your CA before filing.";
  return {{"rule", "ITC-04 lists the goods you sent to job workers, what came back and what was supplied from their place. "
                   "Shops with a turnover above Rs 5 crore file it every half-year, others once a year (rule 45(3) of the CGST Rules)."},
          {"from", from}, {"to", to}, {"dueBy", dueBy}, {"totals", {{"sentValuePaise", sentValue}, {"notBackValuePaise", leftValue}}},
          {"reviewNote", review}, {"table4Sent", t4}, {"table5aReceivedBack", t5a}, {"table5cSuppliedFromJobWorker", t5c}, {"notBackAtPeriodEnd", left}};
}

// A spreadsheet cell: quoted when it holds a comma, quote or line break; a leading = + - @ is made
// plain text so a party's name cannot become a formula.
std::string csvCell(const std::string& raw) {
  std::string s = raw;
  // Done before the quoting test, so a cell that needs both gets the apostrophe inside its quotes.
  if (!s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@' || s[0] == '\t' || s[0] == '\r')) s = "'" + s;
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string o = "\"";
  for (char ch : s) {
    // A quote within a quoted cell is written twice, as CSV readers expect.
    if (ch == '"') o += '"';
    o += ch;
  }
  return o + "\"";
}

// Meant for amounts that are not negative. The paise keep two digits: 8000 gives "80.00" and 205
// gives "2.05".
std::string rupees(int64_t paise) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(paise / 100), static_cast<long long>(paise % 100));
  return buf;
}

// Flattens the tables into one sheet whose first column names the table. The cells below must keep
// the order of this heading.
std::string itc04Csv(const json& data) {
  std::string out = "Table,Challan no.,Challan date,Job worker,Job worker GSTIN,Goods,Loss or waste,HSN,Unit,Quantity,Entry date,Value (Rs)\r\n";
  // The keys are those of the reply of itc04, so a table renamed there must be renamed here.
  const std::pair<const char*, const char*> tables[] = {{"table4Sent", "4"}, {"table5aReceivedBack", "5A"}, {"table5cSuppliedFromJobWorker", "5C"},
                                                        {"notBackAtPeriodEnd", "Not back"}};
  for (auto& [key, name] : tables)
    for (auto& r : data[key]) {
      std::vector<std::string> cells = {name, textOr(r, "challanNumber"), textOr(r, "challanDate"), textOr(r, "jobWorker"), textOr(r, "jobWorkerGstin"),
                                        textOr(r, "description"), r.value("lossOrWaste", false) ? "Yes" : "No", textOr(r, "hsn"), textOr(r, "unit"),
                                        textOr(r, "quantity"), textOr(r, "entryDate"), rupees(intOr(r, "valuePaise"))};
      for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + csvCell(cells[i]);
      out += "\r\n";
    }
  return out;
}

// Lays out one challan for print from the stored document, so it needs no entries or counts: it
// shows what was sent and not what is left.
paper::Paper challanPaper(Ctx& c, const json& ch) {
  paper::Paper p;
  auto shop = c.app.getDoc("businesses", c.shopId);
  bool out = textOr(ch, "direction") == "OUT";
  p.title = out ? "Job-work challan (goods sent for job work)" : "Job-work challan (goods received to process)";
  // The first line is there even when the business is not found, as an empty text; signFor below
  // reads it by index.
  p.shop = {shop ? textOr(*shop, "tradeName") : ""};
  if (shop && !textOr(*shop, "gstin").empty()) p.shop.push_back("GSTIN " + textOr(*shop, "gstin"));
  p.meta = {{"Challan no.", textOr(ch, "number")}, {"Date", paper::dayText(textOr(ch, "sentOn"))}};
  auto due = dueOf(ch);
  // Shows the day in force, with any extension, while the printed note states the general limits.
  p.meta.push_back({"To come back by", due.empty() ? "No time limit" : paper::dayText(due)});
  if (!textOr(ch, "vehicleNo").empty()) p.meta.push_back({"Vehicle no.", textOr(ch, "vehicleNo")});
  if (!textOr(ch, "ewayBillNumber").empty()) p.meta.push_back({"E-way bill", textOr(ch, "ewayBillNumber")});
  std::vector<std::string> party = {textOr(ch, "workerName")};
  party.push_back(textOr(ch, "workerGstin").empty() ? "Not registered for GST" : "GSTIN " + textOr(ch, "workerGstin"));
  p.parties = {{out ? "Job worker" : "Owner of the goods", party}};
  if (!textOr(ch, "process").empty()) p.parties.push_back({"Process", {textOr(ch, "process")}});
  p.columns = {{"#", 0.4, true}, {"Goods", 3}, {"HSN", 1}, {"Quantity", 1.2, true}, {"Value", 1.4, true}};
  int64_t total = 0;
  int i = 0;
  for (auto& l : ch["lines"]) {
    total += intOr(l, "valuePaise");
    p.rows.push_back({{std::to_string(++i), textOr(l, "description"), textOr(l, "hsn"), qtyText(intOr(l, "qtyMillis")) + " " + textOr(l, "unit"),
                       paper::moneyText(intOr(l, "valuePaise"))}, ""});
  }
  p.totals = {{"Value of the goods", paper::moneyText(total), true}};
  p.notes = {{"", {out ? "Goods sent for job work under section 143 of the CGST Act; not a supply. Inputs are to come back within one year and "
                         "capital goods within three years of this day."
                       : "Goods received for job work; they remain the owner's."}}};
  // A cancelled challan can still be printed, and then carries its reason.
  if (textOr(ch, "status") == "CANCELLED") p.notes.push_back({"Cancelled", {textOr(ch, "cancelReason")}});
  p.signFor = p.shop[0];
  return p;
}

}  // namespace

// The reading routes ask for inventory.read and the changing ones for inventory.write; the
// handlers that write check the person again through needWriter or needRole.
void registerJobChallans(App& app) {
  const RouteOpts read{true, "inventory.read"}, write{true, "inventory.write"};
  app.route("GET", "/manufacturing/jobwork", list, read);
  app.route("GET", "/manufacturing/jobwork/itc04", itc04, read);
  // Runs the same report as the JSON route, so both show the same figures, and answers through
  // fileBody instead of the returned json.
  app.route("GET", "/manufacturing/jobwork/itc04/csv", [](Ctx& c) {
    auto data = itc04(c);
    c.fileType = "text/csv; charset=utf-8";
    c.fileBody = itc04Csv(data);
    return json();
  }, read);
  app.route("GET", "/manufacturing/jobwork/{id}", [](Ctx& c) { return viewOf(c, challanOr404(c, c.params[0])); }, read);
  app.route("GET", "/manufacturing/jobwork/{id}/pdf", [](Ctx& c) {
    auto ch = challanOr404(c, c.params[0]);
    c.fileType = "application/pdf";
    c.fileBody = paper::pdfOf({challanPaper(c, ch)}, "A4");
    return json();
  }, read);
  app.route("POST", "/manufacturing/jobwork", create, write);
  app.route("POST", "/manufacturing/jobwork/{id}/entries", addEntry, write);
  app.route("POST", "/manufacturing/jobwork/{id}/entries/{id}/void", [](Ctx& c) { voidEntry(c); return json(nullptr); }, write);
  app.route("POST", "/manufacturing/jobwork/{id}/declare-place", [](Ctx& c) {
    needWriter(c);
    auto ch = challanOr404(c, c.params[0]);
    if (textOr(ch, "direction") != "OUT" || textOr(ch, "status") == "CANCELLED")
      throw ApiFail{409, "A place is declared for goods sent out on a challan that is not cancelled.", "NOT_OUT"};
    // No route here sets it back to false. Setting it twice changes nothing.
    ch["declaredPlace"] = true;
    c.app.putDoc(CHALLANS, c.shopId, ch);
    return json(nullptr);
  }, write);
  app.route("POST", "/manufacturing/jobwork/{id}/extend", [](Ctx& c) { extend(c); return json(nullptr); }, write);
  app.route("POST", "/manufacturing/jobwork/{id}/cancel", [](Ctx& c) { cancel(c); return json(nullptr); }, write);
}

}  // namespace dc
