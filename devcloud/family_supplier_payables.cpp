// What the shop owes its suppliers, worked out from its own bills, payments and debit notes: the
// payables by supplier with their ageing, a supplier's statement (history, due calendar, open
// bills) and the unpaid bills of micro and small suppliers near or past their legal limit.
//
// A bill falls due on its due date, else its bill date plus the supplier's credit days, else on its
// bill date. A supplier's opening balance (kept negative when the shop owes it) is owed from its
// day. Withdrawn bills count nowhere; debit notes lower what a bill owes.
#include <algorithm>
#include <map>
#include <tuple>

#include "billing.h"
#include "money.h"
#include "purchases.h"
#include "server.h"

namespace dc {

namespace {

// Three read-only reports are worked out here from the shop's bill listing and its contact
// records. All of them take bills from billRows and credit days from termsOf; the payables and the
// statement also share dueDayOf, openingOwed and Buckets, so their ageing agrees for the same
// supplier. The payables go through the whole shop and group by supplier, the statement goes
// through one supplier and adds payments and debit notes, and the small-supplier list measures age
// from the bill day, not the due day. Money is whole paise throughout, and days are YYYY-MM-DD
// text, which sorts in time order.
const char* const BILLS = "purchaseBills";
const char* const NOTES = "debitNotes";
// Days within which a micro or small supplier is paid (MSMED Act section 15): the agreed days up to
// 45, and 15 when none were agreed. Late payments count as an expense only when paid (s. 43B(h)).
const int MSME_MOST_DAYS = 45, MSME_UNAGREED_DAYS = 15;
// Shared by the "week" bucket and the small-supplier list, so a change here moves both.
const int SOON_DAYS = 7;

// Gives nothing for a missing contact and for terms that are absent, not a whole number or
// negative. Zero is a real answer, payment on the bill day, and is reported as 0 rather than null.
std::optional<int64_t> termsOf(const json* contact) {
  if (!contact) return std::nullopt;
  auto t = contact->find("paymentTermsDays");
  if (t == contact->end() || !t->is_number_integer() || t->get<int64_t>() < 0) return std::nullopt;
  return t->get<int64_t>();
}

// The stored due date wins and is cut to its day part. With 30 credit days and no due date, a bill
// of 50 days ago fell due 20 days ago.
std::string dueDayOf(const std::string& billDay, const std::string& dueDay, const json* contact) {
  if (!dueDay.empty()) return dueDay.substr(0, 10);
  auto terms = termsOf(contact);
  return terms ? dayPlus(billDay, static_cast<int>(*terms)) : billDay;
}

// One bill as the payables read it from its list keys.
struct BillRow {
  // The contact is empty when the bill was typed with only a name; nameKey then tells such
  // suppliers apart.
  std::string id, contact, nameKey, billDay, dueDay;
  int64_t owedPaise = 0;  // total less what went back on debit notes
  // What is still unpaid: a bill of 10000 with 4000 paid has 6000 here.
  int64_t payablePaise = 0;
};

// Reads bills oldest first, for one supplier when contactId is given and for the whole shop when
// it is empty. An empty id therefore widens the result instead of returning nothing.
std::vector<BillRow> billRows(App& app, const std::string& shop, const std::string& contactId = "") {
  std::vector<BillRow> out;
  // Both queries must select the same columns in the order of BillRow's fields, since the rows are
  // filled by position. The listing keeps a bill's due date in its category column and the unpaid
  // amount in due.
  auto st = app.db().prepare(contactId.empty()
      ? "SELECT id, coalesce(contact,''), coalesce(name,''), coalesce(day,''), coalesce(category,''), coalesce(amount,0), coalesce(due,0) "
        "FROM listing WHERE shop=? AND kind='purchaseBills' AND status<>'WITHDRAWN' ORDER BY day, id"
      : "SELECT id, coalesce(contact,''), coalesce(name,''), coalesce(day,''), coalesce(category,''), coalesce(amount,0), coalesce(due,0) "
        "FROM listing WHERE shop=? AND kind='purchaseBills' AND status<>'WITHDRAWN' AND contact=? ORDER BY day, id");
  if (contactId.empty()) st.bindAll({shop}); else st.bindAll({shop, contactId});
  while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.integer(5), st.integer(6)});
  return out;
}

// Splits unpaid money by days from today: below 0 is overdue, 0 to 7 is week, 8 to 30 is month and
// 31 or more is later. Something due today is not yet overdue.
struct Buckets {
  int64_t overdue = 0, week = 0, month = 0, later = 0;
  void add(int64_t paise, int daysFromToday) {
    // Credits and settled bills are left out, so the four buckets can add up to more than the net
    // payable when the supplier holds an advance.
    if (paise <= 0) return;
    (daysFromToday < 0 ? overdue : daysFromToday <= SOON_DAYS ? week : daysFromToday <= 30 ? month : later) += paise;
  }
  json toJson() const { return {{"overdue", overdue}, {"week", week}, {"month", month}, {"later", later}}; }
};

// What the shop owes a supplier from before its bills here: the party's opening balance, turned round.
int64_t openingOwed(const json& contact) { return -intOr(contact, "openingBalancePaise"); }
// Without a date of its own the opening balance is dated by the Indian day on which the contact
// was made.
std::string openingDay(const json& contact) {
  auto d = textOr(contact, "openingBalanceDate");
  return d.empty() ? istDayOf(textOr(contact, "createdAt")) : d.substr(0, 10);
}

// A contact with no type counts as a customer; one with any type other than CUSTOMER is a supplier
// here, unless it is deleted.
bool isSupplier(const json& contact) {
  return contact.value("deletedAt", json()).is_null() && contact.value("type", "CUSTOMER") != "CUSTOMER";
}

// Builds one group per supplier in two passes, bills first and opening balances second, then drops
// the groups that net to zero and sorts the rest.
json payables(Ctx& c) {
  auto today = c.app.todayIst();
  struct Group {
    std::string contactId, vendorName;
    int64_t payable = 0;
    Buckets buckets;
    json terms = nullptr;
    int bills = 0;
  };
  std::map<std::string, Group> groups;
  std::map<std::string, std::shared_ptr<const json>> contacts;
  // Looks a contact up once per request. A contact that is not found is kept as a null pointer, so
  // callers must test the result.
  auto contactOf = [&](const std::string& id) {
    auto it = contacts.find(id);
    if (it == contacts.end()) it = contacts.emplace(id, c.app.shopDocRef("contacts", c.shopId, id)).first;
    return it->second;
  };
  for (auto& r : billRows(c.app, c.shopId)) {
    // The "name:" prefix keeps suppliers known only by name apart from those keyed by a contact
    // id.
    auto key = r.contact.empty() ? "name:" + r.nameKey : r.contact;
    auto& g = groups[key];
    // The first bill of a group settles its name and terms; later bills only add money and raise
    // the count.
    if (g.bills++ == 0) {
      if (!r.contact.empty()) {
        g.contactId = r.contact;
        auto ct = contactOf(r.contact);
        g.vendorName = ct ? textOr(*ct, "displayName") : "";
        if (auto t = termsOf(ct.get())) g.terms = *t;
      }
      // Falls back to the name written on the bill, both for bills without a contact and for
      // contacts without a usable name.
      if (g.vendorName.empty())
        if (auto b = c.app.shopDocRef(BILLS, c.shopId, r.id)) g.vendorName = textOr(*b, "vendorName");
    }
    g.payable += r.payablePaise;
    g.buckets.add(r.payablePaise, daysBetween(today, dueDayOf(r.billDay, r.dueDay, contactOf(r.contact).get())));
  }
  // Suppliers owed an opening balance, with or without bills here.
  for (auto& ct : c.app.listDocs("contacts", c.shopId)) {
    // A negative amount, money the supplier owes the shop, passes this test on purpose of the sum
    // below: it lowers the payable but enters no bucket.
    if (!isSupplier(ct) || openingOwed(ct) == 0) continue;
    // The key is the plain contact id, as for bills, so the opening balance joins the supplier's
    // existing row. When it makes a new row, the bill count stays 0.
    auto& g = groups[textOr(ct, "id")];
    g.contactId = textOr(ct, "id");
    g.vendorName = textOr(ct, "displayName");
    if (auto t = termsOf(&ct)) g.terms = *t;
    g.payable += openingOwed(ct);
    g.buckets.add(openingOwed(ct), daysBetween(today, openingDay(ct)));
  }
  // Pointers into the map stay valid because the map is not changed after this point.
  std::vector<const Group*> rows;
  for (auto& [k, g] : groups)
    if (g.payable != 0) rows.push_back(&g);
  // Largest debt first, so suppliers holding an advance come last; equal amounts keep the order of
  // the map's keys.
  std::stable_sort(rows.begin(), rows.end(), [](const Group* a, const Group* b) { return a->payable > b->payable; });
  json items = json::array();
  for (auto* g : rows)
    items.push_back({{"contactId", g->contactId.empty() ? json(nullptr) : json(g->contactId)}, {"vendorName", g->vendorName},
                     {"payablePaise", g->payable}, {"overduePaise", g->buckets.overdue}, {"paymentTermsDays", g->terms},
                     {"buckets", g->buckets.toJson()}, {"billCount", g->bills}});
  return json{{"items", items}};
}

// Walks the supplier's bills once, filling the totals, the buckets, the due calendar and the
// history together, then adds debit notes and sorts the history before any balance is computed.
json statement(Ctx& c, const std::string& id) {
  auto contact = c.app.getShopDoc("contacts", c.shopId, id);
  // A customer or a deleted contact gets the same answer as an unknown id.
  if (!contact || !isSupplier(*contact)) throw ApiFail{404, "Supplier not found", "NOT_FOUND", {{"id", id}}};
  auto today = c.app.todayIst();
  auto terms = termsOf(&*contact);
  struct Line { std::string day; int order; std::string made; json row; };
  std::vector<Line> lines;
  Buckets buckets;
  std::map<std::string, std::pair<json, int64_t>> days;  // due day -> bill numbers, total
  json bills = json::array();
  int64_t payable = 0, billed = 0, paid = 0;
  // The opening balance counts in the payable and the buckets but not in the due calendar or the
  // billed total.
  if (int64_t opening = openingOwed(*contact); opening != 0) {
    payable += opening;
    buckets.add(opening, daysBetween(today, openingDay(*contact)));
    lines.push_back({openingDay(*contact), 0, "", {{"id", "opening"}, {"kind", "opening"}, {"reference", nullptr}, {"date", openingDay(*contact)},
                                                   {"billedPaise", opening}, {"settledPaise", 0}}});
  }
  for (auto& r : billRows(c.app, c.shopId, id)) {
    auto b = c.app.shopDocRef(BILLS, c.shopId, r.id);
    if (!b) continue;
    auto due = dueDayOf(r.billDay, r.dueDay, &*contact);
    // History and billed total use the full bill amount, because payments and returns get lines of
    // their own; the unpaid amount already has them taken off.
    int64_t total = intOr(*b, "totalPaise");
    payable += r.payablePaise;
    billed += total;
    buckets.add(r.payablePaise, daysBetween(today, due));
    // Settled bills stay in the history and the bill list but take no place in the calendar.
    if (r.payablePaise > 0) {
      auto& d = days[due];
      // A day seen for the first time starts with a null value, which becomes the array here.
      if (d.first.is_null()) d.first = json::array();
      d.first.push_back({{"billNumber", (*b)["billNumber"]}});
      d.second += r.payablePaise;
    }
    const json& first = (*b)["lines"].empty() ? json() : (*b)["lines"][0];
    bills.push_back({{"id", r.id}, {"billNumber", (*b)["billNumber"]}, {"itemDescription", first.is_object() ? first["description"] : json()},
                     {"billDate", r.billDay}, {"dueDate", due}, {"payablePaise", r.payablePaise}});
    lines.push_back({r.billDay, 1, textOr(*b, "createdAt"), {{"id", r.id}, {"kind", "bill"}, {"reference", (*b)["billNumber"]}, {"date", r.billDay},
                                                              {"billedPaise", total}, {"settledPaise", 0}}});
    for (auto& p : b->value("payments", json::array())) {
      // A voided payment leaves no line and does not count as paid.
      if (textOr(p, "status") == "VOIDED") continue;
      paid += intOr(p, "amountPaise");
      // A payment without a reference of its own is shown under its bill's number.
      auto ref = textOr(p, "reference").empty() ? (*b)["billNumber"] : p["reference"];
      lines.push_back({textOr(p, "paidAt"), 2, textOr(p, "recordedAt"), {{"id", p["id"]}, {"kind", "payment"}, {"reference", ref},
                                                                           {"date", p["paidAt"]}, {"billedPaise", 0}, {"settledPaise", p["amountPaise"]}}});
    }
  }
  {
    // Only issued notes lower the balance, so the status must be tested here.
    auto st = c.app.db().prepare("SELECT id FROM listing WHERE shop=? AND kind='debitNotes' AND contact=? AND status='ISSUED'");
    st.bindAll({c.shopId, id});
    std::vector<std::string> ids;
    while (st.step()) ids.push_back(st.text(0));
    for (auto& nid : ids) {
      auto n = c.app.shopDocRef(NOTES, c.shopId, nid);
      if (!n) continue;
      lines.push_back({textOr(*n, "debitNoteDate"), 3, textOr(*n, "issuedAt"),
                       {{"id", nid}, {"kind", "return"}, {"reference", (*n)["debitNoteNumber"]}, {"date", (*n)["debitNoteDate"]},
                        {"billedPaise", 0}, {"settledPaise", (*n)["totalPaise"]}}});
    }
  }
  // On one day the opening comes first, then bills, payments and returns by their order number 0
  // to 3, and within a kind by time of recording.
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return std::tie(a.day, a.order, a.made) < std::tie(b.day, b.order, b.made);
  });
  json history = json::array();
  int64_t balance = 0;
  for (auto& l : lines) {
    // Each line shows the balance after itself, so this must run on the sorted lines: 50000
    // opening, 10000 billed and 4000 paid give 50000, 60000 and 56000.
    balance += l.row["billedPaise"].get<int64_t>() - l.row["settledPaise"].get<int64_t>();
    l.row["balancePaise"] = balance;
    history.push_back(l.row);
  }
  json calendar = json::array();
  for (auto& [day, d] : days)
    calendar.push_back({{"day", day}, {"daysFromToday", daysBetween(today, day)}, {"bills", d.first}, {"totalPaise", d.second}});
  return json{{"contactId", id}, {"vendorName", textOr(*contact, "displayName")},
              {"totals", {{"payablePaise", payable}, {"overduePayablePaise", buckets.overdue}, {"dueSoonPayablePaise", buckets.week},
                          {"billedPaise", billed}, {"paidPaise", paid}}},
              {"creditDays", terms ? json(*terms) : json(nullptr)},
              {"dueCalendar", {{"buckets", buckets.toJson()}, {"days", calendar}}},
              {"lines", history}, {"bills", bills}};
}

// Goes supplier by supplier, since the limit depends on the supplier's terms, and keeps unpaid
// bills with at most SOON_DAYS left.
json msmeDue(Ctx& c) {
  auto today = c.app.todayIst();
  struct Item { int64_t daysLeft; json row; };
  std::vector<Item> found;
  for (auto& ct : c.app.listDocs("contacts", c.shopId)) {
    auto kind = App::searchKey(textOr(ct, "msmeType"));
    if (!isSupplier(ct) || (kind != "micro" && kind != "small")) continue;
    auto terms = termsOf(&ct);
    // Agreed days of 60 give 45, 30 give 30, and 0 or none give 15.
    int limit = terms && *terms > 0 ? static_cast<int>(std::min<int64_t>(*terms, MSME_MOST_DAYS)) : MSME_UNAGREED_DAYS;
    for (auto& r : billRows(c.app, c.shopId, textOr(ct, "id"))) {
      if (r.payablePaise <= 0 || r.billDay.empty()) continue;
      // Counted from the bill day whatever due date the bill carries: 40 days used of 45 leave 5,
      // and 22 used of 15 leave -7.
      int used = daysBetween(r.billDay, today), left = limit - used;
      if (left > SOON_DAYS) continue;
      auto b = c.app.shopDocRef(BILLS, c.shopId, r.id);
      // The last permitted day has 0 left and is still "soon"; "late" begins the day after.
      found.push_back({left, {{"id", r.id}, {"contactId", ct["id"]}, {"supplierName", textOr(ct, "displayName")},
                              {"billNumber", b ? (*b)["billNumber"] : json()}, {"payablePaise", r.payablePaise},
                              {"level", left < 0 ? "late" : "soon"}, {"daysLeft", left}, {"daysUsed", used}, {"limitDays", limit},
                              {"lastDay", dayPlus(r.billDay, limit)}}});
    }
  }
  // The fewest days left come first, so the bill furthest past its limit leads the list.
  std::stable_sort(found.begin(), found.end(), [](const Item& a, const Item& b) { return a.daysLeft < b.daysLeft; });
  json items = json::array();
  for (auto& f : found) items.push_back(f.row);
  return json{{"count", items.size()}, {"items", items}};
}

}  // namespace

// All three routes ask for the same reading permission. The statement's path has one part more
// than the others, so an id cannot be mistaken for "payables" or "msme-due".
void registerSupplierPayables(App& app) {
  app.route("GET", "/purchases/suppliers/payables", [](Ctx& c) { return payables(c); }, {true, "purchases.read"});
  app.route("GET", "/purchases/suppliers/msme-due", [](Ctx& c) { return msmeDue(c); }, {true, "purchases.read"});
  app.route("GET", "/purchases/suppliers/{id}/statement", [](Ctx& c) { return statement(c, c.params[0]); }, {true, "purchases.read"});
}

}  // namespace dc
