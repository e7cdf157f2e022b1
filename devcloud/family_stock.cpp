// Stock: the append-only movement record of every item, corrections by hand, stock counts and
// their posting, the stock value figures and reorder suggestions worked out from the record.
// Quantities are whole thousandths throughout.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <set>

#include "billing.h"
#include "family_reports.h"
#include "server.h"

namespace dc {

// The godown that holds stock recorded without one: the one marked default, else the first made.
std::string defaultGodownId(App& app, const std::string& shop);

namespace {

std::string signedQty(int64_t m) {
  if (m == 0) return "0";
  return (m < 0 ? "-" : "") + bill::qtyText(m < 0 ? -m : m);
}

int64_t onHandOf(App& app, const std::string& shop, const std::string& pid) {
  auto row = app.shopDocRef("inventory", shop, "inv_" + pid);
  return row ? row->value("onHandMillis", int64_t(0)) : 0;
}

// Sets an item's stock and writes the movement that explains the change.
void changeStock(App& app, const std::string& shop, const std::string& pid, int64_t delta, const std::string& type,
                 const std::string& notes, const std::string& godownId = "") {
  auto id = "inv_" + pid;
  auto row = app.getShopDoc("inventory", shop, id);
  json inv = row ? *row : json{{"id", id}, {"productId", pid}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
  int64_t m = inv.value("onHandMillis", int64_t(0)) + delta;
  inv["onHandMillis"] = m;
  inv["quantityOnHand"] = signedQty(m);
  app.putDoc("inventory", shop, inv);
  logStockMove(app, shop, pid, type, delta, m, notes, godownId);
}

int64_t qtyOr(const json& j, const char* f, int64_t dflt) {
  if (!j.contains(f) || !j[f].is_string()) return dflt;
  auto s = j[f].get<std::string>();
  bool neg = !s.empty() && s[0] == '-';
  auto m = bill::parseQtyMillis(neg ? s.substr(1) : s);
  return m ? (neg ? -*m : *m) : dflt;
}

}  // namespace

std::string stockStateOf(const json* inv) {
  int64_t on = inv ? inv->value("onHandMillis", int64_t(0)) : 0;
  int64_t level = inv ? qtyOr(*inv, "reorderLevel", -1) : -1;
  if (on < 0) return "negative";
  if (on == 0) return "out";
  return level >= 0 && on <= level ? "low" : "";
}

namespace {

std::map<std::string, int64_t> heldIn(App& app, const std::string& shop, const std::string& godown);

// ---- stock counts ---------------------------------------------------------------------------

// The stock a count compares against: the item's whole stock, or what its godown holds for a
// count of one godown.
struct CountStock {
  App& app;
  const std::string& shop;
  std::optional<std::map<std::string, int64_t>> held;
  CountStock(App& a, const std::string& s, const json& cnt) : app(a), shop(s) {
    if (cnt.value("scope", "") == "GODOWN" && cnt.value("godownId", json()).is_string())
      held = heldIn(app, shop, cnt["godownId"].get<std::string>());
  }
  int64_t of(const std::string& pid) {
    if (!held) return onHandOf(app, shop, pid);
    auto it = held->find(pid);
    return it == held->end() ? 0 : it->second;
  }
};

std::string countKey(const json& l) {
  auto b = l.value("batchId", json());
  return l.value("productId", "") + (b.is_string() && !b.get<std::string>().empty() ? "|" + b.get<std::string>() : "");
}

json countOr404(Ctx& c, const std::string& id) {
  auto d = c.app.getShopDoc("stockCounts", c.shopId, id);
  if (!d) throw ApiFail{404, "Stock count not found", "NOT_FOUND", {{"id", id}}};
  return *d;
}

bool mayPost(Ctx& c) {
  return (c.role == "owner" || c.role == "admin" || c.role == "manager") && c.hasBox("inventory.write");
}

// The count as the interface reads it: each line with today's stock, and the figures only the
// people who may post see.
json countReply(Ctx& c, const json& cnt) {
  bool post = mayPost(c);
  json lines = json::array();
  int64_t counted = 0, differing = 0, shortV = 0, extraV = 0;
  std::map<std::string, std::shared_ptr<const json>> products;
  CountStock stock(c.app, c.shopId, cnt);
  for (auto l : cnt["lines"]) {
    auto pid = l.value("productId", "");
    auto& p = products[pid];
    if (!p) p = c.app.shopDocRef("products", c.shopId, pid);
    int64_t sys = 0;
    if (l.value("batchId", json()).is_string()) {
      auto b = c.app.shopDocRef("batches", c.shopId, l["batchId"].get<std::string>());
      sys = b ? qtyOr(*b, "quantityInStock", 0) : 0;
    } else {
      sys = stock.of(pid);
    }
    l["systemQty"] = post ? json(signedQty(sys)) : json(nullptr);
    l["difference"] = nullptr;
    l["differenceValuePaise"] = nullptr;
    if (l["countedQty"].is_string()) {
      counted++;
      int64_t at = qtyOr(l, "systemQtyAtCount", sys);
      int64_t diff = qtyOr(l, "countedQty", 0) - at;
      int64_t cost = p ? p->value("purchasePricePaise", int64_t(0)) : 0;
      int64_t value = bill::divRound(diff * cost, 1000);
      if (diff != 0) differing++;
      if (value < 0) shortV -= value; else extraV += value;
      if (post) { l["difference"] = signedQty(diff); l["differenceValuePaise"] = value; }
    }
    if (!post) l["systemQtyAtCount"] = nullptr;
    lines.push_back(l);
  }
  json totals = {{"counted", counted}, {"lines", cnt["lines"].size()}};
  if (post) { totals["differing"] = differing; totals["shortageValuePaise"] = shortV; totals["excessValuePaise"] = extraV; }
  return json{{"count", {{"id", cnt["id"]}, {"name", cnt["name"]}, {"status", cnt["status"]}}},
              {"lines", lines}, {"totals", totals}, {"canPost", post}};
}

json lineOf(App& app, const std::string& shop, const json& p) {
  json batches = json::array();
  if (p.value("tracksBatches", false))
    for (auto& b : app.listDocs("batches", shop))
      if (b.value("productId", "") == p["id"])
        batches.push_back({{"batchId", b["id"]}, {"batchNo", b.value("batchNo", json())}, {"expDate", b.value("expDate", json())}});
  json parentName = nullptr;
  if (p.value("parentProductId", json()).is_string())
    if (auto par = app.shopDocRef("products", shop, p["parentProductId"].get<std::string>())) parentName = par->value("name", json());
  return json{{"productId", p["id"]}, {"batchId", nullptr}, {"name", p.value("name", "")}, {"sku", p.value("sku", json())},
              {"barcode", p.value("barcode", json())}, {"unit", p.value("unit", json())},
              {"parentProductId", p.value("parentProductId", json())}, {"parentName", parentName},
              {"variantSize", p.value("variantSize", json())}, {"variantColour", p.value("variantColour", json())},
              {"batchNo", nullptr}, {"expDate", nullptr}, {"batches", batches}, {"countedQty", nullptr},
              {"countedAt", nullptr}, {"systemQtyAtCount", nullptr}, {"postedDelta", nullptr}};
}

void needOpen(const json& cnt) {
  if (cnt.value("status", "") != "OPEN") throw ApiFail{409, "This count is closed.", "COUNT_CLOSED"};
}

void registerCounts(App& app) {
  app.route("GET", "/inventory/counts", [](Ctx& c) {
    json items = json::array();
    auto all = c.app.listDocs("stockCounts", c.shopId);
    std::sort(all.begin(), all.end(), [](const json& a, const json& b) { return a.value("createdAt", "") > b.value("createdAt", ""); });
    for (auto& d : all) {
      int64_t counted = 0;
      for (auto& l : d["lines"]) if (l["countedQty"].is_string()) counted++;
      items.push_back({{"id", d["id"]}, {"name", d["name"]}, {"status", d["status"]}, {"lineCount", d["lines"].size()},
                       {"countedCount", counted}});
    }
    return json{{"items", items}};
  }, {true, "inventory.read"});

  app.route("POST", "/inventory/counts", [](Ctx& c) {
    auto scope = c.body.value("scope", "ALL");
    if (scope != "ALL" && scope != "CATEGORY" && scope != "GODOWN")
      throw ApiFail{400, "scope must be ALL, CATEGORY or GODOWN", "FIELD_VALUE", {{"field", "scope"}}};
    std::string label = "All items", cat;
    if (scope == "CATEGORY") {
      cat = needString(c.body, "categoryId", 100);
      auto cd = c.app.shopDocRef("itemCategories", c.shopId, cat);
      if (!cd) throw ApiFail{422, "That category is not in the shop.", "CATEGORY_UNKNOWN", {{"field", "categoryId"}}};
      label = cd->value("name", cat);
    }
    if (scope == "GODOWN") {
      auto g = needString(c.body, "godownId", 100);
      auto gd = c.app.shopDocRef("godowns", c.shopId, g);
      if (!gd) throw ApiFail{422, "That godown is not in the shop.", "GODOWN_UNKNOWN", {{"field", "godownId"}}};
      label = gd->value("name", g);
    }
    std::set<std::string> cats;
    if (!cat.empty()) {
      cats.insert(cat);
      for (auto& k : c.app.listDocs("itemCategories", c.shopId))
        if (k.value("parentId", json()) == cat) cats.insert(k["id"].get<std::string>());
    }
    json lines = json::array();
    for (auto& p : c.app.listDocs("products", c.shopId)) {
      if (!p.value("isActive", true) || p.value("isService", false)) continue;
      if (!cats.empty()) {
        auto pc = p.value("categoryId", json());
        if (!pc.is_string() || !cats.count(pc.get<std::string>())) continue;
      }
      lines.push_back(lineOf(c.app, c.shopId, p));
    }
    std::sort(lines.begin(), lines.end(), [](const json& a, const json& b) { return a["name"] < b["name"]; });
    json d = {{"id", newId("sc_")}, {"name", label + " · " + c.app.todayIst()}, {"status", "OPEN"}, {"scope", scope},
              {"categoryId", cat.empty() ? json(nullptr) : json(cat)}, {"godownId", c.body.value("godownId", json())},
              {"createdAt", c.app.nowIso()}, {"lines", lines}};
    c.app.putDoc("stockCounts", c.shopId, d);
    c.status = 201;
    return json{{"id", d["id"]}};
  }, {true, "inventory.write"});

  app.route("GET", "/inventory/counts/{id}", [](Ctx& c) { return countReply(c, countOr404(c, c.params[0])); },
            {true, "inventory.read"});

  // Figures typed on the shelf: each replaces the line's figure (null clears it). A figure keeps the
  // stock of the moment it was typed, so sales made after counting do not show as a shortage.
  app.route("PUT", "/inventory/counts/{id}/lines", [](Ctx& c) {
    auto cnt = countOr404(c, c.params[0]);
    needOpen(cnt);
    if (!c.body.contains("lines") || !c.body["lines"].is_array() || c.body["lines"].size() > 10000)
      throw ApiFail{400, "lines must be a list of at most 10000", "FIELD_TYPE", {{"field", "lines"}}};
    std::map<std::string, size_t> at;
    for (size_t i = 0; i < cnt["lines"].size(); i++) at[countKey(cnt["lines"][i])] = i;
    CountStock stock(c.app, c.shopId, cnt);
    for (auto& l : c.body["lines"]) {
      if (!l.is_object() || !l.contains("productId") || !l["productId"].is_string())
        throw ApiFail{400, "Every line needs its item", "FIELD_TYPE", {{"field", "productId"}}};
      json q = l.value("countedQty", json());
      if (!q.is_null() && (!q.is_string() || !bill::parseQtyMillis(q.get<std::string>())))
        throw ApiFail{400, "countedQty must be a quantity or null", "FIELD_VALUE", {{"field", "countedQty"}}};
      if (l.contains("countedAt") && !l["countedAt"].is_null() && !l["countedAt"].is_string())
        throw ApiFail{400, "countedAt must be a time", "FIELD_TYPE", {{"field", "countedAt"}}};
      auto key = countKey(l);
      auto it = at.find(key);
      if (it == at.end()) {
        // A batch of an item line of this count gets a line of its own.
        auto item = at.find(l["productId"].get<std::string>());
        auto bid = l.value("batchId", json());
        auto b = bid.is_string() ? c.app.shopDocRef("batches", c.shopId, bid.get<std::string>()) : nullptr;
        if (item == at.end() || !b || b->value("productId", "") != l["productId"])
          throw ApiFail{422, "That item is not in this count.", "COUNT_LINE_UNKNOWN", {{"productId", l["productId"]}}};
        json nl = cnt["lines"][item->second];
        nl["batchId"] = bid;
        nl["batchNo"] = b->value("batchNo", json());
        nl["expDate"] = b->value("expDate", json());
        nl["batches"] = json::array();
        cnt["lines"].push_back(nl);
        it = at.emplace(key, cnt["lines"].size() - 1).first;
      }
      auto& line = cnt["lines"][it->second];
      line["countedQty"] = q.is_null() ? json(nullptr) : json(bill::qtyText(*bill::parseQtyMillis(q.get<std::string>())));
      line["countedAt"] = q.is_null() ? json(nullptr) : json(l.value("countedAt", json(c.app.nowIso())));
      int64_t sys = 0;
      if (line["batchId"].is_string()) {
        auto b = c.app.shopDocRef("batches", c.shopId, line["batchId"].get<std::string>());
        sys = b ? qtyOr(*b, "quantityInStock", 0) : 0;
      } else {
        sys = stock.of(line["productId"].get<std::string>());
      }
      line["systemQtyAtCount"] = q.is_null() ? json(nullptr) : json(signedQty(sys));
    }
    c.app.putDoc("stockCounts", c.shopId, cnt);
    return countReply(c, cnt);
  }, {true, "inventory.write"});

  // Posting corrects each counted line by what the shelf showed against the stock when it was
  // counted; lines not counted stay as they are.
  app.route("POST", "/inventory/counts/{id}/post", [](Ctx& c) {
    if (!mayPost(c)) throw ApiFail{403, "Only the owner or a manager can post a stock count.", "FORBIDDEN"};
    auto cnt = countOr404(c, c.params[0]);
    needOpen(cnt);
    int64_t adjusted = 0;
    json skipped = json::array();
    auto notes = "Stock count " + cnt.value("name", "");
    for (auto& l : cnt["lines"]) {
      if (!l["countedQty"].is_string()) continue;
      auto pid = l["productId"].get<std::string>();
      auto p = c.app.shopDocRef("products", c.shopId, pid);
      int64_t counted = qtyOr(l, "countedQty", 0);
      int64_t atCount = qtyOr(l, "systemQtyAtCount", 0);
      int64_t delta = counted - atCount;
      if (delta == 0) { l["postedDelta"] = "0"; continue; }
      if (p && p->value("tracksSerials", false)) { skipped.push_back({{"name", l["name"]}, {"why", "SERIAL"}}); continue; }
      if (l["batchId"].is_string()) {
        auto b = c.app.getShopDoc("batches", c.shopId, l["batchId"].get<std::string>());
        int64_t now = b ? qtyOr(*b, "quantityInStock", 0) : 0;
        if (!b || now < atCount) { skipped.push_back({{"name", l["name"]}, {"why", "BATCH_SHORT"}}); continue; }
        (*b)["quantityInStock"] = signedQty(now + delta);
        c.app.putDoc("batches", c.shopId, *b);
      } else if (p && p->value("tracksBatches", false) && delta < 0) {
        skipped.push_back({{"name", l["name"]}, {"why", "BATCH"}});
        continue;
      }
      changeStock(c.app, c.shopId, pid, delta, "ADJUSTMENT", notes, cnt.value("godownId", json()).is_string() ? cnt["godownId"].get<std::string>() : "");
      l["postedDelta"] = signedQty(delta);
      adjusted++;
    }
    cnt["status"] = "POSTED";
    cnt["postedAt"] = c.app.nowIso();
    c.app.putDoc("stockCounts", c.shopId, cnt);
    auto out = countReply(c, cnt);
    out["adjusted"] = adjusted;
    out["skipped"] = skipped;
    return out;
  }, {true, "inventory.write"});

  app.route("POST", "/inventory/counts/{id}/cancel", [](Ctx& c) {
    if (!mayPost(c)) throw ApiFail{403, "Only the owner or a manager can cancel a stock count.", "FORBIDDEN"};
    auto cnt = countOr404(c, c.params[0]);
    needOpen(cnt);
    cnt["status"] = "CANCELLED";
    c.app.putDoc("stockCounts", c.shopId, cnt);
    return countReply(c, cnt);
  }, {true, "inventory.write"});
}

// ---- figures and reorder ---------------------------------------------------------------------

int64_t soldSince(App& app, const std::string& shop, const std::string& since, std::map<std::string, int64_t>& out) {
  int64_t n = 0;
  for (auto& m : app.listDocs("stockMoves", shop)) {
    if (m.value("type", "") != "SALE" || m.value("movementDate", "") < since) continue;
    out[m.value("productId", "")] -= qtyOr(m, "quantityDelta", 0);
    n++;
  }
  return n;
}

std::string isoDaysAgo(App& app, int days) {
  auto t = static_cast<time_t>(app.nowSec() - int64_t(days) * 86400);
  char buf[32];
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
  return buf;
}

void registerFigures(App& app) {
  app.route("GET", "/inventory-items/stock-value", [](Ctx& c) {
    auto basis = c.query("basis", "purchase");
    if (basis != "purchase" && basis != "sale") throw ApiFail{400, "basis must be purchase or sale", "QUERY_VALUE", {{"field", "basis"}}};
    bool withGst = c.query("withGst") == "true";
    auto f = keptStockFigures(c.app, c.shopId, basis == "sale", withGst);
    int64_t services = 0;
    for (auto& s : c.app.listDocs("service-items", c.shopId)) if (s.value("isActive", true)) services++;
    int64_t near = 0, expired = 0;
    auto today = c.app.todayIst();
    for (auto& b : c.app.listDocs("batches", c.shopId)) {
      if (qtyOr(b, "quantityInStock", 0) <= 0 || !b.value("expDate", json()).is_string()) continue;
      auto day = istDayOf(b["expDate"].get<std::string>());
      if (day.empty() || day >= "2099-12-31") continue;
      if (day < today) expired++;
      else if (day <= istDayOf(isoDaysAgo(c.app, -90))) near++;
    }
    return json{{"productCount", f.products}, {"serviceCount", services}, {"stockValuePaise", f.value}, {"itemsValued", f.valued},
                {"itemsMissingCost", f.missing}, {"lowCount", f.low}, {"outCount", f.out}, {"itemsNegative", f.negative},
                {"nearExpiryCount", near}, {"expiredCount", expired}};
  }, {true, "inventory.read"});

  // Suggested order = average daily sales x days the supplier takes + reorder level - in hand; an
  // item without a level is planned with a week of its sales.
  app.route("GET", "/inventory/reorder", [](Ctx& c) {
    auto lead = std::clamp<int64_t>(std::atoll(c.query("leadDays", "7").c_str()), 1, 180);
    auto salesDays = std::clamp<int64_t>(std::atoll(c.query("salesDays", "30").c_str()), 1, 365);
    std::map<std::string, int64_t> sold;
    soldSince(c.app, c.shopId, isoDaysAgo(c.app, static_cast<int>(salesDays)), sold);
    auto products = c.app.listDocs("products", c.shopId);
    std::map<std::string, std::vector<json>> sizesOf;
    for (auto& p : products)
      if (p.value("isActive", true) && p.value("parentProductId", json()).is_string()) sizesOf[p["parentProductId"].get<std::string>()].push_back(p);
    auto whole = [](int64_t m) { return m <= 0 ? int64_t(0) : (m + 999) / 1000 * 1000; };
    // A main item sold in sizes is planned as one article once it has a level; its sizes then
    // share the article's order by its size curve, by what each sold, or equally.
    json articles = json::array();
    std::set<std::string> byArticle;
    for (auto& p : products) {
      auto pid = p["id"].get<std::string>();
      if (!p.value("isActive", true) || !sizesOf.count(pid)) continue;
      auto doc = c.app.shopDocRef("reorderArticles", c.shopId, pid);
      int64_t level = doc ? qtyOr(*doc, "reorderLevel", -1) : -1;
      json curveText = doc ? doc->value("sizeCurve", json()) : json();
      auto& sizes = sizesOf[pid];
      int64_t on = 0, avg = 0, soldAll = 0;
      for (auto& z : sizes) {
        auto zid = z["id"].get<std::string>();
        on += onHandOf(c.app, c.shopId, zid);
        soldAll += sold[zid];
      }
      avg = bill::divRound(soldAll, salesDays);
      std::map<std::string, int64_t> curve;
      if (curveText.is_string()) {
        std::string t = curveText.get<std::string>(), part;
        for (size_t i = 0; i <= t.size(); i++) {
          if (i < t.size() && t[i] != ',' && t[i] != ';' && t[i] != '\n') { part += t[i]; continue; }
          auto at = part.find_first_of(":=");
          if (at != std::string::npos) {
            std::string size = part.substr(0, at);
            size.erase(0, size.find_first_not_of(' '));
            size.erase(size.find_last_not_of(' ') + 1);
            for (auto& ch : size) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            curve[size] = std::atoll(part.substr(at + 1).c_str());
          }
          part.clear();
        }
      }
      std::string source = !curve.empty() ? "typed" : soldAll > 0 ? "sales" : "equal";
      std::vector<int64_t> weight;
      int64_t total = 0;
      for (auto& z : sizes) {
        auto size = z.value("variantSize", json()).is_string() ? z["variantSize"].get<std::string>() : "";
        for (auto& ch : size) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        int64_t w = source == "typed" ? (curve.count(size) ? curve[size] : 0) : source == "sales" ? sold[z["id"].get<std::string>()] : 1;
        weight.push_back(w);
        total += w;
      }
      int64_t want = level >= 0 ? whole(avg * lead + level - on) : 0;
      json sizeRows = json::array();
      for (size_t i = 0; i < sizes.size(); i++) {
        auto& z = sizes[i];
        auto zid = z["id"].get<std::string>();
        if (level >= 0) byArticle.insert(zid);
        int64_t share = total > 0 ? whole(want * weight[i] / total) : 0;
        sizeRows.push_back({{"productId", zid}, {"name", z.value("name", "")}, {"size", z.value("variantSize", json())},
                            {"colour", z.value("variantColour", json())}, {"supplier", nullptr}, {"onHand", signedQty(onHandOf(c.app, c.shopId, zid))},
                            {"target", level >= 0 && total > 0 ? json(bill::qtyText(bill::divRound(level * weight[i], total))) : json(nullptr)},
                            {"suggested", bill::qtyText(share)}});
      }
      articles.push_back({{"articleId", pid}, {"name", p.value("name", "")}, {"onHand", signedQty(on)},
                          {"level", level >= 0 ? json(bill::qtyText(level)) : json(nullptr)}, {"curveSource", source},
                          {"sizeCurve", curveText}, {"suggested", bill::qtyText(want)}, {"sizes", sizeRows}});
    }
    json items = json::array();
    for (auto& p : products) {
      if (!p.value("isActive", true)) continue;
      auto pid = p["id"].get<std::string>();
      if (byArticle.count(pid) || sizesOf.count(pid)) continue;
      auto inv = c.app.shopDocRef("inventory", c.shopId, "inv_" + pid);
      int64_t on = inv ? inv->value("onHandMillis", int64_t(0)) : 0;
      int64_t level = inv ? qtyOr(*inv, "reorderLevel", -1) : -1;
      int64_t avg = bill::divRound(sold[pid], salesDays);
      if (level < 0 && avg == 0) continue;
      int64_t want = whole(avg * lead + (level >= 0 ? level : avg * 7) - on);
      if (want <= 0) continue;
      json pack = inv ? inv->value("packSize", json()) : json();
      json packs = nullptr;
      if (pack.is_string()) {
        auto ps = bill::parseQtyMillis(pack.get<std::string>()).value_or(0);
        if (ps > 0) { int64_t n = (want + ps - 1) / ps; packs = n; want = n * ps; }
      }
      items.push_back({{"productId", pid}, {"name", p.value("name", "")}, {"supplier", nullptr}, {"onHand", signedQty(on)},
                       {"avgDaily", bill::qtyText(avg)}, {"packSize", pack}, {"packs", packs}, {"suggested", bill::qtyText(want)}});
    }
    return json{{"items", items}, {"articles", articles}};
  }, {true, "inventory.read"});

  app.route("PUT", "/inventory/reorder/articles/{id}", [](Ctx& c) {
    auto p = c.app.shopDocRef("products", c.shopId, c.params[0]);
    if (!p) throw ApiFail{404, "Item not found", "NOT_FOUND", {{"id", c.params[0]}}};
    json level = c.body.value("reorderLevel", json());
    if (!level.is_null() && (!level.is_string() || !bill::parseQtyMillis(level.get<std::string>())))
      throw ApiFail{400, "reorderLevel must be a quantity or null", "FIELD_VALUE", {{"field", "reorderLevel"}}};
    json curve = c.body.value("sizeCurve", json());
    if (!curve.is_null() && (!curve.is_string() || curve.get<std::string>().size() > 500))
      throw ApiFail{400, "sizeCurve must be a text or null", "FIELD_VALUE", {{"field", "sizeCurve"}}};
    json doc = {{"id", c.params[0]}, {"reorderLevel", level}, {"sizeCurve", curve}};
    c.app.putDoc("reorderArticles", c.shopId, doc);
    return doc;
  }, {true, "inventory.write"});

  app.route("PUT", "/inventory/reorder/items/{id}/pack", [](Ctx& c) {
    auto inv = c.app.getShopDoc("inventory", c.shopId, "inv_" + c.params[0]);
    if (!inv) throw ApiFail{404, "Item not found", "NOT_FOUND", {{"id", c.params[0]}}};
    json ps = c.body.value("packSize", json());
    if (!ps.is_null() && (!ps.is_string() || bill::parseQtyMillis(ps.get<std::string>()).value_or(0) <= 0))
      throw ApiFail{400, "packSize must be a quantity above 0 or null", "FIELD_VALUE", {{"field", "packSize"}}};
    (*inv)["packSize"] = ps;
    c.app.putDoc("inventory", c.shopId, *inv);
    return json{{"productId", c.params[0]}, {"packSize", ps}};
  }, {true, "inventory.write"});

  // Draft orders go to the supplier of the item's last purchase bill; this stand-in keeps no
  // purchase bills, so every item is handed back as having no supplier.
  app.route("POST", "/inventory/reorder/draft-orders", [](Ctx& c) {
    if (!c.body.contains("items") || !c.body["items"].is_array()) throw ApiFail{400, "items must be a list", "FIELD_TYPE", {{"field", "items"}}};
    json none = json::array();
    for (auto& it : c.body["items"]) {
      auto p = it.is_object() && it.value("productId", json()).is_string()
                   ? c.app.shopDocRef("products", c.shopId, it["productId"].get<std::string>()) : nullptr;
      if (p) none.push_back({{"name", p->value("name", "")}});
    }
    return json{{"orders", json::array()}, {"noSupplier", none}};
  }, {true, "purchases.write"});
}

// ---- stock reports ---------------------------------------------------------------------------

int64_t costOf(const json& p) {
  auto v = p.value("purchasePricePaise", json());
  return v.is_number_integer() && v.get<int64_t>() > 0 ? v.get<int64_t>() : -1;
}

// Stock sent out on purpose that is still the shop's: with a karigar, at hallmarking, on approval
// or at a site. Every other stock-out reason is a loss.
bool movedNotLost(const std::string& reason) {
  return reason == "KARIGAR" || reason == "HALLMARK" || reason == "ON_APPROVAL" || reason == "ISSUED_SITE";
}

int64_t daysBetween(const std::string& fromDay, const std::string& toDay) {
  auto parse = [](const std::string& d) {
    std::tm tm{};
    if (d.size() < 10) return int64_t(0);
    tm.tm_year = std::atoi(d.substr(0, 4).c_str()) - 1900;
    tm.tm_mon = std::atoi(d.substr(5, 2).c_str()) - 1;
    tm.tm_mday = std::atoi(d.substr(8, 2).c_str());
    return static_cast<int64_t>(timegm(&tm)) / 86400;
  };
  return parse(toDay) - parse(fromDay);
}

void registerStockReports(App& app) {
  app.route("GET", "/inventory/reports/losses", [](Ctx& c) {
    auto since = isoDaysAgo(c.app, 30);
    struct Sum { int64_t entries = 0, missing = 0, value = 0; };
    std::map<std::string, Sum> lost, moved;
    json items = json::array();
    int64_t total = 0, itc = 0;
    for (auto& m : c.app.listDocs("stockMoves", c.shopId)) {
      if (m.value("type", "") != "STOCK_OUT" || m.value("movementDate", "") < since) continue;
      auto reason = m.value("reason", json()).is_string() ? m["reason"].get<std::string>() : "OTHER";
      auto p = c.app.shopDocRef("products", c.shopId, m.value("productId", ""));
      int64_t q = -qtyOr(m, "quantityDelta", 0);
      int64_t cost = p ? costOf(*p) : -1;
      int64_t value = cost >= 0 ? bill::divRound(q * cost, 1000) : 0;
      auto& sum = movedNotLost(reason) ? moved[reason] : lost[reason];
      sum.entries++;
      sum.value += value;
      if (cost < 0) sum.missing++;
      if (movedNotLost(reason)) continue;
      total += value;
      if (p) itc += bill::divRound(value * p->value("defaultGstRateBps", int64_t(0)), 10000);
      items.push_back({{"name", p ? p->value("name", "") : ""}, {"reason", reason}, {"quantity", bill::qtyText(q)},
                       {"unit", p ? p->value("unit", json()) : json()}, {"valuePaise", cost >= 0 ? json(value) : json(nullptr)}});
    }
    json byReason = json::array(), movedOut = json::array();
    for (auto& [r, s] : lost) byReason.push_back({{"reason", r}, {"entries", s.entries}, {"missingCost", s.missing}, {"valuePaise", s.value}});
    for (auto& [r, s] : moved) movedOut.push_back({{"reason", r}, {"entries", s.entries}, {"valuePaise", s.value}});
    return json{{"totalValuePaise", total}, {"itcToReviewPaise", itc}, {"byReason", byReason}, {"movedOut", movedOut}, {"items", items}};
  }, {true, "inventory.read"});

  // Ageing takes the oldest stock as sold first, so what is left came in with the newest receipts;
  // stock older than every receipt kept here counts as over 90 days.
  app.route("GET", "/inventory/reports/ageing", [](Ctx& c) {
    std::map<std::string, std::vector<std::pair<std::string, int64_t>>> ins;
    for (auto& m : c.app.listDocs("stockMoves", c.shopId)) {
      int64_t d = qtyOr(m, "quantityDelta", 0);
      auto t = m.value("type", "");
      if (d > 0 && t != "TRANSFER_IN" && t != "SALE") ins[m.value("productId", "")].push_back({m.value("movementDate", ""), d});
    }
    const char* names[] = {"0-30", "31-60", "61-90", "90+"};
    int64_t bucketItems[4] = {0, 0, 0, 0}, bucketValue[4] = {0, 0, 0, 0};
    auto today = c.app.todayIst();
    json items = json::array();
    for (auto& p : c.app.listDocs("products", c.shopId)) {
      if (!p.value("isActive", true)) continue;
      auto pid = p["id"].get<std::string>();
      int64_t left = onHandOf(c.app, c.shopId, pid);
      if (left <= 0) continue;
      auto& list = ins[pid];
      std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first > b.first; });
      int64_t qty[4] = {0, 0, 0, 0};
      for (auto& [at, q] : list) {
        if (left <= 0) break;
        int64_t take = std::min(left, q);
        auto age = daysBetween(istDayOf(at), today);
        qty[age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : 3] += take;
        left -= take;
      }
      qty[3] += left;
      json buckets = json::object();
      int64_t cost = costOf(p);
      for (int i = 0; i < 4; i++) {
        buckets[names[i]] = {{"quantity", bill::qtyText(qty[i])}};
        if (qty[i] == 0) continue;
        bucketItems[i]++;
        if (cost >= 0) bucketValue[i] += bill::divRound(qty[i] * cost, 1000);
      }
      items.push_back({{"name", p.value("name", "")}, {"buckets", buckets}});
    }
    json out = json::array();
    for (int i = 0; i < 4; i++) out.push_back({{"bucket", names[i]}, {"items", bucketItems[i]}, {"valuePaise", bucketValue[i]}});
    return json{{"buckets", out}, {"items", items}};
  }, {true, "inventory.read"});

  app.route("GET", "/inventory/reports/movement", [](Ctx& c) {
    auto days = std::clamp<int64_t>(std::atoll(c.query("days", "90").c_str()), 1, 365);
    auto since = isoDaysAgo(c.app, static_cast<int>(days));
    std::map<std::string, int64_t> sold;
    std::map<std::string, std::string> lastSale;
    for (auto& m : c.app.listDocs("stockMoves", c.shopId)) {
      if (m.value("type", "") != "SALE") continue;
      auto pid = m.value("productId", "");
      auto at = m.value("movementDate", "");
      if (at > lastSale[pid]) lastSale[pid] = at;
      if (at >= since) sold[pid] -= qtyOr(m, "quantityDelta", 0);
    }
    json dead = json::array();
    std::vector<json> ranking;
    int64_t deadValue = 0;
    for (auto& p : c.app.listDocs("products", c.shopId)) {
      if (!p.value("isActive", true)) continue;
      auto pid = p["id"].get<std::string>();
      int64_t on = onHandOf(c.app, c.shopId, pid);
      auto unit = p.value("unit", json());
      if (sold[pid] > 0) {
        ranking.push_back({{"name", p.value("name", "")}, {"soldQty", bill::qtyText(sold[pid])}, {"unit", unit},
                           {"onHand", signedQty(on)}, {"_sold", sold[pid]}});
      } else if (on > 0) {
        int64_t cost = costOf(p);
        json value = cost >= 0 ? json(bill::divRound(on * cost, 1000)) : json(nullptr);
        if (cost >= 0) deadValue += value.get<int64_t>();
        dead.push_back({{"name", p.value("name", "")}, {"onHand", signedQty(on)}, {"unit", unit},
                        {"lastSaleAt", lastSale[pid].empty() ? json(nullptr) : json(lastSale[pid])}, {"stockValuePaise", value}});
      }
    }
    std::stable_sort(ranking.begin(), ranking.end(), [](const json& a, const json& b) { return a["_sold"].get<int64_t>() > b["_sold"].get<int64_t>(); });
    json rank = json::array();
    for (auto& r : ranking) { r.erase("_sold"); rank.push_back(r); }
    return json{{"days", days}, {"deadValuePaise", deadValue}, {"dead", dead}, {"ranking", rank}};
  }, {true, "inventory.read"});

  app.route("GET", "/inventory/reports/overstock", [](Ctx& c) {
    json items = json::array();
    for (auto& inv : c.app.listDocs("inventory", c.shopId)) {
      int64_t level = qtyOr(inv, "overstockLevel", -1);
      int64_t on = inv.value("onHandMillis", int64_t(0));
      if (level < 0 || on <= level) continue;
      auto p = c.app.shopDocRef("products", c.shopId, inv.value("productId", ""));
      if (!p || !p->value("isActive", true)) continue;
      int64_t cost = costOf(*p);
      items.push_back({{"name", p->value("name", "")}, {"onHand", signedQty(on)}, {"overstockLevel", bill::qtyText(level)},
                       {"extra", bill::qtyText(on - level)}, {"extraValuePaise", cost >= 0 ? json(bill::divRound((on - level) * cost, 1000)) : json(nullptr)}});
    }
    return json{{"items", items}};
  }, {true, "inventory.read"});

  // The units of an item still on the shelf, to pick from at a sale.
  app.route("GET", "/inventory/serials", [](Ctx& c) {
    auto pid = c.query("productId");
    if (pid.empty()) throw ApiFail{400, "productId is needed", "QUERY_VALUE", {{"field", "productId"}}};
    json items = json::array();
    for (auto& s : c.app.listDocs("serials", c.shopId))
      if (s.value("productId", "") == pid && s.value("status", "") == "IN_STOCK") items.push_back(s);
    return json{{"items", items}};
  }, {true, "inventory.read"});

  // Serial units are kept one record per piece, written when serial stock comes in.
  app.route("GET", "/inventory/serials/report", [](Ctx& c) {
    auto pid = c.query("productId");
    auto status = c.query("status");
    if (!pid.empty() || !status.empty()) {
      json items = json::array();
      for (auto& s : c.app.listDocs("serials", c.shopId)) {
        if (!pid.empty() && s.value("productId", "") != pid) continue;
        if (!status.empty() && s.value("status", "") != status) continue;
        auto p = c.app.shopDocRef("products", c.shopId, s.value("productId", ""));
        s["product"] = {{"name", p ? p->value("name", "") : ""}};
        items.push_back(s);
      }
      return json{{"items", items}};
    }
    std::map<std::string, std::array<int64_t, 3>> counts;
    for (auto& s : c.app.listDocs("serials", c.shopId)) {
      auto st = s.value("status", "");
      counts[s.value("productId", "")][st == "IN_STOCK" ? 0 : st == "SOLD" ? 1 : 2]++;
    }
    json products = json::array();
    for (auto& p : c.app.listDocs("products", c.shopId)) {
      auto id = p["id"].get<std::string>();
      if (!p.value("tracksSerials", false) && !counts.count(id)) continue;
      auto n = counts[id];
      products.push_back({{"productId", id}, {"name", p.value("name", "")}, {"inStock", n[0]}, {"sold", n[1]}, {"removed", n[2]}});
    }
    return json{{"products", products}};
  }, {true, "inventory.read"});

  app.route("GET", "/inventory/serials/lookup", [](Ctx& c) {
    auto q = c.query("q");
    if (q.size() < 3) throw ApiFail{400, "q needs at least 3 characters", "QUERY_VALUE", {{"field", "q"}}};
    auto up = [](std::string s) { for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch))); return s; };
    auto want = up(q);
    json items = json::array();
    for (auto& s : c.app.listDocs("serials", c.shopId)) {
      if (up(s.value("serialNo", "")).find(want) == std::string::npos && up(s.value("imei2", json()).is_string() ? s["imei2"].get<std::string>() : "").find(want) == std::string::npos) continue;
      auto p = c.app.shopDocRef("products", c.shopId, s.value("productId", ""));
      s["product"] = {{"name", p ? p->value("name", "") : ""}};
      if (!s.contains("events")) s["events"] = json::array();
      items.push_back(s);
      if (items.size() >= 50) break;
    }
    return json{{"items", items}};
  }, {true, "inventory.read"});

  app.route("PATCH", "/inventory/serials/{id}", [](Ctx& c) {
    auto s = c.app.getShopDoc("serials", c.shopId, c.params[0]);
    if (!s) throw ApiFail{404, "Serial not found", "NOT_FOUND", {{"id", c.params[0]}}};
    for (auto f : {"imei2", "engineNo", "colour", "keyNo"}) {
      if (!c.body.contains(f)) continue;
      auto v = optString(c.body, f, 25);
      (*s)[f] = v && !v->empty() ? json(*v) : json(nullptr);
    }
    c.app.putDoc("serials", c.shopId, *s);
    return *s;
  }, {true, "inventory.write"});

  // Batches that expire within the days asked, grouped by the supplier they were bought from. This
  // stand-in keeps no purchase bills, so every batch sits under "no purchase bill" and is returned by hand.
  app.route("GET", "/expiry-desk", [](Ctx& c) {
    auto days = std::clamp<int64_t>(std::atoll(c.query("days", "30").c_str()), 1, 365);
    auto today = c.app.todayIst();
    auto until = istDayOf(isoDaysAgo(c.app, -static_cast<int>(days)));
    json rows = json::array();
    int64_t expired = 0, soon = 0;
    for (auto& b : c.app.listDocs("batches", c.shopId)) {
      int64_t q = qtyOr(b, "quantityInStock", 0);
      if (q <= 0 || !b.value("expDate", json()).is_string()) continue;
      auto day = istDayOf(b["expDate"].get<std::string>());
      if (day.empty() || day > until) continue;
      auto p = c.app.shopDocRef("products", c.shopId, b.value("productId", ""));
      if (!p) continue;
      bool gone = day < today;
      (gone ? expired : soon)++;
      int64_t cost = costOf(*p);
      rows.push_back({{"key", b["id"]}, {"kind", "batch"}, {"batchId", b["id"]}, {"productId", b["productId"]}, {"productName", p->value("name", "")},
                      {"batchNo", b.value("batchNo", json())}, {"expired", gone}, {"expDate", day}, {"daysLeft", daysBetween(today, day)},
                      {"quantityInStock", bill::qtyText(q)}, {"unit", p->value("unit", json())},
                      {"valuePaise", cost >= 0 ? json(bill::divRound(q * cost, 1000)) : json(nullptr)}, {"returnable", false}, {"billNumber", nullptr}});
    }
    json groups = json::array();
    if (!rows.empty()) groups.push_back({{"supplierId", nullptr}, {"supplierName", nullptr}, {"rows", rows}});
    return json{{"days", days}, {"counts", {{"expired", expired}, {"soon", soon}}}, {"items", groups}};
  }, {true, "inventory.read"});

  app.route("POST", "/expiry-desk/return-drafts", [](Ctx& c) {
    if (!c.body.contains("items") || !c.body["items"].is_array()) throw ApiFail{400, "items must be a list", "FIELD_TYPE", {{"field", "items"}}};
    json out = json::array();
    for (auto& it : c.body["items"]) {
      auto bid = it.is_object() ? it.value("batchId", json()) : json();
      auto pid = it.is_object() ? it.value("productId", json()) : json();
      std::string name;
      if (bid.is_string()) if (auto b = c.app.shopDocRef("batches", c.shopId, bid.get<std::string>())) pid = b->value("productId", json());
      if (pid.is_string()) if (auto p = c.app.shopDocRef("products", c.shopId, pid.get<std::string>())) name = p->value("name", "");
      out.push_back({{"debitNoteId", nullptr}, {"error", (name.empty() ? std::string("This item") : name) + ": no purchase bill found, so it is returned by hand."}});
    }
    return json{{"items", out}};
  }, {true, "purchases.write"});
}

// ---- transfers between godowns ----------------------------------------------------------------

// What each item holds in one godown, from its movements. The default godown holds the rest of
// the item's stock: stock kept before any movement (opening rows) has no movement to name a godown.
std::map<std::string, int64_t> heldIn(App& app, const std::string& shop, const std::string& godown) {
  auto fallback = defaultGodownId(app, shop);
  std::map<std::string, int64_t> held;
  if (godown.empty() || godown != fallback) {
    for (auto& mv : app.listDocs("stockMoves", shop))
      if (mv.value("godownId", json()).is_string() && mv["godownId"] == godown)
        held[mv.value("productId", "")] += qtyOr(mv, "quantityDelta", 0);
    return held;
  }
  std::map<std::string, int64_t> elsewhere;
  for (auto& mv : app.listDocs("stockMoves", shop)) {
    auto g = mv.value("godownId", json());
    if (g.is_string() && g != fallback) elsewhere[mv.value("productId", "")] += qtyOr(mv, "quantityDelta", 0);
  }
  for (auto& inv : app.listDocs("inventory", shop)) {
    auto pid = inv.value("productId", "");
    held[pid] = inv.value("onHandMillis", int64_t(0)) - elsewhere[pid];
  }
  for (auto& [pid, m] : elsewhere) if (!held.count(pid)) held[pid] = -m;
  return held;
}

void registerTransfers(App& app) {
  app.route("POST", "/inventory/transfers", [](Ctx& c) {
    std::vector<json> godowns;
    for (auto& g : c.app.listDocs("godowns", c.shopId)) if (g.value("isActive", true)) godowns.push_back(g);
    auto godownName = [&](const char* f) {
      auto id = c.body.value(f, json());
      if (id.is_string())
        for (auto& g : godowns) if (g["id"] == id) return std::make_pair(id.get<std::string>(), g.value("name", ""));
      throw ApiFail{400, std::string(f) + " must be one of the shop's godowns", "FIELD_VALUE", {{"field", f}}};
    };
    auto [from, fromName] = godownName("fromGodownId");
    auto [to, toName] = godownName("toGodownId");
    if (from == to) throw ApiFail{400, "The goods must go to another godown", "FIELD_VALUE", {{"field", "toGodownId"}}};
    if (!c.body.contains("lines") || !c.body["lines"].is_array() || c.body["lines"].empty() || c.body["lines"].size() > 500)
      throw ApiFail{400, "lines must be a list of 1 to 500 items", "FIELD_TYPE", {{"field", "lines"}}};
    std::map<std::string, int64_t> want;
    std::vector<std::string> order;
    for (auto& l : c.body["lines"]) {
      auto pid = l.is_object() && l.value("productId", json()).is_string() ? l["productId"].get<std::string>() : "";
      if (pid.empty() || !c.app.shopDocRef("products", c.shopId, pid)) throw ApiFail{422, "This item is not in the shop", "NOT_FOUND", {{"productId", pid}}};
      auto q = l.contains("quantity") && l["quantity"].is_string() ? bill::parseQtyMillis(l["quantity"]) : std::nullopt;
      if (!q || *q <= 0) throw ApiFail{400, "Quantity must be above 0", "FIELD_VALUE", {{"field", "quantity"}}};
      if (!want.count(pid)) order.push_back(pid);
      want[pid] += *q;
    }
    auto held = heldIn(c.app, c.shopId, from);
    for (auto& pid : order)
      if (held[pid] < want[pid]) {
        auto p = c.app.shopDocRef("products", c.shopId, pid);
        throw ApiFail{422, "Not enough stock of " + p->value("name", pid) + " in " + fromName, "STOCK_SHORT", {{"productId", pid}}};
      }
    auto notes = optString(c.body, "notes", 200).value_or("");
    for (auto& pid : order) {
      int64_t on = onHandOf(c.app, c.shopId, pid);
      logStockMove(c.app, c.shopId, pid, "TRANSFER_OUT", -want[pid], on, notes.empty() ? "To " + toName : notes, from);
      logStockMove(c.app, c.shopId, pid, "TRANSFER_IN", want[pid], on, notes.empty() ? "From " + fromName : notes, to);
    }
    c.status = 201;
    return json{{"lines", order.size()}};
  }, {true, "inventory.write"});
}

// The shop's godowns: one is the default (where stock without a godown sits). A godown still
// holding stock, or the default one, is not removed; a removed godown stays for the record.
std::string godownName(const json& body) {
  auto name = needString(body, "name", 80);
  auto b = name.find_first_not_of(" \t"), e = name.find_last_not_of(" \t");
  if (b == std::string::npos) throw ApiFail{400, "Give the godown a name", "FIELD_VALUE", {{"field", "name"}}};
  return name.substr(b, e - b + 1);
}

std::string lowered(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

std::vector<json> liveGodowns(App& app, const std::string& shop) {
  std::vector<json> out;
  for (auto& g : app.listDocs("godowns", shop)) if (g.value("isActive", true)) out.push_back(g);
  return out;
}

void refuseTwinGodown(const std::vector<json>& live, const std::string& name, const std::string& self) {
  for (auto& g : live)
    if (g["id"] != self && lowered(g.value("name", "")) == lowered(name))
      throw ApiFail{409, "A godown with this name is already there", "GODOWN_NAME_TAKEN", {{"field", "name"}}};
}

json godownOr404(Ctx& c, const std::string& id) {
  auto g = c.app.getShopDoc("godowns", c.shopId, id);
  if (!g || !g->value("isActive", true)) throw ApiFail{404, "That godown is not in the shop", "NOT_FOUND", {{"id", id}}};
  return *g;
}

void registerGodowns(App& app) {
  app.route("POST", "/godowns", [](Ctx& c) {
    auto name = godownName(c.body);
    auto live = liveGodowns(c.app, c.shopId);
    refuseTwinGodown(live, name, "");
    // A shop without a marked default gets its first godown marked before another is added, so the
    // stock it holds without a godown stays where it was.
    auto first = defaultGodownId(c.app, c.shopId);
    for (auto& o : live)
      if (o["id"] == first && !o.value("isDefault", false)) {
        o["isDefault"] = true;
        c.app.putDoc("godowns", c.shopId, o);
      }
    json g = {{"id", newId("gd_")}, {"name", name}, {"isDefault", live.empty()}, {"isActive", true}};
    c.app.putDoc("godowns", c.shopId, g);
    c.status = 201;
    return g;
  }, {true, "inventory.write"});

  app.route("PATCH", "/godowns/{id}", [](Ctx& c) {
    auto g = godownOr404(c, c.params[0]);
    auto live = liveGodowns(c.app, c.shopId);
    if (c.body.contains("name")) {
      auto name = godownName(c.body);
      refuseTwinGodown(live, name, c.params[0]);
      g["name"] = name;
    }
    if (c.body.contains("isDefault")) {
      if (c.body["isDefault"] != true)
        throw ApiFail{400, "Make another godown the default instead", "FIELD_VALUE", {{"field", "isDefault"}}};
      for (auto& o : live)
        if (o["id"] != g["id"] && o.value("isDefault", false)) {
          o["isDefault"] = false;
          c.app.putDoc("godowns", c.shopId, o);
        }
      g["isDefault"] = true;
    }
    c.app.putDoc("godowns", c.shopId, g);
    return g;
  }, {true, "inventory.write"});

  app.route("DELETE", "/godowns/{id}", [](Ctx& c) {
    auto g = godownOr404(c, c.params[0]);
    if (g.value("isDefault", false))
      throw ApiFail{409, "This is the default godown. Make another godown the default first.", "GODOWN_DEFAULT", {{"id", c.params[0]}}};
    int64_t holding = 0;
    for (auto& [pid, m] : heldIn(c.app, c.shopId, c.params[0])) if (m != 0) holding += 1;
    if (holding > 0)
      throw ApiFail{409, "This godown still holds stock of " + std::to_string(holding) + (holding == 1 ? " item" : " items") + ". Move it to another godown first.",
                    "GODOWN_HOLDS_STOCK", {{"items", holding}}};
    g["isActive"] = false;
    g["isDefault"] = false;
    c.app.putDoc("godowns", c.shopId, g);
    return json{{"id", c.params[0]}, {"deleted", true}};
  }, {true, "inventory.write"});
}

}  // namespace

std::string defaultGodownId(App& app, const std::string& shop) {
  const json* first = nullptr;
  auto live = liveGodowns(app, shop);
  for (auto& g : live) {
    if (g.value("isDefault", false)) return g["id"].get<std::string>();
    auto at = g.value("createdAt", ""), firstAt = first ? first->value("createdAt", "") : "";
    if (!first || at < firstAt || (at == firstAt && g["id"].get<std::string>() < (*first)["id"].get<std::string>())) first = &g;
  }
  return first ? (*first)["id"].get<std::string>() : "";
}

void logStockMove(App& app, const std::string& shop, const std::string& productId, const std::string& type,
                  int64_t deltaMillis, int64_t balanceMillis, const std::string& notes, const std::string& godownId,
                  const std::string& reason) {
  auto at = app.nowIso();
  json m = {{"id", "sm_" + at + "_" + newId("").substr(0, 6)}, {"productId", productId}, {"type", type},
            {"quantityDelta", signedQty(deltaMillis)}, {"balanceAfter", signedQty(balanceMillis)}, {"movementDate", at},
            {"notes", notes.empty() ? json(nullptr) : json(notes)}, {"godownId", godownId.empty() ? json(nullptr) : json(godownId)}};
  if (!reason.empty()) m["reason"] = reason;
  app.putDoc("stockMoves", shop, m);
}

void keepSerials(App& app, const std::string& shop, const std::string& productId, const json& serials, bool in) {
  if (!serials.is_array()) return;
  auto at = app.nowIso();
  for (auto& s : serials) {
    if (!s.is_string() || s.get<std::string>().empty()) continue;
    auto no = s.get<std::string>();
    json unit = nullptr;
    for (auto& u : app.listDocs("serials", shop))
      if (u.value("productId", "") == productId && u.value("serialNo", "") == no) unit = u;
    if (in) {
      if (unit.is_null()) unit = {{"id", newId("sr_")}, {"productId", productId}, {"serialNo", no}, {"events", json::array()}};
      unit["status"] = "IN_STOCK";
      unit["receivedAt"] = at;
      unit["events"].push_back({{"at", at}, {"kind", "STOCK_IN"}, {"documentNumber", nullptr}, {"partyName", nullptr}});
    } else {
      if (unit.is_null()) continue;
      unit["status"] = "REMOVED";
      unit["events"].push_back({{"at", at}, {"kind", "REMOVED"}, {"documentNumber", nullptr}, {"partyName", nullptr}});
    }
    app.putDoc("serials", shop, unit);
  }
}

void registerStock(App& app) {
  app.route("GET", "/stock-movements", [](Ctx& c) {
    auto pid = c.query("productId");
    if (pid.empty()) throw ApiFail{400, "productId is needed", "QUERY_VALUE", {{"field", "productId"}}};
    auto limit = std::clamp<int64_t>(std::atoll(c.query("limit", "20").c_str()), 1, 100);
    std::vector<json> mine;
    for (auto& m : c.app.listDocs("stockMoves", c.shopId))
      if (m.value("productId", "") == pid) mine.push_back(m);
    // Newest first: by day, then by when it was written (one day holds many).
    std::sort(mine.begin(), mine.end(), [](const json& a, const json& b) {
      auto da = a.value("movementDate", ""), db = b.value("movementDate", "");
      return da != db ? da > db : a.value("updatedAt", "") > b.value("updatedAt", "");
    });
    json items = json::array();
    for (size_t i = 0; i < mine.size() && static_cast<int64_t>(i) < limit; i++) items.push_back(mine[i]);
    return json{{"items", items}};
  }, {true, "inventory.write"});

  registerCounts(app);
  registerFigures(app);
  registerStockReports(app);
  registerTransfers(app);
  registerGodowns(app);
}

}  // namespace dc
