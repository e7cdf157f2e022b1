// A factory's production. A recipe says what one batch of an item takes, line by line, with the extra
// each material is expected to lose. A production entry takes the run's materials and their wastage
// out of stock and brings the goods in, all in the one request; a cancelled entry puts every move back.
// A customer's work order gathers the entries made for it, its labour and other costs, and its
// dispatches, each of which is a delivery challan that takes the goods out of stock.
#include "family_factory.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>

#include "billing.h"
#include "body_fields.h"
#include "server.h"

namespace dc {

namespace factory {

// Quantities are held as whole thousandths throughout, so 2.5 is 2500, and an empty result means
// the text was not a usable quantity.
std::optional<int64_t> qtyMillis(const std::string& raw) { return body::qtyThousandths(raw); }

// Turns thousandths back into the shortest decimal text: 2000 gives "2", 1500 gives "1.5" and -50
// gives "-0.05". The sign is taken off first so that the division and remainder work on a positive
// number.
std::string millisText(int64_t m) {
  bool neg = m < 0;
  if (neg) m = -m;
  std::string s = std::to_string(m / 1000);
  int64_t f = m % 1000;
  if (f) {
    std::string d = std::to_string(f);
    // The fraction needs its leading zeros back before the trailing ones go: 50 becomes "050" and
    // then "05", where a bare "50" would read as half a unit.
    d = std::string(3 - d.size(), '0') + d;
    while (!d.empty() && d.back() == '0') d.pop_back();
    s += "." + d;
  }
  return neg && m ? "-" + s : s;
}

// Works out perBatch * run / batch, rounded half up by adding half the divisor first. With 1 unit
// per batch of 3 and a run of 2, (1000 * 2000 + 1500) / 3000 gives 667, which is 0.667. A batch of
// zero or less gives 0 instead of dividing by zero.
int64_t scaled(int64_t perBatch, int64_t run, int64_t batch) {
  if (batch <= 0) return 0;
  // 128-bit: ten whole digits and three decimals times another overflow 64 bits.
  __int128 n = (static_cast<__int128>(perBatch) * run + batch / 2) / batch;
  // Clamping keeps an oversized result large, so the limit check in needsOf refuses it; a plain
  // cast could wrap it to a small or negative number.
  return n > INT64_MAX ? INT64_MAX : static_cast<int64_t>(n);
}

// The loss comes on top of the use, with 10000 basis points meaning as much again, rounded half
// up: a use of 667 at 250 gives (166750 + 5000) / 10000 = 17. The 64-bit product needs use to be
// within MAX_QTY, which needsOf checks before calling.
int64_t wastageOf(int64_t use, int64_t bps) { return (use * bps + 5000) / 10000; }

}  // namespace factory

namespace {

using namespace factory;
using body::bad;

const char* const BOMS = "mfgBoms";
const char* const RUNS = "mfgProduction";
const char* const ORDERS = "mfgWorkOrders";
constexpr size_t MAX_LINES = 100;
// Multiplied by the largest wastage of 10000 this is about 10 to the 17th, which still fits 64
// bits.
constexpr int64_t MAX_QTY = 9999999999999;  // ten whole digits and three decimals

// A missing field, a null and a value of another type all read as empty text, so callers can
// compare statuses and ids without checking the type first.
std::string textOf(const json& j, const char* f) { return j.contains(f) && j[f].is_string() ? j[f].get<std::string>() : ""; }
// Reads a stored quantity back into thousandths. The minus sign is taken off before parsing and
// put back after, and text that does not parse counts as 0.
int64_t millisAt(const json& j, const char* f) {
  auto t = textOf(j, f);
  bool neg = !t.empty() && t[0] == '-';
  auto m = qtyMillis(neg ? t.substr(1) : t);
  return m ? (neg ? -*m : *m) : 0;
}

// Reads a required quantity from a request, sent either as text or as a JSON number. A number goes
// through its own JSON text, so both forms meet the same parser and the same limit on decimals.
// Other types are parsed as empty text.
int64_t needQty(const json& b, const char* f) {
  std::string t;
  if (b.contains(f) && b[f].is_string()) t = b[f].get<std::string>();
  else if (b.contains(f) && b[f].is_number()) t = b[f].dump();
  auto m = qtyMillis(t);
  if (!m) throw bad(f, std::string(f) + " must be a quantity above 0 with at most 3 decimals");
  return *m;
}

// Answers 422 because the id came with the request's data, not in its path; field names the input
// the caller should mark.
json productOr422(Ctx& c, const std::string& pid, const char* field) {
  auto p = c.app.getShopDoc("products", c.shopId, pid);
  if (!p) throw ApiFail{422, "This item is not in the shop.", "NOT_FOUND", {{"field", field}, {"productId", pid}}};
  return *p;
}

// A material's cost at its purchase price now, in paise rounded half up; none without a price.
json costAt(const json& product, int64_t millis) {
  // Null is kept apart from 0 so that standingOf can count a material line whose cost is unknown
  // instead of treating it as free.
  if (!product.contains("purchasePricePaise") || !product["purchasePricePaise"].is_number_integer()) return nullptr;
  auto price = product["purchasePricePaise"].get<int64_t>();
  if (price <= 0) return nullptr;
  // The price is per whole unit and the quantity in thousandths, hence the division by 1000. At
  // 4550 paise, 0.25 units give (4550 * 250 + 500) / 1000 = 1138, up from 1137.5.
  return static_cast<int64_t>((static_cast<__int128>(price) * millis + 500) / 1000);
}

// Moves an item's stock and writes the movement that explains it.
void moveItem(Ctx& c, const std::string& pid, int64_t delta, const std::string& type, const std::string& notes) {
  // A move of nothing returns before it can create a stock row or log a movement.
  if (delta == 0) return;
  // The row's id is built from the product's id, which gives one row per item, and onHand must
  // build it the same way to find it.
  auto id = "inv_" + pid;
  auto row = c.app.getShopDoc("inventory", c.shopId, id);
  // The first move of an item without a stock row creates one that starts from 0.
  json inv = row ? *row : json{{"id", id}, {"productId", pid}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
  // There is no floor here: stock may go below zero, because postRun reports shortages as warnings
  // and still posts.
  int64_t m = inv.value("onHandMillis", int64_t(0)) + delta;
  inv["onHandMillis"] = m;
  // The number and its text are written together from the same value so that they cannot disagree.
  inv["quantityOnHand"] = millisText(m);
  c.app.putDoc("inventory", c.shopId, inv);
  logStockMove(c.app, c.shopId, pid, type, delta, m, notes);
}

// An item without a stock row counts as having none on hand.
int64_t onHand(Ctx& c, const std::string& pid) {
  auto row = c.app.shopDocRef("inventory", c.shopId, "inv_" + pid);
  return row ? row->value("onHandMillis", int64_t(0)) : 0;
}

// Takes the next number of a series in the fiscal year of today's date, even when the entry itself
// is dated earlier. The counter is stored straight away, so callers finish their checks first; a
// refusal after this call would leave a gap in the series.
std::string nextNumber(Ctx& c, const std::string& series) {
  auto fy = bill::fiscalYearOf(c.app.todayIst());
  auto n = lastSequence(c.app, c.shopId, series, fy) + 1;
  setLastSequence(c.app, c.shopId, series, fy, n);
  return bill::renderNumber("{SERIES}/{FY}/{N:4}", fy, n, series);
}

// Reads an optional day. A blank gives the default, or null when the default is empty too.
json dayOr(const json& b, const char* f, const std::string& dflt) {
  auto s = trimmed(optString(b, f, 10).value_or(""));
  if (s.empty()) return dflt.empty() ? json(nullptr) : json(dflt);
  // The text must come back from istDayOf unchanged, so it is in the one ten-character form. Other
  // code here relies on that when it compares dates as plain strings.
  if (s.size() != 10 || istDayOf(s) != s) throw bad(f, std::string(f) + " must be a date YYYY-MM-DD");
  return s;
}

// ---- Recipes

json bomOfProduct(Ctx& c, const std::string& pid) {
  // Recipes are stored under their own ids, so finding one by product means going through the
  // shop's list; null means the item has no recipe.
  for (auto& b : c.app.listDocs(BOMS, c.shopId))
    if (textOf(b, "productId") == pid) return b;
  return nullptr;
}

json bomOr404(Ctx& c, const std::string& id) {
  auto b = c.app.getShopDoc(BOMS, c.shopId, id);
  if (!b) throw ApiFail{404, "No such recipe in this shop.", "NOT_FOUND", {{"id", id}}};
  return *b;
}

// Names and units are read from the products at viewing time, so a renamed item shows its new
// name, and one that is no longer found shows an empty name and a null unit.
json bomView(Ctx& c, const json& b) {
  auto made = c.app.getShopDoc("products", c.shopId, textOf(b, "productId"));
  json v = {{"id", b["id"]}, {"productId", b["productId"]}, {"productName", made ? made->value("name", "") : ""},
            {"outputQty", b["outputQty"]}, {"unit", made ? made->value("unit", json()) : json()}, {"notes", b.value("notes", json())},
            {"lines", json::array()}};
  for (auto& l : b["lines"]) {
    auto p = c.app.getShopDoc("products", c.shopId, textOf(l, "productId"));
    v["lines"].push_back({{"productId", l["productId"]}, {"name", p ? p->value("name", "") : ""}, {"quantity", l["quantity"]},
                          {"unit", p ? p->value("unit", json()) : json()}, {"wastageBps", l["wastageBps"]}});
  }
  return v;
}

// Creates or replaces the recipe of one product. The whole body is checked before the single write
// at the end, so a refused request leaves the earlier recipe as it was.
json saveBom(Ctx& c) {
  auto pid = trimmed(needString(c.body, "productId", 100));
  productOr422(c, pid, "productId");
  auto batch = needQty(c.body, "outputQty");
  if (!c.body.contains("lines") || !c.body["lines"].is_array() || c.body["lines"].empty() || c.body["lines"].size() > MAX_LINES)
    throw bad("lines", "A recipe has 1 to 100 materials.");
  json lines = json::array();
  // Materials must be unique because postRun keeps its actual figures in a map by product id; a
  // second line for the same material would overwrite the first one's figures there and then be
  // taken out twice.
  std::set<std::string> seen;
  for (auto& l : c.body["lines"]) {
    if (!l.is_object()) throw bad("lines", "Each material must be an object", "FIELD_TYPE");
    auto mid = trimmed(needString(l, "productId", 100));
    if (mid == pid) throw ApiFail{422, "An item cannot be made from itself.", "BOM_SELF", {{"field", "lines.productId"}}};
    if (!seen.insert(mid).second) throw ApiFail{422, "A material is listed twice.", "BOM_DUPLICATE", {{"field", "lines.productId"}}};
    productOr422(c, mid, "lines.productId");
    auto q = needQty(l, "quantity");
    int64_t bps = 0;
    // Missing or null wastage means none is expected.
    if (l.contains("wastageBps") && !l["wastageBps"].is_null()) {
      if (!l["wastageBps"].is_number_integer()) throw bad("lines.wastageBps", "wastageBps must be a whole number");
      bps = l["wastageBps"].get<int64_t>();
      // The upper bound means the expected loss can equal the use but not exceed it, and it keeps
      // the product in wastageOf within 64 bits.
      if (bps < 0 || bps > 10000) throw bad("lines.wastageBps", "Wastage is 0 to 10000 basis points.");
    }
    lines.push_back({{"productId", mid}, {"quantity", millisText(q)}, {"wastageBps", bps}});
  }
  auto notes = body::optText(c.body, "notes", 500);
  // One recipe per item: saving again changes it in place.
  json b = bomOfProduct(c, pid);
  // The id and createdAt are set just once, so a re-saved recipe keeps its place in the list and
  // earlier production entries still point to it through bomId.
  if (b.is_null()) b = {{"id", newId("bom_")}, {"productId", pid}, {"createdAt", c.app.nowIso()}};
  b["outputQty"] = millisText(batch);
  b["lines"] = lines;
  b["notes"] = notes.empty() ? json(nullptr) : json(notes);
  c.app.putDoc(BOMS, c.shopId, b);
  return bomView(c, b);
}

// What a run of that many takes: a use and an expected loss per material.
struct Need {
  std::string productId;
  // Both are in thousandths, and waste is not included in use: the material leaving stock is the
  // sum of the two.
  int64_t use = 0, waste = 0;
};
// Scales a recipe to a run, in the order of its lines. If a batch of 10 takes 2.5 of a material at
// 400 basis points, a run of 25 has a use of 6.25 and a waste of 0.25, so 6.5 leaves stock.
std::vector<Need> needsOf(const json& bom, int64_t run) {
  std::vector<Need> out;
  int64_t batch = millisAt(bom, "outputQty");
  for (auto& l : bom["lines"]) {
    Need n;
    n.productId = textOf(l, "productId");
    n.use = scaled(millisAt(l, "quantity"), run, batch);
    // This must come before wastageOf, whose multiplication is 64-bit and relies on the limit.
    if (n.use > MAX_QTY) throw ApiFail{422, "This run is too big for the recipe's quantities.", "RUN_TOO_BIG", {{"field", "quantity"}}};
    n.waste = wastageOf(n.use, l.value("wastageBps", int64_t(0)));
    out.push_back(n);
  }
  return out;
}

// Lists the materials whose stock does not cover what is wanted. Pairs are compared one by one
// with the full stock, so a product should appear in the list once.
json shortagesOf(Ctx& c, const std::vector<std::pair<std::string, int64_t>>& wanted) {
  json out = json::array();
  for (auto& [pid, want] : wanted) {
    int64_t have = onHand(c, pid);
    if (want <= have) continue;
    auto p = c.app.getShopDoc("products", c.shopId, pid);
    // Stock below zero is treated as zero: with -2 on hand and 5 wanted the shortage is 5, not 7.
    out.push_back({{"productId", pid}, {"name", p ? p->value("name", "") : ""}, {"short", millisText(want - std::max<int64_t>(have, 0))},
                   {"unit", p ? p->value("unit", json()) : json()}});
  }
  return out;
}

// Previews a run without writing anything. It uses the same needsOf and shortagesOf as postRun, so
// the figures match what an entry without typed lines would take from the same recipe and stock.
json plan(Ctx& c) {
  auto bom = bomOr404(c, c.params[0]);
  auto q = qtyMillis(c.query("quantity"));
  if (!q) throw ApiFail{400, "quantity must be a quantity above 0 with at most 3 decimals", "QUERY_VALUE", {{"field", "quantity"}}};
  json lines = json::array();
  std::vector<std::pair<std::string, int64_t>> wanted;
  for (auto& n : needsOf(bom, *q)) {
    auto p = c.app.getShopDoc("products", c.shopId, n.productId);
    json base = {{"productId", n.productId}, {"name", p ? p->value("name", "") : ""}, {"unit", p ? p->value("unit", json()) : json()}};
    json use = base;
    use["kind"] = "CONSUME";
    use["quantity"] = millisText(n.use);
    lines.push_back(use);
    if (n.waste > 0) {
      json w = base;
      w["kind"] = "WASTAGE";
      w["quantity"] = millisText(n.waste);
      lines.push_back(w);
    }
    // The shortage is judged on use and loss together, since both leave stock.
    wanted.emplace_back(n.productId, n.use + n.waste);
  }
  return json{{"lines", lines}, {"shortages", shortagesOf(c, wanted)}};
}

// ---- Production entries

json runOr404(Ctx& c, const std::string& id) {
  auto r = c.app.getShopDoc(RUNS, c.shopId, id);
  if (!r) throw ApiFail{404, "No such production entry in this shop.", "NOT_FOUND", {{"id", id}}};
  return *r;
}

json orderOr404(Ctx& c, const std::string& id) {
  auto o = c.app.getShopDoc(ORDERS, c.shopId, id);
  if (!o) throw ApiFail{404, "No such work order in this shop.", "NOT_FOUND", {{"id", id}}};
  return *o;
}

// A kind that is not one of the three named counts as scrap; standingOf and factoryReport fall
// through in the same way.
const char* moveType(const std::string& kind) {
  if (kind == "CONSUME") return "PRODUCTION_USE";
  if (kind == "WASTAGE") return "PRODUCTION_WASTAGE";
  if (kind == "OUTPUT") return "PRODUCTION_OUT";
  return "PRODUCTION_SCRAP";
}
// Stock sign of a line of an entry: materials go out, goods and scrap come in.
int signOf(const std::string& kind) { return kind == "CONSUME" || kind == "WASTAGE" ? -1 : 1; }

// Copies the product's name, unit and cost into the line, so a later rename or price change does
// not alter an entry already posted.
json runLine(const std::string& kind, const json& product, int64_t millis) {
  return {{"kind", kind}, {"productId", product["id"]}, {"name", product.value("name", "")}, {"unit", product.value("unit", json())},
          {"quantity", millisText(millis)}, {"costPaise", costAt(product, millis)}};
}

// Posts one run: it checks the request, builds the lines, takes a number, moves the stock and
// saves the entry. The refusals in this function come before the number is taken, so a refused
// request leaves neither a gap in the series nor a half-moved stock.
json postRun(Ctx& c) {
  auto pid = trimmed(needString(c.body, "productId", 100));
  auto made = productOr422(c, pid, "productId");
  auto q = needQty(c.body, "quantity");
  auto bom = bomOfProduct(c, pid);
  if (bom.is_null()) throw ApiFail{422, "This item has no recipe yet.", "NO_RECIPE", {{"field", "productId"}}};
  auto today = c.app.todayIst();
  auto on = dayOr(c.body, "producedOn", today);
  // Both days are in YYYY-MM-DD form, so comparing the strings compares the dates.
  if (on.get<std::string>() > today) throw bad("producedOn", "A production entry cannot be dated in the future.");

  json wo = nullptr;
  // Without a work order the run is simply made for stock, and workOrderId is saved as null.
  if (auto w = trimmed(optString(c.body, "workOrderId", 100).value_or("")); !w.empty()) {
    wo = orderOr404(c, w);
    if (textOf(wo, "status") != "OPEN") throw ApiFail{409, "This work order is not open.", "ORDER_NOT_OPEN"};
    // The run's quantity will count as made on this order, so it has to be the same item.
    if (textOf(wo, "productId") != pid) throw ApiFail{422, "This work order is for another item.", "ORDER_ITEM", {{"field", "workOrderId"}}};
  }

  // The plan, and what was really used or lost when the desk sends it.
  auto needs = needsOf(bom, q);
  std::map<std::string, std::pair<int64_t, int64_t>> actual;  // material: use, loss
  // An empty list counts as not sent, so the run then takes the recipe's planned figures.
  bool typed = c.body.contains("lines") && c.body["lines"].is_array() && !c.body["lines"].empty();
  // Once the desk sends lines, materials start from 0 instead of the plan, so a material left out
  // is recorded as not used.
  for (auto& n : needs) actual[n.productId] = typed ? std::make_pair(int64_t(0), int64_t(0)) : std::make_pair(n.use, n.waste);
  if (typed) {
    // Lines for the same material and kind add up: CONSUME 2 and CONSUME 1.5 give a use of 3.5.
    for (auto& l : c.body["lines"]) {
      if (!l.is_object()) throw bad("lines", "Each line must be an object", "FIELD_TYPE");
      auto kind = textOf(l, "kind");
      if (kind != "CONSUME" && kind != "WASTAGE") throw bad("lines.kind", "A line is CONSUME or WASTAGE");
      auto mid = textOf(l, "productId");
      // The check must come before the map is indexed below, because indexing would silently add a
      // material that the recipe does not have.
      if (!actual.count(mid)) throw ApiFail{422, "This material is not in the recipe.", "NOT_IN_RECIPE", {{"field", "lines.productId"}}};
      (kind == "CONSUME" ? actual[mid].first : actual[mid].second) += needQty(l, "quantity");
    }
  }

  json r = {{"id", newId("mp_")}, {"productId", pid}, {"productName", made.value("name", "")}, {"unit", made.value("unit", json())},
            {"quantity", millisText(q)}, {"producedOn", on}, {"status", "POSTED"}, {"cancelReason", nullptr},
            {"bomId", bom["id"]}, {"workOrderId", wo.is_null() ? json(nullptr) : wo["id"]}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
  // Optional texts are stored as null when blank; notes may be up to 500 long and a batch number
  // up to 40.
  for (auto f : {"batchNo", "notes"}) {
    auto t = body::optText(c.body, f, std::string(f) == "notes" ? 500 : 40);
    r[f] = t.empty() ? json(nullptr) : json(t);
  }
  r["expDate"] = dayOr(c.body, "expDate", "");

  json lines = json::array(), planned = json::array();
  std::vector<std::pair<std::string, int64_t>> wanted;
  for (auto& n : needs) {
    auto p = productOr422(c, n.productId, "lines.productId");
    auto [use, loss] = actual[n.productId];
    // Zero quantities get no line; this covers materials left out by the desk as well as tiny ones
    // that round down to 0.
    if (use > 0) lines.push_back(runLine("CONSUME", p, use));
    if (loss > 0) lines.push_back(runLine("WASTAGE", p, loss));
    // The recipe's figures are saved beside the actual ones because the recipe can be changed in
    // place later, and factoryReport compares against what was planned at the time.
    planned.push_back({{"productId", n.productId}, {"use", millisText(n.use)}, {"wastage", millisText(n.waste)}});
    wanted.emplace_back(n.productId, use + loss);
  }
  // This has to run before the stock moves below, or the run's own use would already be missing
  // from the stock it is compared with. The result goes out as a warning and does not stop the
  // entry.
  auto shortages = shortagesOf(c, wanted);
  lines.push_back(runLine("OUTPUT", made, q));
  if (c.body.contains("scrap") && c.body["scrap"].is_array()) {
    for (auto& s : c.body["scrap"]) {
      if (!s.is_object()) throw bad("scrap", "Each scrap line must be an object", "FIELD_TYPE");
      // Scrap can be any item of the shop; it need not be in the recipe.
      auto sp = productOr422(c, trimmed(needString(s, "productId", 100)), "scrap.productId");
      lines.push_back(runLine("SCRAP", sp, needQty(s, "quantity")));
    }
  }
  r["lines"] = lines;
  r["planned"] = planned;
  r["number"] = nextNumber(c, "PRD");
  // The moves are worked out from the saved lines, and cancelRun reads those same lines, so a
  // cancellation reverses exactly what was posted.
  for (auto& l : r["lines"])
    moveItem(c, textOf(l, "productId"), signOf(textOf(l, "kind")) * millisAt(l, "quantity"), moveType(textOf(l, "kind")), textOf(r, "number"));
  c.app.putDoc(RUNS, c.shopId, r);
  c.status = 201;
  return json{{"id", r["id"]}, {"number", r["number"]}, {"quantity", r["quantity"]}, {"unit", r["unit"]},
              {"warnings", {{"shortages", shortages}}}};
}

json runRow(const json& r) {
  return {{"id", r["id"]}, {"number", r["number"]}, {"productName", r["productName"]}, {"productId", r["productId"]},
          {"quantity", r["quantity"]}, {"unit", r["unit"]}, {"producedOn", r["producedOn"]}, {"batchNo", r.value("batchNo", json())},
          {"status", r["status"]}, {"workOrderId", r.value("workOrderId", json())}};
}

// The row's fields plus the lines and notes. Line costs and planned figures are stored on the
// entry but are not passed on here.
json runView(const json& r) {
  json v = runRow(r);
  v["lines"] = json::array();
  for (auto& l : r["lines"])
    v["lines"].push_back({{"kind", l["kind"]}, {"productId", l["productId"]}, {"name", l["name"]}, {"quantity", l["quantity"]}, {"unit", l["unit"]}});
  v["cancelReason"] = r.value("cancelReason", json());
  v["expDate"] = r.value("expDate", json());
  v["notes"] = r.value("notes", json());
  return v;
}

// Entries in day order, newest first; the period and status when asked.
std::vector<json> runsIn(Ctx& c, const std::string& from, const std::string& to, const std::string& status) {
  // An empty bound or status does not filter, and both ends of the period are included.
  std::vector<json> out;
  for (auto& r : c.app.listDocs(RUNS, c.shopId)) {
    auto d = textOf(r, "producedOn");
    if ((!from.empty() && d < from) || (!to.empty() && d > to) || (!status.empty() && textOf(r, "status") != status)) continue;
    out.push_back(r);
  }
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) {
    auto da = textOf(a, "producedOn"), db = textOf(b, "producedOn");
    // Entries of the same day are ordered by when they were created, latest first.
    return da != db ? da > db : textOf(a, "createdAt") > textOf(b, "createdAt");
  });
  return out;
}

// Reads both ends of a report's period from the query. An absent one stays empty, which the
// filters take as no limit on that side.
void periodOf(Ctx& c, std::string& from, std::string& to) {
  for (auto [f, out] : {std::pair<const char*, std::string*>{"from", &from}, {"to", &to}}) {
    *out = c.query(f);
    if (!out->empty() && (out->size() != 10 || istDayOf(*out) != *out))
      throw ApiFail{400, std::string(f) + " must be a date YYYY-MM-DD", "QUERY_VALUE", {{"field", f}}};
  }
}

// Cancels an entry by posting opposite moves. The entry stays on file with its number and reason,
// and its work order needs no change, because standingOf counts POSTED entries only.
void cancelRun(Ctx& c) {
  auto r = runOr404(c, c.params[0]);
  auto reason = body::optText(c.body, "reason", 240);
  if (reason.empty()) throw bad("reason", "Say why the production entry is cancelled.", "REASON_REQUIRED");
  // Without this check a second cancellation would put the same stock back twice.
  if (textOf(r, "status") == "CANCELLED") throw ApiFail{409, "This production entry is already cancelled.", "ALREADY_CANCELLED"};
  // Signs are flipped line by line: a use of 6.25 was posted as -6250 and comes back as 6250,
  // while an output of 25 leaves stock as -25000.
  for (auto& l : r["lines"])
    moveItem(c, textOf(l, "productId"), -signOf(textOf(l, "kind")) * millisAt(l, "quantity"), "PRODUCTION_CANCEL", textOf(r, "number"));
  r["status"] = "CANCELLED";
  r["cancelReason"] = reason;
  r["cancelledAt"] = c.app.nowIso();
  c.app.putDoc(RUNS, c.shopId, r);
}

// ---- Work orders

struct Standing {
  // Quantities in thousandths; made counts posted entries and sent counts dispatches that are not
  // cancelled.
  int64_t ordered = 0, made = 0, sent = 0;
  // Amounts in paise, except uncosted, which counts the material and wastage lines that had no
  // price.
  int64_t material = 0, wastage = 0, scrap = 0, labour = 0, other = 0, uncosted = 0;
  json runs = json::array();
  // Making more than was ordered gives 0 here, not a negative balance.
  int64_t toMake() const { return std::max<int64_t>(0, ordered - made); }
  // What is left to send is measured against the order and not against what was made, so goods
  // already in stock can be sent too.
  int64_t toSend() const { return std::max<int64_t>(0, ordered - sent); }
  // Sending from older stock can take sent above made. With 100 ordered, 60 made and 70 sent, 40
  // are left to make, 30 to send and 0 are in hand.
  int64_t inHand() const { return std::max<int64_t>(0, made - sent); }
  // Scrap is worth something to the factory, so its value is taken off the cost.
  int64_t total() const { return material + wastage - scrap + labour + other; }
};

// Works out where an order stands from its production entries, costs and dispatches. These totals
// are not stored on the order, so cancelling an entry or a dispatch corrects them without a
// further update.
Standing standingOf(Ctx& c, const json& o) {
  Standing s;
  s.ordered = millisAt(o, "quantity");
  std::vector<json> mine;
  for (auto& r : c.app.listDocs(RUNS, c.shopId))
    if (textOf(r, "workOrderId") == textOf(o, "id")) mine.push_back(r);
  std::sort(mine.begin(), mine.end(), [](const json& a, const json& b) { return textOf(a, "createdAt") < textOf(b, "createdAt"); });
  for (auto& r : mine) {
    // Cancelled entries are still listed with their status; the check below keeps them out of the
    // sums.
    s.runs.push_back({{"id", r["id"]}, {"number", r["number"]}, {"quantity", r["quantity"]}, {"status", r["status"]}});
    if (textOf(r, "status") != "POSTED") continue;
    s.made += millisAt(r, "quantity");
    for (auto& l : r["lines"]) {
      auto kind = textOf(l, "kind");
      // A null costPaise means the product had no purchase price when the entry was posted. The
      // line then adds 0 and is counted as uncosted, which tells the reader that the total is too
      // low.
      bool priced = l.contains("costPaise") && l["costPaise"].is_number_integer();
      int64_t cost = priced ? l["costPaise"].get<int64_t>() : 0;
      if (kind == "CONSUME" || kind == "WASTAGE") {
        if (!priced) ++s.uncosted;
        (kind == "CONSUME" ? s.material : s.wastage) += cost;
      } else if (kind != "OUTPUT") {
        // OUTPUT is left out on purpose: its cost is the finished item's own purchase price, and
        // adding it would count the goods on top of what went into them.
        s.scrap += cost;
      }
    }
  }
  // A cost whose kind is not LABOUR goes to other.
  for (auto& k : o["costs"]) (textOf(k, "kind") == "LABOUR" ? s.labour : s.other) += k.value("amountPaise", int64_t(0));
  // A cancelled dispatch no longer counts as sent, so its quantity can be sent again.
  for (auto& d : o["dispatches"])
    if (textOf(d, "status") == "DISPATCHED") s.sent += millisAt(d, "quantity");
  return s;
}

json perUnit(const Standing& s) {
  // Nothing made yet means there is no cost per unit; this also avoids dividing by zero.
  if (s.made <= 0) return nullptr;
  // The total is multiplied by 1000 because made is in thousandths. A total of 50000 paise for
  // 12.5 units gives (50000000 + 6250) / 12500 = 4000 paise each.
  return static_cast<int64_t>((static_cast<__int128>(s.total()) * 1000 + s.made / 2) / s.made);
}

// An order due today is not late yet, and one that has been sent in full is not late even while it
// is still open.
bool overdue(Ctx& c, const json& o, const Standing& s) {
  auto due = textOf(o, "dueOn");
  return textOf(o, "status") == "OPEN" && !due.empty() && due < c.app.todayIst() && s.toSend() > 0;
}

// Takes the standing from the caller, so orderView can use the same one for its balance and costs
// without reading the entries again.
json orderRow(Ctx& c, const json& o, const Standing& s) {
  return {{"id", o["id"]}, {"number", o["number"]}, {"customerName", o["customerName"]}, {"productName", o["productName"]},
          {"productId", o["productId"]}, {"quantity", o["quantity"]}, {"unit", o["unit"]}, {"dueOn", o.value("dueOn", json())},
          {"overdue", overdue(c, o, s)}, {"status", o["status"]}};
}

json orderView(Ctx& c, const json& o) {
  auto s = standingOf(c, o);
  json v = orderRow(c, o, s);
  v["customerRef"] = o.value("customerRef", json());
  v["notes"] = o.value("notes", json());
  v["cancelReason"] = o.value("cancelReason", json());
  v["balance"] = {{"ordered", millisText(s.ordered)}, {"made", millisText(s.made)}, {"dispatched", millisText(s.sent)},
                  {"toMake", millisText(s.toMake())}, {"toSend", millisText(s.toSend())}, {"inHand", millisText(s.inHand())}};
  v["runs"] = s.runs;
  v["cost"] = {{"materialPaise", s.material}, {"wastagePaise", s.wastage}, {"scrapCreditPaise", s.scrap}, {"labourPaise", s.labour},
               {"otherPaise", s.other}, {"totalPaise", s.total()}, {"perUnitPaise", perUnit(s)}, {"uncostedLines", s.uncosted}};
  v["costs"] = o["costs"];
  v["dispatches"] = json::array();
  for (auto& d : o["dispatches"]) {
    // A copy is extended, so the challan number goes into the answer but not into the order; the
    // challan itself remains the place where it is kept.
    json row = d;
    if (auto ch = c.app.getShopDoc("challans", c.shopId, textOf(d, "challanId"))) row["challanNumber"] = ch->value("challanNumber", json());
    v["dispatches"].push_back(row);
  }
  return v;
}

// Guards changes to costs, dispatches and status. Closed and cancelled are final here, as no
// function sets an order back to OPEN.
void needOpen(const json& o) {
  if (textOf(o, "status") != "OPEN") throw ApiFail{409, "This work order is closed or cancelled.", "ORDER_NOT_OPEN", {{"status", o["status"]}}};
}

// Opens a work order with empty lists of costs and dispatches. The customer's name and the item's
// name and unit are copied in, so the order keeps them as they were on the day it was taken.
json createOrder(Ctx& c) {
  auto cid = trimmed(needString(c.body, "contactId", 100));
  auto contact = c.app.getShopDoc("contacts", c.shopId, cid);
  if (!contact) throw ApiFail{422, "This customer is not in the shop.", "CONTACT_UNKNOWN", {{"field", "contactId"}}};
  auto pid = trimmed(needString(c.body, "productId", 100));
  auto p = productOr422(c, pid, "productId");
  auto q = needQty(c.body, "quantity");
  auto due = dayOr(c.body, "dueOn", "");
  // The due date is optional and null when blank, so the type is checked before it is read as
  // text.
  if (due.is_string() && due.get<std::string>() < c.app.todayIst()) throw bad("dueOn", "A work order cannot be due before today.");
  json o = {{"id", newId("wo_")}, {"contactId", cid}, {"customerName", contact->value("displayName", "")}, {"productId", pid},
            {"productName", p.value("name", "")}, {"unit", p.value("unit", json())}, {"quantity", millisText(q)}, {"dueOn", due},
            {"status", "OPEN"}, {"cancelReason", nullptr}, {"costs", json::array()}, {"dispatches", json::array()},
            {"createdOn", c.app.todayIst()}, {"createdAt", c.app.nowIso()}, {"by", c.userId}};
  for (auto [f, cap] : {std::pair<const char*, size_t>{"customerRef", 60}, {"notes", 500}}) {
    auto t = body::optText(c.body, f, cap);
    o[f] = t.empty() ? json(nullptr) : json(t);
  }
  // Taken after the checks above, so that a refused order does not use up a number.
  o["number"] = nextNumber(c, "WO");
  c.app.putDoc(ORDERS, c.shopId, o);
  c.status = 201;
  return json{{"id", o["id"]}, {"number", o["number"]}};
}

// Costs are kept inside the order document, so adding one writes the whole order again. The new
// cost gets its own id, which removeCost needs to find it.
json addCost(Ctx& c) {
  auto o = orderOr404(c, c.params[0]);
  needOpen(o);
  auto kind = textOf(c.body, "kind");
  if (kind != "LABOUR" && kind != "OTHER") throw bad("kind", "kind is LABOUR or OTHER");
  auto desc = body::optText(c.body, "description", 200);
  if (desc.size() < 2) throw bad("description", "Say what the cost is for.");
  auto amount = needInt(c.body, "amountPaise");
  if (amount <= 0) throw bad("amountPaise", "The amount must be above 0.");
  json k = {{"id", newId("wc_")}, {"incurredOn", c.app.todayIst()}, {"kind", kind}, {"description", desc}, {"amountPaise", amount}};
  o["costs"].push_back(k);
  c.app.putDoc(ORDERS, c.shopId, o);
  c.status = 201;
  return k;
}

void removeCost(Ctx& c) {
  auto o = orderOr404(c, c.params[0]);
  needOpen(o);
  auto& costs = o["costs"];
  // The path carries two ids in order: params[0] is the work order and params[1] the cost.
  auto at = std::find_if(costs.begin(), costs.end(), [&](const json& k) { return textOf(k, "id") == c.params[1]; });
  if (at == costs.end()) throw ApiFail{404, "No such cost on this work order.", "NOT_FOUND"};
  costs.erase(at);
  c.app.putDoc(ORDERS, c.shopId, o);
}

// A dispatch: a delivery challan, numbered and sent at once, that takes the goods out of stock.
json dispatch(Ctx& c) {
  auto o = orderOr404(c, c.params[0]);
  needOpen(o);
  auto q = needQty(c.body, "quantity");
  // The standing has to be worked out now, because the quantity left depends on the dispatches
  // made so far.
  auto s = standingOf(c, o);
  // Nothing may be sent beyond the order: with 100 ordered and 70 sent, 30 passes and 30.001 is
  // refused. Stock is not checked, so it may go below zero.
  if (q > s.toSend())
    throw ApiFail{422, "More than is left to send on this order.", "OVER_ORDER", {{"field", "quantity"}, {"left", millisText(s.toSend())}}};
  auto vehicle = body::optText(c.body, "vehicleNo", 20);
  // The character is taken as unsigned because toupper is undefined for negative values, which
  // bytes outside ASCII can have; isdigit below has the same rule.
  std::transform(vehicle.begin(), vehicle.end(), vehicle.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  auto eway = body::optText(c.body, "ewayBillNumber", 20);
  // The number is optional, but once given it must be exactly 12 digits.
  if (!eway.empty() && (eway.size() != 12 || !std::all_of(eway.begin(), eway.end(), [](unsigned char ch) { return std::isdigit(ch); })))
    throw bad("ewayBillNumber", "An e-way bill number has 12 digits.");
  auto notes = body::optText(c.body, "notes", 500);
  // A customer who is no longer found does not stop the dispatch; the snapshot then holds nulls. A
  // missing product does stop it.
  auto contact = c.app.getShopDoc("contacts", c.shopId, textOf(o, "contactId"));
  auto p = productOr422(c, textOf(o, "productId"), "productId");
  auto today = c.app.todayIst();
  auto fy = bill::fiscalYearOf(today);
  // Challans have their own series per fiscal year. The number is taken after the last check, so a
  // refusal does not leave a gap.
  auto seq = lastSequence(c.app, c.shopId, "DC", fy) + 1;
  setLastSequence(c.app, c.shopId, "DC", fy, seq);
  auto nullable = [](const std::string& t) { return t.empty() ? json(nullptr) : json(t); };
  // The challan is created already in the DISPATCHED state, with a single line for the ordered
  // item. Its purchase order number is the customer's reference from the work order.
  json ch = {{"id", newId("dc_")}, {"status", "DISPATCHED"}, {"challanNumber", bill::renderNumber("{SERIES}/{FY}/{N:4}", fy, seq, "DC")},
             {"createdAt", c.app.nowIso()}, {"createdBy", c.userId}, {"dispatchedAt", c.app.nowIso()}, {"receivedBackAt", nullptr},
             {"receivedBackNote", nullptr}, {"cancelReason", nullptr}, {"invoice", nullptr}, {"godownId", nullptr},
             {"contactId", o["contactId"]},
             {"buyerSnapshot", {{"displayName", contact ? contact->value("displayName", json()) : json()}, {"gstin", contact ? contact->value("gstin", json()) : json()}}},
             {"reason", "OTHER"}, {"challanDate", today}, {"vehicleNumber", nullable(vehicle)}, {"transporterName", nullptr},
             {"lrNumber", nullptr}, {"ewayBillNumber", nullable(eway)}, {"poNumber", o.value("customerRef", json())}, {"notes", nullable(notes)},
             {"contractProjectId", nullptr}, {"poDate", nullptr}, {"deliveryDate", nullptr}, {"shipTo", nullptr}, {"tradeFields", nullptr},
             {"declaration", nullptr},
             {"lines", {{{"id", newId("dl_")}, {"productId", o["productId"]}, {"sourceName", p.value("name", "")}, {"hsnCode", p.value("hsnCode", json())},
                         {"quantity", millisText(q)}, {"unit", p.value("unit", json())}, {"batchId", nullptr}, {"batchNo", nullptr},
                         {"serialNumbers", json::array()}, {"returnedQuantity", "0"}}}}};
  c.app.putDoc("challans", c.shopId, ch);
  // The stock leaves here, once, with the challan number as the note that explains the movement.
  moveItem(c, textOf(o, "productId"), -q, "CHALLAN_OUT", textOf(ch, "challanNumber"));
  // The order keeps its own short record of the dispatch, and challanId links it to the challan
  // for orderView and cancelDispatch.
  json d = {{"id", newId("wd_")}, {"dispatchedOn", today}, {"quantity", millisText(q)}, {"challanId", ch["id"]},
            {"vehicleNo", nullable(vehicle)}, {"ewayBillNumber", nullable(eway)}, {"notes", nullable(notes)}, {"status", "DISPATCHED"}};
  o["dispatches"].push_back(d);
  c.app.putDoc(ORDERS, c.shopId, o);
  c.status = 201;
  // Added after the record was copied into the order, so the number is in the answer but is not
  // stored there.
  d["challanNumber"] = ch["challanNumber"];
  return d;
}

// Undoes a dispatch on both documents: the goods come back into stock, the challan is cancelled
// and the order's record is marked. The refusals come before the first write, so a refused request
// changes nothing.
void cancelDispatch(Ctx& c) {
  auto o = orderOr404(c, c.params[0]);
  needOpen(o);
  auto reason = body::optText(c.body, "reason", 240);
  if (reason.empty()) throw bad("reason", "Say why the dispatch is cancelled.", "REASON_REQUIRED");
  auto& ds = o["dispatches"];
  auto at = std::find_if(ds.begin(), ds.end(), [&](const json& d) { return textOf(d, "id") == c.params[1]; });
  if (at == ds.end()) throw ApiFail{404, "No such dispatch on this work order.", "NOT_FOUND"};
  // Stops a second cancellation of the same dispatch.
  if (textOf(*at, "status") != "DISPATCHED") throw ApiFail{409, "This dispatch is already cancelled.", "ALREADY_CANCELLED"};
  // If the challan is not found, or is no longer DISPATCHED, no stock moves and only the order's
  // record is marked.
  if (auto ch = c.app.getShopDoc("challans", c.shopId, textOf(*at, "challanId"))) {
    // An invoice object on the challan means it has been billed, so its goods can no longer be
    // taken back this way.
    if ((*ch)["invoice"].is_object()) throw ApiFail{409, "The challan of this dispatch is already billed.", "CHALLAN_CONVERTED"};
    if (textOf(*ch, "status") == "DISPATCHED") {
      int64_t left = 0;
      // What was already returned is left out: 10 sent with 3 returned brings 7 back. If
      // everything was returned the sum is 0 and moveItem does nothing.
      for (auto& l : (*ch)["lines"]) left += millisAt(l, "quantity") - millisAt(l, "returnedQuantity");
      moveItem(c, textOf(o, "productId"), left, "CHALLAN_IN", textOf(*ch, "challanNumber"));
      (*ch)["status"] = "CANCELLED";
      (*ch)["cancelReason"] = reason;
      (*ch)["cancelledAt"] = c.app.nowIso();
      c.app.putDoc("challans", c.shopId, *ch);
    }
  }
  (*at)["status"] = "CANCELLED";
  (*at)["cancelReason"] = reason;
  c.app.putDoc(ORDERS, c.shopId, o);
}

// Ends an order either way. Cancelling needs a reason while closing does not. Neither looks at
// what is left to make or send, and neither touches stock, entries or dispatches.
void closeOrder(Ctx& c, bool cancel) {
  auto o = orderOr404(c, c.params[0]);
  needOpen(o);
  if (cancel) {
    auto reason = body::optText(c.body, "reason", 240);
    if (reason.empty()) throw bad("reason", "Say why the work order is cancelled.", "REASON_REQUIRED");
    o["cancelReason"] = reason;
  }
  o["status"] = cancel ? "CANCELLED" : "CLOSED";
  o["closedAt"] = c.app.nowIso();
  c.app.putDoc(ORDERS, c.shopId, o);
}

// Sorted by creation time, newest first; the number's text is not used.
std::vector<json> ordersByNumber(Ctx& c) {
  auto all = c.app.listDocs(ORDERS, c.shopId);
  std::sort(all.begin(), all.end(), [](const json& a, const json& b) { return textOf(a, "createdAt") > textOf(b, "createdAt"); });
  return all;
}

// ---- Reports

json factoryReport(Ctx& c) {
  // Sums the posted entries of a period by item made, comparing the materials used with the
  // recipe's standard and adding up wastage over the whole factory. It works from the lines and
  // plans saved on the entries, so later recipe changes do not affect it.
  std::string from, to;
  periodOf(c, from, to);
  // hasStandard separates a planned use of 0 from a material that had no plan at all, for which
  // the difference stays null.
  struct Material { std::string name; json unit; int64_t used = 0, standard = 0, wastage = 0; bool hasStandard = false; };
  struct Made {
    std::string name; json unit; int64_t entries = 0, made = 0;
    // The map sorts by id, so this list keeps the order in which materials were first met; the
    // outer order and wastageOrder do the same.
    std::vector<std::string> order;
    std::map<std::string, Material> materials;
    std::map<std::string, std::pair<json, int64_t>> scrap;  // item: (line, quantity)
  };
  std::vector<std::string> order;
  std::map<std::string, Made> byItem;
  std::map<std::string, std::pair<json, int64_t>> wastageAll;
  std::vector<std::string> wastageOrder;
  auto runs = runsIn(c, from, to, "POSTED");
  // runsIn gives the newest first. Turning it round makes first met mean earliest, for the order
  // of rows as well as for the names and units kept.
  std::reverse(runs.begin(), runs.end());
  for (auto& r : runs) {
    auto pid = textOf(r, "productId");
    if (!byItem.count(pid)) { order.push_back(pid); auto& fresh = byItem[pid]; fresh.name = textOf(r, "productName"); fresh.unit = r["unit"]; }
    auto& m = byItem[pid];
    m.entries += 1;
    m.made += millisAt(r, "quantity");
    // Finds a material of the current item, or adds it with the name and unit from the given line.
    auto material = [&](const std::string& id, const json& l) -> Material& {
      if (!m.materials.count(id)) { m.order.push_back(id); auto& fresh = m.materials[id]; fresh.name = textOf(l, "name"); fresh.unit = l.value("unit", json()); }
      return m.materials[id];
    };
    // Plans are read before the actual lines, so a planned material that was not used still gets a
    // row, with 0 used.
    for (auto& pl : r.value("planned", json::array())) {
      std::string name;
      json unit;
      for (auto& l : r["lines"]) if (textOf(l, "productId") == textOf(pl, "productId")) { name = textOf(l, "name"); unit = l["unit"]; }
      // A planned material can have no line when the desk recorded none, so its name then comes
      // from the product as it is now.
      if (name.empty()) {
        auto p = c.app.getShopDoc("products", c.shopId, textOf(pl, "productId"));
        name = p ? p->value("name", "") : "";
        unit = p ? p->value("unit", json()) : json();
      }
      auto& mt = material(textOf(pl, "productId"), json{{"name", name}, {"unit", unit}});
      // Only the planned use counts as the standard. The planned wastage is left out because the
      // difference is taken from CONSUME lines, and wastage has its own column.
      mt.standard += millisAt(pl, "use");
      mt.hasStandard = true;
    }
    for (auto& l : r["lines"]) {
      auto kind = textOf(l, "kind"), id = textOf(l, "productId");
      if (kind == "CONSUME") material(id, l).used += millisAt(l, "quantity");
      else if (kind == "WASTAGE") {
        material(id, l).wastage += millisAt(l, "quantity");
        if (!wastageAll.count(id)) { wastageOrder.push_back(id); wastageAll[id] = {l, 0}; }
        // The same loss is counted twice on purpose: under the item it was lost on, and in the
        // total for the factory.
        wastageAll[id].second += millisAt(l, "quantity");
      } else if (kind != "OUTPUT") {
        if (!m.scrap.count(id)) m.scrap[id] = {l, 0};
        m.scrap[id].second += millisAt(l, "quantity");
      }
    }
  }
  auto qtyLine = [](const json& l, int64_t q) { return json{{"name", l["name"]}, {"quantity", millisText(q)}, {"unit", l.value("unit", json())}}; };
  json items = json::array();
  for (auto& pid : order) {
    auto& m = byItem[pid];
    json mats = json::array();
    for (auto& id : m.order) {
      auto& mt = m.materials[id];
      json row = {{"productId", id}, {"name", mt.name}, {"unit", mt.unit}, {"used", millisText(mt.used)},
                  {"standard", mt.hasStandard ? json(millisText(mt.standard)) : json(nullptr)}, {"difference", nullptr},
                  {"differenceBps", nullptr}, {"wastage", millisText(mt.wastage)}};
      if (mt.hasStandard) {
        int64_t diff = mt.used - mt.standard;
        // millisText writes a minus but no plus, so the plus is added here; an exact match shows
        // as "0".
        row["difference"] = (diff > 0 ? "+" : "") + millisText(diff);
        // The difference in basis points of the standard, rounded to the nearest. Half the
        // standard is added with the sign of the difference because division cuts towards zero.
        // Using 6.5 against 6.25 gives (250 * 10000 + 3125) / 6250 = 400. A standard of 0 leaves
        // the value null.
        if (mt.standard > 0) row["differenceBps"] = static_cast<int64_t>((static_cast<__int128>(diff) * 10000 + (diff >= 0 ? mt.standard / 2 : -mt.standard / 2)) / mt.standard);
      }
      mats.push_back(row);
    }
    json scrap = json::array();
    for (auto& [id, s] : m.scrap) scrap.push_back(qtyLine(s.first, s.second));
    items.push_back({{"productId", pid}, {"name", m.name}, {"unit", m.unit}, {"entries", m.entries}, {"made", millisText(m.made)},
                     {"materials", mats}, {"scrap", scrap}});
  }
  json wastage = json::array();
  for (auto& id : wastageOrder) wastage.push_back(qtyLine(wastageAll[id].first, wastageAll[id].second));
  return json{{"from", from.empty() ? json(nullptr) : json(from)}, {"to", to.empty() ? json(nullptr) : json(to)}, {"items", items},
              {"totalWastage", wastage}};
}

// Lists the orders of a period with their quantities and costs. The period is matched against the
// day the order was created, not its due date or its dispatches.
json ordersReport(Ctx& c) {
  std::string from, to;
  periodOf(c, from, to);
  json items = json::array();
  int64_t open = 0, late = 0, cost = 0;
  auto all = ordersByNumber(c);
  // Oldest first, the reverse of the work order list.
  std::reverse(all.begin(), all.end());
  for (auto& o : all) {
    auto d = textOf(o, "createdOn");
    if ((!from.empty() && d < from) || (!to.empty() && d > to)) continue;
    auto s = standingOf(c, o);
    if (textOf(o, "status") == "OPEN") ++open;
    if (overdue(c, o, s)) ++late;
    // A cancelled order is still listed with its own total, but that total is kept out of the
    // overall cost.
    if (textOf(o, "status") != "CANCELLED") cost += s.total();
    items.push_back({{"id", o["id"]}, {"number", o["number"]}, {"customerName", o["customerName"]}, {"productName", o["productName"]},
                     {"unit", o["unit"]}, {"status", o["status"]}, {"ordered", millisText(s.ordered)}, {"made", millisText(s.made)},
                     {"dispatched", millisText(s.sent)}, {"toSend", millisText(s.toSend())}, {"totalPaise", s.total()},
                     {"perUnitPaise", perUnit(s)}});
  }
  return json{{"openCount", open}, {"lateCount", late}, {"totalCostPaise", cost}, {"items", items}};
}

}  // namespace

// Ties the paths to the functions above. A handler's params hold the {id} parts of its path in
// order, which is why the cost and dispatch functions read params[1].
void registerFactory(App& app) {
  const RouteOpts read{true, "inventory.read"}, stock{true, "inventory.write"}, orders{true, "billing.write"},
      sending{true, "invoice.create"};
  app.route("GET", "/manufacturing/boms", [](Ctx& c) {
    auto all = c.app.listDocs(BOMS, c.shopId);
    std::sort(all.begin(), all.end(), [](const json& a, const json& b) { return textOf(a, "createdAt") < textOf(b, "createdAt"); });
    json items = json::array();
    for (auto& b : all) items.push_back(bomView(c, b));
    return json{{"items", items}};
  }, read);
  app.route("PUT", "/manufacturing/boms", saveBom, stock);
  app.route("DELETE", "/manufacturing/boms/{id}", [](Ctx& c) {
    // Looked up first so that an unknown id gives a 404 instead of a false success. Posted entries
    // are not affected by the deletion, because they carry their own lines and planned figures.
    auto b = bomOr404(c, c.params[0]);
    c.app.deleteDoc(BOMS, c.shopId, textOf(b, "id"));
    return json{{"id", b["id"]}, {"deleted", true}};
  }, stock);
  app.route("GET", "/manufacturing/boms/{id}/plan", plan, read);

  app.route("GET", "/manufacturing/production", [](Ctx& c) {
    std::string from, to;
    periodOf(c, from, to);
    auto status = c.query("status");
    // A wrong status is refused, since filtering by it would give an empty list that looks like a
    // real answer.
    if (!status.empty() && status != "POSTED" && status != "CANCELLED")
      throw ApiFail{400, "status must be POSTED, CANCELLED or none", "QUERY_VALUE", {{"field", "status"}}};
    json items = json::array();
    for (auto& r : runsIn(c, from, to, status)) items.push_back(runRow(r));
    return json{{"items", items}};
  }, read);
  app.route("GET", "/manufacturing/production/{id}", [](Ctx& c) { return runView(runOr404(c, c.params[0])); }, read);
  app.route("POST", "/manufacturing/production", postRun, stock);
  // cancelRun returns nothing while the handler has to return JSON, so the wrapper supplies a
  // null; the similar routes below do the same.
  app.route("POST", "/manufacturing/production/{id}/cancel", [](Ctx& c) { cancelRun(c); return json(nullptr); }, stock);
  app.route("GET", "/manufacturing/report", factoryReport, read);

  app.route("GET", "/manufacturing/work-orders", [](Ctx& c) {
    auto status = c.query("status");
    if (!status.empty() && status != "OPEN") throw ApiFail{400, "status must be OPEN or none", "QUERY_VALUE", {{"field", "status"}}};
    json items = json::array();
    // The standing is worked out for each listed order because the overdue flag depends on what is
    // left to send.
    for (auto& o : ordersByNumber(c))
      if (status.empty() || textOf(o, "status") == status) items.push_back(orderRow(c, o, standingOf(c, o)));
    return json{{"items", items}};
  }, read);
  app.route("GET", "/manufacturing/work-orders/report", ordersReport, read);
  app.route("GET", "/manufacturing/work-orders/{id}", [](Ctx& c) { return orderView(c, orderOr404(c, c.params[0])); }, read);
  app.route("POST", "/manufacturing/work-orders", createOrder, orders);
  app.route("POST", "/manufacturing/work-orders/{id}/costs", addCost, orders);
  app.route("DELETE", "/manufacturing/work-orders/{id}/costs/{id}", [](Ctx& c) { removeCost(c); return json(nullptr); }, orders);
  app.route("POST", "/manufacturing/work-orders/{id}/dispatch", dispatch, sending);
  app.route("POST", "/manufacturing/work-orders/{id}/dispatches/{id}/cancel", [](Ctx& c) { cancelDispatch(c); return json(nullptr); }, sending);
  // Closing and cancelling share one function, and the flag decides whether a reason is required.
  app.route("POST", "/manufacturing/work-orders/{id}/close", [](Ctx& c) { closeOrder(c, false); return json(nullptr); }, orders);
  app.route("POST", "/manufacturing/work-orders/{id}/cancel", [](Ctx& c) { closeOrder(c, true); return json(nullptr); }, orders);
}

}  // namespace dc
