// Delivery rounds, the month's end: one draft bill per customer and month made from the kept marks
// at the item's price in force on each day, issued once; advances held in a household's wallet and
// put against its issued bills; collection by route, cans with customers, price changes and the
// routes given to delivery boys. Sums here are worked out in paise and thousandths on their own.
#include <algorithm>
#include <map>
#include <set>

#include "billing.h"
#include "crypto.h"
#include "family_delivery.h"
#include "server.h"

namespace dc {

namespace {

// These kinds are passed to the document calls together with a shop id. Subscriptions and marks
// are only read here; rates, month bills, wallets and route assignments are written too.
constexpr const char* SUBS = "deliverySubscriptions";
constexpr const char* MARKS = "deliveryMarks";
constexpr const char* RATES = "deliveryRates";
constexpr const char* BILLS = "deliveryMonthBills";
constexpr const char* WALLETS = "deliveryWallets";
constexpr const char* ROUNDS = "deliveryAssignments";
// In paise. The same cap bounds the rate of a price change and the amount of one wallet top-up.
constexpr int64_t MAX_RATE_PAISE = 99999999999;  // Rs 999,999,999.99

// Being noreturn, it lets a caller use the checked value straight after the test, as needMonth
// does with *m.
[[noreturn]] void bad(const std::string& message, const std::string& field) {
  throw ApiFail{400, message, "VALIDATION", {{"field", field}}};
}

// Routes are compared in this form, so " North " and "north" are one route. The cast to unsigned
// char is needed because tolower is undefined for negative char values.
std::string lower(const std::string& s) {
  std::string out;
  for (char ch : trimmed(s)) out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// Thousandths of a kept quantity text ("1.5" is 1500); none when it does not read.
std::optional<int64_t> millisOf(const std::string& q) {
  // Past this check the text has 1-5 digits and at most 3 decimals, so the number parsing below
  // cannot fail or overflow.
  auto n = deliveryQuantity(q);
  if (!n) return std::nullopt;
  auto dot = n->find('.');
  std::string w = n->substr(0, dot), f = dot == std::string::npos ? "" : n->substr(dot + 1);
  // Padding on the right gives each decimal its place: "2.05" splits into "2" and "05", which
  // becomes "050", so the result is 2050.
  f.resize(3, '0');
  return std::stoll(w) * 1000 + std::stoll(f);
}

// The reverse of millisOf, for amounts of 0 or more: 1500 gives "1.5", 2000 gives "2".
std::string millisText(int64_t m) {
  std::string f = std::to_string(m % 1000);
  // Leading zeros are put back before trailing ones are dropped: 2050 leaves "50", padded to
  // "050", then cut to "05", which reads "2.05". Without the padding it would read "2.5".
  f.insert(0, 3 - f.size(), '0');
  while (!f.empty() && f.back() == '0') f.pop_back();
  return std::to_string(m / 1000) + (f.empty() ? "" : "." + f);
}

// Rupees of a quantity at a rate, rounded half up to the paisa.
int64_t amountOf(int64_t millis, int64_t ratePaise) { return (millis * ratePaise + 500) / 1000; }

// Both ends are day numbers as deliveryDayNumber counts them, and both belong to the month.
struct Month {
  std::string text;   // YYYY-MM
  long first = 0, last = 0;
};

std::optional<Month> monthOf(const std::string& t) {
  // The fixed length makes the substr offsets below hold for the year and the month.
  if (t.size() != 7) return std::nullopt;
  // Adding the first day lets deliveryDayNumber judge the year and month, so a month such as
  // "2024-13" is refused there.
  auto first = deliveryDayNumber(t + "-01");
  if (!first) return std::nullopt;
  long y = std::stol(t.substr(0, 4));
  int m = std::stoi(t.substr(5, 2));
  // The month's length comes from the first day of the next one, so leap years need no rule here:
  // "2024-02" looks up 2024-03-01 and ends the day before, on the 29th. December goes over to
  // January of the next year, and months below 10 get their leading zero back.
  auto next = deliveryDayNumber(m == 12 ? std::to_string(y + 1) + "-01-01" : t.substr(0, 5) + (m + 1 < 10 ? "0" : "") + std::to_string(m + 1) + "-01");
  if (!next) return std::nullopt;
  return Month{t, *first, *next - 1};
}

// For months that come from a request: a bad one ends the request with a 400 that names the given
// field.
Month needMonth(const std::string& t, const char* field) {
  auto m = monthOf(t);
  if (!m) bad("The month is YYYY-MM", field);
  return *m;
}

// The price of an item on a day: the latest change that has started by then, else the item's own.
std::optional<int64_t> rateOn(const std::vector<json>& rates, const json* product, const std::string& productId, const std::string& day) {
  // Days are YYYY-MM-DD, so comparing them as text is comparing dates. With changes from
  // 2024-05-01 at 6000 and from 2024-05-16 at 6400, the 15th costs 6000 and the 16th 6400.
  const json* best = nullptr;
  for (auto& r : rates)
    if (textOr(r, "productId") == productId && textOr(r, "fromDay") <= day && (!best || textOr(r, "fromDay") > textOr(*best, "fromDay"))) best = &r;
  // A change of 0 paise is still a price and wins over the item's own; it is not the same as
  // having none.
  if (best) return intOr(*best, "ratePaise");
  if (product) {
    auto sp = product->find("sellingPricePaise");
    if (sp != product->end() && sp->is_number_integer()) return sp->get<int64_t>();
  }
  // No price at all is told apart from a price of 0, so that callers can hold back the bill
  // instead of billing nothing.
  return std::nullopt;
}

// One item at one price. A price change within the month splits the item into two lines, and an
// empty rate means that no price was found for those days.
struct Line {
  std::string productId, productName, unit;
  std::optional<int64_t> rate;
  // The quantity is summed in thousandths, which keeps it exact. The days count marks, so two
  // subscriptions of one customer for the same item and price, both delivered on one day, add 2.
  int64_t millis = 0, days = 0;
};

// Grouped by customer and not by subscription: all that a contact takes, on whatever route, comes
// together here and so on one bill.
struct Household {
  std::string contactId, name, phone;
  std::vector<Line> lines;  // one per item and price, in the order first delivered
};

// What each customer took in the month, by item and price, from the kept marks.
std::vector<Household> deliveredIn(Ctx& c, const Month& m) {
  // A mark names only its subscription; this index leads from there to the customer and the item.
  std::map<std::string, json> subs;
  for (auto& s : c.app.listDocs(SUBS, c.shopId)) subs[textOr(s, "id")] = s;
  auto rates = c.app.listDocs(RATES, c.shopId);
  auto marks = c.app.listDocs(MARKS, c.shopId);
  // Going through the marks by day is what puts the lines in the order first delivered.
  std::sort(marks.begin(), marks.end(), [](const json& a, const json& b) { return textOr(a, "day") < textOr(b, "day"); });
  std::string from = deliveryDayText(m.first), to = deliveryDayText(m.last);
  std::vector<Household> out;
  // Positions are kept, not pointers, because the vector may move its elements as it grows.
  std::map<std::string, size_t> at;
  // An item that is not found is remembered too, as an empty optional, so each item is looked up
  // once per run.
  std::map<std::string, std::optional<json>> products;
  for (auto& mk : marks) {
    std::string day = textOr(mk, "day");
    // Both ends of the month count. A skipped day adds neither quantity nor a day.
    if (day < from || day > to || textOr(mk, "status") == "SKIPPED") continue;
    auto qty = millisOf(textOr(mk, "quantity"));
    auto sub = subs.find(textOr(mk, "subscriptionId"));
    // A mark is left out when its quantity does not read or is zero, or when its subscription is
    // not in the list.
    if (!qty || *qty <= 0 || sub == subs.end()) continue;
    const json& s = sub->second;
    std::string contactId = textOr(s, "contactId"), productId = textOr(s, "productId");
    if (!products.count(productId)) products[productId] = c.app.getShopDoc("products", c.shopId, productId);
    auto& product = products[productId];
    // The price is taken for the day of the mark, not for the day of billing, so a later change
    // leaves earlier deliveries at their old price.
    auto rate = rateOn(rates, product ? &*product : nullptr, productId, day);
    if (!at.count(contactId)) {
      auto contact = c.app.getShopDoc("contacts", c.shopId, contactId);
      at[contactId] = out.size();
      // The contact's present name and phone are used; the copies on the subscription serve only
      // when the contact is not found.
      out.push_back({contactId, contact ? textOr(*contact, "displayName") : textOr(s, "customerName"),
                     contact ? textOr(*contact, "phone") : textOr(s, "customerPhone"), {}});
    }
    auto& h = out[at[contactId]];
    // Two empty rates compare equal, so all unpriced days of an item share one line. A price that
    // goes up and later returns to its old value joins the earlier line again.
    auto line = std::find_if(h.lines.begin(), h.lines.end(), [&](const Line& l) { return l.productId == productId && l.rate == rate; });
    if (line == h.lines.end()) {
      h.lines.push_back({productId, product ? textOr(*product, "name", textOr(s, "productName")) : textOr(s, "productName"),
                         product ? textOr(*product, "unit", textOr(s, "unit")) : textOr(s, "unit"), rate, 0, 0});
      // Adding to the vector may invalidate the iterator, so it is taken anew before use.
      line = h.lines.end() - 1;
    }
    line->millis += *qty;
    line->days += 1;
  }
  // This must stay last: sorting makes the positions kept in the map wrong. The id settles the
  // order of customers with the same name.
  std::sort(out.begin(), out.end(), [](const Household& a, const Household& b) { return std::tie(a.name, a.contactId) < std::tie(b.name, b.contactId); });
  return out;
}

// Built from customer and month alone, so there is one record for the pair, and billing again
// after a cancelled bill writes over it.
std::string billId(const std::string& contactId, const std::string& month) { return "dmb_" + contactId + "_" + month; }

// The month's bill of a customer as it stands: none when never made, or when its draft was deleted
// or the bill cancelled (then the month may be billed again).
json billOf(Ctx& c, const std::string& contactId, const std::string& month, std::optional<json>* invOut = nullptr) {
  json none = {{"state", "none"}, {"invoiceId", nullptr}, {"invoiceNumber", nullptr}, {"totalPaise", nullptr}, {"balanceDuePaise", nullptr}};
  auto rec = c.app.getShopDoc(BILLS, c.shopId, billId(contactId, month));
  if (!rec) return none;
  // The record only points at the invoice; whether the month counts as billed is read from the
  // invoice each time, so cancelling it there needs no change to the record.
  auto inv = c.app.getShopDoc("invoices", c.shopId, textOr(*rec, "invoiceId"));
  if (!inv || !inv->value("deletedAt", json()).is_null() || textOr(*inv, "status") == "CANCELLED") return none;
  // Filled only when the bill stands. Callers that go on to use the invoice look at the state
  // first.
  if (invOut) *invOut = inv;
  // Any status other than DRAFT that gets this far counts as issued.
  std::string st = textOr(*inv, "status") == "DRAFT" ? "draft" : "issued";
  return {{"state", st}, {"invoiceId", (*inv)["id"]}, {"invoiceNumber", inv->value("invoiceNumber", json())},
          {"totalPaise", intOr(*inv, "totalPaise")}, {"balanceDuePaise", intOr(*inv, "balanceDuePaise")}};
}

// Past the credit limit with this draft on top of what the customer already owes, or null.
json overLimitOf(Ctx& c, const std::string& contactId, int64_t billPaise, bool blocking) {
  auto contact = c.app.getShopDoc("contacts", c.shopId, contactId);
  if (!contact) return nullptr;
  auto limit = contact->find("creditLimitPaise");
  // A contact without a whole-number limit has no limit.
  if (limit == contact->end() || !limit->is_number_integer()) return nullptr;
  int64_t owed = 0;
  for (auto& inv : billsOfContact(c.app, c.shopId, contactId, true)) owed += intOr(inv, "balanceDuePaise");
  // Reaching the limit exactly is allowed. With a limit of 500000 and 300000 owed, a bill of
  // 200000 passes, while one of 200001 is reported with 500001 after the bill.
  if (owed + billPaise <= limit->get<int64_t>()) return nullptr;
  return {{"blocked", blocking}, {"afterBillPaise", owed + billPaise}, {"limitPaise", limit->get<int64_t>()}};
}

// When the shop has set nothing, going past the limit only warns.
bool blocksOverLimit(Ctx& c) { return preferencesOf(c.app, c.shopId).value("creditLimitAction", "WARN") == "BLOCK"; }

std::string lastDayText(const Month& m) { return deliveryDayText(m.last); }

// A month that has not ended cannot be billed yet.
json billableProblem(Ctx& c, const Month& m) {
  // The last day itself is still too early, as deliveries may yet be marked on it: May is refused
  // on 31 May and allowed from 1 June.
  if (m.last >= *deliveryDayNumber(c.app.todayIst())) return "This month is not over yet: bill it from the first day of the next month.";
  return nullptr;
}

// Wallet money: the advances a household paid, each kept as a payment of its own; what is held is
// what those payments have not yet put against bills.
int64_t walletHeld(Ctx& c, const std::string& contactId, std::vector<json>* payments = nullptr) {
  // The wallet, kept under the contact's id, lists payment ids and holds no sum. The money is
  // added up from the payments on each call, so there is no second balance to keep in step.
  auto w = c.app.getShopDoc(WALLETS, c.shopId, contactId);
  if (!w) return 0;
  int64_t held = 0;
  for (auto& id : w->value("paymentIds", json::array())) {
    if (!id.is_string()) continue;
    auto p = c.app.getShopDoc("payments", c.shopId, id.get<std::string>());
    // A payment that is gone, cancelled or refunded holds nothing, though its id stays in the
    // wallet.
    if (!p || textOr(*p, "status") == "CANCELLED" || textOr(*p, "status") == "REFUNDED") continue;
    held += intOr(*p, "unappliedAmountPaise");
    // Payments are handed over in the order of the wallet's list, to which top-ups append;
    // applyWallet relies on this to use the oldest first.
    if (payments) payments->push_back(*p);
  }
  return held;
}

// Works from the unapplied amount, so that has to be set first. Of an advance of 10000, 10000 left
// gives UNMATCHED, 4000 left PARTIALLY_ALLOCATED and 0 left MATCHED.
void paymentStatus(json& p) {
  int64_t un = intOr(p, "unappliedAmountPaise"), amt = intOr(p, "amountPaise");
  p["status"] = un == 0 ? "MATCHED" : un == amt ? "UNMATCHED" : "PARTIALLY_ALLOCATED";
}

// Puts what the wallet holds against an issued bill, oldest advance first; the amount put.
int64_t applyWallet(Ctx& c, json inv) {
  // The invoice is a copy of its own, so a caller's json does not show what was put against it;
  // the stored one does.
  std::vector<json> payments;
  // This call also fills the payments used below. Drafts, and bills whose status is no longer
  // ISSUED, take no wallet money.
  if (walletHeld(c, textOr(inv, "contactId"), &payments) <= 0 || textOr(inv, "status") != "ISSUED") return 0;
  int64_t put = 0;
  // With 90000 due and advances of 50000 and 60000, the first pass puts 50000 and the second
  // 40000; the second payment keeps 20000 for a later bill.
  for (auto& p : payments) {
    int64_t due = intOr(inv, "balanceDuePaise"), un = intOr(p, "unappliedAmountPaise");
    if (due <= 0) break;
    int64_t amt = std::min(due, un);
    // Advances already used up are still in the wallet's list; they are passed over without an
    // empty allocation.
    if (amt <= 0) continue;
    inv["amountPaidPaise"] = intOr(inv, "amountPaidPaise") + amt;
    // The balance has to be brought up to date here: the allocation below records it, and the next
    // pass reads it as what is still due.
    setBalance(inv);
    if (!p.contains("allocations") || !p["allocations"].is_array()) p["allocations"] = json::array();
    p["allocations"].push_back({{"id", newId("al_")}, {"invoiceId", inv["id"]}, {"amountPaise", amt},
                                {"invoice", {{"invoiceNumber", inv["invoiceNumber"]}, {"balanceDuePaise", inv["balanceDuePaise"]}}}});
    p["unappliedAmountPaise"] = un - amt;
    paymentStatus(p);
    c.app.putDoc("payments", c.shopId, p);
    put += amt;
  }
  // Written once, after all payments, and left alone when nothing was put.
  if (put > 0) c.app.putDoc("invoices", c.shopId, inv);
  return put;
}

json monthRows(Ctx& c, const Month& m, int64_t& toBill) {
  // Read once for the whole list, since it is the shop's setting and not the customer's.
  bool blocking = blocksOverLimit(c);
  json items = json::array();
  toBill = 0;
  for (auto& h : deliveredIn(c, m)) {
    json lines = json::array();
    for (auto& l : h.lines)
      lines.push_back({{"productId", l.productId}, {"productName", l.productName}, {"quantity", millisText(l.millis)}, {"unit", l.unit},
                       {"days", l.days}, {"ratePaise", l.rate ? json(*l.rate) : json(nullptr)}});
    std::optional<json> inv;
    json bill = billOf(c, h.contactId, m.text, &inv);
    // Customers without a standing bill are counted, those with an unpriced item included, though
    // the billing run will skip them.
    if (bill["state"] == "none") ++toBill;
    json row = {{"contactId", h.contactId}, {"customerName", h.name.empty() ? json(nullptr) : json(h.name)},
                {"customerPhone", h.phone.empty() ? json(nullptr) : json(h.phone)}, {"lines", lines}, {"walletPaise", walletHeld(c, h.contactId)},
                {"bill", bill}};
    // The limit matters only while the bill is a draft, for that is the bill the issue step may
    // still hold back.
    if (bill["state"] == "draft") {
      json over = overLimitOf(c, h.contactId, intOr(bill, "totalPaise"), blocking);
      if (!over.is_null()) row["overLimit"] = over;
    }
    items.push_back(row);
  }
  return items;
}

// Sets the money held against what this month's deliveries have come to so far, before any bill is
// made for them. Applies nothing and stores nothing.
json walletView(Ctx& c, const std::string& contactId) {
  int64_t held = walletHeld(c, contactId);
  auto m = *monthOf(c.app.todayIst().substr(0, 7));
  // Null means not known, which is different from 0: with an unpriced item the sum, what is left
  // and what is short all stay null and the note says why.
  json soFar = nullptr, note = nullptr, left = nullptr, shortBy = nullptr;
  for (auto& h : deliveredIn(c, m)) {
    if (h.contactId != contactId) continue;
    int64_t sum = 0;
    bool priced = true;
    // Each line is rounded on its own before it is added. 1.5 at 6033 paise is 9049.5, which
    // amountOf makes 9050.
    for (auto& l : h.lines) {
      if (!l.rate) priced = false;
      else sum += amountOf(l.millis, *l.rate);
    }
    if (priced) soFar = sum;
    else note = "An item delivered this month has no price: set it in Items.";
  }
  // A customer with no deliveries this month comes out of the loop with neither sum nor note; his
  // sum is a known 0.
  if (soFar.is_null() && note.is_null()) soFar = 0;
  if (soFar.is_number_integer()) {
    int64_t s = soFar.get<int64_t>();
    // At most one of the two is above 0: 50000 held against 65000 gives 0 left and 15000 short.
    left = std::max<int64_t>(held - s, 0);
    shortBy = std::max<int64_t>(s - held, 0);
  }
  return {{"contactId", contactId}, {"walletPaise", held}, {"monthSoFarPaise", soFar}, {"monthSoFarNote", note}, {"leftPaise", left}, {"shortPaise", shortBy}};
}

// The map gives, for each item, the id of the change in force today. A change that has started but
// is not that one was overtaken by a later one and is past.
json rateView(const json& r, const std::string& today, const std::map<std::string, std::string>& current) {
  std::string from = textOr(r, "fromDay"), pid = textOr(r, "productId");
  auto cur = current.find(pid);
  std::string state = from > today ? "upcoming" : (cur != current.end() && cur->second == textOr(r, "id") ? "current" : "past");
  return {{"id", r["id"]}, {"productId", pid}, {"productName", r.value("productName", json())}, {"note", r.value("note", json())}, {"fromDay", from},
          {"ratePaise", intOr(r, "ratePaise")}, {"unit", r.value("unit", json())}, {"state", state}};
}

// Checks nothing itself: both callers find the item and check the day and the rate first. The
// item's name and unit are copied in as they stand at this moment.
void storeRate(App& app, const std::string& shop, const json& product, const std::string& fromDay, int64_t ratePaise, const json& note) {
  // One change per item and starting day: a second one for the same day replaces it.
  json r = {{"id", "drt_" + textOr(product, "id") + "_" + fromDay}, {"productId", product["id"]}, {"productName", textOr(product, "name")},
            {"unit", textOr(product, "unit")}, {"fromDay", fromDay}, {"ratePaise", ratePaise}, {"note", note}};
  app.putDoc(RATES, shop, r);
}

}  // namespace

bool deliveryMonthBilled(Ctx& c, const std::string& contactId, const std::string& month) {
  return billOf(c, contactId, month)["state"] != "none";
}

std::optional<std::set<std::string>> deliveryRoutesOf(Ctx& c) {
  if (c.role == "owner" || c.role == "admin") return std::nullopt;
  // Kept in the form lower gives, so callers must put a route through lower before looking it up
  // here.
  std::set<std::string> mine;
  for (auto& a : c.app.listDocs(ROUNDS, c.shopId))
    if (textOr(a, "userId") == c.userId) mine.insert(lower(textOr(a, "route")));
  // A member who was given no route is not limited at all; an empty set would have hidden every
  // route from him.
  if (mine.empty()) return std::nullopt;
  return mine;
}

void registerDeliveryBills(App& app) {
  app.route("GET", "/delivery/month-bills", [](Ctx& c) {
    auto m = needMonth(c.query("month"), "month");
    int64_t toBill = 0;
    json items = monthRows(c, m, toBill);
    json out = {{"month", m.text}, {"billDate", lastDayText(m)}, {"counts", {{"toBill", toBill}}}, {"items", items}};
    // A running month can be looked at but not billed: here the reason goes along with the rows,
    // where the POST route refuses.
    json problem = billableProblem(c, m);
    if (!problem.is_null()) out["billableProblem"] = problem;
    return out;
  }, {true, "billing.read"});

  // Each customer's bill of a month is made once: its record names the draft, and a customer who
  // already has one (draft or issued) is skipped, so a second run, or a retry, makes none.
  app.route("POST", "/delivery/month-bills", [](Ctx& c) {
    auto m = needMonth(needString(c.body, "month", 7), "month");
    std::string billDate = lastDayText(m);
    // Left out or null, the bill date stays the last day of the month.
    if (c.body.contains("billDate") && !c.body["billDate"].is_null()) {
      auto d = needString(c.body, "billDate", 10);
      auto n = deliveryDayNumber(d);
      if (!n || *n < m.first || *n > m.last) bad("The bill date is a day of that month", "billDate");
      billDate = d;
    }
    // Asked before the loop, so a month that is not over makes no draft for anyone.
    json problem = billableProblem(c, m);
    if (!problem.is_null()) throw ApiFail{422, problem.get<std::string>(), "MONTH_NOT_BILLABLE", {{"month", m.text}}};
    json made = json::array(), skipped = json::array();
    for (auto& h : deliveredIn(c, m)) {
      // This check is what makes a repeated run harmless; it must come before a draft is stored.
      if (billOf(c, h.contactId, m.text)["state"] != "none") {
        skipped.push_back({{"contactId", h.contactId}, {"reason", "This month is already billed."}});
        continue;
      }
      json lines = json::array();
      bool priced = true;
      for (auto& l : h.lines) {
        // One unpriced line holds back the customer's whole bill. The 0 put in its place below
        // never reaches an invoice, since the customer is skipped after the loop.
        if (!l.rate) priced = false;
        lines.push_back({{"productId", l.productId}, {"quantity", millisText(l.millis)}, {"unitPricePaise", l.rate ? json(*l.rate) : json(0)}});
      }
      if (!priced) {
        skipped.push_back({{"contactId", h.contactId}, {"reason", "An item delivered has no price: set it in Items."}});
        continue;
      }
      json draft = {{"contactId", h.contactId}, {"lines", lines}, {"invoiceDate", billDate}};
      // Caught for each customer, so that one refused draft is reported with its reason and the
      // others are still made.
      try {
        auto inv = storeDraftInvoice(c, draft);
        // The record needs the id of the stored invoice and so comes second. Without it billOf
        // would report the month as not billed.
        json rec = {{"id", billId(h.contactId, m.text)}, {"contactId", h.contactId}, {"month", m.text}, {"invoiceId", (*inv)["id"]}};
        c.app.putDoc(BILLS, c.shopId, rec);
        made.push_back({{"contactId", h.contactId}, {"invoiceId", (*inv)["id"]}});
      } catch (const ApiFail& f) {
        skipped.push_back({{"contactId", h.contactId}, {"reason", f.message}});
      }
    }
    return json{{"made", made}, {"skipped", skipped}};
  }, {true, "invoice.create"});

  app.route("POST", "/delivery/month-bills/issue", [](Ctx& c) {
    auto m = needMonth(needString(c.body, "month", 7), "month");
    bool includeOver = optBool(c.body, "includeOverLimit").value_or(false);
    bool blocking = blocksOverLimit(c);
    json issued = json::array(), skipped = json::array();
    for (auto& h : deliveredIn(c, m)) {
      std::optional<json> inv;
      json bill = billOf(c, h.contactId, m.text, &inv);
      // Customers without a draft, those already issued among them, are passed over without a
      // place in the skipped list.
      if (bill["state"] != "draft" || !inv) continue;
      json over = overLimitOf(c, h.contactId, intOr(*inv, "totalPaise"), blocking);
      // The shop's BLOCK setting wins over the request: includeOverLimit lets a bill through only
      // where the shop merely warns.
      if (!over.is_null() && (over["blocked"] == true || !includeOver)) {
        skipped.push_back({{"contactId", h.contactId}, {"reason", over["blocked"] == true ? "The shop stops bills past the credit limit."
                                                                                            : "Past the credit limit: not issued."}});
        continue;
      }
      try {
        auto done = issueInvoice(c, *inv, json::object());
        // The wallet is applied to the invoice that issuing returned, not to the draft read above,
        // which applyWallet would turn away.
        applyWallet(c, *done);
        issued.push_back({{"contactId", h.contactId}, {"invoiceId", (*done)["id"]}});
      } catch (const ApiFail& f) {
        skipped.push_back({{"contactId", h.contactId}, {"reason", f.message}});
      }
    }
    return json{{"issued", issued}, {"skipped", skipped}};
  }, {true, "billing.write"});

  app.route("GET", "/delivery/collection", [](Ctx& c) {
    std::string want = lower(c.query("route"));
    auto mine = deliveryRoutesOf(c);
    std::set<std::string> routes;
    struct Row { std::string area, contactId; json row; int64_t due; };
    std::vector<Row> rows;
    std::map<std::string, size_t> seen;
    std::map<std::string, std::set<std::string>> billed;  // customers with delivery bills, by their months
    for (auto& b : c.app.listDocs(BILLS, c.shopId)) billed[textOr(b, "contactId")].insert(textOr(b, "month"));
    auto subs = c.app.listDocs(SUBS, c.shopId);
    // Ordering by route first also decides the area of a customer who is on several routes: his
    // row stands under the first of them in this order.
    std::sort(subs.begin(), subs.end(), [](const json& a, const json& b) {
      return std::make_tuple(lower(textOr(a, "route")), intOr(a, "routeOrder"), textOr(a, "customerName"), textOr(a, "id")) <
             std::make_tuple(lower(textOr(b, "route")), intOr(b, "routeOrder"), textOr(b, "customerName"), textOr(b, "id"));
    });
    for (auto& s : subs) {
      std::string route = textOr(s, "route"), contactId = textOr(s, "contactId");
      if (mine && !mine->count(lower(route))) continue;
      // Collected before the filter on the wanted route, so the list of routes to choose from
      // stays whole while one is picked; a member's own limit still applies.
      if (!route.empty()) routes.insert(route);
      if (!want.empty() && lower(route) != want) continue;
      // A customer has one row whatever the number of his subscriptions. Later ones only add their
      // item's name, so his dues are not counted twice.
      if (seen.count(contactId)) {
        auto& r = rows[seen[contactId]].row;
        std::string plan = textOr(r, "planName"), item = textOr(s, "productName");
        if (plan.find(item) == std::string::npos) r["planName"] = plan + ", " + item;
        continue;
      }
      // Someone who stopped stays on the list while there are bill records for him, as there may
      // be money to collect.
      bool ended = textOr(s, "storedStatus") == "STOPPED" && !billed.count(contactId);
      if (ended) continue;
      int64_t due = 0;
      bool anyIssued = false, anyDraft = false;
      // The balances of all his billed months are added, not just those of the current month.
      for (auto& month : billed[contactId]) {
        json b = billOf(c, contactId, month);
        if (b["state"] == "issued") { anyIssued = true; due += intOr(b, "balanceDuePaise"); }
        if (b["state"] == "draft") anyDraft = true;
      }
      // Unpaid money comes first: one issued bill with a balance makes the row due, even when
      // other months are paid or still in draft.
      std::string state = due > 0 ? "due" : anyIssued ? "paid" : anyDraft ? "draft" : "none";
      auto contact = c.app.getShopDoc("contacts", c.shopId, contactId);
      json row = {{"contactId", contactId}, {"customerName", contact ? json(textOr(*contact, "displayName")) : s.value("customerName", json())},
                  {"customerPhone", s.value("customerPhone", json())}, {"planName", textOr(s, "productName")}, {"billState", state},
                  {"balanceDuePaise", due > 0 ? json(due) : json(nullptr)}};
      seen[contactId] = rows.size();
      rows.push_back({route, contactId, row, due});
    }
    json areas = json::array();
    std::map<std::string, size_t> areaAt;
    int64_t total = 0, unpaid = 0;
    for (auto& r : rows) {
      std::string key = lower(r.area);
      // Spellings that differ in case or outer blanks share an area, which shows the first
      // spelling met. Rows without a route form an area named null.
      if (!areaAt.count(key)) {
        areaAt[key] = areas.size();
        areas.push_back({{"area", r.area.empty() ? json(nullptr) : json(r.area)}, {"rows", json::array()}, {"dueTotalPaise", 0}, {"unpaid", 0}, {"count", 0}});
      }
      // Fetched after a possible push_back, which could have moved the elements and left an
      // earlier reference dangling.
      auto& a = areas[areaAt[key]];
      a["rows"].push_back(r.row);
      a["count"] = a["count"].get<int64_t>() + 1;
      a["dueTotalPaise"] = a["dueTotalPaise"].get<int64_t>() + r.due;
      if (r.due > 0) { a["unpaid"] = a["unpaid"].get<int64_t>() + 1; ++unpaid; }
      total += r.due;
    }
    // The month is only today's, for display; the dues cover all months. The total is the number
    // of customers listed.
    return json{{"month", c.app.todayIst().substr(0, 7)}, {"areas", areas}, {"dueTotalPaise", total}, {"unpaid", unpaid},
                {"total", static_cast<int64_t>(rows.size())}, {"routes", json(std::vector<std::string>(routes.begin(), routes.end()))}};
  }, {true, "billing.read"});

  app.route("GET", "/delivery/cans", [](Ctx& c) {
    auto mine = deliveryRoutesOf(c);
    json items = json::array();
    int64_t total = 0;
    for (auto& s : c.app.listDocs(SUBS, c.shopId)) {
      if (!s.value("tracksCans", false)) continue;
      if (mine && !mine->count(lower(textOr(s, "route")))) continue;
      auto n = deliveryCansOut(c, s);
      // No count shows as 0 and adds nothing to the total.
      int64_t out = n.is_number_integer() ? n.get<int64_t>() : 0;
      total += out;
      items.push_back({{"subscriptionId", s["id"]}, {"customerName", s.value("customerName", json())}, {"productName", s.value("productName", json())},
                       {"route", s.value("route", json())}, {"cansOut", out}});
    }
    return json{{"totalCansOut", total}, {"items", items}};
  }, {true, "billing.read"});

  app.route("GET", "/delivery/rates", [](Ctx& c) {
    std::string today = c.app.todayIst();
    auto rates = c.app.listDocs(RATES, c.shopId);
    std::map<std::string, std::string> current, currentFrom;  // item -> id and day of the change in force
    for (auto& r : rates) {
      std::string pid = textOr(r, "productId"), from = textOr(r, "fromDay");
      // The same rule as in rateOn, the latest change that has started, so the one shown as
      // current is the one that prices today's deliveries.
      if (from <= today && (!currentFrom.count(pid) || from > currentFrom[pid])) { current[pid] = textOr(r, "id"); currentFrom[pid] = from; }
    }
    std::sort(rates.begin(), rates.end(), [](const json& a, const json& b) {
      // The days are swapped between the two sides, which puts the newest change first; name and
      // id then run in rising order.
      return std::make_tuple(textOr(b, "fromDay"), textOr(a, "productName"), textOr(a, "id")) < std::make_tuple(textOr(a, "fromDay"), textOr(b, "productName"), textOr(b, "id"));
    });
    json items = json::array();
    for (auto& r : rates) items.push_back(rateView(r, today, current));
    return json{{"items", items}};
  }, {true, "billing.read"});

  // A price change starts today or later: bills already made, and days already gone, keep their price.
  app.route("POST", "/delivery/rates", [](Ctx& c) {
    auto product = c.app.getShopDoc("products", c.shopId, needString(c.body, "productId", 100));
    if (!product || !product->value("deletedAt", json()).is_null()) throw ApiFail{422, "That item is not in your items.", "PRODUCT_UNKNOWN", {{"field", "productId"}}};
    auto from = needString(c.body, "fromDay", 10);
    auto n = deliveryDayNumber(from);
    if (!n) bad("The first day is not a real date", "fromDay");
    // Today is allowed, so a new price can also cover deliveries already marked today.
    if (*n < *deliveryDayNumber(c.app.todayIst())) bad("A new price cannot start before today", "fromDay");
    int64_t rate = needInt(c.body, "ratePaise");
    if (rate < 0 || rate > MAX_RATE_PAISE) bad("The price is 0 to Rs 999,999,999.99", "ratePaise");
    auto note = optString(c.body, "note", 120 * 4);
    std::string nt = note ? trimmed(*note) : "";
    // A note of nothing but blanks is kept as null.
    storeRate(c.app, c.shopId, *product, from, rate, nt.empty() ? json(nullptr) : json(nt));
    c.status = 201;
    return json::object();
  }, {true, "catalog.write"});

  app.route("DELETE", "/delivery/rates/{id}", [](Ctx& c) {
    auto r = c.app.getShopDoc(RATES, c.shopId, c.params[0]);
    if (!r) throw ApiFail{404, "No such price change.", "NOT_FOUND", {{"id", c.params[0]}}};
    // A change in force or past is what rateOn reads for days gone by; removing it would alter the
    // price of deliveries not yet billed. Only a change still to come may go.
    if (textOr(*r, "fromDay") <= c.app.todayIst()) throw ApiFail{409, "This price has already started: set a new one instead.", "RATE_STARTED"};
    c.app.deleteDoc(RATES, c.shopId, c.params[0]);
    return json::object();
  }, {true, "catalog.write"});

  app.route("GET", "/delivery/wallets", [](Ctx& c) {
    json items = json::array();
    int64_t total = 0;
    for (auto& w : c.app.listDocs(WALLETS, c.shopId)) {
      int64_t held = walletHeld(c, textOr(w, "id"));
      // Wallets that are used up stay stored but are not listed.
      if (held <= 0) continue;
      total += held;
      auto contact = c.app.getShopDoc("contacts", c.shopId, textOr(w, "id"));
      items.push_back({{"contactId", w["id"]}, {"customerName", contact ? json(textOr(*contact, "displayName")) : json(nullptr)},
                       {"customerPhone", contact && !textOr(*contact, "phone").empty() ? json(textOr(*contact, "phone")) : json(nullptr)}, {"walletPaise", held}});
    }
    std::sort(items.begin(), items.end(), [](const json& a, const json& b) { return textOr(a, "customerName") < textOr(b, "customerName"); });
    return json{{"totalPaise", total}, {"items", items}};
  }, {true, "billing.read"});

  app.route("GET", "/delivery/wallets/{id}", [](Ctx& c) {
    // A customer without a wallet is fine and shows 0 held, so an unknown id has to be caught here
    // or it would look the same.
    if (!c.app.getShopDoc("contacts", c.shopId, c.params[0])) throw ApiFail{404, "No such customer in this shop.", "NOT_FOUND", {{"id", c.params[0]}}};
    return walletView(c, c.params[0]);
  }, {true, "billing.read"});

  // An advance is money received: it is kept as a payment of the customer, not yet against a bill.
  app.route("POST", "/delivery/wallets/top-up", [](Ctx& c) {
    auto contactId = needString(c.body, "contactId", 100);
    auto contact = c.app.getShopDoc("contacts", c.shopId, contactId);
    if (!contact || !contact->value("deletedAt", json()).is_null()) throw ApiFail{422, "That customer is not among your parties.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
    int64_t amount = needInt(c.body, "amountPaise");
    if (amount <= 0 || amount > MAX_RATE_PAISE) bad("The amount is above 0 and at most Rs 999,999,999.99", "amountPaise");
    auto source = needString(c.body, "source", 10);
    static const std::set<std::string> sources = {"CASH", "UPI", "CARD", "BANK", "CHEQUE"};
    if (!sources.count(source)) bad("Paid by is one of CASH, UPI, CARD, BANK, CHEQUE", "source");
    // Nothing is applied yet, so the unapplied amount equals the whole and the status agrees with
    // what paymentStatus would give.
    json p = {{"id", newId("pm_")}, {"source", source}, {"amountPaise", amount}, {"unappliedAmountPaise", amount}, {"allocations", json::array()},
              {"refunds", json::array()}, {"receipts", json::array()}, {"suggestions", json::array()}, {"recordedBy", c.userId},
              {"contactId", contactId}, {"payerName", textOr(*contact, "displayName")}, {"receivedAt", c.app.nowIso()},
              {"reference", "Delivery advance"}, {"status", "UNMATCHED"}};
    c.app.putDoc("payments", c.shopId, p);
    // The first top-up makes the wallet.
    auto w = c.app.getShopDoc(WALLETS, c.shopId, contactId).value_or(json{{"id", contactId}, {"paymentIds", json::array()}});
    // Added at the end, which keeps the oldest advance first for applyWallet.
    w["paymentIds"].push_back(p["id"]);
    c.app.putDoc(WALLETS, c.shopId, w);
    return walletView(c, contactId);
  }, {true, "payments.write"});

  app.route("POST", "/delivery/wallets/apply", [](Ctx& c) {
    auto m = needMonth(needString(c.body, "month", 7), "month");
    int64_t applied = 0;
    // Goes by the month's deliveries, so a bill is reached only if its customer has counted marks
    // in that month.
    for (auto& h : deliveredIn(c, m)) {
      std::optional<json> inv;
      if (billOf(c, h.contactId, m.text, &inv)["state"] != "issued" || !inv) continue;
      // Counts the bills that received money, not the amount. A second run finds the balance or
      // the wallet already reduced and puts only what is left.
      if (applyWallet(c, *inv) > 0) ++applied;
    }
    return json{{"applied", applied}};
  }, {true, "payments.write"});

  app.route("GET", "/delivery/assignments", [](Ctx& c) {
    // Keyed by the lowered route, as is the map below, so an assignment finds its route however
    // either was typed.
    std::map<std::string, std::string> given;
    for (auto& a : c.app.listDocs(ROUNDS, c.shopId)) given[lower(textOr(a, "route"))] = textOr(a, "userId");
    std::map<std::string, std::string> routes;  // lower -> as typed
    for (auto& s : c.app.listDocs(SUBS, c.shopId))
      if (!textOr(s, "route").empty() && !routes.count(lower(textOr(s, "route")))) routes[lower(textOr(s, "route"))] = textOr(s, "route");
    json items = json::array();
    // Only routes that a subscription is on are listed; one that nobody was given has a null user.
    for (auto& [key, route] : routes) items.push_back({{"route", route}, {"userId", given.count(key) ? json(given[key]) : json(nullptr)}});
    json members = json::array();
    auto st = c.app.db().prepare("SELECT u.id, u.name, m.role FROM members m JOIN users u ON u.id = m.user_id WHERE m.shop_id=? ORDER BY u.name, u.id");
    st.bind(1, c.shopId);
    while (st.step())
      members.push_back({{"userId", st.text(0)}, {"name", st.isNull(1) ? json(nullptr) : json(st.text(1))}, {"phone", nullptr}, {"role", st.text(2)}});
    return json{{"items", items}, {"members", members}};
  }, {true, "billing.read"});

  // Only the owner and admins give routes: a delivery boy must not widen his own round.
  app.route("PUT", "/delivery/assignments", [](Ctx& c) {
    // Asked in addition to the billing.write right of the route, which alone is not enough here.
    c.needRole({"owner", "admin"});
    auto route = trimmed(needString(c.body, "route", 60));
    if (route.empty()) bad("Name the route", "route");
    bool known = false;
    // The route must be on some subscription, stopped ones included, compared without regard to
    // case.
    for (auto& s : c.app.listDocs(SUBS, c.shopId)) known = known || lower(textOr(s, "route")) == lower(route);
    if (!known) throw ApiFail{422, "No delivery customer is on that route.", "ROUTE_UNKNOWN", {{"field", "route"}}};
    // The id comes from the lowered route, so a route has one member at a time and giving it to
    // another replaces the first. One member may still hold several routes.
    std::string id = "drd_" + lower(route);
    auto user = c.body.find("userId");
    // Leaving the user out, or sending null, takes the route back; doing so for a route nobody
    // holds is no error.
    if (user == c.body.end() || user->is_null()) {
      if (c.app.getShopDoc(ROUNDS, c.shopId, id)) c.app.deleteDoc(ROUNDS, c.shopId, id);
      return json::object();
    }
    auto uid = needString(c.body, "userId", 100);
    if (c.app.roleOf(uid, c.shopId).empty()) throw ApiFail{422, "That person is not in your team.", "MEMBER_UNKNOWN", {{"field", "userId"}}};
    json a = {{"id", id}, {"route", route}, {"userId", uid}};
    c.app.putDoc(ROUNDS, c.shopId, a);
    return json::object();
  }, {true, "billing.write"});

  // Tests stand in for a price change set before the month they bill:
  // {"action":"deliveryRate","shopId","productId","fromDay","ratePaise"}.
  auto earlier = app.extraControl;
  // The handler runs after this function has returned: the earlier handler is held as a copy,
  // while app is held by reference and must outlive it.
  app.extraControl = [&app, earlier](const json& b) -> json {
    // Other actions go on to the handler that was set before, so each family can add its own
    // without taking away the rest.
    if (b.value("action", "") != "deliveryRate") {
      if (earlier) return earlier(b);
      throw ApiFail{400, "Unknown control action", "UNKNOWN_ACTION"};
    }
    auto shop = textOr(b, "shopId"), pid = textOr(b, "productId"), from = textOr(b, "fromDay");
    auto product = app.getShopDoc("products", shop, pid);
    if (!product) throw ApiFail{404, "No such item", "NOT_FOUND"};
    if (!deliveryDayNumber(from)) throw ApiFail{400, "fromDay must be a date YYYY-MM-DD", "FIELD_VALUE"};
    if (!b.contains("ratePaise") || !b["ratePaise"].is_number_integer() || b["ratePaise"].get<int64_t>() < 0) throw ApiFail{400, "ratePaise must be 0 or more", "FIELD_VALUE"};
    // The change is written inside a transaction opened here and lasts only once commit is
    // reached.
    Tx tx(app.db());
    storeRate(app, shop, *product, from, b["ratePaise"].get<int64_t>(), nullptr);
    tx.commit();
    return json::object();
  };
}

}  // namespace dc
