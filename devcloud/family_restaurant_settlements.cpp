// Card and UPI settlements: the bank gets one amount for many card or UPI payments, less the
// machine company's charge. A match ties the shop's unmatched payments of a mode and a range of
// India days to what the bank received; the difference is the charge (or extra money). Nothing is
// posted to the books, and undoing a match frees its payments again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "server.h"

namespace dc {

namespace {

const char* const SETTLEMENTS = "restaurantSettlements";
// A charge above this share of the bills is unusual for a card machine or UPI: the cloud asks the
// clerk to check the match (wrong days, a missed payment).
const int64_t CHECK_ABOVE_BPS = 500;

void needMatchRole(Ctx& c) {
  if (c.role == "captain" || c.role == "viewer" || c.role == "ca" || !c.hasBox("payments.write"))
    throw ApiFail{403, "Your role may not match or undo settlements.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}

bool isDayText(const std::string& s) {
  int y, m, d, n = 0;
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &n) != 3 || n != 10 || s[4] != '-' || s[7] != '-')
    return false;
  if (!std::all_of(s.begin(), s.end(), [](char ch) { return ch == '-' || (ch >= '0' && ch <= '9'); })) return false;
  static const int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 2000 || m < 1 || m > 12 || d < 1 || d > DAYS[m - 1]) return false;
  return !(m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)));
}

struct Range {
  std::string mode, from, to;
};

// The mode and days of a preview (query) or a match (body), refused with 400 and a plain message.
Range rangeOf(Ctx& c, const std::string& mode, const std::string& from, const std::string& to) {
  if (mode != "CARD" && mode != "UPI") throw ApiFail{400, "Paid by must be CARD or UPI.", "FIELD_VALUE", {{"field", "mode"}}};
  for (auto [field, v] : {std::pair<const char*, const std::string*>{"from", &from}, {"to", &to}})
    if (!isDayText(*v)) throw ApiFail{400, "Give the days as YYYY-MM-DD.", "FIELD_VALUE", {{"field", field}}};
  auto today = c.app.todayIst();
  if (from > today || to > today)
    throw ApiFail{400, "The days cannot be later than today.", "FIELD_VALUE", {{"field", from > today ? "from" : "to"}, {"today", today}}};
  if (from > to) throw ApiFail{400, "The first day cannot be after the last day.", "FIELD_VALUE", {{"field", "from"}}};
  return {mode, from, to};
}

std::string bodyText(const json& b, const char* f) {
  if (!b.contains(f) || b[f].is_null()) return "";
  if (!b[f].is_string()) throw ApiFail{400, std::string(f) + " must be a text", "FIELD_TYPE", {{"field", f}}};
  return b[f].get<std::string>();
}

int64_t intField(const json& o, const char* f) {
  auto it = o.find(f);
  return it != o.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// What still counts of a payment: its amount less refunds that were not voided.
int64_t netPaise(const json& p) {
  int64_t back = 0;
  for (auto& r : p.value("refunds", json::array()))
    if (r.is_object() && r.value("status", "") != "VOIDED") back += intField(r, "amountPaise");
  return intField(p, "amountPaise") - back;
}

// The bill numbers a payment was set against, in the order it was set.
json invoiceNumbersOf(Ctx& c, const json& p) {
  json out = json::array();
  std::set<std::string> seen;
  for (auto& a : p.value("allocations", json::array())) {
    if (!a.is_object() || !a.value("invoiceId", json()).is_string()) continue;
    std::string number;
    if (a.contains("invoice") && a["invoice"].is_object() && a["invoice"].value("invoiceNumber", json()).is_string())
      number = a["invoice"]["invoiceNumber"];
    else if (auto inv = c.app.shopDocRef("invoices", c.shopId, a["invoiceId"].get<std::string>());
             inv && inv->value("invoiceNumber", json()).is_string())
      number = (*inv)["invoiceNumber"];
    if (!number.empty() && seen.insert(number).second) out.push_back(number);
  }
  return out;
}

// The shop's payments of the mode received on the days, not cancelled or refunded and not yet in a match.
std::vector<json> unmatched(Ctx& c, const Range& r) {
  std::vector<std::string> ids;
  {
    auto st = c.app.db().prepare("SELECT id FROM listing WHERE shop=? AND kind='payments' AND day BETWEEN ? AND ? ORDER BY newest, id");
    st.bindAll({c.shopId, r.from, r.to});
    while (st.step()) ids.push_back(st.text(0));
  }
  std::vector<json> out;
  for (auto& id : ids) {
    auto p = c.app.shopDocRef("payments", c.shopId, id);
    if (!p || p->value("source", "") != r.mode) continue;
    auto status = p->value("status", "");
    if (status == "CANCELLED" || status == "REFUNDED") continue;
    if (p->value("settlementId", json()).is_string() || netPaise(*p) <= 0) continue;
    out.push_back(*p);
  }
  return out;
}

json previewOf(Ctx& c, const std::vector<json>& payments) {
  json list = json::array();
  int64_t expected = 0;
  for (auto& p : payments) {
    int64_t amount = netPaise(p);
    expected += amount;
    list.push_back({{"id", p["id"]}, {"invoiceNumbers", invoiceNumbersOf(c, p)}, {"reference", p.value("reference", json())},
                    {"payerName", p.value("payerName", json())}, {"amountPaise", amount}});
  }
  return {{"count", payments.size()}, {"expectedPaise", expected}, {"payments", list}};
}

json publicSettlement(const json& d) {
  json o = d;
  for (auto k : {"tenantId", "paymentIds"}) o.erase(k);
  return o;
}

}  // namespace

void registerRestaurantSettlements(App& app) {
  // The preview and the match read a shop's payments by India day.
  app.db().exec("CREATE INDEX IF NOT EXISTS listing_day ON listing(shop, kind, day)");

  app.route("GET", "/restaurant/settlements/preview", [](Ctx& c) {
    auto r = rangeOf(c, c.query("mode"), c.query("from"), c.query("to"));
    return previewOf(c, unmatched(c, r));
  }, {true, "payments.read"});

  app.route("POST", "/restaurant/settlements", [](Ctx& c) {
    needMatchRole(c);
    auto r = rangeOf(c, bodyText(c.body, "mode"), bodyText(c.body, "from"), bodyText(c.body, "to"));
    auto received = needInt(c.body, "receivedPaise");
    if (received < 0) throw ApiFail{400, "What the bank was paid cannot be below 0.", "FIELD_VALUE", {{"field", "receivedPaise"}}};
    auto reference = trimmed(optString(c.body, "reference", 120).value_or(""));
    auto payments = unmatched(c, r);
    if (payments.empty())
      throw ApiFail{409, "No unmatched payments of this kind in these days.", "NOTHING_TO_MATCH", {{"mode", r.mode}}};
    int64_t expected = 0;
    for (auto& p : payments) expected += netPaise(p);
    int64_t fee = expected - received;
    auto bps = static_cast<int64_t>(std::llround(static_cast<long double>(fee) * 10000.0L / static_cast<long double>(expected)));
    std::string kind = fee == 0 ? "EXACT" : fee > 0 ? "FEE" : "MORE";
    json ids = json::array();
    for (auto& p : payments) ids.push_back(p["id"]);
    json d = {{"id", newId("rs_")}, {"mode", r.mode}, {"from", r.from}, {"to", r.to}, {"count", payments.size()},
              {"expectedPaise", expected}, {"receivedPaise", received}, {"feePaise", fee}, {"feeBps", bps}, {"kind", kind},
              {"check", fee < 0 || bps > CHECK_ABOVE_BPS}, {"reference", reference.empty() ? json(nullptr) : json(reference)},
              {"paymentIds", ids}, {"createdAt", c.app.nowIso()}, {"createdBy", c.userId}};
    for (auto& p : payments) {
      p["settlementId"] = d["id"];
      c.app.putDoc("payments", c.shopId, p);
    }
    c.app.putDoc(SETTLEMENTS, c.shopId, d);
    c.status = 201;
    return publicSettlement(d);
  }, {true, "payments.write"});

  app.route("GET", "/restaurant/settlements", [](Ctx& c) {
    auto rows = c.app.listDocs(SETTLEMENTS, c.shopId);
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      return a.value("createdAt", "") > b.value("createdAt", "");
    });
    std::vector<json> shown;
    for (auto& d : rows) shown.push_back(publicSettlement(d));
    return pageOf(shown, c, 100, 100);
  }, {true, "payments.read"});

  app.route("DELETE", "/restaurant/settlements/{id}", [](Ctx& c) {
    needMatchRole(c);
    auto d = c.app.getShopDoc(SETTLEMENTS, c.shopId, c.params[0]);
    if (!d) throw ApiFail{404, "No such match", "NOT_FOUND", {{"id", c.params[0]}}};
    for (auto& pid : d->value("paymentIds", json::array())) {
      if (!pid.is_string()) continue;
      auto p = c.app.getShopDoc("payments", c.shopId, pid.get<std::string>());
      if (!p || p->value("settlementId", json()) != (*d)["id"]) continue;
      p->erase("settlementId");
      c.app.putDoc("payments", c.shopId, *p);
    }
    c.app.deleteDoc(SETTLEMENTS, c.shopId, c.params[0]);
    return json{{"id", c.params[0]}, {"undone", true}};
  }, {true, "payments.write"});
}

}  // namespace dc
