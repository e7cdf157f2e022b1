// Commission for the mechanics and masons who bring work: a rate and a credit limit per person,
// and for a range of days what each earned from the bills that name him (a bill's header trade
// field mechanicContactId or masonContactId), less his returns, what is still to pay over all
// time, and what he owes the shop on his own bills.
#include <algorithm>
#include <map>

#include "server.h"

namespace dc {

namespace {

// Keeps commission rates and settlements as shop documents and works every commission figure out
// afresh on each request, so no running balance is stored that could drift. The report first
// gathers sales per person from issued invoices, then takes off credit notes through the invoice
// each one names, then prices the result at the current rate and subtracts the settlements. The
// invoice pass must come before the credit note pass, because it fills the map that ties a note to
// a person. Saving a rate can also write the credit limit onto the contact.
constexpr const char* RATES = "mechanicRates";
constexpr const char* SETTLEMENTS = "commissionSettlements";

// The person a bill names as the one who brought it, "" when none.
std::string broughtBy(const json& inv) {
  // A bill made without trade fields, or with something other than an object there, simply names
  // nobody.
  auto tf = inv.find("tradeFields");
  if (tf == inv.end() || !tf->is_object()) return "";
  // The order matters: when a bill fills both fields the mechanic gets the whole sale and the
  // mason nothing, so no bill is counted twice.
  for (auto k : {"mechanicContactId", "masonContactId"}) {
    auto v = textOr(*tf, k);
    if (!trimmed(v).empty()) return trimmed(v);
  }
  return "";
}

// Before GST: what the commission is worked on.
int64_t beforeGst(const json& d) { return intOr(d, "totalPaise") - intOr(d, "totalTaxPaise"); }

// Commission on an amount at a rate, to the nearest paisa (halves away from zero).
int64_t commissionOn(int64_t paise, int64_t bps) {
  // The product is taken in 128 bits so that a large amount times the rate cannot overflow before
  // the division brings it down again.
  __int128 p = static_cast<__int128>(paise) * bps;
  // Division drops the fraction towards zero, so half the divisor is added with the sign of the
  // amount. 12345 paise at 250 gives 3086250, plus 5000, over 10000, which is 309; 20 paise gives
  // 1 and -20 gives -1.
  __int128 q = (p >= 0 ? p + 5000 : p - 5000) / 10000;
  return static_cast<int64_t>(q);
}

// Sums for one person before GST, with returns kept positive and subtracted later. The range pair
// feeds the commission and the ranking, the all-days pair what is due.
struct Person {
  int64_t sales = 0, returns = 0;        // in the range
  int64_t allSales = 0, allReturns = 0;  // every day
};

// Finds the rate by person, not by document id, which is what lets a second save land on the same
// document.
std::optional<json> rateOf(Ctx& c, const std::string& contactId) {
  for (auto& r : c.app.listDocs(RATES, c.shopId))
    if (textOr(r, "contactId") == contactId) return r;
  return std::nullopt;
}

// Picks the fields a client may see; a rate saved without a limit shows it as null.
json rateRow(const json& r) {
  return {{"id", r["id"]}, {"contactId", r["contactId"]}, {"rateBps", r["rateBps"]},
          {"creditLimitPaise", r.value("creditLimitPaise", json())}};
}

json customerOr422(Ctx& c, const std::string& id) {
  auto p = c.app.getShopDoc("contacts", c.shopId, id);
  // A contact marked as deleted still has its document, so the mark has to be tested as well as
  // the absence.
  if (!p || !p->value("deletedAt", json()).is_null())
    throw ApiFail{422, "That person is not among your customers.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
  // A contact with no type counts as a customer.
  if (textOr(*p, "type", "CUSTOMER") == "VENDOR")
    throw ApiFail{422, "Commission is paid to a customer, not a supplier.", "CONTACT_NOT_CUSTOMER", {{"field", "contactId"}}};
  return *p;
}

// The length test comes first, then the text must survive the trip through the day conversion
// unchanged. Days in this form compare correctly as plain text, which the range test relies on.
bool isDay(const std::string& d) { return d.size() == 10 && istDayOf(d) == d; }

}  // namespace

void registerCommission(App& app) {
  app.route("GET", "/auto/mechanic-rates", [](Ctx& c) {
    auto rows = c.app.listDocs(RATES, c.shopId);
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return textOr(a, "createdAt") < textOr(b, "createdAt"); });
    json items = json::array();
    for (auto& r : rows) items.push_back(rateRow(r));
    // The whole list goes out as one page, so the limit and the total both equal its length.
    return json{{"items", items}, {"pagination", {{"page", 1}, {"limit", items.size()}, {"total", items.size()}, {"totalPages", 1}}}};
  }, {true, "finance.read"});

  // One rate per person: a second save changes it. A credit limit left out stays as it was; null removes it.
  app.route("PUT", "/auto/mechanic-rates", [](Ctx& c) {
    auto contactId = needString(c.body, "contactId", 100);
    auto contact = customerOr422(c, contactId);
    int64_t bps = needInt(c.body, "rateBps");
    if (bps < 0 || bps > 10000) throw ApiFail{400, "rateBps must be 0 to 10000", "FIELD_VALUE", {{"field", "rateBps"}}};
    // Two facts are tracked apart: whether the field was sent, and its value. Absent leaves the
    // stored limit alone, null clears it, and a number must be above 0.
    json limit = json();
    bool limitGiven = c.body.contains("creditLimitPaise");
    if (limitGiven && !c.body["creditLimitPaise"].is_null()) {
      int64_t l = needInt(c.body, "creditLimitPaise");
      if (l <= 0) throw ApiFail{400, "creditLimitPaise must be above 0, or null for no limit", "FIELD_VALUE", {{"field", "creditLimitPaise"}}};
      limit = l;
    }
    // The existing document is the starting point, so its id, creation time and any limit not sent
    // again survive; a new id is made only for a person without a rate.
    json r = rateOf(c, contactId).value_or(json{{"id", newId("mr_")}, {"contactId", contactId}, {"createdAt", c.app.nowIso()}});
    r["rateBps"] = bps;
    if (limitGiven) {
      r["creditLimitPaise"] = limit;
      // The bill's credit rule reads the party's own limit.
      contact["creditLimitPaise"] = limit;
      // The contact was read whole earlier in this request and is written back whole, with just
      // the limit changed.
      c.app.putDoc("contacts", c.shopId, contact);
    }
    c.app.putDoc(RATES, c.shopId, r);
    return rateRow(r);
  }, {true, "finance.write"});

  app.route("DELETE", "/auto/mechanic-rates/{id}", [](Ctx& c) {
    auto r = c.app.getShopDoc(RATES, c.shopId, c.params[0]);
    if (!r) throw ApiFail{404, "No such commission rate", "NOT_FOUND", {{"id", c.params[0]}}};
    c.app.deleteDoc(RATES, c.shopId, c.params[0]);
    return json{{"deleted", true}};
  }, {true, "finance.write"});

  app.route("GET", "/auto/commission", [](Ctx& c) {
    std::string today = c.app.todayIst();
    std::string from = c.query("from"), to = c.query("to");
    for (auto [field, value] : {std::pair<const char*, std::string>{"from", from}, {"to", to}})
      if (!value.empty() && !isDay(value)) throw ApiFail{400, std::string(field) + " must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", field}}};
    // The first eight characters of the day, such as 2024-05-, are kept and 01 is added, giving
    // 2024-05-01.
    if (from.empty()) from = today.substr(0, 8) + "01";  // this month
    if (to.empty()) to = today;
    // Checked after the defaults are filled in, so a from later than today with no to is refused
    // as well.
    if (from > to) throw ApiFail{400, "from must not be after to", "FIELD_VALUE", {{"field", "from"}}};
    auto inRange = [&](const std::string& day) { return day >= from && day <= to; };

    std::map<std::string, Person> people;
    // Holds issued bills that name someone, whatever their date, so that a return made in the
    // range still finds a bill from before it.
    std::map<std::string, std::string> billPerson;  // issued bill -> the person it names
    int bills = 0;
    for (auto& inv : c.app.listDocs("invoices", c.shopId)) {
      if (textOr(inv, "status") != "ISSUED") continue;
      auto who = broughtBy(inv);
      if (who.empty()) continue;
      billPerson[textOr(inv, "id")] = who;
      auto& p = people[who];
      int64_t v = beforeGst(inv);
      p.allSales += v;
      // The date is cut to its day before comparing, since a longer text with a time would sort
      // after the last day of the range and be lost.
      if (inRange(textOr(inv, "invoiceDate").substr(0, 10))) { p.sales += v; ++bills; }
    }
    for (auto& n : c.app.listDocs("creditNotes", c.shopId)) {
      if (textOr(n, "status") != "ISSUED") continue;
      // A note follows its original bill to the person; if that bill is not issued or names
      // nobody, the return touches no one's figures.
      auto b = billPerson.find(textOr(n, "originalInvoiceId"));
      if (b == billPerson.end()) continue;
      auto& p = people[b->second];
      int64_t v = beforeGst(n);
      p.allReturns += v;
      if (inRange(textOr(n, "creditNoteDate").substr(0, 10))) p.returns += v;
    }
    // Both kinds of settlement reduce the commission still to pay, but only the ADJUSTED ones also
    // reduce what the person owes the shop, so those are summed a second time.
    std::map<std::string, int64_t> settled, adjusted;
    for (auto& s : c.app.listDocs(SETTLEMENTS, c.shopId)) {
      settled[textOr(s, "contactId")] += intOr(s, "amountPaise");
      if (textOr(s, "mode") == "ADJUSTED") adjusted[textOr(s, "contactId")] += intOr(s, "amountPaise");
    }
    std::map<std::string, json> rates;
    for (auto& r : c.app.listDocs(RATES, c.shopId)) rates[textOr(r, "contactId")] = r;
    auto nameOf = [&](const std::string& id) {
      auto p = c.app.getShopDoc("contacts", c.shopId, id);
      return p ? textOr(*p, "displayName", id) : id;
    };
    // Someone named on bills but without a rate still ranks on the board, with a commission of 0.
    auto rateBpsOf = [&](const std::string& id) { auto r = rates.find(id); return r == rates.end() ? int64_t(0) : intOr(r->second, "rateBps"); };

    // Ranked by sales after returns in the range, before GST; only those who brought something.
    struct Board { std::string id, name; int64_t net, commission; };
    std::vector<Board> board;
    for (auto& [id, p] : people) {
      int64_t net = p.sales - p.returns;
      // A person whose returns equal or exceed his sales in the range is left off and so has no
      // rank.
      if (net > 0) board.push_back({id, nameOf(id), net, commissionOn(net, rateBpsOf(id))});
    }
    // Equal sales are ordered by name, yet each place still gets its own number, so two equal
    // sellers rank 1 and 2.
    std::stable_sort(board.begin(), board.end(), [](const Board& a, const Board& b) { return a.net != b.net ? a.net > b.net : a.name < b.name; });
    std::map<std::string, int> rankOf;
    json leaderboard = json::array();
    for (size_t i = 0; i < board.size(); ++i) {
      rankOf[board[i].id] = static_cast<int>(i) + 1;
      leaderboard.push_back({{"contactId", board[i].id}, {"name", board[i].name}, {"netSalesPaise", board[i].net},
                             {"commissionPaise", board[i].commission}});
    }

    std::vector<json> items;
    int64_t totalCommission = 0, totalDue = 0;
    for (auto& [id, r] : rates) {
      // Indexing the map adds an all-zero entry for a person with a rate and no bills, so he still
      // gets a row. The board is already built and is not affected.
      auto& p = people[id];
      int64_t bps = intOr(r, "rateBps");
      // This can be negative, when goods sold before the range come back within it.
      int64_t commission = commissionOn(p.sales - p.returns, bps);
      // All sales are priced at today's rate, not the rate when they were made. With net sales of
      // 1000000 paise and 25000 already settled, a change from 250 to 300 makes 30000 earned and
      // 5000 due.
      int64_t due = commissionOn(p.allSales - p.allReturns, bps) - settled[id];
      int64_t owes = 0;
      for (auto& b : billsOfContact(c.app, c.shopId, id, true)) owes += intOr(b, "balanceDuePaise");
      // A set-off is kept in the settlements and not on the bills, so it must be taken from their
      // open balance here.
      owes -= adjusted[id];
      totalCommission += commission;
      totalDue += due;
      auto rank = rankOf.find(id);
      items.push_back({{"contactId", id}, {"name", nameOf(id)}, {"salesPaise", p.sales}, {"returnsPaise", p.returns},
                       {"commissionPaise", commission}, {"duePaise", due}, {"owesPaise", owes},
                       {"creditLimitPaise", r.value("creditLimitPaise", json())}, {"rateBps", bps},
                       {"rank", rank == rankOf.end() ? json(nullptr) : json(rank->second)}});
    }
    std::stable_sort(items.begin(), items.end(), [](const json& a, const json& b) { return textOr(a, "name") < textOr(b, "name"); });
    std::string note = "Worked out from " + std::to_string(bills) + (bills == 1 ? " bill" : " bills") + " from " + from + " to " + to +
                       ", at each person's rate as it stands today.";
    return json{{"items", items}, {"totalCommissionPaise", totalCommission}, {"totalDuePaise", totalDue}, {"note", note},
                {"leaderboard", leaderboard}, {"from", from}, {"to", to}};
  }, {true, "finance.read"});

  app.route("POST", "/auto/commission/settle", [](Ctx& c) {
    auto contactId = needString(c.body, "contactId", 100);
    customerOr422(c, contactId);
    int64_t amount = needInt(c.body, "amountPaise");
    if (amount <= 0) throw ApiFail{400, "amountPaise must be above 0", "FIELD_VALUE", {{"field", "amountPaise"}}};
    auto mode = needString(c.body, "mode", 20);
    if (mode != "PAID" && mode != "ADJUSTED") throw ApiFail{400, "mode must be PAID or ADJUSTED", "FIELD_VALUE", {{"field", "mode"}}};
    json s = {{"id", newId("cms_")}, {"contactId", contactId}, {"amountPaise", amount}, {"mode", mode}, {"by", c.userId},
              {"at", c.app.nowIso()}};
    // The source of the money has meaning only when money leaves the shop; it falls back to CASH
    // when not given.
    if (mode == "PAID") {
      auto source = optString(c.body, "paymentSource", 10).value_or("CASH");
      if (source != "CASH" && source != "UPI" && source != "BANK")
        throw ApiFail{400, "paymentSource must be CASH, UPI or BANK", "FIELD_VALUE", {{"field", "paymentSource"}}};
      s["paymentSource"] = source;
    } else if (c.body.contains("paymentSource") && !c.body["paymentSource"].is_null()) {
      // Refused rather than ignored, so a set-off can never be stored looking like a payout.
      throw ApiFail{400, "paymentSource goes only with PAID", "FIELD_VALUE", {{"field", "paymentSource"}}};
    }
    c.app.putDoc(SETTLEMENTS, c.shopId, s);
    c.status = 201;
    return s;
  }, {true, "finance.write"});
}

}  // namespace dc
