// Supplier bills. A bill is saved once with its lines, freight, TCS, round-off, reverse-charge and
// input-credit choices and an optional first payment; the stand-in prices it with its own
// arithmetic (purchase_bill.h) and posts it to the ledger (creditors, input GST, purchases, the
// reverse-charge GST owed, the payment out). Taking the goods into stock is a step of its own, done
// once: a second receive finds the bill received and moves nothing. Afterwards only the header facts
// (supplier name, bill number, due day, input-credit choice) can be corrected.
//
// Stages: WITHDRAWN once withdrawn (family_purchase_bill_actions.cpp); else PAID once nothing is
// left to pay; else NEEDS_VENDOR while no supplier party is picked; else READY_TO_RECEIVE while
// lines linked to items wait to be taken in; else READY_TO_PAY. A bill is saved whole, so the
// stand-in keeps no DRAFT bills and no bill without items is NEEDS_ITEM.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <set>

#include "billing.h"
#include "ledger.h"
#include "purchase_bill.h"
#include "purchases.h"
#include "server.h"

namespace dc {

namespace {

// Collection the bills are stored in. The list route and the summary's SQL spell the same name out
// again, so a change has to be made in those places too.
const char* const BILLS = "purchaseBills";
const char* const PAYMENT_REFS = "purchasePayments";  // a payment's id -> its bill, for its undo
const std::vector<std::string> PAY_MODES = {"CASH", "UPI", "BANK", "CHEQUE", "CARD", "OTHER"};
// Values the stage filter of the list accepts. stageOf never yields DRAFT or NEEDS_ITEM, yet
// asking for them is no error; WITHDRAWN is not here, so asking for it is refused with 400.
const std::vector<std::string> STAGES = {"DRAFT", "NEEDS_VENDOR", "NEEDS_ITEM", "READY_TO_RECEIVE", "READY_TO_PAY", "PAID"};
const int MAX_LINES = 500;

// Reverse-charge categories and the first day each is in force.
struct RcmCategory { const char* code; const char* from; };
// Days are ISO text, so plain text comparison with the bill date puts them in order: a METAL_SCRAP
// bill dated 2024-10-09 is refused and one dated 2024-10-10 is taken. billFromBody does that
// check.
const RcmCategory RCM_CATEGORIES[] = {
    {"GTA", "2017-07-01"}, {"LEGAL", "2017-07-01"}, {"ARBITRATION", "2017-07-01"}, {"SPONSORSHIP", "2017-07-01"},
    {"DIRECTOR", "2017-07-01"}, {"INSURANCE_AGENT", "2017-07-01"}, {"RECOVERY_AGENT", "2017-07-01"}, {"SECURITY", "2017-07-01"},
    {"RENT_PROPERTY", "2017-07-01"}, {"RENT_VEHICLE", "2017-07-01"}, {"IMPORT_SERVICE", "2017-07-01"},
    {"AGRICULTURIST", "2017-07-01"}, {"SILK_YARN", "2017-07-01"}, {"METAL_SCRAP", "2024-10-10"}, {"GOVT_SALE", "2017-07-01"},
    {"SCRAP_NEW", "2026-11-01"}};

ApiFail badField(const std::string& field, const std::string& message) {
  return ApiFail{400, message, "FIELD_VALUE", {{"field", field}}};
}

std::string upper(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// A multiplier text of up to 9 whole digits and 6 decimals, above zero, in millionths.
std::optional<int64_t> factorMicros(const std::string& s) {
  // Splits at the first dot and pads the decimals to six: "2.5" gives 2000000 + 500000 = 2500000.
  // ".5" and "5." are refused, since a part beside a dot may not be empty. The length limits are
  // checked before stoll, so neither the parse nor the product can overflow.
  auto dot = s.find('.');
  std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  if (!allDigits(whole) || whole.size() > 9 || frac.size() > 6 || (dot != std::string::npos && !allDigits(frac))) return std::nullopt;
  int64_t v = std::stoll(whole) * 1000000;
  if (!frac.empty()) v += std::stoll(frac + std::string(6 - frac.size(), '0'));
  return v > 0 ? std::optional<int64_t>(v) : std::nullopt;
}

int64_t intAt(const json& o, const char* f) { return intOr(o, f); }

// Days as counts, for the due-soon window.
int64_t dayNumber(const std::string& d) {
  // Expects text already in the form YYYY-MM-DD. timegm reads it as midnight UTC, so the division
  // by 86400 leaves no remainder and local clock changes cannot shift the day.
  std::tm tm{};
  tm.tm_year = std::stoi(d.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(d.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(d.substr(8, 2));
  return static_cast<int64_t>(timegm(&tm) / 86400);
}
// Turns a day count back into text, so adding to the count rolls over months and years: 2026-07-28
// plus 7 becomes 2026-08-04.
std::string dayText(int64_t n) {
  std::time_t t = static_cast<std::time_t>(n * 86400);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

json billOr404(Ctx& c, const std::string& id) { return purchaseBillOr404(c, id); }

// ---- the body ---------------------------------------------------------------------------------

std::optional<int64_t> paiseField(const json& o, const char* f, const std::string& where) {
  // A missing amount comes back as no value, not as 0, because callers differ: freight and TCS
  // fall back to 0, while a line's mrpPaise, ptrPaise and ptsPaise stay null.
  auto v = optInt(o, f);
  if (v && *v < 0) throw badField(where, where + " cannot be below zero");
  return v;
}

// Rates must be among those purchase::knownGstRate accepts. A line has to state its rate; freight
// may leave it out and is then taken at 0.
int rateField(const json& o, const char* f, const std::string& where, bool required) {
  auto v = optInt(o, f);
  if (!v) {
    if (required) throw ApiFail{400, where + " is required", "FIELD_REQUIRED", {{"field", where}}};
    return 0;
  }
  if (!purchase::knownGstRate(*v)) throw ApiFail{400, "That is not a GST rate: " + std::to_string(*v) + " basis points", "RATE_UNKNOWN", {{"field", where}}};
  return static_cast<int>(*v);
}

// Missing, null and blank text are the same to callers: no value. That is how a required field of
// spaces is refused as missing. The length is counted in bytes after trimming, so non-Latin
// letters use up more than one each.
std::optional<std::string> textField(const json& o, const char* f, size_t maxLen, const std::string& where) {
  if (!o.contains(f) || o[f].is_null()) return std::nullopt;
  if (!o[f].is_string()) throw ApiFail{400, where + " must be text", "FIELD_TYPE", {{"field", where}}};
  auto s = trimmed(o[f].get<std::string>());
  if (s.size() > maxLen) throw ApiFail{400, where + " is too long", "FIELD_TOO_LONG", {{"field", where}}};
  if (s.empty()) return std::nullopt;
  return s;
}

// One line of the body, checked, as the bill keeps it (its figures are added when it is priced).
json lineOf(Ctx& c, const json& l, int n) {
  // n counts from 1 and gives the line its id and lineNumber; takeIntoStock later matches serial
  // numbers to lines by that number. Throws at the first fault, so a bill with one bad line is not
  // saved at all.
  if (!l.is_object()) throw ApiFail{400, "Each line must be an object", "FIELD_TYPE", {{"field", "lines"}}};
  json out = {{"id", "ln_" + std::to_string(n)}, {"lineNumber", n}};
  if (auto pid = textField(l, "productId", 100, "lines.productId")) {
    auto p = c.app.shopDocRef("products", c.shopId, *pid);
    if (!p) throw ApiFail{422, "An item on this bill is not in the shop.", "ITEM_UNKNOWN", {{"field", "lines.productId"}, {"lineNumber", n}, {"id", *pid}}};
    out["productId"] = *pid;
  } else {
    out["productId"] = nullptr;
  }
  auto desc = textField(l, "description", 500, "lines.description");
  // An item line without a description takes the item's name. The lookup can be dereferenced
  // because the item was found a few lines above.
  if (!desc && out["productId"].is_string())
    desc = c.app.shopDocRef("products", c.shopId, out["productId"].get<std::string>())->value("name", "");
  if (!desc || desc->empty()) throw ApiFail{400, "Line " + std::to_string(n) + " needs a description", "FIELD_REQUIRED", {{"field", "lines.description"}, {"lineNumber", n}}};
  out["description"] = *desc;
  out["hsnCode"] = nullptr;
  if (auto hsn = textField(l, "hsnCode", 8, "lines.hsnCode")) {
    if (!allDigits(*hsn) || hsn->size() < 4) throw badField("lines.hsnCode", "An HSN or SAC code is 4 to 8 digits");
    out["hsnCode"] = *hsn;
  }
  auto qty = textField(l, "quantity", 20, "lines.quantity");
  auto millis = qty ? bill::parseQtyMillis(*qty) : std::nullopt;
  if (!millis || *millis <= 0) throw badField("lines.quantity", "Line " + std::to_string(n) + ": the quantity must be above 0, with up to 3 decimals");
  // Kept in the normal form of qtyText, which priceRecord and stockMillisOf parse again without
  // checking; the test above is what lets them.
  out["quantity"] = bill::qtyText(*millis);
  out["unit"] = nullptr;
  out["unitFactor"] = nullptr;
  // A buying unit and its factor go together; a factor sent without a unit is dropped. The factor
  // says how many item units one buying unit holds: 2 boxes with factor 12 enter stock as 24.
  if (auto unit = textField(l, "unit", 20, "lines.unit")) {
    auto f = textField(l, "unitFactor", 20, "lines.unitFactor");
    if (!f || !factorMicros(*f)) throw badField("lines.unitFactor", "A buying unit needs its factor: a number above 0 with up to 6 decimals");
    out["unit"] = *unit;
    out["unitFactor"] = *f;
  }
  auto cost = optInt(l, "unitCostPaise");
  if (!cost) throw ApiFail{400, "lines.unitCostPaise is required", "FIELD_REQUIRED", {{"field", "lines.unitCostPaise"}}};
  if (*cost < 0) throw badField("lines.unitCostPaise", "A unit cost cannot be below zero");
  if (purchase::lineValuePaise(*millis, *cost) > purchase::MAX_LINE_VALUE_PAISE)
    throw badField("lines.unitCostPaise", "Line " + std::to_string(n) + " is worth more than a bill here can hold");
  out["unitCostPaise"] = *cost;
  out["gstRateBps"] = rateField(l, "gstRateBps", "lines.gstRateBps", true);
  auto bps = optInt(l, "discountBps").value_or(0);
  if (bps < 0 || bps > 10000) throw badField("lines.discountBps", "A discount is 0 to 100 percent");
  out["discountBps"] = bps;
  out["discountPaise"] = paiseField(l, "discountPaise", "lines.discountPaise").value_or(0);
  out["freeQuantity"] = nullptr;
  if (auto free = textField(l, "freeQuantity", 20, "lines.freeQuantity")) {
    auto m = bill::parseQtyMillis(*free);
    if (!m) throw badField("lines.freeQuantity", "A free quantity is a number with up to 3 decimals");
    if (*m > 0) out["freeQuantity"] = bill::qtyText(*m);
  }
  for (auto f : {"mrpPaise", "ptrPaise", "ptsPaise"}) {
    auto v = paiseField(l, f, std::string("lines.") + f);
    out[f] = v ? json(*v) : json(nullptr);
  }
  auto scheme = textField(l, "schemeText", 24, "lines.schemeText");
  out["schemeText"] = scheme ? json(*scheme) : json(nullptr);
  auto batch = textField(l, "batchNo", 40, "lines.batchNo");
  out["batchNo"] = batch ? json(*batch) : json(nullptr);
  for (auto f : {"batchExpDate", "batchMfgDate"}) {
    if (!l.contains(f) || l[f].is_null()) { out[f] = nullptr; continue; }
    auto d = dayField(l, f);
    if (!d) throw badField(std::string("lines.") + f, std::string("lines.") + f + " must be a date");
    out[f] = *d;
  }
  // ISO days compare as text. Made and expiring on the same day is allowed, and the check is
  // skipped when either day is missing.
  if (out["batchExpDate"].is_string() && out["batchMfgDate"].is_string() && out["batchMfgDate"].get<std::string>() > out["batchExpDate"].get<std::string>())
    throw badField("lines.batchMfgDate", "A batch cannot be made after it expires");
  checkTradeFields(l, "lines.tradeFields");
  out["tradeFields"] = l.contains("tradeFields") && l["tradeFields"].is_object() ? l["tradeFields"] : json(nullptr);
  auto itc = itcChoiceOf(l, "itcDecision", "itcClause");
  // Null means the line makes no choice of its own and follows the bill's, as blockedClause in
  // priceRecord works out.
  out["itcDecision"] = itc.decision.empty() ? json(nullptr) : json(itc.decision);
  out["itcClause"] = itc.clause.empty() ? json(nullptr) : json(itc.clause);
  return out;
}

// ---- pricing --------------------------------------------------------------------------------

json headsJson(const purchase::Heads& h) {
  return {{"cgstPaise", h.cgst}, {"sgstPaise", h.sgst}, {"utgstPaise", h.utgst}, {"igstPaise", h.igst}};
}

// The first matching test wins, so the order is the rule. A bill paid in full is PAID even while
// its goods wait to be taken in; whether they came in has to be read from receivedAt, not from the
// stage. Lines without an item never hold a bill at READY_TO_RECEIVE.
std::string stageOf(const json& b) {
  if (textOr(b, "status") == "WITHDRAWN") return "WITHDRAWN";
  if (intAt(b, "payablePaise") <= 0) return "PAID";
  if (!b.value("contactId", json()).is_string()) return "NEEDS_VENDOR";
  bool items = false;
  for (auto& l : b["lines"]) items = items || l.value("productId", json()).is_string();
  if (items && !b.value("receivedAt", json()).is_string()) return "READY_TO_RECEIVE";
  return "READY_TO_PAY";
}

}  // namespace

// What is still owed: the total less what was paid and what went back on debit notes (below zero
// the supplier owes the shop).
void settlePurchaseBill(json& b) {
  // Voided payments stay in the list but are not counted. A total of 10000 with 4000 paid and 1000
  // on debit notes leaves 5000 payable and PARTIAL. With the debit note alone 9000 is payable and
  // the status is UNPAID, since only payments make it PARTIAL.
  int64_t paid = 0;
  for (auto& p : b["payments"])
    if (p.value("status", "") != "VOIDED") paid += intAt(p, "amountPaise");
  b["paidPaise"] = paid;
  b["debitNotesPaise"] = intAt(b, "debitNotesPaise");
  b["payablePaise"] = intAt(b, "totalPaise") - paid - intAt(b, "debitNotesPaise");
  b["balanceDuePaise"] = b["payablePaise"];
  b["paymentStatus"] = intAt(b, "payablePaise") <= 0 ? "PAID" : paid > 0 ? "PARTIAL" : "UNPAID";
  // Has to come last, because stageOf reads the payablePaise set above.
  b["stage"] = stageOf(b);
}

namespace {

void settle(json& b) { settlePurchaseBill(b); }

// Works out every figure of the bill from what it keeps of its body: the supply's heads from the two
// states, each line's value, GST and credit, freight, the totals and the reverse-charge GST.
void priceRecord(Ctx& c, json& b) {
  // Reads the kept inputs and overwrites the derived figures, so it can run again on a saved bill,
  // as the PATCH route does. The shop's state, the contact and the scheme are looked up afresh on
  // each run; a change in them since the bill was saved shows in the new figures.
  auto shopState = shopStateOf(c.app, c.shopId);
  std::shared_ptr<const json> contact;
  if (b["contactId"].is_string()) contact = c.app.shopDocRef("contacts", c.shopId, b["contactId"].get<std::string>());
  std::string gstin = b["vendorGstin"].is_string() ? b["vendorGstin"].get<std::string>() : "";
  auto supplierState = supplierStateOf(gstin, contact.get());
  bool rc = b.value("reverseCharge", false);
  purchase::BillIn in;
  // A supplier whose state is not known is taken to be local; a service from outside India is IGST.
  in.interState = (!supplierState.empty() && !shopState.empty() && supplierState != shopState) ||
                  (rc && b.value("rcmCategory", "") == "IMPORT_SERVICE");
  // Only a supply within one state can carry the union territory head, so this depends on
  // interState being settled first.
  in.utgst = !in.interState && bill::isUtgstState(shopState);
  in.reverseCharge = rc;
  in.priceIncludesGst = rc && b.value("rcmPriceIncludesGst", false);
  in.supplierRegistered = !gstin.empty();
  bool scheme = onCompositionScheme(c.app, c.shopId);
  std::string billDecision = b["itcDecision"].is_string() ? b["itcDecision"].get<std::string>() : "";
  std::string billClause = b["itcClause"].is_string() ? b["itcClause"].get<std::string>() : "owner";
  // Returns the clause that blocks a line's credit, or empty text when the credit stands. The
  // composition scheme overrides everything, then the line's own choice, then the bill's: under a
  // bill set to BLOCK, a line set to ALLOW keeps its credit, while a line with no choice takes the
  // bill's clause.
  auto blockedClause = [&](const json& l) -> std::string {
    if (scheme) return "scheme";
    std::string d = l["itcDecision"].is_string() ? l["itcDecision"].get<std::string>() : billDecision;
    if (d != "BLOCK") return "";
    if (l["itcDecision"].is_string()) return l["itcClause"].is_string() ? l["itcClause"].get<std::string>() : "owner";
    return billClause;
  };
  for (auto& l : b["lines"]) {
    purchase::LineIn x;
    x.qtyMillis = *bill::parseQtyMillis(l["quantity"].get<std::string>());
    x.unitCostPaise = intAt(l, "unitCostPaise");
    x.gstRateBps = static_cast<int>(intAt(l, "gstRateBps"));
    x.discountBps = static_cast<int>(intAt(l, "discountBps"));
    x.discountPaise = intAt(l, "discountPaise");
    x.itcBlocked = !blockedClause(l).empty();
    in.lines.push_back(x);
  }
  in.freightPaise = intAt(b, "freightPaise");
  in.freightGstRateBps = static_cast<int>(intAt(b, "freightGstRateBps"));
  // Freight has no choice of its own, so it follows the scheme and the bill, whatever the lines
  // say.
  in.freightItcBlocked = scheme || billDecision == "BLOCK";
  in.tcsPaise = intAt(b, "tcsPaise");
  in.roundOffPaise = intAt(b, "roundOffPaise");
  auto out = purchase::priceBill(in);

  std::set<std::string> clauses;
  bool anyTaxed = false, allBlocked = true;
  for (size_t i = 0; i < out.lines.size(); ++i) {
    auto& l = b["lines"][i];
    auto& o = out.lines[i];
    auto clause = blockedClause(l);
    l["valuePaise"] = o.valuePaise;
    l["lineDiscountPaise"] = o.discountPaise;
    l["subtotalPaise"] = o.taxablePaise;
    l["gstPaise"] = o.gstPaise;
    l.update(headsJson(o.heads));
    l["totalPaise"] = o.totalPaise;
    l["itcClaimable"] = o.itcClaimable && o.gstPaise > 0;
    l["itcBlockedClause"] = clause.empty() ? json(nullptr) : json(clause);
    // Lines without GST are left out of this count, so an exempt line does not keep the bill from
    // showing one common clause.
    if (o.gstPaise > 0) {
      anyTaxed = true;
      if (clause.empty()) allBlocked = false; else clauses.insert(clause);
    }
  }
  json byRate = json::array();
  for (auto& r : out.byRate) {
    json row = {{"gstRateBps", r.gstRateBps}, {"taxablePaise", r.taxablePaise}, {"gstPaise", r.gstPaise}};
    row.update(headsJson(r.heads));
    byRate.push_back(row);
  }
  b["supplierStateCode"] = supplierState.empty() ? json(nullptr) : json(supplierState);
  b["placeOfSupply"] = shopState.empty() ? json(nullptr) : json(shopState);
  b["supplyType"] = in.interState ? "INTER_STATE" : "INTRA_STATE";
  b["subtotalPaise"] = out.goodsPaise;
  b["freightGstPaise"] = out.freightGstPaise;
  b["taxablePaise"] = out.goodsPaise + out.freightTaxablePaise;
  b["gstPaise"] = out.gstPaise;
  b.update(headsJson(out.heads));
  b["taxByRate"] = byRate;
  // What the supplier charged as GST: the input tax of the bill. Reverse-charge GST is the shop's
  // own to pay, kept apart, and its credit is counted with the rest.
  b["inputGstPaise"] = out.chargedGstPaise;
  b["reverseChargeGstPaise"] = out.reverseChargeGstPaise;
  b["itcClaimablePaise"] = out.itcClaimablePaise;
  // The scheme comes first, then the bill's own BLOCK, then a clause shared by all taxed lines.
  // Two taxed lines blocked under 17(5)(a) give the bill that clause; if one is under 17(5)(c), or
  // is not blocked, the bill shows null and the lines tell.
  b["itcBlockedClause"] = scheme ? json("scheme")
                          : billDecision == "BLOCK" ? json(billClause)
                          : anyTaxed && allBlocked && clauses.size() == 1 ? json(*clauses.begin()) : json(nullptr);
  b["totalPaise"] = out.totalPaise;
  settle(b);
}

// ---- the list -------------------------------------------------------------------------------

json listRow(const json& b) {
  json row = json::object();
  for (auto f : {"id", "billNumber", "billDate", "dueDate", "vendorName", "vendorGstin", "contactId", "in2b", "totalPaise", "paidPaise",
                 "payablePaise", "balanceDuePaise", "inputGstPaise", "reverseCharge", "paymentStatus", "stage", "receivedAt", "createdAt"})
    row[f] = b.value(f, json());
  row["lineCount"] = b["lines"].size();
  return row;
}

json listSummary(Ctx& c) {
  // Covers the shop's bills that are not withdrawn, whatever stage, contact or search the list was
  // asked for; the totals do not follow the filter.
  auto today = c.app.todayIst();
  auto soon = dayText(dayNumber(today) + 7);
  // category is compared as the due day. With today 2026-07-10, unpaid bills due up to 2026-07-09
  // are overdue and those due from 2026-07-10 to 2026-07-17 are due soon, so a bill falls in one
  // sum at most. Bills without a due day are in neither.
  auto st = c.app.db().prepare(
      "SELECT coalesce(sum(amount),0), count(*), count(DISTINCT nullif(name,'')), coalesce(sum(due),0), "
      "coalesce(sum(status='READY_TO_PAY'),0), "
      "coalesce(sum(CASE WHEN due>0 AND coalesce(category,'')<>'' AND substr(category,1,10)<? THEN due ELSE 0 END),0), "
      "coalesce(sum(CASE WHEN due>0 AND substr(coalesce(category,''),1,10)>=? AND substr(category,1,10)<=? THEN due ELSE 0 END),0) "
      "FROM listing WHERE shop=? AND kind='purchaseBills' AND status<>'WITHDRAWN'");
  st.bindAll({today, today, soon, c.shopId});
  st.step();
  int64_t total = st.integer(0), due = st.integer(3);
  // What the shop owes its suppliers is the ledger's: the bills' balances and any dues entered by hand.
  return json{{"totalPaise", total}, {"billCount", st.integer(1)}, {"vendorCount", st.integer(2)}, {"paidPaise", total - due},
              {"payablePaise", -ledgerBalance(c.app, c.shopId, acct::CREDITORS)}, {"billsPayablePaise", due},
              {"readyToPayCount", st.integer(4)}, {"overduePayablePaise", st.integer(5)}, {"dueSoonPayablePaise", st.integer(6)}};
}

// ---- taking the goods in ------------------------------------------------------------------------

}  // namespace

// Free goods enter stock like paid ones and are added before the unit is converted, so the sum is
// rounded once: 10 boxes plus 2 free with factor 12 give 12000 thousandths, then 144000, which is
// 144 pieces.
int64_t stockMillisOf(const json& l) {
  int64_t q = *bill::parseQtyMillis(l["quantity"].get<std::string>());
  if (l["freeQuantity"].is_string()) q += bill::parseQtyMillis(l["freeQuantity"].get<std::string>()).value_or(0);
  return inItemUnit(l, q);
}

// The factor is in millionths, so the product is divided by 1000000: 2500 thousandths at factor 12
// give 2500 x 12000000 / 1000000 = 30000. A line without a factor is already in the item's unit.
// The factor is dereferenced unchecked because lineOf refused bad ones.
int64_t inItemUnit(const json& l, int64_t millis) {
  if (l["unitFactor"].is_string()) return bill::divRound(millis * *factorMicros(l["unitFactor"].get<std::string>()), 1000000);
  return millis;
}

namespace {

void takeIntoStock(Ctx& c, json& b) {
  // Works in two passes. The first checks each line and plans its move; the second writes
  // inventory, batches, the stock log and serials. The refusals written here come before the first
  // write, so a bill refused for its last line has not already raised the stock of its first. Keep
  // new checks in the first pass.
  std::string godown;
  if (auto g = textField(c.body, "godownId", 100, "godownId")) {
    auto gd = c.app.shopDocRef("godowns", c.shopId, *g);
    if (!gd || !gd->value("isActive", true)) throw ApiFail{422, "That godown is not in the shop.", "GODOWN_UNKNOWN", {{"field", "godownId"}}};
    godown = *g;
  }
  std::map<int64_t, json> serialsOf;  // line number -> {serials, details}
  if (c.body.contains("serials") && !c.body["serials"].is_null()) {
    if (!c.body["serials"].is_array()) throw ApiFail{400, "serials must be a list", "FIELD_TYPE", {{"field", "serials"}}};
    for (auto& s : c.body["serials"]) {
      if (!s.is_object() || !s.value("lineNumber", json()).is_number_integer() || !s.value("serials", json()).is_array())
        throw ApiFail{400, "Each serials entry names its lineNumber and its serials", "FIELD_TYPE", {{"field", "serials"}}};
      for (auto& no : s["serials"])
        if (!no.is_string() || trimmed(no.get<std::string>()).empty() || no.get<std::string>().size() > 40)
          throw badField("serials", "A serial number is text of 1 to 40 characters");
      // A second entry for the same line number replaces the earlier one; the two lists are not
      // joined.
      serialsOf[s["lineNumber"].get<int64_t>()] = s;
    }
  }
  struct Move { std::string pid; int64_t millis; json batch; json serials; json details; };
  std::vector<Move> moves;
  for (auto& l : b["lines"]) {
    if (!l["productId"].is_string()) continue;
    auto pid = l["productId"].get<std::string>();
    auto n = l["lineNumber"].get<int64_t>();
    auto p = c.app.shopDocRef("products", c.shopId, pid);
    // lineOf found the item when the bill was saved, but it can have gone since, hence 409 and not
    // 422.
    if (!p) throw ApiFail{409, "An item of line " + std::to_string(n) + " is no longer in the shop.", "ITEM_GONE", {{"lineNumber", n}}};
    Move m{pid, stockMillisOf(l), nullptr, json::array(), json::array()};
    if (p->value("tracksBatches", false)) {
      bool lotOnly = p->contains("tradeFields") && (*p)["tradeFields"].is_object() && (*p)["tradeFields"].value("lotOnly", false);
      if (!l["batchNo"].is_string())
        throw ApiFail{422, p->value("name", pid) + " keeps batches: give its batch number before taking it in.", "BATCH_NEEDED", {{"lineNumber", n}}};
      if (!lotOnly && !l["batchExpDate"].is_string())
        throw ApiFail{422, p->value("name", pid) + " keeps batches: give its expiry before taking it in.", "EXPIRY_NEEDED", {{"lineNumber", n}}};
      auto no = l["batchNo"].get<std::string>();
      for (auto& bt : c.app.listDocs("batches", c.shopId))
        if (bt.value("productId", "") == pid && bt.value("batchNo", "") == no) m.batch = bt;
      // Two lines may bring the same batch, and the stored copy does not know the first yet. With
      // 2 in stock and lines of 5 and 3, the first plans 7; the second must start from that 7 to
      // reach 10, or it would save 5. The loop further down then clears the batch from the earlier
      // move, so it is written once, with the full figure.
      for (auto& mv : moves)
        if (mv.pid == pid && mv.batch.is_object() && mv.batch.value("batchNo", "") == no) m.batch = mv.batch;
      if (m.batch.is_null()) m.batch = {{"id", newId("bt_")}, {"productId", pid}, {"batchNo", no}, {"quantityInStock", "0"}};
      auto have = bill::parseQtyMillis(m.batch.value("quantityInStock", "0")).value_or(0);
      m.batch["quantityInStock"] = bill::qtyText(have + m.millis);
      for (auto f : {"batchExpDate", "batchMfgDate"})
        if (l[f].is_string()) m.batch[std::string(f) == "batchExpDate" ? "expDate" : "mfgDate"] = l[f];
      for (auto f : {"mrpPaise", "ptrPaise", "ptsPaise"})
        if (l[f].is_number_integer()) m.batch[f] = l[f];
      m.batch["purchaseBillId"] = b["id"];
      for (auto& mv : moves)
        if (mv.batch.is_object() && mv.batch["id"] == m.batch["id"]) mv.batch = nullptr;  // the later move carries the batch
    }
    if (p->value("tracksSerials", false)) {
      auto it = serialsOf.find(n);
      // Pieces are counted in the item's unit with free goods included: one box with factor 12
      // needs 12 serials. A quantity that is not whole, such as 2500 thousandths, cannot be
      // matched to pieces and is refused as well.
      size_t pieces = static_cast<size_t>(m.millis / 1000);
      size_t given = it == serialsOf.end() ? 0 : it->second["serials"].size();
      if (m.millis % 1000 != 0 || given != pieces)
        throw ApiFail{422, "Add the serial numbers for " + p->value("name", pid) + " — one for each piece — before taking it in.",
                      "SERIALS_NEEDED", {{"lineNumber", n}, {"pieces", pieces}, {"given", given}}};
      m.serials = it->second["serials"];
      m.details = it->second.value("details", json::array());
      l["serials"] = m.serials;  // what a withdrawal or a return takes out again
    }
    moves.push_back(std::move(m));
  }
  if (moves.empty())
    throw ApiFail{409, "No line on this bill is linked to your catalogue, so it cannot be taken into stock.", "NOTHING_TO_RECEIVE"};
  std::string note = "Bill " + (b["billNumber"].is_string() ? b["billNumber"].get<std::string>() : std::string("(no number)")) + " · " +
                     b.value("vendorName", "");
  for (auto& m : moves) {
    auto invId = "inv_" + m.pid;
    auto row = c.app.getShopDoc("inventory", c.shopId, invId);
    json inv = row ? *row : json{{"id", invId}, {"productId", m.pid}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
    int64_t on = inv.value("onHandMillis", int64_t(0)) + m.millis;
    inv["onHandMillis"] = on;
    // Stock can be below zero before and after: -5000 plus 2000 is -3000, written "-3". The sign
    // is put on by hand so that qtyText gets a figure that is not negative.
    inv["quantityOnHand"] = on < 0 ? "-" + bill::qtyText(-on) : bill::qtyText(on);
    c.app.putDoc("inventory", c.shopId, inv);
    if (m.batch.is_object()) c.app.putDoc("batches", c.shopId, m.batch);
    logStockMove(c.app, c.shopId, m.pid, "PURCHASE", m.millis, on, note, godown);
    if (!m.serials.empty()) {
      // Runs before the extras are filled in, because the loop below looks the pieces up among the
      // shop's serial records and skips those it does not find.
      keepSerials(c.app, c.shopId, m.pid, m.serials, true);
      // The extras typed for a piece (engine number, colour, key, second IMEI) go on its record.
      for (auto& d : m.details) {
        if (!d.is_object()) continue;
        auto no = d.value("serialNo", d.value("serial", ""));
        for (auto& u : c.app.listDocs("serials", c.shopId)) {
          if (u.value("productId", "") != m.pid || u.value("serialNo", "") != no) continue;
          for (auto f : {"engineNo", "colour", "keyNo", "imei2"})
            if (d.contains(f) && d[f].is_string() && !trimmed(d[f].get<std::string>()).empty())
              u[f] = upper(trimmed(d[f].get<std::string>())).substr(0, 40);
          c.app.putDoc("serials", c.shopId, u);
        }
      }
    }
  }
  // Set after the stock is written. The receive route tests this field, so a second call returns
  // before reaching this function.
  b["receivedAt"] = c.app.nowIso();
  b["godownId"] = godown.empty() ? json(nullptr) : json(godown);
  settle(b);
}

// ---- the header facts ---------------------------------------------------------------------------

void takeDueDate(json& b, const json& body) {
  // Needs billDate to be in b already. A missing or null day clears the due date; the PATCH route
  // calls this only when the field was sent, so leaving it out there keeps the old day. Due on the
  // bill date itself is allowed.
  if (!body.contains("dueDate") || body["dueDate"].is_null()) { b["dueDate"] = nullptr; return; }
  auto d = dayField(body, "dueDate");
  if (!d) throw badField("dueDate", "dueDate must be a date YYYY-MM-DD");
  if (*d < b["billDate"].get<std::string>()) throw badField("dueDate", "The payment cannot fall due before the bill date");
  b["dueDate"] = *d;
}

json billFromBody(Ctx& c) {
  const auto& body = c.body;
  // Checks the body and returns the bill without its figures; it writes nothing. The create route
  // then prices it, adds the payment and links the order, in that order.
  json b = {{"id", newId("pb_")}, {"createdBy", c.userId}, {"receivedAt", nullptr}, {"godownId", nullptr}, {"in2b", nullptr},
            {"payments", json::array()}};
  auto billDate = dayField(body, "billDate");
  if (!billDate) throw ApiFail{400, "billDate is required: the date on the supplier's bill", "FIELD_REQUIRED", {{"field", "billDate"}}};
  b["billDate"] = *billDate;
  auto vendor = textField(body, "vendorName", 200, "vendorName");
  if (!vendor) throw ApiFail{400, "Name the supplier", "FIELD_REQUIRED", {{"field", "vendorName"}}};
  b["vendorName"] = *vendor;
  json contact = nullptr;
  b["contactId"] = nullptr;
  if (auto cid = textField(body, "contactId", 100, "contactId")) {
    contact = supplierOf(c, *cid);
    b["contactId"] = *cid;
  }
  b["vendorGstin"] = nullptr;
  // A GSTIN typed on the bill wins over the contact's. It decides the supplier's state and so the
  // choice between IGST and the local heads in priceRecord.
  if (auto g = textField(body, "vendorGstin", 20, "vendorGstin")) {
    if (auto problem = bill::gstinProblem(*g)) throw ApiFail{400, *problem, "GSTIN_INVALID", {{"field", "vendorGstin"}}};
    b["vendorGstin"] = upper(*g);
  } else if (contact.is_object() && contact.value("gstin", json()).is_string() && !contact["gstin"].get<std::string>().empty()) {
    b["vendorGstin"] = contact["gstin"];
  }
  auto number = textField(body, "billNumber", 40, "billNumber");
  b["billNumber"] = number ? json(*number) : json(nullptr);
  takeDueDate(b, body);
  if (!body.contains("lines") || !body["lines"].is_array() || body["lines"].empty())
    throw ApiFail{400, "A bill needs at least one line", "FIELD_REQUIRED", {{"field", "lines"}}};
  if (body["lines"].size() > MAX_LINES) throw badField("lines", "A bill holds at most 500 lines");
  b["lines"] = json::array();
  int n = 0;
  for (auto& l : body["lines"]) b["lines"].push_back(lineOf(c, l, ++n));

  bool rc = optBool(body, "reverseCharge").value_or(false);
  b["reverseCharge"] = rc;
  b["rcmCategory"] = nullptr;
  b["rcmPriceIncludesGst"] = false;
  // Without reverse charge, a category or an inclusive-price flag in the body is ignored and the
  // defaults set above stay.
  if (rc) {
    auto code = textField(body, "rcmCategory", 40, "rcmCategory");
    if (!code) throw ApiFail{400, "Say what was bought under reverse charge", "FIELD_REQUIRED", {{"field", "rcmCategory"}}};
    auto cat = std::find_if(std::begin(RCM_CATEGORIES), std::end(RCM_CATEGORIES), [&](const RcmCategory& r) { return *code == r.code; });
    if (cat == std::end(RCM_CATEGORIES)) throw badField("rcmCategory", "That is not a reverse-charge category");
    if (*billDate < cat->from)
      throw badField("rcmCategory", std::string("That category is under reverse charge only from ") + cat->from);
    b["rcmCategory"] = *code;
    b["rcmPriceIncludesGst"] = optBool(body, "rcmPriceIncludesGst").value_or(false);
  }
  auto itc = itcChoiceOf(body, "itcDecision", "itcClause");
  b["itcDecision"] = itc.decision.empty() ? json(nullptr) : json(itc.decision);
  b["itcClause"] = itc.clause.empty() ? json(nullptr) : json(itc.clause);
  b["tcsPaise"] = paiseField(body, "tcsPaise", "tcsPaise").value_or(0);
  b["freightPaise"] = paiseField(body, "freightPaise", "freightPaise").value_or(0);
  b["freightGstRateBps"] = rateField(body, "freightGstRateBps", "freightGstRateBps", false);
  auto round = optInt(body, "roundOffPaise").value_or(0);
  if (round < -99 || round > 99) throw badField("roundOffPaise", "A round-off is under Rs 1 either way");
  b["roundOffPaise"] = round;
  auto cash = optInt(body, "cashDiscountBps").value_or(0);
  if (cash < 0 || cash > 2000) throw badField("cashDiscountBps", "A cash discount is 0 to 20 percent");
  // Kept on the bill as a term only: priceRecord does not read it, so it lowers no total.
  b["cashDiscountBps"] = cash > 0 ? json(cash) : json(nullptr);
  auto notes = textField(body, "notes", 1000, "notes");
  b["notes"] = notes ? json(*notes) : json(nullptr);
  checkTradeFields(body);
  b["tradeFields"] = body.contains("tradeFields") && body["tradeFields"].is_object() ? body["tradeFields"] : json(nullptr);
  b["contractProjectId"] = nullptr;
  if (auto pj = textField(body, "contractProjectId", 100, "contractProjectId")) {
    if (!c.app.shopDocRef("contract_projects", c.shopId, *pj))
      throw ApiFail{422, "That project is not in the shop.", "PROJECT_UNKNOWN", {{"field", "contractProjectId"}}};
    b["contractProjectId"] = *pj;
  }
  b["purchaseOrderId"] = nullptr;
  b["purchaseOrderNumber"] = nullptr;
  // Checks that the order exists and copies its number; the create route hands the bill to
  // linkBillToPurchaseOrder later, once it is priced.
  if (auto po = textField(body, "purchaseOrderId", 100, "purchaseOrderId")) {
    auto order = c.app.shopDocRef("purchaseOrders", c.shopId, *po);
    if (!order) throw ApiFail{422, "That purchase order is not in the shop.", "ORDER_UNKNOWN", {{"field", "purchaseOrderId"}}};
    b["purchaseOrderId"] = *po;
    b["purchaseOrderNumber"] = order->value("orderNumber", json());
  }
  return b;
}

// The first payment, on the bill date, once the bill is priced: never above what the bill is worth.
void takeFirstPayment(Ctx& c, json& b) {
  // Needs totalPaise, so priceRecord must have run. Paying exactly the total is allowed, and 0 is
  // treated as no payment. The caller has to settle the bill again, since the payment is added
  // after the balance was worked out.
  auto paid = paiseField(c.body, "paidPaise", "paidPaise").value_or(0);
  if (paid == 0) return;
  if (paid > intAt(b, "totalPaise"))
    throw ApiFail{422, "Paid " + bill::rupeesText(paid) + " is more than the bill total " + bill::rupeesText(intAt(b, "totalPaise")) + ".",
                  "OVERPAID", {{"field", "paidPaise"}, {"totalPaise", b["totalPaise"]}}};
  auto mode = textField(c.body, "paymentMode", 20, "paymentMode").value_or("CASH");
  if (std::find(PAY_MODES.begin(), PAY_MODES.end(), mode) == PAY_MODES.end())
    throw badField("paymentMode", "paymentMode must be one of CASH, UPI, BANK, CHEQUE, CARD, OTHER");
  auto account = textField(c.body, "paymentBankAccountId", 100, "paymentBankAccountId");
  json p = {{"id", newId("pp_")}, {"amountPaise", paid}, {"paidAt", b["billDate"]}, {"mode", mode}, {"reference", nullptr},
            {"bankAccountId", nullptr}, {"bankAccount", nullptr}, {"tdsPaise", 0}, {"status", "RECORDED"},
            {"recordedAt", c.app.nowIso()}, {"recordedBy", c.userId}};
  if (account) nameMoneyAccount(c, p, *account, "paymentBankAccountId");
  b["payments"].push_back(p);
  notePurchasePayment(c, p["id"], b["id"]);
}

// The PATCH route refuses these when they are merely present, even with an unchanged or null
// value, so a client must send just the facts it wants to correct.
const char* const FIXED_FIELDS[] = {"lines", "billDate", "contactId", "vendorGstin", "paidPaise", "reverseCharge", "rcmCategory",
                                    "tcsPaise", "freightPaise", "freightGstRateBps", "roundOffPaise"};

}  // namespace

// ---- shared with the expenses -----------------------------------------------------------------

void needBookWriter(Ctx& c) {
  // Names the roles that are turned away, so a role not listed passes here and is left to the
  // route's own purchases.write permission.
  if (c.role == "captain" || c.role == "viewer" || c.role == "ca")
    throw ApiFail{403, "Your role may read the books of buying and spending, not write them.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}

// No value stands for missing, not text and unreadable alike; callers decide which is an error. A
// time after T is cut off: "2026-07-10T09:30" gives 2026-07-10, while a blank in place of the T is
// refused.
std::optional<std::string> dayField(const json& body, const char* field) {
  if (!body.contains(field) || !body[field].is_string()) return std::nullopt;
  auto s = body[field].get<std::string>();
  if (s.size() < 10) return std::nullopt;
  auto day = s.substr(0, 10);
  if (istDayOf(day) != day || (s.size() > 10 && s[10] != 'T')) return std::nullopt;
  return day;
}

// Falls back on the first two characters of the GSTIN, which are the state code. Empty means not
// known, and priceRecord then does not treat the supplier as out of state.
std::string shopStateOf(App& app, const std::string& shop) {
  auto b = app.docRef("businesses", shop);
  if (!b) return "";
  auto code = textOr(*b, "stateCode");
  if (code.size() == 2) return code;
  auto g = textOr(*b, "gstin");
  return g.size() >= 2 ? g.substr(0, 2) : "";
}

// The GSTIN outranks the contact's state: 24AACFS7712J1Z6 gives 24 whatever the contact says.
std::string supplierStateOf(const std::string& gstin, const json* contact) {
  if (gstin.size() == 15) return gstin.substr(0, 2);
  if (contact) {
    auto code = textOr(*contact, "stateCode");
    if (code.size() == 2) return code;
  }
  return "";
}

// When true, priceRecord blocks the input credit of lines and freight alike, whatever was chosen
// on the bill.
bool onCompositionScheme(App& app, const std::string& shop) {
  auto b = app.docRef("businesses", shop);
  return b && textOr(*b, "registrationType") == "composition";
}

// Without a decision both parts stay empty, and a clause sent alone is ignored. ALLOW carries no
// clause; BLOCK without one gets "owner". Used for the bill and for its lines, with the field
// names passed in for reading and for the messages.
ItcChoice itcChoiceOf(const json& body, const char* decisionField, const char* clauseField) {
  static const std::vector<std::string> CLAUSES = {"owner", "17(5)(a)", "17(5)(b)(i)", "17(5)(b)(ii)", "17(5)(b)(iii)",
                                                   "17(5)(c)", "17(5)(g)", "17(5)(h)"};
  ItcChoice out;
  auto d = optString(body, decisionField, 10);
  if (!d || d->empty()) return out;
  if (*d != "ALLOW" && *d != "BLOCK") throw badField(decisionField, std::string(decisionField) + " must be ALLOW or BLOCK");
  out.decision = *d;
  if (*d == "BLOCK") {
    out.clause = optString(body, clauseField, 20).value_or("owner");
    if (out.clause.empty()) out.clause = "owner";
    if (std::find(CLAUSES.begin(), CLAUSES.end(), out.clause) == CLAUSES.end())
      throw badField(clauseField, "That is not a clause of section 17(5)");
  }
  return out;
}

json supplierOf(Ctx& c, const std::string& contactId) {
  auto p = c.app.shopDocRef("contacts", c.shopId, contactId);
  // A contact with no type counts as CUSTOMER and is refused here.
  if (!p || !p->value("deletedAt", json()).is_null() || p->value("type", "CUSTOMER") == "CUSTOMER")
    throw ApiFail{422, "That supplier is not in the shop.", "SUPPLIER_UNKNOWN", {{"field", "contactId"}, {"id", contactId}}};
  return *p;
}

json purchaseBillOr404(Ctx& c, const std::string& id) {
  // Searched within the caller's shop, so another shop's bill id answers 404. Returns a copy; a
  // change lasts only once the handler puts the bill back.
  auto b = c.app.getShopDoc(BILLS, c.shopId, id);
  if (!b) throw ApiFail{404, "Purchase bill not found", "NOT_FOUND", {{"id", id}}};
  return *b;
}

void needBillStanding(const json& b) {
  if (textOr(b, "status") == "WITHDRAWN")
    throw ApiFail{409, "This bill was withdrawn; it is kept on record and changes no more.", "BILL_WITHDRAWN",
                  {{"id", b["id"]}, {"status", "WITHDRAWN"}}};
}

bool isPurchasePayMode(const std::string& mode) { return std::find(PAY_MODES.begin(), PAY_MODES.end(), mode) != PAY_MODES.end(); }

void nameMoneyAccount(Ctx& c, json& payment, const std::string& id, const char* field) {
  // An account whose type comes back empty is kept by its id alone. accountType is erased first,
  // so a payment moved to another account does not keep the old type.
  auto type = moneyAccountTypeOf(c, id, field);
  payment["bankAccountId"] = id;
  payment["bankAccount"] = nullptr;
  payment.erase("accountType");
  if (type.empty()) return;
  payment["accountType"] = type;
  payment["bankAccount"] = {{"id", id}, {"name", c.app.shopDocRef("bankAccounts", c.shopId, id)->value("name", "")}, {"type", type}};
}

void notePurchasePayment(Ctx& c, const std::string& paymentId, const std::string& billId) {
  json ref = {{"id", paymentId}, {"purchaseBillId", billId}};
  c.app.putDoc(PAYMENT_REFS, c.shopId, ref);
}

void registerPurchases(App& app) {
  app.route("GET", "/purchases/bills", [](Ctx& c) {
    App::ListQuery q("purchaseBills");
    q.newestFirst = true;
    if (auto stage = c.query("stage"); !stage.empty()) {
      if (std::find(STAGES.begin(), STAGES.end(), stage) == STAGES.end())
        throw ApiFail{400, "stage must be one of DRAFT, NEEDS_VENDOR, NEEDS_ITEM, READY_TO_RECEIVE, READY_TO_PAY, PAID", "QUERY_VALUE", {{"field", "stage"}}};
      q.where.push_back({"status=?", {stage}});
    } else {
      q.where.push_back({"status<>'WITHDRAWN'", {}});
    }
    if (auto cid = c.query("contactId"); !cid.empty()) q.where.push_back({"contact=?", {cid}});
    q.search(trimmed(c.query("search")));
    auto reply = listReply(c, q, 20, 100, listRow);
    reply["summary"] = listSummary(c);
    return reply;
  }, {true, "purchases.read"});

  app.route("GET", "/purchases/bills/{id}", [](Ctx& c) { return billOr404(c, c.params[0]); }, {true, "purchases.read"});

  app.route("POST", "/purchases/bills", [](Ctx& c) {
    needBookWriter(c);
    // The order of these steps matters: the payment is checked against the priced total, settle
    // brings the balance up to date with the payment, and the order is linked before putDoc, since
    // b is moved from there and cannot be used afterwards.
    auto b = billFromBody(c);
    priceRecord(c, b);
    takeFirstPayment(c, b);
    settle(b);
    linkBillToPurchaseOrder(c, b);
    c.status = 201;
    c.replyDoc = c.app.putDoc(BILLS, c.shopId, std::move(b));
    return json();
  }, {true, "purchases.write"});

  app.route("PATCH", "/purchases/bills/{id}", [](Ctx& c) {
    needBookWriter(c);
    auto b = billOr404(c, c.params[0]);
    needBillStanding(b);
    // A single fixed field refuses the whole request before anything is changed, so no part of a
    // mixed correction is kept.
    for (auto f : FIXED_FIELDS)
      if (c.body.contains(f))
        throw ApiFail{409, "Items, quantities, rates and figures of a saved bill stay as they are. If one of those is wrong, withdraw the bill and enter it again.",
                      "BILL_FIXED", {{"field", f}}};
    if (c.body.contains("vendorName")) {
      auto v = textField(c.body, "vendorName", 200, "vendorName");
      if (!v) throw ApiFail{400, "Name the supplier", "FIELD_REQUIRED", {{"field", "vendorName"}}};
      b["vendorName"] = *v;
    }
    if (c.body.contains("billNumber")) {
      auto n = textField(c.body, "billNumber", 40, "billNumber");
      b["billNumber"] = n ? json(*n) : json(nullptr);
    }
    if (c.body.contains("dueDate")) takeDueDate(b, c.body);
    // itcClause is read only together with itcDecision; sent alone it changes nothing.
    if (c.body.contains("itcDecision")) {
      auto itc = itcChoiceOf(c.body, "itcDecision", "itcClause");
      b["itcDecision"] = itc.decision.empty() ? json(nullptr) : json(itc.decision);
      b["itcClause"] = itc.clause.empty() ? json(nullptr) : json(itc.clause);
    }
    if (c.body.contains("notes")) {
      auto n = textField(c.body, "notes", 1000, "notes");
      b["notes"] = n ? json(*n) : json(nullptr);
    }
    // The credit choice changes claimable amounts, and priceRecord settles the bill again as well,
    // so no separate settle is needed.
    priceRecord(c, b);
    noteBillOnPurchaseOrder(c, b);
    c.replyDoc = c.app.putDoc(BILLS, c.shopId, std::move(b));
    return json();
  }, {true, "purchases.write"});

  app.route("POST", "/purchases/bills/{id}/receive", [](Ctx& c) {
    needBookWriter(c);
    auto b = billOr404(c, c.params[0]);
    needBillStanding(b);
    // Taken in already: the stock rose then, and rises no more.
    if (b["receivedAt"].is_string()) return b;
    // Throws before the bill is stored if a line cannot be taken in, so receivedAt stays unset and
    // the call can be repeated once the fault is mended.
    takeIntoStock(c, b);
    c.replyDoc = c.app.putDoc(BILLS, c.shopId, std::move(b));
    return json();
  }, {true, "purchases.write"});
}

}  // namespace dc
