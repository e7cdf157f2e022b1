// A warehouse or cold store: a storage lot holds a depositor's goods in bags for a season at a rent
// per bag. Entries record bags received and delivered, money lent against the stock and loans paid
// back with interest; a wrong entry is voided with its reason, never deleted. The rent of delivered
// bags, or of every bag at season end, is drafted as a sales bill; storage of farm produce is billed
// without GST, storage of other goods is taxed and flagged for checking. A closed lot takes no more
// entries but can still be billed and its statement printed.
#include "family_warehouse.h"
#include "body_fields.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "billing.h"
#include "money.h"
#include "server.h"

namespace dc {

namespace warehouse {

// Keeps storage lots as single documents, each with its entries and bills inside as arrays.
// Balances, interest and unbilled rent are not stored: figuresOf works them out from those arrays
// whenever a lot is shown, listed, changed by an entry or billed. A write handler checks the user,
// loads the lot, validates the body, changes its copy and saves it with putDoc last, so a refusal
// leaves the lot as it was. New entries are checked against the figures before them, a void
// against the figures after it. Day texts pass through dayNumber, which gives nullopt for anything
// that is not a day.
std::optional<int64_t> dayNumber(const std::string& s) { return isDayText(s) ? std::optional<int64_t>(dayNumberOf(s)) : std::nullopt; }

// Bags are plain sums, while money entries are walked in date order for interest. With 100 bags
// in, 40 out and 30 billed, the balance is 60, the delivered bags left to bill are 10 and the
// season bags left are 70.
Figures figuresOf(const nlohmann::json& lot, const std::string& asOn) {
  Figures f;
  auto today = dayNumber(asOn).value_or(0);
  // A static empty array lets both branches give a reference, so the entries are not copied.
  static const nlohmann::json NONE = nlohmann::json::array();
  auto it = lot.find("entries");
  const auto& entries = it != lot.end() && it->is_array() ? *it : NONE;  // pointers below point into it
  std::vector<const nlohmann::json*> money;
  for (auto& e : entries) {
    // A voided entry stays in the array but counts for nothing here.
    if (!e.value("voidedAt", nlohmann::json()).is_null()) continue;
    auto kind = textOr(e, "kind");
    if (kind == "IN") f.bagsIn += intOr(e, "bags");
    else if (kind == "OUT") f.bagsOut += intOr(e, "bags");
    else money.push_back(&e);
  }
  f.bagsBalance = f.bagsIn - f.bagsOut;
  // Entries may be added with past dates, so array order is not date order. Day texts of the form
  // 2026-05-01 sort by date as they stand, and the stable sort keeps entries of one day in the
  // order they were added.
  std::stable_sort(money.begin(), money.end(), [](auto* a, auto* b) { return textOr(*a, "onDate") < textOr(*b, "onDate"); });
  // Paise-days of loan outstanding, so the interest is rounded once and not day by day.
  __int128 paiseDays = 0;
  // last may start at 0 because no days are counted until the principal is above 0.
  int64_t principal = 0, interestPaid = 0, last = 0;
  for (auto* e : money) {
    // An entry whose date cannot be read counts as of today and so adds no days of its own.
    auto day = dayNumber(textOr(*e, "onDate")).value_or(today);
    // In date order, so a day is never before the last one.
    if (principal > 0) paiseDays += static_cast<__int128>(principal) * (day - last);
    last = day;
    auto amount = intOr(*e, "amountPaise");
    if (textOr(*e, "kind") == "LOAN") {
      principal += amount;
    } else {
      // Only the amount lowers the principal; the interest part is summed apart and set against
      // the accrued interest below.
      principal -= amount;
      interestPaid += intOr(*e, "interestPaise");
    }
  }
  // Adds the stretch from the last money entry to today, which the loop does not reach.
  if (principal > 0 && today > last) paiseDays += static_cast<__int128>(principal) * (today - last);
  auto bps = intOr(lot, "interestBps");
  // Simple interest on a 365 day year, with the rate in basis points. A loan of 100000 paise at
  // 1200 for 73 days gives 7300000 paise-days, and 7300000 * 1200 / 3650000 = 2400 paise. Adding
  // half of YEAR first rounds to the nearest paisa.
  const __int128 YEAR = 365 * 10000;
  auto accrued = static_cast<int64_t>((paiseDays * bps + YEAR / 2) / YEAR);
  f.principalPaise = principal;
  // Interest paid beyond what has accrued shows as 0 due, not as a credit.
  f.interestDuePaise = std::max<int64_t>(0, accrued - interestPaid);

  // Bills of both kinds count together, so a bag billed once is not offered again under the other
  // basis.
  for (auto& b : lot.value("bills", nlohmann::json::array())) f.billedBags += intOr(b, "bags");
  auto rate = intOr(lot, "ratePerBagPaise");
  // After a season-end bill for all 100 bags with 40 delivered, 40 - 100 is held at 0, and later
  // deliveries add nothing to bill.
  f.deliveredBags = std::max<int64_t>(0, f.bagsOut - f.billedBags);
  f.seasonBags = std::max<int64_t>(0, f.bagsIn - f.billedBags);
  f.deliveredPaise = f.deliveredBags * rate;
  f.seasonPaise = f.seasonBags * rate;
  return f;
}

}  // namespace warehouse

namespace {

using warehouse::dayNumber;
using warehouse::figuresOf;

const char* const LOTS = "warehouseLots";
const char* const SERVICES = "service-items";
// These bound one input, not a lot's totals. Both at once, as bags times rate, make 2 * 10^16,
// which fits in int64_t.
constexpr int64_t MOST_MONEY = 2'000'000'000;
constexpr int64_t MOST_BAGS = 10'000'000;
const std::set<std::string> KINDS = {"CEREALS", "PULSES", "FRUITS", "VEGETABLES", "SEEDS", "OTHER"};
const std::set<std::string> ENTRY_KINDS = {"IN", "OUT", "LOAN", "REPAY"};

// Being noreturn, it lets callers use a value right after the check that would have refused it, as
// addEntry does with the parsed day.
[[noreturn]] void bad(const std::string& message, const char* field, const char* code = "FIELD_VALUE") {
  throw ApiFail{400, message, code, {{"field", field}}};
}

// The raw text gets a looser bound, 340 for a field of 80, and the real limit is applied after
// trimming, so blanks around the text do not count against it. A missing field reads as "".
std::string optText(const json& body, const char* field, size_t most) {
  auto t = trimmed(optString(body, field, most * 4 + 20).value_or(""));
  if (t.size() > most) bad(std::string(field) + " is at most " + std::to_string(most) + " characters", field, "FIELD_TOO_LONG");
  return t;
}

json nullIfEmpty(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

// Both ends are allowed: a least of 1 refuses 0, a least of 0 takes it.
int64_t amountOf(const json& b, const char* field, int64_t least, int64_t most) {
  auto v = needInt(b, field);
  if (v < least || v > most) bad(std::string(field) + " must be from " + std::to_string(least) + " to " + std::to_string(most), field);
  return v;
}

// Missing and null both read as 0; a value that is present must still be in range.
int64_t optAmount(const json& b, const char* field, int64_t most) {
  if (!b.contains(field) || b[field].is_null()) return 0;
  return amountOf(b, field, 0, most);
}

void needWriter(Ctx& c) { dc::body::needWriter(c, "Only someone who can bill may change storage lots."); }

json lotOr404(Ctx& c, const std::string& id) { return dc::body::shopDocOr404(c, LOTS, id, "No such storage lot."); }

// Guards edits, new entries, voids and closing. Billing and the statement do not call it.
void needOpen(const json& lot) {
  if (textOr(lot, "status") != "OPEN") throw ApiFail{409, "This lot is closed: it takes no more entries or changes.", "LOT_CLOSED"};
}

// A contact without a type counts as a customer. Deleted contacts and vendors get the same answer
// as an unknown id.
json depositorOr422(Ctx& c, const std::string& id) {
  auto p = c.app.shopDocRef("contacts", c.shopId, id);
  if (!p || !p->value("deletedAt", json()).is_null() || p->value("type", "CUSTOMER") == "VENDOR")
    throw ApiFail{422, "That customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "depositorContactId"}, {"id", id}}};
  return *p;
}

// Every kind but OTHER is exempt, so a kind added to KINDS becomes exempt unless this line changes
// too.
bool exemptKind(const std::string& kind) { return kind != "OTHER"; }

// Starts from the stored lot and adds the figures as of today. The bills are rebuilt with four
// fields each, which leaves out the rate kept with them.
json view(Ctx& c, const json& lot) {
  auto today = c.app.todayIst();
  auto f = figuresOf(lot, today);
  json v = lot;
  v.erase("bills");
  v["bagsIn"] = f.bagsIn;
  v["bagsOut"] = f.bagsOut;
  v["bagsBalance"] = f.bagsBalance;
  v["principalPaise"] = f.principalPaise;
  v["interestDuePaise"] = f.interestDuePaise;
  v["asOn"] = today;
  v["rentDelivered"] = {{"paise", f.deliveredPaise}, {"bags", f.deliveredBags}};
  v["rentSeasonEnd"] = {{"paise", f.seasonPaise}, {"bags", f.seasonBags}};
  bool exempt = exemptKind(textOr(lot, "goodsKind"));
  v["gstExempt"] = exempt;
  v["gstReview"] = !exempt;
  json bills = json::array();
  for (auto& b : lot.value("bills", json::array()))
    bills.push_back({{"invoiceId", b["invoiceId"]}, {"basis", b["basis"]}, {"bags", b["bags"]}, {"at", b["at"]}});
  v["bills"] = bills;
  return v;
}

// The keys read with [] must exist, since the lot is const; creating a lot sets all of them.
// chamber goes through value() and may be null.
json rowOf(Ctx& c, const json& lot) {
  auto f = figuresOf(lot, c.app.todayIst());
  return {{"id", lot["id"]}, {"number", lot["number"]}, {"status", lot["status"]}, {"depositorName", lot["depositorName"]},
          {"commodity", lot["commodity"]}, {"chamber", lot.value("chamber", json())}, {"bagsBalance", f.bagsBalance},
          {"principalPaise", f.principalPaise}, {"interestDuePaise", f.interestDuePaise},
          {"rentSeasonEnd", {{"paise", f.seasonPaise}, {"bags", f.seasonBags}}}};
}

// Shared by create and PATCH, so a PATCH replaces all these fields and does not merge. The goods,
// season and rate must be sent again, and optional fields left out fall back: goodsKind to
// VEGETABLES, interestBps to 0, the others to null.
void applyBody(const json& b, json& lot) {
  auto commodity = optText(b, "commodity", 80);
  if (commodity.empty()) bad("Write the goods", "commodity", "FIELD_REQUIRED");
  auto kind = optText(b, "goodsKind", 20);
  if (kind.empty()) kind = "VEGETABLES";
  if (!KINDS.count(kind)) bad("goodsKind is one of CEREALS, PULSES, FRUITS, VEGETABLES, SEEDS, OTHER", "goodsKind");
  auto season = optText(b, "season", 20);
  if (season.empty()) bad("Write the season", "season", "FIELD_REQUIRED");
  lot["commodity"] = commodity;
  lot["goodsKind"] = kind;
  lot["season"] = season;
  // figuresOf multiplies by the rate stored now, so a new rate applies to every bag not billed
  // yet. Bills already made keep the rate they were made with.
  lot["ratePerBagPaise"] = amountOf(b, "ratePerBagPaise", 0, MOST_MONEY);
  // In basis points, so at most 100 percent a year. A change reworks the interest from the first
  // loan on, because it is not stored by period.
  lot["interestBps"] = optAmount(b, "interestBps", 10000);
  lot["chamber"] = nullIfEmpty(optText(b, "chamber", 30));
  // null and 0 both mean no lending limit: addEntry looks at it only when it is above 0.
  lot["loanPerBagPaise"] = b.contains("loanPerBagPaise") && !b["loanPerBagPaise"].is_null() ? json(amountOf(b, "loanPerBagPaise", 0, MOST_MONEY)) : json(nullptr);
  lot["notes"] = nullIfEmpty(optText(b, "notes", 300));
}

// Numbers run per shop and fiscal year. With a year text like 2026-27, the first lot is
// WHL/2627/1. The sequence is saved before the lot is, so a number is not handed out twice even if
// the save fails.
std::string nextNumber(Ctx& c) {
  auto fy = bill::fiscalYearOf(c.app.todayIst());
  auto n = lastSequence(c.app, c.shopId, "warehouseLot", fy) + 1;
  setLastSequence(c.app, c.shopId, "warehouseLot", fy, n);
  return "WHL/" + fy.substr(2, 2) + fy.substr(5, 2) + "/" + std::to_string(n);
}

json list(Ctx& c) {
  auto status = c.query("status");
  if (!status.empty() && status != "OPEN" && status != "CLOSED") bad("status is OPEN or CLOSED", "status");
  std::string search = trimmed(c.query("search"));
  // tolower is undefined for negative values, so each char goes through unsigned char first.
  std::transform(search.begin(), search.end(), search.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  std::vector<json> lots;
  for (auto& l : c.app.listDocs(LOTS, c.shopId)) {
    if (!status.empty() && textOr(l, "status") != status) continue;
    if (!search.empty()) {
      // The line breaks between the fields keep a search from matching across the end of one and
      // the start of the next.
      std::string hay = textOr(l, "number") + "\n" + textOr(l, "depositorName") + "\n" + textOr(l, "commodity") + "\n" + textOr(l, "chamber");
      std::transform(hay.begin(), hay.end(), hay.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
      if (hay.find(search) == std::string::npos) continue;
    }
    lots.push_back(l);
  }
  // Newest first, by the text of createdAt; lots made at the same moment keep the order they were
  // listed in.
  std::stable_sort(lots.begin(), lots.end(), [](const json& a, const json& b) { return textOr(a, "createdAt") > textOr(b, "createdAt"); });
  std::vector<json> rows;
  rows.reserve(lots.size());
  // The figures are worked out for every lot that matched, before pageOf takes out the page asked
  // for.
  for (auto& l : lots) rows.push_back(rowOf(c, l));
  return pageOf(rows, c, 50, 100);
}

// Only the count is limited to open lots. The sums take in closed ones too, since those can still
// hold unbilled rent or an unpaid loan.
json summary(Ctx& c) {
  int64_t open = 0, bags = 0, loan = 0, interest = 0, rent = 0;
  auto today = c.app.todayIst();
  for (auto& l : c.app.listDocs(LOTS, c.shopId)) {
    auto f = figuresOf(l, today);
    if (textOr(l, "status") == "OPEN") ++open;
    bags += f.bagsBalance;
    loan += f.principalPaise;
    interest += f.interestDuePaise;
    // The season figure: all bags received and not billed yet, whether delivered or not.
    rent += f.seasonPaise;
  }
  return {{"openLots", open}, {"bagsInside", bags}, {"loanPaise", loan}, {"interestDuePaise", interest}, {"rentUnbilledPaise", rent}};
}

// The figures of a lot with one entry more (or one voided) may not go below nothing.
void needSound(const json& lot, const std::string& today, const char* code) {
  // Voiding an entry of 50 bags in, in a lot with 100 in and 60 out, would leave 50 - 60 = -10 and
  // is refused. Voiding a loan that has been repaid in part fails on the principal in the same
  // way.
  auto f = figuresOf(lot, today);
  if (f.bagsBalance < 0)
    throw ApiFail{409, "That leaves fewer than 0 bags inside the lot.", code, {{"bagsBalance", f.bagsBalance}}};
  if (f.principalPaise < 0) throw ApiFail{409, "That is more than the loan outstanding.", code, {{"principalPaise", f.principalPaise}}};
}

// Checks the user, the lot and its status before the body, then holds the new entry against the
// lot's figures as they stand without it.
void addEntry(Ctx& c) {
  needWriter(c);
  auto lot = lotOr404(c, c.params[0]);
  needOpen(lot);
  auto& b = c.body;
  auto kind = optText(b, "kind", 10);
  if (!ENTRY_KINDS.count(kind)) bad("kind is one of IN, OUT, LOAN, REPAY", "kind");
  auto onDate = optText(b, "onDate", 10);
  auto day = dayNumber(onDate);
  auto today = c.app.todayIst();
  if (!day) bad("onDate must be a day like 2026-05-01", "onDate");
  // Past days are accepted, and figuresOf puts them in order. The day may be read here because
  // bad() has already thrown for text that is not a day.
  if (*day > *dayNumber(today)) bad("The date cannot be after today", "onDate");
  // Every entry has the same keys, with null where a figure does not apply; the statement prints a
  // blank for those.
  json e = {{"id", newId("we_")}, {"kind", kind}, {"onDate", onDate}, {"bags", nullptr}, {"amountPaise", nullptr}, {"interestPaise", nullptr},
            {"vehicleNo", nullIfEmpty(optText(b, "vehicleNo", 20))}, {"note", nullIfEmpty(optText(b, "note", 200))},
            {"voidedAt", nullptr}, {"voidReason", nullptr}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
  auto before = figuresOf(lot, today);
  if (kind == "IN" || kind == "OUT") {
    e["bags"] = amountOf(b, "bags", 1, MOST_BAGS);
    // Compared with all bags now inside, whatever day the entry is dated.
    if (kind == "OUT" && e["bags"].get<int64_t>() > before.bagsBalance)
      throw ApiFail{422, "Only " + std::to_string(before.bagsBalance) + " bags are inside this lot.", "TOO_MANY_BAGS", {{"bagsBalance", before.bagsBalance}}};
  } else if (kind == "LOAN") {
    auto amount = amountOf(b, "amountPaise", 1, MOST_MONEY);
    e["amountPaise"] = amount;
    // The lending limit is per bag still inside, on what will be outstanding.
    auto perBag = lot.value("loanPerBagPaise", json());
    // At 20000 paise a bag with 60 bags inside, the most is 1200000 in all; with 900000
    // outstanding, another 300000 may be lent. The limit is looked at only when lending, so a
    // later delivery is not held back by the loan.
    if (perBag.is_number_integer() && perBag.get<int64_t>() > 0 && before.principalPaise + amount > perBag.get<int64_t>() * before.bagsBalance)
      throw ApiFail{422, "That is more than you lend on the bags inside: at most " + std::to_string(perBag.get<int64_t>() * before.bagsBalance) + " paise in all.",
                    "LOAN_LIMIT", {{"mostPaise", perBag.get<int64_t>() * before.bagsBalance}}};
  } else {
    // Either part may be left out, so a depositor can pay interest alone. Only the principal part
    // is held to what is outstanding.
    auto amount = optAmount(b, "amountPaise", MOST_MONEY), interest = optAmount(b, "interestPaise", MOST_MONEY);
    if (amount + interest <= 0) bad("A repayment needs an amount or interest above 0", "amountPaise");
    if (amount > before.principalPaise)
      throw ApiFail{422, "That is more than the loan outstanding.", "MORE_THAN_LOAN", {{"principalPaise", before.principalPaise}}};
    e["amountPaise"] = amount;
    e["interestPaise"] = interest;
  }
  auto entries = lot.value("entries", json::array());
  entries.push_back(e);
  lot["entries"] = entries;
  c.app.putDoc(LOTS, c.shopId, lot);
  c.status = 201;
}

// The path names the entry and not its lot, so the shop's lots are searched until the id turns up.
// Entries of a closed lot cannot be voided.
void voidEntry(Ctx& c) {
  needWriter(c);
  auto reason = optText(c.body, "reason", 200);
  if (reason.size() < 3) bad("Say why the entry is wrong (at least 3 characters)", "reason", "FIELD_REQUIRED");
  for (auto& l : c.app.listDocs(LOTS, c.shopId)) {
    auto entries = l.value("entries", json::array());
    for (auto& e : entries) {
      if (textOr(e, "id") != c.params[0]) continue;
      json lot = l;
      needOpen(lot);
      if (!e.value("voidedAt", json()).is_null()) throw ApiFail{409, "This entry is voided already.", "ALREADY_VOIDED"};
      // entries is a copy, so these marks are not stored until putDoc. They go into the lot before
      // needSound, which must see the figures without this entry.
      e["voidedAt"] = c.app.nowIso();
      e["voidReason"] = reason;
      lot["entries"] = entries;
      needSound(lot, c.app.todayIst(), "VOID_BREAKS");
      c.app.putDoc(LOTS, c.shopId, lot);
      return;
    }
  }
  throw ApiFail{404, "No such entry.", "NOT_FOUND", {{"id", c.params[0]}}};
}

// The service the rent is billed under: storage of farm produce is exempt from GST; storage of
// other goods is taxed, at the usual rate here, for the clerk to check on the draft.
std::string storageServiceId(Ctx& c, bool exempt) {
  const char* mark = exempt ? "EXEMPT" : "TAXED";
  // Found by its warehouseRent mark and not by name, so renaming the service does not break the
  // link. One switched off is passed over, and a new one is made in its place.
  for (auto& it : c.app.listDocs(SERVICES, c.shopId))
    if (textOr(it, "warehouseRent") == mark && it.value("isActive", true)) return it["id"].get<std::string>();
  // Made when no matching service is found. The selling price is 0 because each bill line carries
  // the lot's own rate; 1800 is 18 percent in basis points.
  json item = {{"id", newId("sv_")}, {"name", exempt ? "Storage rent (farm produce)" : "Storage rent"}, {"sacCode", "996729"}, {"unit", "NOS"},
               {"sellingPricePaise", 0}, {"defaultGstRateBps", exempt ? 0 : 1800}, {"isGstExempt", exempt}, {"isActive", true},
               {"warehouseRent", mark}, {"createdAt", c.app.nowIso()}};
  c.app.putDoc(SERVICES, c.shopId, item);
  return item["id"].get<std::string>();
}

// Needs the right to create invoices on top of the right to change lots. A closed lot is accepted.
// The draft is stored first and then noted on the lot, which takes its bags out of the next bill.
json billRent(Ctx& c) {
  needWriter(c);
  c.needBox("invoice.create");
  auto lot = lotOr404(c, c.params[0]);
  auto basis = optText(c.body, "basis", 20);
  if (basis != "DELIVERED" && basis != "SEASON_END") bad("basis is DELIVERED or SEASON_END", "basis");
  auto f = figuresOf(lot, c.app.todayIst());
  // With 100 bags in, 40 out and none billed, DELIVERED bills 40 and SEASON_END bills 100.
  // SEASON_END after that DELIVERED bill takes the other 60.
  auto bags = basis == "DELIVERED" ? f.deliveredBags : f.seasonBags;
  if (bags < 1) throw ApiFail{409, basis == "DELIVERED" ? "No delivered bag is left to bill." : "No bag is left to bill.", "NOTHING_TO_BILL"};
  bool exempt = exemptKind(textOr(lot, "goodsKind"));
  auto rate = intOr(lot, "ratePerBagPaise");
  std::string what = "Storage rent, lot " + textOr(lot, "number") + " (" + textOr(lot, "commodity") + "), season " + textOr(lot, "season") + ": " +
                     std::to_string(bags) + (basis == "DELIVERED" ? " bags delivered" : " bags");
  // The rate is given as before tax, so any GST comes on top of it.
  json lines = json::array({{{"serviceItemId", storageServiceId(c, exempt)}, {"quantity", std::to_string(bags)}, {"unitPricePaise", rate},
                             {"priceIncludesTax", false}, {"description", what}}});
  std::string notes = "Lot " + textOr(lot, "number") + ", rent " + std::to_string(bags) + " bags at " + bill::rupeesText(rate) + " a bag.";
  if (!exempt) notes += " Storage of these goods is taxed. Check the rate with your CA.";
  json draft = {{"contactId", lot["depositorContactId"]}, {"lines", lines}, {"invoiceDate", c.app.todayIst()}, {"notes", notes}};
  json inv = *storeDraftInvoice(c, draft);
  // Ties the invoice back to its lot; the entry added to bills below is the link the other way.
  inv["warehouseLotId"] = lot["id"];
  c.app.putDoc("invoices", c.shopId, inv);
  auto bills = lot.value("bills", json::array());
  // This record is what figuresOf counts as billed. Without it the same bags could be billed
  // again.
  bills.push_back({{"invoiceId", inv["id"]}, {"basis", basis}, {"bags", bags}, {"ratePerBagPaise", rate}, {"at", c.app.nowIso()}});
  lot["bills"] = bills;
  c.app.putDoc(LOTS, c.shopId, lot);
  c.status = 201;
  return json{{"invoiceId", inv["id"]}};
}

const char* kindWords(const std::string& k) {
  return k == "IN" ? "Bags received" : k == "OUT" ? "Bags delivered" : k == "LOAN" ? "Loan given" : "Loan repaid";
}

// The statement: the lot, every entry (voided ones marked) and where it stands today, as a PDF
// of as many A4 pages as the entries need.
void statementPdf(Ctx& c) {
  auto lot = lotOr404(c, c.params[0]);
  auto today = c.app.todayIst();
  auto f = figuresOf(lot, today);
  auto rs = [](int64_t p) { return "Rs " + bill::rupeesText(p); };
  // The heading's columns line up with the widths in the snprintf below: 11, 18, 9, 11 and 10
  // characters with a blank after each. Change them together.
  std::vector<std::string> rows = {
      "Lot statement " + textOr(lot, "number") + " (" + textOr(lot, "status") + ")",
      "Depositor: " + textOr(lot, "depositorName"),
      "Goods: " + textOr(lot, "commodity") + ", season " + textOr(lot, "season") +
          (textOr(lot, "chamber").empty() ? "" : ", chamber " + textOr(lot, "chamber")) + ", rent " + rs(intOr(lot, "ratePerBagPaise")) + " a bag",
      "",
      "Date        What happened      Bags      Amount      Interest   More"};
  for (auto& e : lot.value("entries", json::array())) {
    char line[160];
    auto kind = textOr(e, "kind");
    // The temporary strings behind c_str() live until the whole call ends, so the pointers are
    // good while snprintf reads them. Text too long for the buffer is cut, not overrun.
    std::snprintf(line, sizeof line, "%-11s %-18s %-9s %-11s %-10s", textOr(e, "onDate").c_str(), kindWords(kind),
                  e["bags"].is_number() ? std::to_string(e["bags"].get<int64_t>()).c_str() : "",
                  e["amountPaise"].is_number() ? bill::rupeesText(e["amountPaise"].get<int64_t>()).c_str() : "",
                  e["interestPaise"].is_number() && e["interestPaise"].get<int64_t>() > 0 ? bill::rupeesText(e["interestPaise"].get<int64_t>()).c_str() : "");
    std::string more;
    for (auto* k : {"vehicleNo", "note"})
      if (!textOr(e, k).empty()) more += (more.empty() ? "" : " / ") + textOr(e, k);
    // A voided entry is still printed with its figures, though the totals below leave it out.
    if (!e.value("voidedAt", json()).is_null()) more += std::string(more.empty() ? "" : " / ") + "VOIDED: " + textOr(e, "voidReason");
    rows.push_back(std::string(line) + " " + more);
  }
  rows.insert(rows.end(), {"",
                           "Bags received " + std::to_string(f.bagsIn) + ", delivered " + std::to_string(f.bagsOut) + ", inside " + std::to_string(f.bagsBalance),
                           "Loan outstanding " + rs(f.principalPaise) + ", interest due to " + today + " " + rs(f.interestDuePaise),
                           "Rent on delivered bags, not billed: " + rs(f.deliveredPaise) + " (" + std::to_string(f.deliveredBags) + " bags)",
                           "Rent if all bags are billed: " + rs(f.seasonPaise) + " (" + std::to_string(f.seasonBags) + " bags)"});
  // At 12 points a line starting from 800, the 44th row sits at 800 - 43 * 12 = 284, well inside
  // the page.
  constexpr size_t PER_PAGE = 44;
  // Rounds up: 51 rows give (51 + 43) / 44 = 2 pages.
  size_t pages = (rows.size() + PER_PAGE - 1) / PER_PAGE;
  // An object's number is its place in this list plus one. Object 2, the page tree, is left blank
  // until the page numbers are known.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (size_t p = 0; p < pages; ++p) {
    // Each page takes two numbers, itself and its contents, and the font comes after them all. Two
    // pages give 3 and 5 for the pages, 4 and 6 for their contents and 7 for the font.
    size_t pageObj = 3 + p * 2;
    kids += std::to_string(pageObj) + " 0 R ";
    std::string text = "BT /F1 9 Tf 40 800 Td 12 TL";
    for (size_t i = p * PER_PAGE; i < rows.size() && i < (p + 1) * PER_PAGE; ++i) text += " (" + pdfText(rows[i]) + ") Tj T*";
    text += " ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(pageObj + 1) +
                      " 0 R /Resources << /Font << /F1 " + std::to_string(3 + pages * 2) + " 0 R >> >> >>");
    // Length counts the bytes of text only, not the line break before endstream.
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  // Must be pushed last, because the pages already refer to it as 3 + pages * 2.
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  c.fileType = "application/pdf";
  c.fileBody = pdfFromObjects(objects);
}

}  // namespace

// Reading and changing ask for different rights, and the handlers that change something also call
// needWriter. addEntry, voidEntry and statementPdf return nothing themselves and leave their
// result in the context, so small lambdas supply the JSON value.
void registerWarehouse(App& app) {
  const RouteOpts read{true, "billing.read"}, write{true, "billing.write"};
  app.route("GET", "/warehouse/summary", summary, read);
  app.route("GET", "/warehouse/lots", list, read);
  app.route("GET", "/warehouse/lots/{id}", [](Ctx& c) { return view(c, lotOr404(c, c.params[0])); }, read);

  app.route("POST", "/warehouse/lots", [](Ctx& c) {
    needWriter(c);
    auto who = depositorOr422(c, optText(c.body, "depositorContactId", 100));
    // The depositor's name is copied in, so lists and statements need no contact lookup, and a
    // later rename does not reach the lot.
    json lot = {{"id", newId("wl_")}, {"status", "OPEN"}, {"depositorContactId", who["id"]},
                {"depositorName", who.value("displayName", textOr(who, "name"))}, {"entries", json::array()}, {"bills", json::array()},
                {"createdAt", c.app.nowIso()}, {"by", c.userId}};
    applyBody(c.body, lot);
    // Taken after applyBody, so a body that is refused does not use up a number.
    lot["number"] = nextNumber(c);
    c.app.putDoc(LOTS, c.shopId, lot);
    c.status = 201;
    return json{{"id", lot["id"]}, {"number", lot["number"]}};
  }, write);

  app.route("PATCH", "/warehouse/lots/{id}", [](Ctx& c) {
    needWriter(c);
    auto lot = lotOr404(c, c.params[0]);
    needOpen(lot);
    applyBody(c.body, lot);  // the depositor stays: a lot is one depositor's
    c.app.putDoc(LOTS, c.shopId, lot);
    return json{{"id", lot["id"]}, {"number", lot["number"]}};
  }, write);

  app.route("POST", "/warehouse/lots/{id}/entries", [](Ctx& c) { addEntry(c); return json(nullptr); }, write);
  app.route("POST", "/warehouse/entries/{id}/void", [](Ctx& c) { voidEntry(c); return json(nullptr); }, write);
  app.route("POST", "/warehouse/lots/{id}/bill", billRent, write);
  app.route("POST", "/warehouse/lots/{id}/close", [](Ctx& c) {
    needWriter(c);
    auto lot = lotOr404(c, c.params[0]);
    // Closing twice gives the 409 from needOpen. No route here sets a lot back to OPEN, and bags
    // or a loan still outstanding do not stop the closing.
    needOpen(lot);
    lot["status"] = "CLOSED";
    lot["closedAt"] = c.app.nowIso();
    c.app.putDoc(LOTS, c.shopId, lot);
    return json(nullptr);
  }, write);
  app.route("GET", "/warehouse/lots/{id}/statement", [](Ctx& c) { statementPdf(c); return json(); }, read);
}

}  // namespace dc
