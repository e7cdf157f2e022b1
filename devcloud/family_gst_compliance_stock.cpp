// Input credit sitting in stock: the credit to pay back on stock lost, expired, damaged or given
// away in a month (suggested, confirmed by the shop, or taken back), and the helper lists of forms
// ITC-01 and ITC-03 for a change of GST status. Nothing here touches a return by itself.
#include <algorithm>
#include <map>

#include "billing.h"
#include "family_gst_compliance.h"
#include "purchases.h"
#include "server.h"

namespace dc {

namespace {

// The collection of confirmations, where a shop has one document per pair of days, under the id
// that confirmedId builds.
const char* const CONFIRMED = "lossReversals";
// The largest whole number that a JSON reader working in doubles can hold exactly; confirmLoss
// refuses amounts above it.
constexpr int64_t MAX_PAISE = 9'007'199'254'740'991;  // 2^53 - 1
// Both limits count letters as letters() does, not bytes, so a reason in an Indian script gets the
// same room as one in English.
constexpr size_t MIN_REASON = 10, MAX_REASON = 300;

// An empty or unlisted reason is no loss, so suggest passes over that move without counting it
// anywhere.
bool isLossReason(const std::string& r) {
  for (auto* x : {"DAMAGED", "EXPIRED", "THEFT", "WASTAGE", "OWN_USE", "SAMPLE", "OTHER"}) if (r == x) return true;
  return false;
}

// Splits off the minus sign, parses the rest and puts the sign back, so "-3" becomes -3000. Text
// that does not parse counts as 0, which suggest drops and which leaves the held stock in
// stockCredit unchanged.
int64_t signedMillis(const std::string& s) {
  bool neg = !s.empty() && s[0] == '-';
  auto m = bill::parseQtyMillis(neg ? s.substr(1) : s);
  return m ? (neg ? -*m : *m) : 0;
}

// Reads the two days for the three loss-reversal routes: GET and DELETE give them in the query,
// POST in a JSON body. What it returns is two real calendar days in order, so the callers can
// compare them as text.
std::pair<std::string, std::string> monthRangeOr400(Ctx& c) {
  auto from = c.query("from"), to = c.query("to");
  // With an object body the query no longer counts: a missing or non-string day becomes "", which
  // isDay refuses below.
  if (c.body.is_object() && c.req.method == "POST") {
    from = c.body.value("from", json()).is_string() ? c.body["from"].get<std::string>() : "";
    to = c.body.value("to", json()).is_string() ? c.body["to"].get<std::string>() : "";
  }
  // The loop walks over pointers so that the error can tell by address which of the two fields was
  // wrong.
  for (auto* d : {&from, &to})
    if (!gstc::isDay(*d)) throw ApiFail{400, "from and to are days YYYY-MM-DD", "FIELD_VALUE", {{"field", d == &from ? "from" : "to"}}};
  // Text order is date order here, because isDay has already forced the fixed width and leading
  // zeros.
  if (to < from) throw ApiFail{400, "to is before from", "FIELD_VALUE", {{"field", "to"}}};
  if (gstc::dayNumber(to) - gstc::dayNumber(from) > 31) throw ApiFail{400, "Ask for one month at a time", "FIELD_VALUE", {{"field", "to"}}};
  return {from, to};
}

// Letters as a person counts them: UTF-8 lead bytes.
size_t letters(const std::string& s) {
  size_t n = 0;
  // A continuation byte has the form 10xxxxxx, so the mask leaves 0x80 and it adds nothing; a
  // letter of three bytes counts once.
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

// Built from both days, so reading, confirming and taking back must use the same from and to to
// meet the same document.
std::string confirmedId(const std::string& from, const std::string& to) { return "lr_" + from + "_" + to; }

// The product's own rate wins over the default one. With neither the rate is 0, and
// lostCreditPaise then gives no credit for the move.
int64_t rateOf(const json& product) {
  for (auto f : {"gstRateBps", "defaultGstRateBps"})
    if (product.value(f, json()).is_number_integer()) return product[f].get<int64_t>();
  return 0;
}

// missingCost counts stock moves, not products: two losses of one item without a cost add 2.
struct Suggestion {
  int64_t paise = 0;
  json items = json::array();
  int missingCost = 0;
};

// Stock taken out for a loss reason in the days: cost x quantity x GST rate, by item and reason.
Suggestion suggest(App& app, const std::string& shop, const std::string& from, const std::string& to) {
  struct Row { std::string pid, name, reason, unit; int64_t millis = 0, itc = 0; };
  // The key joins product and reason, so damaged and expired stock of one item stay separate rows,
  // and the map's order keeps the list steady between calls.
  std::map<std::pair<std::string, std::string>, Row> rows;
  Suggestion s;
  for (auto& m : app.listDocs("stockMoves", shop)) {
    auto reason = textOr(m, "reason");
    int64_t delta = signedMillis(textOr(m, "quantityDelta"));
    auto day = istDayOf(textOr(m, "movementDate"));
    // Both end days count. Stock coming in (delta of 0 or more) is no loss even when it carries a
    // loss reason.
    if (!isLossReason(reason) || delta >= 0 || day.empty() || day < from || day > to) continue;
    auto pid = textOr(m, "productId");
    auto product = app.shopDocRef("products", shop, pid);
    int64_t cost = product ? intOr(*product, "purchasePricePaise") : 0;
    // A product that is gone or has no purchase price cannot be valued. Its move is counted apart,
    // so the shop can see that the suggestion is incomplete.
    if (cost <= 0) { ++s.missingCost; continue; }
    auto& r = rows[{pid, reason}];
    r.pid = pid;
    r.reason = reason;
    r.name = textOr(*product, "name", pid);
    r.unit = textOr(*product, "unit");
    r.millis += -delta;
    // Rounded move by move and then added, so the total equals the sum of the rows. Three pieces
    // at 12,000 paise and 500 bps give 12,000 x 3,000 x 500 / 10,000,000 = 1,800 paise.
    r.itc += gstc::lostCreditPaise(cost, -delta, rateOf(*product));
  }
  for (auto& [k, r] : rows) {
    s.paise += r.itc;
    s.items.push_back({{"productId", r.pid}, {"name", r.name}, {"reason", r.reason}, {"quantity", bill::qtyText(r.millis)}, {"unit", r.unit},
                       {"itcPaise", r.itc}});
  }
  return s;
}

// Works the suggestion out afresh on each call and sets the stored confirmation beside it. The two
// suggestedPaise values can differ once stock entries, costs or rates change after the
// confirmation.
json lossReversal(Ctx& c, const std::string& from, const std::string& to) {
  auto s = suggest(c.app, c.shopId, from, to);
  json confirmed = nullptr;
  if (auto d = c.app.shopDocRef(CONFIRMED, c.shopId, confirmedId(from, to)))
    confirmed = {{"at", (*d)["at"]}, {"paise", (*d)["paise"]}, {"suggestedPaise", (*d)["suggestedPaise"]}, {"reason", d->value("reason", json())}};
  return json{{"from", from}, {"to", to}, {"suggestedPaise", s.paise}, {"items", s.items}, {"missingCostEntries", s.missingCost}, {"confirmed", confirmed}};
}

json confirmLoss(Ctx& c) {
  auto [from, to] = monthRangeOr400(c);
  // Checked before the amount and the reason, so a repeated POST gets 409 whatever else it sends
  // and the first confirmation stays as it was.
  if (c.app.shopDocRef(CONFIRMED, c.shopId, confirmedId(from, to)))
    throw ApiFail{409, "This month is already confirmed. Take it back first to change it.", "ALREADY_CONFIRMED"};
  auto s = suggest(c.app, c.shopId, from, to);
  int64_t amount = s.paise;
  // Without amountPaise the suggestion itself is confirmed, and that needs a suggestion above 0.
  // An explicit amount skips that check, so a shop can enter a loss that the stock entries do not
  // show.
  if (c.body.contains("amountPaise")) {
    auto v = optInt(c.body, "amountPaise");
    if (!v || *v < 0 || *v > MAX_PAISE) throw ApiFail{400, "amountPaise must be a whole number of paise, 0 or more", "FIELD_VALUE", {{"field", "amountPaise"}}};
    amount = *v;
  } else if (s.paise <= 0) {
    throw ApiFail{422, "No credit to pay back in this month.", "NOTHING_TO_CONFIRM"};
  }
  // Trimmed before it is measured, so spaces around the text cannot make up the 10 letters.
  auto reason = trimmed(optString(c.body, "reason", 2000).value_or(""));
  // A UTF-8 letter takes at most 4 bytes, so 300 letters fit in 1,200; the byte test also stops
  // text made of continuation bytes, which letters() would count as 0.
  if (reason.size() > MAX_REASON * 4 || letters(reason) > MAX_REASON)
    throw ApiFail{400, "The reason can be at most 300 letters", "FIELD_VALUE", {{"field", "reason"}}};
  // Paying back less than the credit in the lost stock breaks s.17(5)(h): only with a reason.
  if (amount < s.paise && letters(reason) < MIN_REASON)
    throw ApiFail{422, "Paying back less than the suggestion needs a reason of at least 10 letters.", "RULE_OVERRIDE_NEEDED",
                  {{"ruleCode", "ITC_LOSS_REVERSAL_SKIPPED"}, {"canOverride", true}, {"field", "reason"}}};
  // The suggestion is stored with the amount, so the record still shows what was put aside after
  // the live figure moves on.
  json d = {{"id", confirmedId(from, to)}, {"from", from}, {"to", to}, {"at", c.app.nowIso()}, {"paise", amount}, {"suggestedPaise", s.paise},
            {"reason", reason.empty() ? json(nullptr) : json(reason)}, {"by", c.userId}};
  c.app.putDoc(CONFIRMED, c.shopId, d);
  c.status = 201;
  return lossReversal(c, from, to);
}

// ---- ITC-01 and ITC-03 ------------------------------------------------------------------------

json stockCredit(Ctx& c) {
  auto kind = c.query("kind");
  if (kind != "ITC-01" && kind != "ITC-03") throw ApiFail{400, "kind must be ITC-01 or ITC-03", "QUERY_VALUE", {{"field", "kind"}}};
  auto asOn = c.query("asOn");
  if (!gstc::isDay(asOn)) throw ApiFail{400, "asOn must be a day YYYY-MM-DD", "QUERY_VALUE", {{"field", "asOn"}}};
  // Stock held at the end of asOn: what is on hand now less every movement after that day.
  std::map<std::string, int64_t> held;
  // Added up rather than assigned, so several inventory documents of one product make one
  // quantity.
  for (auto& inv : c.app.listDocs("inventory", c.shopId)) {
    auto pid = textOr(inv, "productId");
    if (!pid.empty()) held[pid] += intOr(inv, "onHandMillis");
  }
  // Subtracting the signed change undoes it. With 7 on hand now, 3 taken out and 5 brought in
  // after asOn, the shop held 7 + 3 - 5 = 5.
  for (auto& m : c.app.listDocs("stockMoves", c.shopId))
    if (istDayOf(textOr(m, "movementDate")) > asOn) held[textOr(m, "productId")] -= signedMillis(textOr(m, "quantityDelta"));
  // The stock is taken to be the newest buying: bills newest first, back to one year before the new
  // status for ITC-01 (older invoices carry no claim, s.18(2)), without a limit for ITC-03.
  std::vector<json> bills;
  // The window has 365 days with asOn in it: 2026-03-31 reaches back to 2025-04-01. The all-zero
  // text sorts before real dates but after "", so a bill without a date drops out for both kinds.
  auto oldest = kind == "ITC-01" ? gstc::addDays(asOn, -364) : std::string("0000-00-00");
  for (auto& b : c.app.listDocs("purchaseBills", c.shopId)) {
    auto day = textOr(b, "billDate");
    if (textOr(b, "status") == "WITHDRAWN" || textOr(b, "vendorGstin").empty() || day > asOn || day < oldest) continue;
    bills.push_back(b);
  }
  // Bills of the same day keep the order in which they were listed.
  std::stable_sort(bills.begin(), bills.end(), [](const json& a, const json& b) { return textOr(a, "billDate") > textOr(b, "billDate"); });
  json rows = json::array();
  int64_t total = 0;
  for (auto& b : bills) {
    json items = json::array();
    int64_t taxable = 0, credit = 0;
    for (auto& l : b["lines"]) {
      auto pid = textOr(l, "productId");
      // held is shared by the whole walk, so stock that a newer bill has covered is not claimed
      // again on an older one.
      if (pid.empty() || held[pid] <= 0 || !l.value("itcClaimable", false)) continue;
      int64_t lineMillis = stockMillisOf(l);
      if (lineMillis <= 0) continue;
      int64_t take = std::min(held[pid], lineMillis);
      held[pid] -= take;
      // The part of a line's amount that belongs to the stock still held, with half a paisa
      // rounded up: 1 of 2 pieces on 333 paise gives 167. It divides by lineMillis, hence the
      // check for 0 above, and the 128-bit product cannot overflow.
      auto share = [&](int64_t v) { return static_cast<int64_t>((static_cast<__int128>(v) * take * 2 + lineMillis) / (2 * static_cast<__int128>(lineMillis))); };
      taxable += share(intOr(l, "subtotalPaise"));
      credit += share(intOr(l, "gstPaise"));
      auto product = c.app.shopDocRef("products", c.shopId, pid);
      items.push_back({{"name", product ? textOr(*product, "name", textOr(l, "description", pid)) : textOr(l, "description", pid)},
                       {"quantity", bill::qtyText(take)}});
    }
    if (items.empty()) continue;
    total += credit;
    rows.push_back({{"billId", b["id"]}, {"vendorName", b.value("vendorName", json())}, {"vendorGstin", b["vendorGstin"]},
                    {"billNumber", b.value("billNumber", json())}, {"billDate", b["billDate"]}, {"items", items},
                    {"taxablePaise", taxable}, {"creditPaise", credit}});
  }
  int withoutInvoice = 0;
  // Whatever is still above 0 found no bill that qualifies; this counts products, not pieces.
  for (auto& [pid, m] : held) if (m > 0) ++withoutInvoice;
  auto deadline = gstc::stockCreditDeadline(kind, asOn);
  json notes = kind == "ITC-01"
      ? json::array({"Credit is claimed only on supplier invoices not older than one year (CGST Act s.18(2)).",
                     "File form ITC-01 on the GST portal; the credit reaches your ledger once it is accepted."})
      : json::array({"The credit in this stock is paid back through your credit or cash ledger with form ITC-03 (Rule 44).",
                     "Capital goods are not in this list; ask your CA about them."});
  // daysLeft turns negative once the deadline has passed. A credit of exactly 20,000,000 paise
  // needs no certificate, since the limit must be exceeded.
  return json{{"kind", kind}, {"asOn", asOn}, {"deadline", deadline},
              {"daysLeft", gstc::dayNumber(deadline) - gstc::dayNumber(c.app.todayIst())},
              {"invoices", rows}, {"totals", {{"creditPaise", total}}},
              {"needsCaCertificate", kind == "ITC-01" && total > gstc::CA_CERTIFICATE_ABOVE_PAISE},
              {"itemsWithoutInvoice", withoutInvoice}, {"notes", notes}};
}

}  // namespace

// Reading needs the right gst.read, while confirming and taking back need gst.file. All four
// routes work on the shop of the caller's context.
void registerGstStockCredit(App& app) {
  app.route("GET", "/billing-reports/gstr-3b/loss-reversal", [](Ctx& c) {
    auto [from, to] = monthRangeOr400(c);
    return lossReversal(c, from, to);
  }, {true, "gst.read"});
  app.route("POST", "/billing-reports/gstr-3b/loss-reversal", [](Ctx& c) { return confirmLoss(c); }, {true, "gst.file"});
  app.route("DELETE", "/billing-reports/gstr-3b/loss-reversal", [](Ctx& c) {
    auto [from, to] = monthRangeOr400(c);
    // Taking back what is not there answers 404, so a second DELETE of the same days fails instead
    // of passing unnoticed.
    if (!c.app.shopDocRef(CONFIRMED, c.shopId, confirmedId(from, to))) throw ApiFail{404, "Nothing is confirmed for this month.", "NOT_FOUND"};
    c.app.deleteDoc(CONFIRMED, c.shopId, confirmedId(from, to));
    return lossReversal(c, from, to);
  }, {true, "gst.file"});
  app.route("GET", "/billing-reports/itc-stock", [](Ctx& c) { return stockCredit(c); }, {true, "gst.read"});
}

}  // namespace dc
