// The restaurant's own reports, worked out here from the shop's records: the dishes of settled
// tables' bills at their menu price (before the bill's discount and GST), less what credit notes
// took back, by dish, by India-time hour and by order type; the dishes cancelled with their reason;
// the ingredients those bills used by the dishes' recipes; the food cost of each dish with a recipe;
// and all of it as one CSV or PDF file.
#include <algorithm>
#include <ctime>
#include <map>

#include "billing.h"
#include "server.h"

namespace dc {

namespace {

const char* const ORDERS = "restaurantOrders";
const int64_t IST_OFFSET_MS = 330LL * 60 * 1000;
const int64_t DAY_MS = 86400LL * 1000;
const int64_t MAX_DAYS = 366;

// A captain takes orders; the shop's figures are for those who run it.
void needReportReader(Ctx& c) {
  if (c.role == "captain")
    throw ApiFail{403, "A captain takes orders. The restaurant's reports are for the shop's managers.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}

int64_t dayStartMs(const std::string& day) {
  std::tm tm{};
  tm.tm_year = std::stoi(day.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(day.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(day.substr(8, 2));
  return static_cast<int64_t>(timegm(&tm)) * 1000;
}

// Stored times are "YYYY-MM-DDTHH:MM:SS.mmmZ"; the same shape compares as text.
std::string isoOfMs(int64_t ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

// The India-time hour of a stored time; -1 when it is not one.
int istHour(const std::string& iso) {
  int y, mo, d, h, mi;
  if (iso.size() < 16 || std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d", &y, &mo, &d, &h, &mi) != 5) return -1;
  int minutes = (h * 60 + mi + 330) % 1440;
  return minutes / 60;
}

// A stored time as India time, "YYYY-MM-DD HH:MM".
std::string istText(const std::string& iso) {
  int y, mo, d, h, mi;
  if (iso.size() < 16 || std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d", &y, &mo, &d, &h, &mi) != 5) return iso;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi + 330;
  std::time_t t = timegm(&tm);
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
  return buf;
}

// A real calendar day "YYYY-MM-DD" (so no 30 February).
bool isCalendarDay(const std::string& s) {
  if (s.size() != 10 || istDayOf(s) != s) return false;
  std::time_t t = static_cast<std::time_t>(dayStartMs(s) / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return s == buf;
}

// The India-time days asked for, as the half-open range of stored times they cover.
struct Period {
  std::string from, to, fromIso, untilIso;
};

Period periodOf(Ctx& c) {
  Period p;
  for (auto [key, out] : {std::pair<const char*, std::string*>{"from", &p.from}, {"to", &p.to}}) {
    if (!c.hasQuery(key)) throw ApiFail{400, std::string("Give the ") + key + " day as YYYY-MM-DD", "FIELD_REQUIRED", {{"field", key}}};
    *out = c.query(key);
    if (!isCalendarDay(*out))
      throw ApiFail{400, std::string(key) + " must be a day YYYY-MM-DD", "FIELD_VALUE", {{"field", key}}};
  }
  if (p.from > p.to) throw ApiFail{400, "The first day comes after the last day", "FIELD_VALUE", {{"field", "from"}}};
  int64_t start = dayStartMs(p.from), end = dayStartMs(p.to) + DAY_MS;
  if ((end - start) / DAY_MS > MAX_DAYS) throw ApiFail{400, "Ask for at most 366 days at a time", "FIELD_VALUE", {{"field", "from"}}};
  p.fromIso = isoOfMs(start - IST_OFFSET_MS);
  p.untilIso = isoOfMs(end - IST_OFFSET_MS);
  return p;
}

// The shop's orders whose stored time at `field` falls in [from, until) (and, when given, with this status).
std::vector<std::shared_ptr<const json>> ordersIn(App& app, const std::string& shop, const std::string& from, const std::string& until,
                                                  const char* field, const char* status) {
  std::string path = std::string("$.") + field;
  std::string sql = "SELECT id FROM docs WHERE kind=? AND shop=? AND json_extract(body,?) >= ? AND json_extract(body,?) < ?";
  auto st = app.db().prepare(sql + (status ? " AND json_extract(body,'$.status')=? ORDER BY id" : " ORDER BY id"));
  if (status) st.bindAll({std::string(ORDERS), shop, path, from, path, until, std::string(status)});
  else st.bindAll({std::string(ORDERS), shop, path, from, path, until});
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  std::vector<std::shared_ptr<const json>> out;
  for (auto& id : ids)
    if (auto d = app.shopDocRef(ORDERS, shop, id)) out.push_back(d);
  return out;
}

// One dish line as it was sold (or taken back): the item, thousandths, the menu value in paise.
struct Sold {
  std::string productId, name;
  int64_t millis = 0, valuePaise = 0;
};

Sold soldOf(const json& line, int sign) {
  auto q = bill::parseQtyMillis(textOr(line, "quantity", "0")).value_or(0);
  return {textOr(line, "productId"), textOr(line, "name"), sign * q, sign * bill::divRound(q * intOr(line, "unitPricePaise"), 1000)};
}

// The dish lines of a settled order: its bills not cancelled, less the lines of their issued credit
// notes. An order whose every bill is cancelled has none.
struct OrderSales {
  std::string orderType;
  int hour = -1;
  std::vector<Sold> lines;
  int64_t valuePaise = 0;
  bool counted = false;  // at least one bill stands
};

std::map<std::string, std::vector<std::shared_ptr<const json>>> creditNotesByBill(App& app, const std::string& shop) {
  std::map<std::string, std::vector<std::shared_ptr<const json>>> out;
  auto st = app.db().prepare(
      "SELECT id FROM docs WHERE kind='creditNotes' AND shop=? AND json_extract(body,'$.status')='ISSUED' ORDER BY id");
  st.bindAll({shop});
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  for (auto& id : ids)
    if (auto n = app.shopDocRef("creditNotes", shop, id)) out[textOr(*n, "originalInvoiceId")].push_back(n);
  return out;
}

std::vector<OrderSales> settledSales(App& app, const std::string& shop, const Period& p) {
  auto notes = creditNotesByBill(app, shop);
  std::vector<OrderSales> out;
  for (auto& o : ordersIn(app, shop, p.fromIso, p.untilIso, "billedAt", "BILLED")) {
    OrderSales s;
    s.orderType = textOr(*o, "orderType");
    s.hour = istHour(textOr(*o, "billedAt"));
    for (auto& id : o->value("invoiceIds", json::array())) {
      if (!id.is_string()) continue;
      auto inv = app.shopDocRef("invoices", shop, id.get<std::string>());
      if (!inv) continue;
      auto status = textOr(*inv, "status");
      if (status == "CANCELLED" || status == "DRAFT") continue;
      s.counted = true;
      auto add = [&s](const json& line, int sign) {
        if (line.value("isCharge", false) || textOr(line, "productId").empty()) return;
        s.lines.push_back(soldOf(line, sign));
        s.valuePaise += s.lines.back().valuePaise;
      };
      for (auto& l : inv->value("lines", json::array())) add(l, 1);
      for (auto& n : notes[id.get<std::string>()])
        for (auto& l : n->value("lines", json::array())) add(l, -1);
    }
    if (s.counted) out.push_back(std::move(s));
  }
  return out;
}

json mainReport(App& app, const std::string& shop, const Period& p) {
  auto sales = settledSales(app, shop, p);
  // By dish, in the order first sold; names as on the bill that first sold it.
  std::map<std::string, Sold> byDish;
  std::vector<std::string> order;
  struct Count { int64_t orders = 0, valuePaise = 0; };
  std::map<int, Count> byHour;
  std::map<std::string, Count> byType;
  for (auto& s : sales) {
    for (auto& l : s.lines) {
      auto [it, fresh] = byDish.try_emplace(l.productId, Sold{l.productId, l.name, 0, 0});
      if (fresh) order.push_back(l.productId);
      it->second.millis += l.millis;
      it->second.valuePaise += l.valuePaise;
    }
    if (s.hour >= 0) {
      byHour[s.hour].orders += 1;
      byHour[s.hour].valuePaise += s.valuePaise;
    }
    byType[s.orderType].orders += 1;
    byType[s.orderType].valuePaise += s.valuePaise;
  }
  std::vector<Sold> dishes;
  for (auto& id : order)
    if (byDish[id].millis > 0) dishes.push_back(byDish[id]);
  // Most sold first; equal quantities by value, then by name.
  std::stable_sort(dishes.begin(), dishes.end(), [](const Sold& a, const Sold& b) {
    if (a.millis != b.millis) return a.millis > b.millis;
    if (a.valuePaise != b.valuePaise) return a.valuePaise > b.valuePaise;
    return a.name < b.name;
  });
  json best = json::array();
  for (auto& d : dishes)
    best.push_back({{"productId", d.productId}, {"name", d.name}, {"quantity", bill::qtyText(d.millis)}, {"valuePaise", d.valuePaise}});
  json hours = json::array();
  for (auto& [h, n] : byHour) hours.push_back({{"hour", h}, {"orders", n.orders}, {"valuePaise", n.valuePaise}});
  json types = json::array();
  for (auto t : {"DINE_IN", "TAKEAWAY", "DELIVERY"})
    if (byType.count(t)) types.push_back({{"orderType", t}, {"orders", byType[t].orders}, {"valuePaise", byType[t].valuePaise}});

  // Cancelled dishes by when they were cancelled, newest first: an order changed since the period
  // began holds every dish cancelled in it, though it may have changed again after.
  std::vector<json> voids;
  for (auto& o : ordersIn(app, shop, p.fromIso, "9999-12-31T23:59:59.999Z", "updatedAt", nullptr))
    for (auto& d : o->value("items", json::array())) {
      if (textOr(d, "status") != "VOID") continue;
      auto at = textOr(d, "voidedAt", textOr(d, "createdAt"));
      if (at < p.fromIso || at >= p.untilIso) continue;
      voids.push_back({{"orderId", (*o)["id"]}, {"name", textOr(d, "name")}, {"quantity", textOr(d, "quantity", "0")},
                       {"reason", d.value("voidReason", json())}, {"voidedAt", at}});
    }
  std::stable_sort(voids.begin(), voids.end(), [](const json& a, const json& b) { return a["voidedAt"] > b["voidedAt"]; });
  return json{{"from", p.from}, {"to", p.to}, {"bestSellers", best}, {"byHour", hours}, {"byOrderType", types}, {"voids", voids}};
}

// A dish's recipe as it stands now: each ingredient and its thousandths for one dish. The kitchen's
// own consumption records are not read: a report of past bills prices them by today's recipes.
std::vector<std::pair<std::string, int64_t>> recipeOf(App& app, const std::string& shop, const std::string& dishId) {
  std::vector<std::pair<std::string, int64_t>> out;
  auto r = app.shopDocRef("recipes", shop, dishId);
  if (!r) return out;
  for (auto& l : r->value("lines", json::array()))
    out.emplace_back(textOr(l, "ingredientProductId"), bill::parseQtyMillis(textOr(l, "quantity", "0")).value_or(0));
  return out;
}

json ingredientsReport(App& app, const std::string& shop, const Period& p) {
  std::map<std::string, std::vector<std::pair<std::string, int64_t>>> recipes;
  std::map<std::string, int64_t> used;
  std::vector<std::string> order;
  for (auto& s : settledSales(app, shop, p))
    for (auto& l : s.lines) {
      auto it = recipes.find(l.productId);
      if (it == recipes.end()) it = recipes.emplace(l.productId, recipeOf(app, shop, l.productId)).first;
      for (auto& [ing, each] : it->second) {
        if (!used.count(ing)) order.push_back(ing);
        // Thousandths times thousandths, back to thousandths, halves away from zero.
        int64_t q = each * l.millis;
        used[ing] += q >= 0 ? (q + 500) / 1000 : -((-q + 500) / 1000);
      }
    }
  json items = json::array();
  for (auto& id : order) {
    if (used[id] <= 0) continue;
    auto item = app.shopDocRef("products", shop, id);
    auto inv = app.shopDocRef("inventory", shop, "inv_" + id);
    auto state = stockStateOf(inv.get());
    items.push_back({{"productId", id}, {"name", item ? textOr(*item, "name") : id}, {"usedQuantity", bill::qtyText(used[id])},
                     {"unit", item ? item->value("unit", json()) : json(nullptr)},
                     {"onHandQuantity", inv ? inv->value("quantityOnHand", json()) : json(nullptr)},
                     {"low", inv != nullptr && !state.empty()}});
  }
  std::stable_sort(items.begin(), items.end(), [](const json& a, const json& b) { return a["name"] < b["name"]; });
  return json{{"items", items}};
}

// What each dish with a recipe costs at the ingredients' purchase prices, against its menu price.
json foodCostReport(App& app, const std::string& shop) {
  json items = json::array();
  for (auto& r : app.listDocs("recipes", shop)) {
    if (!r["lines"].is_array() || r["lines"].empty()) continue;
    auto d = app.getShopDoc("products", shop, r["id"]);
    if (!d || d->value("isActive", true) == false) continue;
    int64_t cost = 0;
    bool any = false;
    json missing = json::array();
    for (auto& l : r["lines"]) {
      auto ing = app.getShopDoc("products", shop, l["ingredientProductId"]);
      auto price = ing ? ing->value("purchasePricePaise", json()) : json();
      if (!price.is_number_integer()) { missing.push_back(ing ? ing->value("name", "") : l["ingredientProductId"].get<std::string>()); continue; }
      auto q = bill::parseQtyMillis(l["quantity"].get<std::string>()).value_or(0);
      cost += (price.get<int64_t>() * q + 500) / 1000;
      any = true;
    }
    auto menu = d->value("sellingPricePaise", json());
    json bps = nullptr;
    if (any && menu.is_number_integer() && menu.get<int64_t>() > 0) {
      int64_t p = menu.get<int64_t>();
      bps = (cost * 10000 + p / 2) / p;
    }
    items.push_back({{"productId", r["id"]}, {"name", d->value("name", "")}, {"costPaise", any ? json(cost) : json(nullptr)},
                     {"pricePaise", menu.is_number_integer() ? menu : json(nullptr)}, {"foodCostBps", bps},
                     {"complete", missing.empty()}, {"missing", missing}});
  }
  return json{{"items", items}};
}

json column(const char* label, bool money = false) {
  return money ? json{{"label", label}, {"money", true}} : json{{"label", label}};
}

std::string orderTypeWord(const std::string& t) {
  if (t == "DINE_IN") return "Dine-in";
  if (t == "TAKEAWAY") return "Takeaway";
  if (t == "DELIVERY") return "Delivery";
  return t;
}

std::string twoDigits(int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string percentText(const json& bps) {
  if (!bps.is_number_integer()) return "";
  int64_t tenths = (bps.get<int64_t>() + 5) / 10;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

// The report as tables, as the report files take them.
std::vector<json> exportTables(App& app, const std::string& shop, const Period& p) {
  auto r = mainReport(app, shop, p);
  std::string period = p.from == p.to ? p.from : p.from + " to " + p.to;
  auto table = [&](const char* title, json cols, json rows) {
    return json{{"title", title}, {"subtitle", period}, {"columns", std::move(cols)}, {"rows", std::move(rows)}};
  };
  json best = json::array(), hours = json::array(), types = json::array(), voids = json::array(), ings = json::array(),
       costs = json::array();
  for (auto& d : r["bestSellers"]) best.push_back({d["name"], d["quantity"], d["valuePaise"]});
  for (auto& h : r["byHour"]) hours.push_back({twoDigits(h["hour"].get<int64_t>()) + ":00", h["orders"], h["valuePaise"]});
  for (auto& t : r["byOrderType"]) types.push_back({orderTypeWord(t["orderType"]), t["orders"], t["valuePaise"]});
  for (auto& v : r["voids"]) voids.push_back({v["name"], v["quantity"], v["reason"], istText(v["voidedAt"])});
  auto used = ingredientsReport(app, shop, p);
  auto costed = foodCostReport(app, shop);
  for (auto& i : used["items"])
    ings.push_back({i["name"], i["usedQuantity"], i["unit"], i["onHandQuantity"], i["low"].get<bool>() ? "Low" : ""});
  for (auto& f : costed["items"]) {
    std::string missing;
    for (auto& m : f["missing"]) missing += (missing.empty() ? "" : ", ") + m.get<std::string>();
    costs.push_back({f["name"], f["costPaise"], f["pricePaise"], percentText(f["foodCostBps"]), missing});
  }
  return {
      table("Best-selling dishes", {column("Dish"), column("Quantity"), column("Value", true)}, best),
      table("Sales by hour", {column("Hour"), column("Orders"), column("Value", true)}, hours),
      table("By order type", {column("Order type"), column("Orders"), column("Value", true)}, types),
      table("Ingredients used", {column("Ingredient"), column("Used"), column("Unit"), column("In stock"), column("Low")}, ings),
      table("Food cost of each dish",
            {column("Dish"), column("Ingredient cost", true), column("Menu price", true), column("Food cost"), column("No price for")}, costs),
      table("Cancelled dishes", {column("Dish"), column("Quantity"), column("Reason"), column("Cancelled at")}, voids),
  };
}

}  // namespace

void registerRestaurantReports(App& app) {
  app.route("GET", "/restaurant/reports", [](Ctx& c) {
    needReportReader(c);
    return mainReport(c.app, c.shopId, periodOf(c));
  }, {true, "reports.read"});

  app.route("GET", "/restaurant/reports/ingredients", [](Ctx& c) {
    needReportReader(c);
    return ingredientsReport(c.app, c.shopId, periodOf(c));
  }, {true, "reports.read"});

  // The recipe editor shows a dish's food cost too, so reading the menu is enough here.
  app.route("GET", "/restaurant/reports/food-cost", [](Ctx& c) {
    needReportReader(c);
    return foodCostReport(c.app, c.shopId);
  }, {true, "catalog.read"});

  app.route("GET", "/restaurant/reports/export", [](Ctx& c) {
    needReportReader(c);
    auto format = c.query("format");
    if (format != "csv" && format != "pdf") throw ApiFail{400, "format must be csv or pdf", "FIELD_VALUE", {{"field", "format"}}};
    auto tables = exportTables(c.app, c.shopId, periodOf(c));
    c.fileType = format == "csv" ? "text/csv; charset=utf-8" : "application/pdf";
    c.fileBody = format == "csv" ? reportTablesCsv(tables) : reportTablesPdf(tables);
    c.headers["Content-Disposition"] = "attachment; filename=\"restaurant-reports." + format + "\"";
    return json(nullptr);
  }, {true, "reports.read"});
}

}  // namespace dc
