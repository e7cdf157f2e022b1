// What the cards beside one bill read and change: the advance its sale order still holds, the
// online payment link (recorded here on this stand-in's own loopback address, never sent), the
// instalment plan its trade fields ask for, and the optical shop's eye-test visits.
#include <algorithm>
#include <cstdio>

#include "server.h"

namespace dc {

namespace {

// Serves the side cards of a single bill: the advance held on its sale order, its payment link,
// its instalment plan and the eye-test visits linked to it. Each route loads the documents it
// needs, and most of what is shown is derived on the spot. Links and visits name their bill by id,
// and the routes that write them keep at most one active link and one visit per bill. A link's
// move to paid happens lazily, when a route next passes it through withStatus, so reading a link
// can also save it.
json issuedOr409(Ctx& c, const std::string& id) {
  auto inv = invoiceOr404(c, id);
  if (inv.value("status", "") != "ISSUED") throw ApiFail{409, "Only an issued bill can take this.", "INVOICE_NOT_ISSUED"};
  return inv;
}

// The sale order a bill was made from, found by the bill it names (an edit of the draft keeps that).
std::optional<json> orderOfBill(Ctx& c, const std::string& invoiceId) {
  // Reads through the shop's orders and takes the first match; the type check skips orders whose
  // invoiceId is null or absent.
  for (auto& o : c.app.listDocs("salesOrders", c.shopId))
    if (o.value("invoiceId", json()).is_string() && o["invoiceId"] == invoiceId) return o;
  return std::nullopt;
}

int64_t heldOn(Ctx& c, const json& order) {
  int64_t held = 0;
  for (auto& a : order.value("advances", json::array())) {
    // The sum uses each payment's current unapplied amount, so an advance already used on a bill
    // no longer counts. Missing and cancelled payments add nothing.
    auto pay = c.app.getShopDoc("payments", c.shopId, a.value("id", ""));
    if (pay && pay->value("status", "") != "CANCELLED") held += pay->value("unappliedAmountPaise", int64_t(0));
  }
  return held;
}

// A live link turns paid once the bill owes nothing; a cancelled one stays cancelled.
json withStatus(Ctx& c, json link) {
  // PAID and CANCELLED are final here, so paidAt is set only once.
  if (link.value("status", "") != "ACTIVE") return link;
  auto inv = c.app.getShopDoc("invoices", c.shopId, link.value("invoiceId", ""));
  // The bill must still be ISSUED, so a cancelled bill with a zero balance does not mark its link
  // as paid.
  if (inv && inv->value("balanceDuePaise", int64_t(0)) <= 0 && inv->value("status", "") == "ISSUED") {
    link["status"] = "PAID";
    link["paidAt"] = c.app.nowIso();
    c.app.putDoc("paymentLinks", c.shopId, link);
  }
  return link;
}

json linkOr404(Ctx& c, const std::string& id) {
  auto l = c.app.getShopDoc("paymentLinks", c.shopId, id);
  if (!l) throw ApiFail{404, "Payment link not found", "NOT_FOUND", {{"id", id}}};
  return *l;
}

// The round trip through istDayOf refuses text that has the right length but is not a plain day.
bool isDay(const std::string& d) { return d.size() == 10 && istDayOf(d) == d; }

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The same day of a later month, kept inside that month (31 January + 1 month = 28 or 29 February).
std::string addMonths(const std::string& day, int months) {
  // Expects a day already in YYYY-MM-DD form, since the parts are cut by position and std::stoi
  // throws on text without a number.
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)), d = std::stoi(day.substr(8, 2));
  // Counting months from year 0 with January as 0 carries the year over: 2026-11 plus 3 is 24,325,
  // which divides into year 2027 and remainder 1, so February 2027.
  int total = y * 12 + (m - 1) + months;
  y = total / 12;
  m = total % 12 + 1;
  static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int last = DAYS[m - 1] + (m == 2 && leapYear(y) ? 1 : 0);
  char out[32];  // room for any int the compiler cannot rule out
  // The smaller of the wanted day and the month's last day keeps 31 from spilling into the next
  // month.
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, std::min(d, last));
  return out;
}

// The plan's count as the bill's trade fields hold it ("3" or 3); 0 when there is no plan.
int instalmentCount(const json& tf) {
  if (!tf.is_object() || !tf.contains("instalments")) return 0;
  const json& v = tf["instalments"];
  int n = 0;
  if (v.is_number_integer()) n = v.get<int>();
  else if (v.is_string()) {
    auto s = trimmed(v.get<std::string>());
    // At most two characters, all digits, so std::stoi cannot fail or overflow; text such as "3.5"
    // counts as no plan.
    if (s.empty() || s.size() > 2 || !std::all_of(s.begin(), s.end(), ::isdigit)) return 0;
    n = std::stoi(s);
  }
  // A single payment is not a plan, and neither is a count above 24.
  return n >= 2 && n <= 24 ? n : 0;
}

json visitOr404(Ctx& c, const std::string& id) {
  auto v = c.app.getShopDoc("opticalVisits", c.shopId, id);
  if (!v) throw ApiFail{404, "Eye-test visit not found", "NOT_FOUND", {{"id", id}}};
  return *v;
}

}  // namespace

void registerInvoiceCards(App& app) {
  app.route("GET", "/invoices/{id}/advance", [](Ctx& c) {
    auto inv = invoiceOr404(c, c.params[0]);
    auto order = orderOfBill(c, c.params[0]);
    // A cancelled bill shows no advance even when its order still holds one.
    if (!order || inv.value("status", "") == "CANCELLED") return json{{"advance", nullptr}};
    int64_t held = heldOn(c, *order);
    if (held <= 0) return json{{"advance", nullptr}};
    return json{{"advance", {{"sourceType", "SALES_ORDER"}, {"sourceId", (*order)["id"]},
                             {"sourceNumber", order->value("orderNumber", "")}, {"heldPaise", held}}}};
  }, {true, "billing.read"});

  app.route("GET", "/payment-links/invoices/{id}", [](Ctx& c) {
    // Called only for its 404 when the bill does not exist.
    invoiceOr404(c, c.params[0]);
    // Keeps the latest link by createdAt. Paid links take part so the card can show them;
    // cancelled ones do not.
    json newest;
    for (auto& l : c.app.listDocs("paymentLinks", c.shopId))
      if (l.value("invoiceId", "") == c.params[0] && l.value("status", "") != "CANCELLED" &&
          (newest.is_null() || l.value("createdAt", "") > newest.value("createdAt", "")))
        newest = l;
    return json{{"link", newest.is_null() ? json(nullptr) : withStatus(c, newest)}};
  }, {true, "billing.read"});

  // One live link per bill: a new one stops the one before.
  app.route("POST", "/payment-links/invoices/{id}", [](Ctx& c) {
    auto inv = issuedOr409(c, c.params[0]);
    int64_t balance = inv.value("balanceDuePaise", int64_t(0));
    if (balance <= 0) throw ApiFail{409, "Nothing is due on this bill.", "NOTHING_DUE"};
    // Without an amount the link asks for the full balance; a smaller sum is allowed, a larger one
    // is refused.
    int64_t amount = optInt(c.body, "amountPaise").value_or(balance);
    if (amount <= 0 || amount > balance)
      throw ApiFail{400, "amountPaise must be above 0 and at most the balance due", "FIELD_VALUE", {{"field", "amountPaise"}}};
    // Runs after the amount is checked, so a refused request leaves the old link alive, and before
    // the new link is saved, so the two are never both active. Paid links are left as they are.
    for (auto& l : c.app.listDocs("paymentLinks", c.shopId)) {
      if (l.value("invoiceId", "") != c.params[0] || l.value("status", "") != "ACTIVE") continue;
      l["status"] = "CANCELLED";
      c.app.putDoc("paymentLinks", c.shopId, l);
    }
    std::string token = randomToken(18);
    json link = {{"id", newId("plk_")}, {"invoiceId", c.params[0]}, {"invoiceNumber", inv.value("invoiceNumber", json())},
                 {"amountPaise", amount}, {"status", "ACTIVE"}, {"createdAt", c.app.nowIso()}, {"by", c.userId},
                 {"url", "http://127.0.0.1:" + std::to_string(c.req.local_port) + "/pay/" + token}};
    c.app.putDoc("paymentLinks", c.shopId, link);
    c.status = 201;
    return link;
  }, {true, "payments.write"});

  app.route("POST", "/payment-links/{id}/refresh", [](Ctx& c) { return withStatus(c, linkOr404(c, c.params[0])); }, {true, "billing.read"});

  app.route("POST", "/payment-links/{id}/cancel", [](Ctx& c) {
    // The status is brought up to date first, so a link whose bill was cleared in the meantime is
    // reported as paid and not cancelled.
    auto link = withStatus(c, linkOr404(c, c.params[0]));
    if (link.value("status", "") == "PAID") throw ApiFail{409, "This link is already paid.", "LINK_PAID"};
    link["status"] = "CANCELLED";
    c.app.putDoc("paymentLinks", c.shopId, link);
    return link;
  }, {true, "payments.write"});

  // The plan in the bill's trade fields: the total split evenly (the last takes the paise left
  // over), a month apart from the first day, and what was paid filling them in order.
  app.route("GET", "/instalments/invoice/{id}", [](Ctx& c) {
    auto inv = invoiceOr404(c, c.params[0]);
    const json tf = inv.value("tradeFields", json());
    int n = instalmentCount(tf);
    json items = json::array();
    if (n == 0 || inv.value("status", "") == "CANCELLED") return json{{"items", items}, {"totalPaise", 0}};
    std::string first = tf.is_object() && tf.value("firstInstalmentOn", json()).is_string() ? tf["firstInstalmentOn"].get<std::string>() : "";
    // Without a usable first day, the plan starts on the invoice date, or today if the bill has
    // none.
    if (!isDay(first)) first = istDayOf(inv.value("invoiceDate", c.app.todayIst()));
    int64_t total = inv.value("totalPaise", int64_t(0));
    // What was paid is the total less the balance. A missing balance counts as nothing paid, and a
    // balance above the total gives 0 instead of a negative sum.
    int64_t paid = std::max<int64_t>(0, total - inv.value("balanceDuePaise", total));
    std::string today = c.app.todayIst();
    for (int i = 0; i < n; ++i) {
      // 10,000 in three parts is 3,333, 3,333 and 3,334, so the parts always add up to the total.
      int64_t amount = i == n - 1 ? total - (total / n) * (n - 1) : total / n;
      // Earlier instalments fill first: with 5,000 paid on that plan, the first takes 3,333, the
      // second 1,667 and the third 0.
      int64_t here = std::min(paid, amount);
      paid -= here;
      // Counted from the first day, not from the previous due day: 31 January gives 28 February
      // and then 31 March, where stepping on from February would stick at 28.
      std::string due = addMonths(first, i);
      // The order of the tests matters: a part-paid instalment past its day reads OVERDUE, not
      // PART_PAID, and one due today is not yet overdue.
      std::string status = here == amount ? "PAID" : due < today ? "OVERDUE" : here > 0 ? "PART_PAID" : "DUE";
      items.push_back({{"seq", i + 1}, {"dueOn", due}, {"amountPaise", amount}, {"paidPaise", here}, {"status", status}});
    }
    return json{{"items", items}, {"totalPaise", total}};
  }, {true, "billing.read"});

  app.route("GET", "/optical/visits/customer/{id}", [](Ctx& c) {
    std::vector<json> rows;
    for (auto& v : c.app.listDocs("opticalVisits", c.shopId))
      if (v.value("customerId", "") == c.params[0]) rows.push_back(v);
    // Latest visit first; visits on the same day are ordered by when they were entered, newest
    // first.
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      return a.value("visitedOn", "") != b.value("visitedOn", "") ? a.value("visitedOn", "") > b.value("visitedOn", "")
                                                                  : a.value("createdAt", "") > b.value("createdAt", "");
    });
    return json{{"items", rows}};
  }, {true, "billing.read"});

  app.route("POST", "/optical/visits/customer/{id}", [](Ctx& c) {
    if (!c.app.getShopDoc("contacts", c.shopId, c.params[0])) throw ApiFail{404, "Party not found", "NOT_FOUND", {{"id", c.params[0]}}};
    auto day = optString(c.body, "visitedOn", 10).value_or(c.app.todayIst());
    if (!isDay(day)) throw ApiFail{400, "visitedOn must be a date YYYY-MM-DD", "FIELD_VALUE", {{"field", "visitedOn"}}};
    if (!c.body.contains("rx") || !c.body["rx"].is_object() || c.body["rx"].empty())
      throw ApiFail{400, "rx must hold the prescription", "FIELD_VALUE", {{"field", "rx"}}};
    auto by = optString(c.body, "testedBy", 60);
    // A blank tester's name is stored as null, and a new visit starts without a bill until it is
    // linked through the PUT route below.
    json v = {{"id", newId("eyv_")}, {"customerId", c.params[0]}, {"visitedOn", day}, {"rx", c.body["rx"]},
              {"testedBy", by && !trimmed(*by).empty() ? json(trimmed(*by)) : json(nullptr)},
              {"invoiceId", nullptr}, {"invoiceNumber", nullptr}, {"createdAt", c.app.nowIso()}};
    c.app.putDoc("opticalVisits", c.shopId, v);
    c.status = 201;
    return v;
  }, {true, "invoice.create"});

  app.route("GET", "/optical/visits/invoice/{id}", [](Ctx& c) {
    // Takes the first visit naming the bill, which is enough while linking keeps a bill to one
    // visit.
    for (auto& v : c.app.listDocs("opticalVisits", c.shopId))
      if (v.value("invoiceId", json()).is_string() && v["invoiceId"] == c.params[0]) return json{{"visit", v}};
    return json{{"visit", nullptr}};
  }, {true, "billing.read"});

  // A bill links to one visit: linking another lets go of the one before.
  app.route("PUT", "/optical/visits/{id}/invoice", [](Ctx& c) {
    auto v = visitOr404(c, c.params[0]);
    // An absent field is an error, while null is a request to unlink, so a forgotten field cannot
    // drop a link.
    if (!c.body.contains("invoiceId")) throw ApiFail{400, "invoiceId is required (null to unlink)", "FIELD_REQUIRED", {{"field", "invoiceId"}}};
    if (c.body["invoiceId"].is_null()) {
      v["invoiceId"] = nullptr;
      v["invoiceNumber"] = nullptr;
    } else {
      // The bill is looked up before any visit changes, so an unknown bill leaves the existing
      // links alone.
      auto inv = invoiceOr404(c, needString(c.body, "invoiceId", 100));
      for (auto& other : c.app.listDocs("opticalVisits", c.shopId)) {
        // Skips the visit being linked, which is saved at the end, and visits that belong to other
        // bills.
        if (other.value("id", "") == v.value("id", "") || other.value("invoiceId", json()) != inv["id"]) continue;
        other["invoiceId"] = nullptr;
        other["invoiceNumber"] = nullptr;
        c.app.putDoc("opticalVisits", c.shopId, other);
      }
      v["invoiceId"] = inv["id"];
      // A copy taken when linking; a bill without a number leaves it null.
      v["invoiceNumber"] = inv.value("invoiceNumber", json());
    }
    c.app.putDoc("opticalVisits", c.shopId, v);
    return v;
  }, {true, "invoice.create"});

  app.route("DELETE", "/optical/visits/{id}", [](Ctx& c) {
    // Throws 404 for an unknown visit, so a reply of deleted means there was one to delete.
    visitOr404(c, c.params[0]);
    c.app.deleteDoc("opticalVisits", c.shopId, c.params[0]);
    return json{{"deleted", true}};
  }, {true, "invoice.create"});
}

}  // namespace dc
