// The kitchen's stock: dishes billed take their recipe's ingredients out of stock, wastage (a
// cooked dish thrown away takes its ingredients), goods on a supplier's challan put into stock
// before the bill, and the day's consumption sheet worked out from the movement record.
// Quantities are whole thousandths throughout.
#include <algorithm>
#include <map>
#include <set>

#include "billing.h"
#include "server.h"

namespace dc {

namespace {

// Keeps item stock in step with what a kitchen cooks, throws away and receives. Bills, wastage and
// challans all change stock through moveItem, which saves the new balance and logs a movement;
// dishes are first turned into ingredients by recipeOf and addIngredients. A bill's take is also
// recorded under the bill's id, so that cancelling gives back those amounts even if a recipe has
// changed since. The consumption report stores nothing: it sorts the logged movements by type and
// reason and works back from the present balance, so stock changed without a movement would
// falsify its opening and closing figures.
const char* const BILL_USES = "kitchenBillUses";  // what one bill's dishes took, to give back exactly that
const char* const WASTAGE = "kitchenWastage";
const char* const CHALLANS = "kitchenChallans";
// Written on movements for bills and looked for by the consumption report. If the text changes,
// movements already logged under the old one fall out of the used column.
const char* const USE_TYPE = "KITCHEN_USE";
// Sets wastage apart from other STOCK_OUT movements in the report, which tests this reason and not
// the type.
const char* const WASTAGE_REASON = "WASTAGE";
const char* const CHALLAN_REASON = "SUPPLIER_CHALLAN";
// The refusal in stockLinesOf spells out 50 as text, so change both together.
const size_t MAX_LINES = 50;

// The wastage route's refusal lists the same words. A kind also serves as the movement's note when
// none was typed.
const std::set<std::string> KINDS = {"COOKED_DISH", "SPOILED", "SPILLED", "EXPIRED", "OTHER"};

// Puts the minus on by hand and hands qtyText the bare amount: -500 is formatted as 500 with a "-"
// in front.
std::string signedQty(int64_t m) { return m < 0 ? "-" + bill::qtyText(-m) : bill::qtyText(m); }

// Moves an item's stock and writes the movement that explains it.
void moveItem(App& app, const std::string& shop, const std::string& pid, int64_t delta, const std::string& type,
              const std::string& notes, const std::string& godown, const std::string& reason) {
  // An ingredient can round down to nothing, as 1 * 400 + 500 over 1000 does; that leaves neither
  // a changed balance nor an empty movement.
  if (delta == 0) return;
  auto id = "inv_" + pid;
  auto row = app.getShopDoc("inventory", shop, id);
  // An item without a stock row starts from zero. Nothing here refuses a shortage, so taking 1500
  // from 1000 leaves -500 on hand.
  json inv = row ? *row : json{{"id", id}, {"productId", pid}, {"onHandMillis", 0}, {"reorderLevel", nullptr}};
  int64_t m = inv.value("onHandMillis", int64_t(0)) + delta;
  inv["onHandMillis"] = m;
  // The text repeats onHandMillis for display, so both must be written together. The balance after
  // the change, m, goes into the movement as well.
  inv["quantityOnHand"] = m == 0 ? "0" : signedQty(m);
  app.putDoc("inventory", shop, inv);
  logStockMove(app, shop, pid, type, delta, m, notes, godown, reason);
}

// A dish's recipe lines as (ingredient, thousandths for one dish); empty when it has none.
std::vector<std::pair<std::string, int64_t>> recipeOf(App& app, const std::string& shop, const std::string& pid) {
  std::vector<std::pair<std::string, int64_t>> out;
  auto r = app.shopDocRef("recipes", shop, pid);
  // No recipe, or one whose lines are not a list, gives an empty result, which callers read as an
  // item with stock of its own.
  if (!r || !(*r).contains("lines") || !(*r)["lines"].is_array()) return out;
  for (auto& l : (*r)["lines"]) {
    // A quantity that cannot be read or is not above zero drops its line. If this happens to each
    // line, the dish counts as having no recipe.
    auto q = bill::parseQtyMillis(l.value("quantity", "0")).value_or(0);
    if (q > 0) out.emplace_back(l.value("ingredientProductId", ""), q);
  }
  return out;
}

// Adds a quantity of a dish's ingredients to a running total kept in first-seen order.
void addIngredients(std::vector<std::pair<std::string, int64_t>>& into, const std::vector<std::pair<std::string, int64_t>>& recipe,
                    int64_t dishes) {
  // With 150 of an ingredient in a dish and 2000 for two dishes, 150 * 2000 + 500 over 1000 gives
  // 300. Each line is rounded before it is added, so two half dishes needing 1 each add 1 + 1 = 2.
  for (auto& [ing, each] : recipe) {
    // Thousandths times thousandths, back to thousandths, rounded half up.
    int64_t q = (each * dishes + 500) / 1000;
    // Merges repeats, so an ingredient shared by several dishes gets one total and later one
    // movement.
    auto it = std::find_if(into.begin(), into.end(), [&](auto& p) { return p.first == ing; });
    if (it == into.end()) into.emplace_back(ing, q);
    else it->second += q;
  }
}

// Members who take orders only, or only read, keep no kitchen stock.
void needKitchenWriter(Ctx& c) {
  // Called first in the writing routes, before the body is read, so a refused role learns nothing
  // about its input. Viewers and the ca role are stopped here but may still read.
  if (c.role == "captain" || c.role == "viewer" || c.role == "ca")
    throw ApiFail{403, "Kitchen stock is kept by the kitchen and the counter, not by a captain.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}
void needKitchenReader(Ctx& c) {
  if (c.role == "captain")
    throw ApiFail{403, "Kitchen stock is kept by the kitchen and the counter, not by a captain.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}

std::string dayAsked(Ctx& c) {
  auto today = c.app.todayIst();
  // Without the parameter the day is today by the app's Indian calendar.
  if (!c.hasQuery("day")) return today;
  auto d = c.query("day");
  if (d.size() != 10 || istDayOf(d).empty()) throw ApiFail{400, "day must be a day (YYYY-MM-DD)", "QUERY_VALUE", {{"field", "day"}}};
  // Days written YYYY-MM-DD compare as text in calendar order, so no parsing is needed; the length
  // check above is part of what makes this hold.
  if (d > today) throw ApiFail{400, "The day cannot be after today", "QUERY_VALUE", {{"field", "day"}}};
  return d;
}

// One line as asked for, its quantity already checked to be above zero. The same product may come
// twice; addIngredients merges the two later.
struct StockLine {
  std::string productId;
  int64_t millis;
};

// Stock lines of a body: 1 to 50, each an item of the shop and a quantity of 1-7 whole digits and
// up to 3 decimals, never zero.
std::vector<StockLine> stockLinesOf(Ctx& c) {
  // Throws at the first bad line and moves no stock itself, so callers run it before they change
  // anything.
  if (!c.body.contains("lines") || !c.body["lines"].is_array()) throw ApiFail{400, "lines must be a list", "FIELD_TYPE", {{"field", "lines"}}};
  auto& lines = c.body["lines"];
  if (lines.empty()) throw ApiFail{400, "Add at least one item", "FIELD_REQUIRED", {{"field", "lines"}}};
  if (lines.size() > MAX_LINES) throw ApiFail{400, "At most 50 items", "FIELD_VALUE", {{"field", "lines"}}};
  std::vector<StockLine> out;
  for (auto& l : lines) {
    if (!l.is_object()) throw ApiFail{400, "A line is an object", "FIELD_TYPE", {{"field", "lines"}}};
    auto pid = needString(l, "productId", 100);
    auto q = trimmed(needString(l, "quantity", 20));
    auto p = c.app.shopDocRef("products", c.shopId, pid);
    // An unknown, inactive or deleted item gets the same answer. A deletedAt that is null or
    // missing means not deleted.
    if (!p || p->value("isActive", true) == false || p->value("deletedAt", json()).is_string())
      throw ApiFail{400, "That item is not in the shop", "FIELD_VALUE", {{"field", "productId"}}};
    auto dot = q.find('.');
    // Without a dot, find gives npos and substr takes the whole text, so "12" is all whole part
    // and no fraction.
    auto whole = q.substr(0, dot);
    auto frac = dot == std::string::npos ? std::string() : q.substr(dot + 1);
    // Passes "2.5" and "0.125"; refuses ".5" for want of a whole part, "2." for want of decimals,
    // and "-1" and "1e3" because they hold more than digits.
    bool shape = !whole.empty() && whole.size() <= 7 && whole.find_first_not_of("0123456789") == std::string::npos &&
                 frac.size() <= 3 && frac.find_first_not_of("0123456789") == std::string::npos && (dot == std::string::npos || !frac.empty());
    // Parsed only once the shape is right. "2.5" becomes 2500, while "0.000" has the right shape
    // and is caught by the zero test.
    auto m = shape ? bill::parseQtyMillis(q) : std::nullopt;
    if (!m || *m == 0) throw ApiFail{400, "quantity must be above zero with up to 7 digits and 3 decimals", "FIELD_VALUE", {{"field", "quantity"}}};
    out.push_back({pid, *m});
  }
  return out;
}

// Lists amounts without a sign, for goods in and goods out alike. A product that is gone is shown
// by its id, with no unit.
json itemsReply(App& app, const std::string& shop, const std::vector<std::pair<std::string, int64_t>>& moved) {
  json items = json::array();
  for (auto& [pid, q] : moved) {
    auto p = app.shopDocRef("products", shop, pid);
    items.push_back({{"productId", pid}, {"name", p ? p->value("name", "") : pid}, {"quantity", bill::qtyText(q)},
                     {"unit", p ? p->value("unit", json()) : json()}});
  }
  return items;
}

// Whether the shop's bills take input tax credit: a regular GST registration.
bool takesItc(App& app, const std::string& shop) {
  auto biz = app.docRef("businesses", shop);
  if (!biz) return false;
  // A business with no registration type counts as regular, and sez is accepted too. Either way a
  // GSTIN must be filled in.
  auto type = biz->value("registrationType", "regular");
  auto gstin = biz->value("gstin", json());
  return (type == "regular" || type == "sez") && gstin.is_string() && !gstin.get<std::string>().empty();
}

void registerWastage(App& app) {
  app.route("POST", "/restaurant/wastage", [](Ctx& c) {
    needKitchenWriter(c);
    auto kind = needString(c.body, "kind", 20);
    if (!KINDS.count(kind)) throw ApiFail{400, "kind must be one of COOKED_DISH, SPOILED, SPILLED, EXPIRED, OTHER", "FIELD_VALUE", {{"field", "kind"}}};
    // Kind, lines and note are all checked before any item is moved, so a refused request leaves
    // stock as it was.
    auto lines = stockLinesOf(c);
    auto note = trimmed(optString(c.body, "note", 500).value_or(""));
    // A dish with a recipe has no stock of its own: its ingredients are what is thrown away.
    std::vector<std::pair<std::string, int64_t>> out;
    for (auto& l : lines) {
      auto recipe = recipeOf(c.app, c.shopId, l.productId);
      // An item without a recipe is treated as made of one of itself: 1000 * 2500 + 500 over 1000
      // gives back 2500 unchanged.
      if (recipe.empty()) addIngredients(out, {{l.productId, 1000}}, l.millis);
      else addIngredients(out, recipe, l.millis);
    }
    auto id = newId("kw_");
    // The totals are positive, so they are negated to take stock out. The reason is what puts them
    // in the report's wasted column, whatever the note says.
    for (auto& [pid, q] : out) moveItem(c.app, c.shopId, pid, -q, "STOCK_OUT", note.empty() ? kind : note, "", WASTAGE_REASON);
    // The record keeps both sides: lines as sent, dishes included, and items as the ingredients
    // that really left stock.
    json sent = json::array();
    for (auto& l : lines) sent.push_back({{"productId", l.productId}, {"quantity", bill::qtyText(l.millis)}});
    auto items = itemsReply(c.app, c.shopId, out);
    c.app.putDoc(WASTAGE, c.shopId, json{{"id", id}, {"kind", kind}, {"note", note.empty() ? json(nullptr) : json(note)},
                                        {"lines", sent}, {"items", items}, {"day", c.app.todayIst()}, {"recordedBy", c.userId}});
    c.status = 201;
    return json{{"id", id}, {"itcReview", takesItc(c.app, c.shopId)}, {"items", items}};
  }, {true, "inventory.read"});
}

void registerChallansIn(App& app) {
  app.route("POST", "/restaurant/challans", [](Ctx& c) {
    needKitchenWriter(c);
    auto number = trimmed(optString(c.body, "challanNumber", 40).value_or(""));
    if (number.empty()) throw ApiFail{400, "Type the challan number", "FIELD_REQUIRED", {{"field", "challanNumber"}}};
    // The supplier may be blank but is still half of the duplicate test: number 17 from two
    // suppliers is two challans, and 17 twice with no supplier is refused.
    auto supplier = trimmed(optString(c.body, "supplierName", 120).value_or(""));
    auto lines = stockLinesOf(c);
    // Runs through all the lines before stock is touched. Stock put on a dish with a recipe would
    // stay there, since billing that dish takes from its ingredients.
    for (auto& l : lines)
      if (!recipeOf(c.app, c.shopId, l.productId).empty())
        throw ApiFail{400, "A dish with a recipe does not go into stock; put in its ingredients", "FIELD_VALUE", {{"field", "productId"}}};
    // The same challan twice would count its goods twice.
    for (auto& ch : c.app.listDocs(CHALLANS, c.shopId))
      if (ch.value("challanNumber", "") == number && ch.value("supplierName", "") == supplier)
        throw ApiFail{409, "Challan " + number + " is already in stock.", "CHALLAN_TAKEN", {{"field", "challanNumber"}}};
    std::vector<std::pair<std::string, int64_t>> in;
    for (auto& l : lines) addIngredients(in, {{l.productId, 1000}}, l.millis);
    // The positive sign alone brings these into the report's received column; the reason is kept
    // on the movement but not tested there.
    for (auto& [pid, q] : in) moveItem(c.app, c.shopId, pid, q, "STOCK_IN", "Challan " + number, "", CHALLAN_REASON);
    auto items = itemsReply(c.app, c.shopId, in);
    auto id = newId("kc_");
    // Saved after the goods are in stock. The number and supplier stored here are what the
    // duplicate test reads next time; day serves the daily list and at its order.
    c.app.putDoc(CHALLANS, c.shopId, json{{"id", id}, {"challanNumber", number}, {"supplierName", supplier}, {"items", items},
                                          {"day", c.app.todayIst()}, {"at", c.app.nowIso()}, {"recordedBy", c.userId}});
    c.status = 201;
    return json{{"entryId", id}, {"challanNumber", number}, {"items", items}};
  }, {true, "inventory.read"});

  app.route("GET", "/restaurant/challans", [](Ctx& c) {
    needKitchenReader(c);
    auto day = dayAsked(c);
    std::vector<json> mine;
    for (auto& ch : c.app.listDocs(CHALLANS, c.shopId))
      if (ch.value("day", "") == day) mine.push_back(ch);
    std::sort(mine.begin(), mine.end(), [](const json& a, const json& b) { return a.value("at", "") < b.value("at", ""); });
    json items = json::array();
    for (auto& ch : mine) {
      // Gives "Challan 17", or "Challan 17 · " and the supplier when one was typed.
      auto supplier = ch.value("supplierName", "");
      auto label = "Challan " + ch.value("challanNumber", "") + (supplier.empty() ? "" : " · " + supplier);
      items.push_back({{"entryId", ch["id"]}, {"label", label}, {"items", ch["items"]}});
    }
    return json{{"items", items}};
  }, {true, "inventory.read"});
}

// The day's sheet per item that moved: the stock it opened and closed with (worked back from what
// it holds now) and what came in, went into dishes, was thrown away and left otherwise.
void registerConsumption(App& app) {
  app.route("GET", "/restaurant/reports/consumption", [](Ctx& c) {
    needKitchenReader(c);
    auto day = dayAsked(c);
    // The four day columns count goods in their own direction, so goods used show as a positive
    // amount. later keeps its sign, as it is to be undone, and moved marks items with a movement
    // on the day itself.
    struct Sheet { int64_t received = 0, used = 0, wasted = 0, otherOut = 0, later = 0; bool moved = false; };
    std::map<std::string, Sheet> sheets;
    for (auto& m : c.app.listDocs("stockMoves", c.shopId)) {
      auto d = istDayOf(m.value("movementDate", ""));
      // Earlier movements are not needed, because the sheet works back from the present balance
      // and not forward from a beginning.
      if (d < day) continue;
      auto s = m.value("quantityDelta", "0");
      // The sign is split off before parsing and put back after: "-1.5" is read as 1500 and
      // becomes -1500.
      bool neg = !s.empty() && s[0] == '-';
      int64_t q = bill::parseQtyMillis(neg ? s.substr(1) : s).value_or(0) * (neg ? -1 : 1);
      auto& sh = sheets[m.value("productId", "")];
      if (d > day) { sh.later += q; continue; }
      sh.moved = true;
      auto type = m.value("type", "");
      auto reason = m.value("reason", json()).is_string() ? m["reason"].get<std::string>() : "";
      // The order of these branches matters: goods given back by a cancelled bill are positive and
      // would count as received if the sign were tested first.
      if (type == USE_TYPE) sh.used -= q;  // a bill cancelled the same day gives back what it took
      else if (reason == WASTAGE_REASON) sh.wasted -= q;
      else if (q > 0) sh.received += q;
      else sh.otherOut -= q;
    }
    std::vector<json> rows;
    for (auto& [pid, sh] : sheets) {
      // Items that moved only after the day have an entry for the sake of later, but no row on the
      // sheet.
      if (!sh.moved) continue;
      auto p = c.app.shopDocRef("products", c.shopId, pid);
      auto inv = c.app.shopDocRef("inventory", c.shopId, "inv_" + pid);
      int64_t now = inv ? inv->value("onHandMillis", int64_t(0)) : 0;
      // Undoes what happened since: with 700 on hand now and -300 moved later, the day closed at
      // 1000.
      int64_t closing = now - sh.later;
      // Runs the day backwards. Closing at 1000 with 500 received, 200 used and 100 wasted gives
      // 1000 - 500 + 200 + 100 = 800 at opening.
      int64_t opening = closing - sh.received + sh.used + sh.wasted + sh.otherOut;
      rows.push_back({{"productId", pid}, {"name", p ? p->value("name", "") : pid}, {"unit", p ? p->value("unit", json()) : json()},
                      {"opening", signedQty(opening)}, {"received", signedQty(sh.received)}, {"used", signedQty(sh.used)},
                      {"wasted", signedQty(sh.wasted)}, {"otherOut", signedQty(sh.otherOut)}, {"closing", signedQty(closing)}});
    }
    // The map ran in order of product id; the sheet is read by name.
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return a.value("name", "") < b.value("name", ""); });
    json items = json::array();
    for (auto& r : rows) items.push_back(r);
    return json{{"day", day}, {"items", items}};
  }, {true, "inventory.read"});
}

}  // namespace

// Takes the ingredients of a bill's dishes, or gives them back when sign is above zero, and
// returns the positions of the lines it dealt with. Lines for items without a recipe are not among
// them. When giving back, the dishes passed in are ignored and the stored record decides.
std::set<size_t> moveKitchenStock(App& app, const std::string& shop, const json& inv, const std::vector<BillDish>& dishes, int sign) {
  std::set<size_t> handled;
  auto billId = inv.value("id", "");
  auto number = inv.value("invoiceNumber", json()).is_string() ? inv["invoiceNumber"].get<std::string>() : "";
  auto godown = inv.value("godownId", json()).is_string() ? inv["godownId"].get<std::string>() : "";
  if (sign > 0) {
    // Give back what this bill's issue took, whatever the recipes say now.
    auto use = app.getShopDoc(BILL_USES, shop, billId);
    // No record means that no recipe was used for this bill, or that its goods were already given
    // back, as the record is deleted once that is done. A second call thus returns nothing and
    // moves nothing.
    if (!use) return handled;
    for (auto& i : (*use)["lines"]) handled.insert(i.get<size_t>());
    for (auto& [pid, q] : (*use)["ingredients"].items()) moveItem(app, shop, pid, q.get<int64_t>(), USE_TYPE, number, godown, "");
    app.deleteDoc(BILL_USES, shop, billId);
    return handled;
  }
  std::vector<std::pair<std::string, int64_t>> taken;
  json lines = json::array();
  for (auto& d : dishes) {
    auto recipe = recipeOf(app, shop, d.productId);
    if (recipe.empty()) continue;
    // The position is kept in the record, and lineTookRecipe compares it with the line's place in
    // the bill, so the two must count alike.
    handled.insert(d.line);
    lines.push_back(d.line);
    addIngredients(taken, recipe, d.qtyMillis);
  }
  // A bill without recipe dishes leaves no record behind.
  if (handled.empty()) return handled;
  json ingredients = json::object();
  // taken holds each ingredient once, so no key is overwritten here. The stored amounts are the
  // rounded ones really moved, which lets a cancellation restore the balance exactly.
  for (auto& [pid, q] : taken) {
    ingredients[pid] = q;
    moveItem(app, shop, pid, -q, USE_TYPE, number, godown, "");
  }
  app.putDoc(BILL_USES, shop, json{{"id", billId}, {"lines", lines}, {"ingredients", ingredients}});
  return handled;
}

// Tells whether a bill line took ingredients by the bill's record, not by today's recipe. It turns
// the line id into its position and looks that up; an unknown line, or a bill whose goods were
// given back, gives false.
bool lineTookRecipe(App& app, const std::string& shop, const json& inv, const std::string& lineId) {
  auto use = app.shopDocRef(BILL_USES, shop, inv.value("id", ""));
  if (!use || !inv.contains("lines") || !inv["lines"].is_array()) return false;
  for (size_t i = 0; i < inv["lines"].size(); i++) {
    if (inv["lines"][i].value("id", "") != lineId) continue;
    for (auto& at : (*use)["lines"])
      if (at.get<size_t>() == i) return true;
    return false;
  }
  return false;
}

void registerKitchenStock(App& app) {
  registerWastage(app);
  registerChallansIn(app);
  registerConsumption(app);
}

}  // namespace dc
