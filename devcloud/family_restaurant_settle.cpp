// The restaurant's bills: an order settled into one bill or split into several (equally, by dishes,
// by amount or by seat), each an ordinary issued bill priced by the cloud's own arithmetic with the
// table-goods rule and the service charge as its own line; a delivery app's order as one bill to the
// app, its GST stated but left to the app; an order charged to a hotel stay; the
// restaurant's settings, the shop's trust settings, and the PIN proof that cancels a sent dish.
#include <algorithm>
#include <map>
#include <numeric>

#include "billing.h"
#include "money.h"
#include "server.h"

namespace dc {

namespace {

// Document kinds passed to getShopDoc and putDoc. undoRoomCharge spells 'restaurantOrders' out
// again inside its SQL, so the two must change together.
const char* const ORDERS = "restaurantOrders";
const char* const SETTLES = "restaurantSettles";  // the reply of each order's settle, replayed on a repeat
const char* const STAYS = "roomStays";
const char* const TRUST = "trustSettings";
// The code tableGoodsAtDishRate looks for in a business's ruleOverrides; finding it there switches
// the rule off.
const char* const TABLE_GOODS_RULE = "TABLE_GOODS_RATE";
// settle compares with >=, so cash of exactly this amount is turned down and one paisa less goes
// through.
const int64_t CASH_LIMIT_PAISE = 20000000;  // Rs 2,00,000 (Income-tax s.269ST)

const char* const SPLIT_COUNT_MSG = "Split into 2 to 20 bills";
const char* const ROOM_MONEY_MSG =
    "This order has a discount or a service charge. A room charge carries the dishes only: take the discount and service charge "
    "off, or settle this order as its own bill.";

// An order whose bill is only printed can still be settled or charged to a room. undoRoomCharge's
// SQL lists the same two statuses when it looks for another order on the table.
bool isOpen(const std::string& status) { return status == "OPEN" || status == "BILL_PRINTED"; }

// Settling and room charges are for members who bill; a captain takes orders only.
void needBiller(Ctx& c) {
  // The three roles are refused whatever boxes they hold, and everyone else needs both boxes. The
  // routes themselves are registered with pos.read only, so each handler that moves money calls
  // this first.
  if (c.role == "captain" || c.role == "viewer" || c.role == "ca" || !c.hasBox("billing.write") || !c.hasBox("invoice.create"))
    throw ApiFail{403, "Only someone who can bill may settle an order or charge it to a room.", "FORBIDDEN_ROLE", {{"role", c.role}}};
}

// Gives back a copy of the stored order: a handler's changes to it count only once it calls
// putDoc.
json orderOr404(Ctx& c) {
  auto o = c.app.getShopDoc(ORDERS, c.shopId, c.params[0]);
  if (!o) throw ApiFail{404, "No such order", "NOT_FOUND", {{"id", c.params[0]}}};
  return *o;
}

// One bill line before pricing: an item at a price, in thousandths.
struct Line {
  std::string productId;
  // The price of one whole unit (1000 thousandths), so a line's amount is qtyMillis * pricePaise /
  // 1000: 1500 at 12500 paise is 18750 paise.
  int64_t pricePaise = 0;
  int64_t qtyMillis = 0;
};
using Bill = std::vector<Line>;

// The dishes the bill is made of (sent or ready); an order still holding unsent or guest dishes is refused.
std::vector<json> liveDishes(const json& order) {
  std::vector<json> out;
  // The first waiting or unsent dish stops the whole order, even when other dishes are ready. A
  // dish in a status not named here is left off the bill without an error.
  for (auto& d : order.value("items", json::array())) {
    auto s = textOr(d, "status");
    if (s == "PENDING") throw ApiFail{409, "A guest QR order is waiting. Accept or decline it first.", "DISHES_PENDING"};
    if (s == "NEW") throw ApiFail{409, "Send the dishes to the kitchen first.", "DISHES_NOT_SENT"};
    if (s == "SENT" || s == "READY") out.push_back(d);
  }
  if (out.empty()) throw ApiFail{409, "There is nothing on this order to bill.", "NOTHING_TO_BILL"};
  return out;
}

// A missing or unreadable quantity counts as 0 instead of failing.
int64_t qtyOf(const json& dish) { return bill::parseQtyMillis(textOr(dish, "quantity", "0")).value_or(0); }

// Dishes of one item at one price make one line, in the order they were first taken.
Bill grouped(const std::vector<json>& dishes) {
  Bill out;
  for (auto& d : dishes) {
    Line l{textOr(d, "productId"), intOr(d, "unitPricePaise"), qtyOf(d)};
    // Both the item and the price must match: an item taken at two prices stays two lines, since a
    // line holds a single price.
    auto same = std::find_if(out.begin(), out.end(), [&](const Line& x) { return x.productId == l.productId && x.pricePaise == l.pricePaise; });
    if (same != out.end()) same->qtyMillis += l.qtyMillis;
    else out.push_back(l);
  }
  return out;
}

// Used where the number of bills comes from a list or from the seats. settle checks the EQUAL
// split's parts itself, before that signed number becomes a size.
void checkCount(size_t n) {
  if (n < 2 || n > 20) throw ApiFail{400, SPLIT_COUNT_MSG, "SPLIT_COUNT"};
}

// The smallest quantity of a line that can go on a bill of its own: a whole number of paise, and
// whole pieces when the line is of whole pieces.
int64_t splitStep(int64_t qtyMillis, int64_t pricePaise) {
  // The fewest thousandths that cost a whole number of paise. At 12500 paise the gcd with 1000 is
  // 500, so the step is 2; at 9999 paise the gcd is 1, so the step is 1000, a whole piece.
  int64_t a = 1000 / std::gcd(std::max<int64_t>(0, pricePaise), int64_t(1000));
  // A line that is not a multiple of that step falls back to a common divisor, so the steps still
  // add up to the whole line: 1500 at 9999 paise is cut into steps of 500.
  return qtyMillis % a == 0 ? a : std::gcd(qtyMillis, a);
}

// Units shared by weights (all above 0): each its floor, then one each to the largest fractions,
// ties to the earlier share.
std::vector<int64_t> largestRemainder(int64_t units, const std::vector<int64_t>& weights) {
  using i128 = __int128;
  // 128 bits, because units times a weight can pass 64 bits when the weights are amounts in paise.
  // The sum is a divisor below, which is why the weights must be above 0.
  i128 sum = 0;
  for (auto w : weights) sum += w;
  std::vector<int64_t> share(weights.size(), 0);
  std::vector<i128> rest(weights.size(), 0);
  int64_t given = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    // Worked through for 10 units by weights 3, 3, 1: 30/7, 30/7 and 10/7 give floors 4, 4, 1 with
    // remainders 2, 2, 3. One unit is left and goes to the third share, making 4, 4, 2.
    i128 p = i128(units) * weights[i];
    share[i] = static_cast<int64_t>(p / sum);
    rest[i] = p % sum;
    given += share[i];
  }
  std::vector<size_t> order(weights.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // The sort must be stable: it is what gives equal remainders to the earlier share.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rest[a] > rest[b]; });
  // The floors leave fewer units over than there are shares, so one pass is enough and no share
  // gains more than one.
  for (size_t k = 0; k < order.size() && given < units; ++k, ++given) ++share[order[k]];
  return share;
}

// Every line cut into its steps and shared by the weights; a bill left without a dish is refused.
std::vector<Bill> shareSplit(const Bill& lines, const std::vector<int64_t>& weights) {
  // One bill per weight, in the order of the weights. Each line's shares add up to its full
  // quantity, so nothing is lost between the bills.
  std::vector<Bill> bills(weights.size());
  for (auto& l : lines) {
    int64_t step = splitStep(l.qtyMillis, l.pricePaise);
    // One piece at 20000 paise has a step of 1, so three equal weights get 334, 333 and 333
    // thousandths, worth 6680, 6660 and 6660 paise: 20000 again.
    auto shares = largestRemainder(l.qtyMillis / step, weights);
    for (size_t i = 0; i < bills.size(); ++i)
      if (shares[i] > 0) bills[i].push_back({l.productId, l.pricePaise, shares[i] * step});
  }
  // This happens when the steps are too coarse: one piece at 9999 paise is a single step, so a
  // split in two leaves the second bill with nothing.
  for (auto& b : bills)
    if (b.empty()) throw ApiFail{422, "Too few dishes to split that many ways", "SPLIT_TOO_FEW"};
  return bills;
}

// A quantity in the dish split: quantity text, or a whole number of thousandths.
std::optional<int64_t> splitQty(const json& v) {
  if (v.is_string()) return bill::parseQtyMillis(trimmed(v.get<std::string>()));
  // A bare number is thousandths, not pieces: 2 means 0.002 of a unit, while the text "2" goes
  // through the quantity parser.
  if (v.is_number_integer() && v.get<int64_t>() > 0) return v.get<int64_t>();
  return std::nullopt;
}

// Builds the bills from the caller's lists of dish ids and quantities, then checks that together
// they use up the order exactly. Only ids and quantities are taken from the request; item and
// price come from the order's own dish.
std::vector<Bill> dishSplit(const std::vector<json>& dishes, const json& asked) {
  if (!asked.is_array()) throw ApiFail{400, "bills must be a list", "FIELD_TYPE", {{"field", "bills"}}};
  checkCount(asked.size());
  std::map<std::string, const json*> byId;
  // The map points into the caller's dishes, so that list must stay unchanged while the map is in
  // use.
  for (auto& d : dishes) byId[textOr(d, "id")] = &d;
  std::map<std::string, int64_t> placed;
  std::vector<std::vector<json>> parts;
  for (auto& b : asked) {
    auto lines = b.is_object() ? b.value("lines", json()) : json();
    if (!lines.is_array() || lines.empty()) throw ApiFail{422, "A bill in the split has no dishes", "SPLIT_EMPTY_BILL"};
    std::vector<json> part;
    for (auto& l : lines) {
      auto id = l.is_object() ? textOr(l, "itemId") : "";
      auto it = byId.find(id);
      if (it == byId.end()) throw ApiFail{422, "A dish in the split is not on this order", "SPLIT_UNKNOWN_DISH", {{"itemId", id}}};
      // "quantity" is preferred and "qtyMillis" is read only when it is absent; splitQty takes
      // either form for both.
      auto q = splitQty(l.value("quantity", l.value("qtyMillis", json())));
      if (!q || *q <= 0) throw ApiFail{422, "Bad quantity in the split", "SPLIT_QUANTITY", {{"itemId", id}}};
      // Summed over all the bills, so one dish may be shared: 3 pieces can go as 2 on one bill and
      // 1 on another.
      placed[id] += *q;
      json d = *it->second;
      // The copy keeps the dish's item and price and changes only the quantity, so grouped can
      // treat it like any other dish.
      d["quantity"] = bill::qtyText(*q);
      part.push_back(std::move(d));
    }
    parts.push_back(std::move(part));
  }
  // Equality catches both a dish placed short and one placed twice. A dish no bill named reads as
  // 0 here and fails unless its own quantity is 0.
  for (auto& d : dishes)
    if (placed[textOr(d, "id")] != qtyOf(d)) throw ApiFail{422, "Every dish must be on exactly one bill, in full", "SPLIT_NOT_WHOLE"};
  std::vector<Bill> bills;
  for (auto& p : parts) bills.push_back(grouped(p));
  return bills;
}

std::vector<Bill> seatSplit(const std::vector<json>& dishes) {
  // An ordered map, so the bills come out by rising seat number; that is also the order in which
  // settle matches payModes to them.
  std::map<int64_t, std::vector<json>> bySeat;
  for (auto& d : dishes) {
    auto s = d.value("seat", json());
    // One dish without a seat refuses the split, since there would be no bill to put it on.
    if (!s.is_number_integer() || s.get<int64_t>() <= 0)
      throw ApiFail{422, "Give every dish a seat (at least two seats), or split another way.", "SPLIT_SEATS"};
    bySeat[s.get<int64_t>()].push_back(d);
  }
  // A single seat gets the message about seats; checkCount after it is then left to catch more
  // than 20.
  if (bySeat.size() < 2) throw ApiFail{422, "Give every dish a seat (at least two seats), or split another way.", "SPLIT_SEATS"};
  checkCount(bySeat.size());
  std::vector<Bill> bills;
  for (auto& [seat, list] : bySeat) bills.push_back(grouped(list));
  return bills;
}

// The amounts serve as weights for shareSplit, not as the bills' totals: 30000 and 10000 share the
// dishes 3 to 1, and each bill then comes to whatever its dishes are priced at.
std::vector<int64_t> amountWeights(const json& v) {
  if (!v.is_array()) throw ApiFail{400, "amountsPaise must be a list", "FIELD_TYPE", {{"field", "amountsPaise"}}};
  checkCount(v.size());
  std::vector<int64_t> out;
  for (auto& a : v) {
    if (!a.is_number_integer() || a.get<int64_t>() <= 0 || a.get<int64_t>() > MAX_SAFE_PAISE)
      throw ApiFail{422, "Each bill needs an amount above zero", "SPLIT_AMOUNT", {{"field", "amountsPaise"}}};
    out.push_back(a.get<int64_t>());
  }
  return out;
}

// The dishes' value before discount, tax and charges, each line rounded to a paisa by itself.
// settle uses it as the ratio for sharing a discount given in rupees.
int64_t menuValue(const Bill& b) {
  int64_t sum = 0;
  for (auto& l : b) sum += bill::divRound(l.qtyMillis * l.pricePaise, 1000);
  return sum;
}

// A missing field counts as 0; the field's name is used for the lookup and in the error.
int64_t paiseField(const json& body, const char* f) {
  auto v = optInt(body, f).value_or(0);
  if (v < 0) throw ApiFail{400, std::string(f) + " cannot be negative", "FIELD_VALUE", {{"field", f}}};
  return v;
}

// The match is exact, so "cash" in small letters is refused. The field argument only tells the
// caller which part of the request was wrong.
std::string payMode(const json& v, const char* field) {
  static const std::vector<std::string> MODES = {"CASH", "UPI", "CARD", "OTHER"};
  if (!v.is_string() || std::find(MODES.begin(), MODES.end(), v.get<std::string>()) == MODES.end())
    throw ApiFail{400, "A payment mode is CASH, UPI, CARD or OTHER", "FIELD_VALUE", {{"field", field}}};
  return v.get<std::string>();
}

// The shop's customer of this name (any case, blanks trimmed), made once when it has none.
std::string customerNamed(Ctx& c, const std::string& displayName) {
  App::ListQuery q{"contacts", c.shopId};
  q.search(displayName);
  q.limit = 20;
  q.counted = false;
  auto key = App::searchKey(displayName);
  // The search only narrows the contacts to 20 rows; the full name is compared again below, in the
  // same key form on both sides. Vendors and deleted contacts are passed over, so a vendor of this
  // name does not stop a customer being made.
  for (auto& row : c.app.listPage(q).rows) {
    auto name = App::searchKey(trimmed(textOr(*row, "displayName")));
    if (name == key && textOr(*row, "type", "CUSTOMER") != "VENDOR" && row->value("deletedAt", json()).is_null())
      return textOr(*row, "id");
  }
  auto biz = c.app.getDoc("businesses", c.shopId);
  // The new customer gets the shop's own state code, or null when the shop has no business
  // document.
  json made = {{"id", newId("ct_")}, {"displayName", displayName}, {"type", "CUSTOMER"},
               {"stateCode", biz ? biz->value("stateCode", json()) : json(nullptr)}, {"createdBy", c.userId}};
  c.app.putDoc("contacts", c.shopId, made);
  return made["id"];
}

// The customer of a bill: the one chosen, else the shop's walk-in customer.
std::string customerOf(Ctx& c, const json& body) {
  // A chosen id is handed on as given, without being looked up here; an empty one counts as none
  // chosen.
  if (auto id = optString(body, "contactId", 100); id && !id->empty()) return *id;
  return customerNamed(c, "Walk-in customer");
}

// Any other source, or none, makes it the restaurant's own order, settled under the ordinary
// rules.
bool isAppOrder(const json& order) {
  auto s = textOr(order, "source");
  return s == "SWIGGY" || s == "ZOMATO" || s == "OTHERAPP";
}

// The delivery app's name as the shop calls it, else its usual name.
std::string appNameOf(Ctx& c, const std::string& platform) {
  // The shop's settings sit in one document whose id is the shop's own id. The name found matters
  // beyond display: settle finds or makes the app's customer by it.
  if (auto d = c.app.shopDocRef("restaurantAggregators", c.shopId, c.shopId); d && (*d)["items"].is_array())
    for (auto& a : (*d)["items"])
      if (a.is_object() && textOr(a, "platform") == platform)
        if (auto own = trimmed(textOr(a, "displayName")); !own.empty()) return own;
  return platform == "SWIGGY" ? "Swiggy" : platform == "ZOMATO" ? "Zomato" : "Other app";
}

// An app's order is one bill to the app, which collects the money and pays the GST: the settle
// panel offers nothing else, so anything else asked is refused rather than dropped.
void checkAppSettle(const json& body, const std::string& split) {
  if (split != "NONE")
    throw ApiFail{400, "A delivery app's order is one bill to the app; it cannot be split.", "APP_ORDER_SPLIT", {{"field", "split"}}};
  for (auto f : {"contactId", "deliveryChargePaise", "packingChargePaise", "tipPaise", "couponCode", "loyaltyPointsRedeem", "payments",
                 "cashTenderedPaise", "payModes"}) {
    // Null, 0, blank text and an empty list count as not asked, so a caller may send all these
    // fields at their defaults.
    auto v = body.value(f, json());
    bool empty = v.is_null() || (v.is_number_integer() && v.get<int64_t>() == 0) || (v.is_string() && trimmed(v.get<std::string>()).empty()) ||
                 (v.is_array() && v.empty());
    if (!empty)
      throw ApiFail{400, "A delivery app's order is billed to the app as it is: no customer, charge, tip, coupon, points or payment here.",
                    "APP_ORDER_EXTRAS", {{"field", f}}};
  }
}

// A draft ready to store with the total it was priced at; settle needs the totals of all the bills
// before it stores the first one.
struct Priced {
  json draft;
  int64_t totalPaise = 0;
};

// One bill's draft with its service charge: worked on the lines' taxable value after the discount
// and taxed at the highest rate among its lines, with the restaurant's code.
Priced priceTableBill(Ctx& c, json draft, int64_t serviceBps, const std::vector<std::pair<const char*, int64_t>>& charges) {
  // Priced twice when there is a charge: the service charge depends on the dishes' taxable value,
  // which is known only after a first pricing without it.
  auto first = pricedDraft(c, draft);
  int64_t base = 0;
  int top = 0;
  for (auto& l : first["lines"]) {
    // Charge lines are left out, so the service charge is worked on the dishes alone.
    if (l.value("isCharge", false)) continue;
    base += intOr(l, "taxableAmountPaise");
    top = std::max(top, l.value("gstRateBps", 0));
  }
  json extra = json::array();
  // Basis points rounded half up to a paisa: 45050 at 500 bps is 2252.5, which becomes 2253. A
  // fully discounted bill has no base and so no service charge.
  int64_t service = base > 0 && serviceBps > 0 ? (base * serviceBps + 5000) / 10000 : 0;
  if (service > 0) extra.push_back({{"name", "Service charge"}, {"amountPaise", service}, {"gstRateBps", top}, {"sacCode", RESTAURANT_SAC}});
  // These charges take the same top rate as the service charge: with dishes at 500 and 1800 bps
  // they are taxed at 1800.
  for (auto& [name, paise] : charges)
    if (paise > 0) extra.push_back({{"name", name}, {"amountPaise", paise}, {"gstRateBps", top}, {"sacCode", RESTAURANT_SAC}});
  // With nothing to add, the first pricing already holds the final total.
  if (extra.empty()) return {draft, intOr(first, "totalPaise")};
  draft["additionalCharges"] = extra;
  return {draft, intOr(pricedDraft(c, draft), "totalPaise")};
}

// Turns grouped lines into an invoice draft at the order's own prices. settle also uses it for the
// unsplit bill it measures a split against, so both sides carry the same terms.
json draftOf(const Bill& b, const std::string& contactId, const json& order, const std::string& stateCode, const json& body) {
  json lines = json::array();
  for (auto& l : b) lines.push_back({{"productId", l.productId}, {"quantity", bill::qtyText(l.qtyMillis)}, {"unitPricePaise", l.pricePaise}});
  json d = {{"contactId", contactId}, {"lines", lines}, {TABLE_BILL_KEY, true}, {"placeOfSupplyStateCode", stateCode}};
  // A percentage can go on every bill of a split unchanged. A discount in rupees cannot, so settle
  // adds that to each draft itself.
  if (auto bps = intOr(order, "discountBps"); bps > 0) d["billDiscountBps"] = bps;
  if (order.value("tokenNumber", json()).is_number_integer()) d["notes"] = "Token " + std::to_string(order["tokenNumber"].get<int64_t>());
  if (auto terms = optString(body, "terms", 2000); terms && !trimmed(*terms).empty()) d["terms"] = trimmed(*terms);
  return d;
}


// Checks the request, builds the bills, prices them all, and only then stores, issues and takes
// payment bill by bill; the order is closed last. Refusals about the request therefore come before
// any invoice is stored.
json settle(Ctx& c) {
  needBiller(c);
  auto order = orderOr404(c);
  std::string orderId = order["id"];
  auto status = textOr(order, "status");
  // An order closed by chargeToRoom is BILLED too but has no kept reply, so it falls through to
  // the refusal below.
  if (status == "BILLED") {
    // Settled already: the same bills again, none made.
    if (auto done = c.app.getShopDoc(SETTLES, c.shopId, orderId)) return (*done)["reply"];
  }
  if (!isOpen(status)) throw ApiFail{409, "This order is already closed.", "ORDER_CLOSED", {{"status", status}}};
  // A bill made offline for it came in before the order's own sync did.
  if (auto made = billsNamingOrder(c.app, c.shopId, orderId); !made.empty())
    throw ApiFail{409, "This order is already billed.", "ORDER_BILLED", {{"invoiceId", made[0]}}};
  const json& body = c.body;
  // Run on the stored order for every kind of split, so no split can bill around a dish that is
  // still waiting or unsent.
  auto dishes = liveDishes(order);
  auto split = optString(body, "split", 10).value_or("NONE");
  bool app = isAppOrder(order);
  if (app) checkAppSettle(body, split);
  std::vector<Bill> bills;
  if (split == "NONE") bills = {grouped(dishes)};
  else if (split == "EQUAL") {
    auto parts = optInt(body, "parts");
    // Checked before the cast to size_t, where a negative number would turn into an enormous list.
    if (!parts || *parts < 2 || *parts > 20) throw ApiFail{400, SPLIT_COUNT_MSG, "SPLIT_COUNT", {{"field", "parts"}}};
    bills = shareSplit(grouped(dishes), std::vector<int64_t>(static_cast<size_t>(*parts), 1));
  } else if (split == "AMOUNT") bills = shareSplit(grouped(dishes), amountWeights(body.value("amountsPaise", json())));
  else if (split == "ITEMS") bills = dishSplit(dishes, body.value("bills", json()));
  else if (split == "SEAT") bills = seatSplit(dishes);
  else throw ApiFail{400, "split must be NONE, EQUAL, ITEMS, AMOUNT or SEAT", "FIELD_VALUE", {{"field", "split"}}};
  // True just for NONE: the other splits refuse fewer than two bills.
  bool one = bills.size() == 1;

  int64_t delivery = paiseField(body, "deliveryChargePaise"), packing = paiseField(body, "packingChargePaise"),
          tip = paiseField(body, "tipPaise"), tendered = paiseField(body, "cashTenderedPaise");
  auto points = optInt(body, "loyaltyPointsRedeem").value_or(0);
  auto coupon = trimmed(optString(body, "couponCode", 40).value_or(""));
  if (!one && (delivery > 0 || packing > 0 || points > 0 || !coupon.empty()))
    throw ApiFail{422, "A delivery or packing charge, a coupon and loyalty points go on one bill only.", "SPLIT_EXTRAS"};
  // An empty mode means the bill is issued and left unpaid.
  std::vector<std::string> modes(bills.size());
  if (one) {
    auto pays = body.value("payments", json());
    if (!pays.is_null() && !pays.is_array()) throw ApiFail{400, "payments must be a list", "FIELD_TYPE", {{"field", "payments"}}};
    // Only the mode of the first payment is read. The amount comes from the bill's total, or from
    // cashTenderedPaise for cash.
    if (pays.is_array() && !pays.empty()) modes[0] = payMode(pays[0].is_object() ? pays[0].value("mode", json()) : json(), "payments");
  } else if (auto pm = body.value("payModes", json()); !pm.is_null()) {
    if (!pm.is_array() || pm.size() != bills.size())
      throw ApiFail{400, "payModes needs one mode per bill", "FIELD_VALUE", {{"field", "payModes"}}};
    for (size_t i = 0; i < bills.size(); ++i) modes[i] = pm[i].is_null() ? "" : payMode(pm[i], "payModes");
  }

  auto biz = c.app.getDoc("businesses", c.shopId);
  std::string state = biz ? textOr(*biz, "stateCode") : "";
  std::string appName = app ? appNameOf(c, textOr(order, "source")) : "";
  // An app's order is billed to the app as customer, found by the name the shop gives it.
  auto contactId = app ? customerNamed(c, appName) : customerOf(c, body);
  int64_t serviceBps = intOr(order, "serviceChargeBps");
  TableBillPricing table;
  // The order's discount in rupees is shared by the bills in the ratio of their dishes' value.
  std::vector<int64_t> values;
  for (auto& b : bills) values.push_back(menuValue(b));
  auto discounts = bill::spreadByLargestRemainder(values, intOr(order, "discountPaise"));
  std::vector<Priced> priced;
  for (size_t i = 0; i < bills.size(); ++i) {
    auto d = draftOf(bills[i], contactId, order, state, body);
    if (discounts[i] > 0) d["billDiscountPaise"] = discounts[i];
    if (app) {
      d[OPERATOR_PAYS_KEY] = true;
      d[OPERATOR_NAME_KEY] = appName;
      auto ref = trimmed(textOr(order, "aggregatorOrderRef"));
      std::string note = appName + " order" + (ref.empty() ? "" : " " + ref);
      // The app's note goes in front of the token: an order with reference 55 and token 7 reads
      // "Zomato order 55, Token 7".
      d["notes"] = d.contains("notes") ? note + ", " + d["notes"].get<std::string>() : note;
    }
    if (one) {
      if (!coupon.empty()) d["couponCode"] = coupon;
      if (points > 0) d["loyaltyPointsRedeem"] = points;
    }
    priced.push_back(priceTableBill(c, d, serviceBps, {{"Delivery charge", one ? delivery : 0}, {"Packing charge", one ? packing : 0}}));
  }
  // Split bills add up to the table's one bill: what each bill's own rounding leaves over goes on
  // the bills' round-off, a rupee (a paisa without rounding) at a time.
  std::vector<int64_t> adjust(bills.size(), 0);
  if (!one) {
    // The same dishes as one bill, priced only to learn the total the split must reach; it is not
    // stored.
    json whole = draftOf(grouped(dishes), contactId, order, state, body);
    if (intOr(order, "discountPaise") > 0) whole["billDiscountPaise"] = intOr(order, "discountPaise");
    int64_t diff = priceTableBill(c, whole, serviceBps, {}).totalPaise;
    for (auto& p : priced) diff -= p.totalPaise;
    // Rounding counts as on when the preference is missing. If the whole bill is 100000 paise and
    // three parts come to 33300 each, diff is 100 and the first bill takes it, becoming 33400.
    int64_t unit = preferencesOf(c.app, c.shopId).value("invoiceRoundOffEnabled", true) != false ? 100 : 1;
    // A difference that is not a whole number of units goes on the last bill in one piece;
    // otherwise the units are dealt out in turn from the first bill, added or taken off by the
    // sign.
    if (diff % unit != 0) adjust.back() = diff;
    else
      for (int64_t k = 0, n = diff / unit; k < std::abs(n); ++k) adjust[static_cast<size_t>(k) % bills.size()] += n > 0 ? unit : -unit;
  }

  json invoices = json::array(), ids = json::array();
  json paymentError = nullptr;
  json change = nullptr;
  for (size_t i = 0; i < bills.size(); ++i) {
    json inv = *storeDraftInvoice(c, priced[i].draft);
    // This is the field billsNamingOrder searches by; without it a second bill for the same order
    // would not be noticed there.
    inv["restaurantOrderId"] = orderId;
    if (adjust[i] != 0) {
      // Round-off and total move by the same amount so the bill still adds up, and this is done
      // before issuing so the issued bill carries the final total.
      inv["roundOffPaise"] = intOr(inv, "roundOffPaise") + adjust[i];
      inv["totalPaise"] = intOr(inv, "totalPaise") + adjust[i];
      setBalance(inv);
    }
    inv = *issueInvoice(c, std::move(inv), json::object());
    int64_t total = intOr(inv, "totalPaise");
    if (!modes[i].empty() && total > 0) {
      int64_t amount = total;
      if (one && modes[i] == "CASH" && body.contains("cashTenderedPaise")) {
        // Handing over 50000 for a bill of 43200 records 43200 and gives 6800 change; handing over
        // 40000 records 40000 with no change, and the rest stays due.
        amount = std::min(tendered, total);
        change = std::max<int64_t>(0, tendered - total);
      }
      // Reported in the reply instead of thrown, because the bill is already issued by now: it
      // stays unpaid and the settle carries on.
      if (modes[i] == "CASH" && amount >= CASH_LIMIT_PAISE)
        paymentError = "Cash of Rs 2,00,000 or more from one customer in a day is not allowed (Income-tax section 269ST)";
      else if (amount > 0) takePayment(c, inv, modes[i], amount);
    }
    invoices.push_back({{"id", inv["id"]}});
    ids.push_back(inv["id"]);
  }

  order["status"] = "BILLED";
  order["billedAt"] = c.app.nowIso();
  order["invoiceIds"] = ids;
  // The tip is kept on the order only; it is not a line or charge on any bill.
  order["tipPaise"] = tip;
  c.app.putDoc(ORDERS, c.shopId, order);
  json reply = {{"invoices", invoices}, {"changePaise", change}, {"paymentError", paymentError}};
  // Stored under the order's id, which is how the BILLED branch at the top finds it. The payment
  // error and change are kept as well, so a repeat reads the same as the first answer.
  json kept = {{"id", orderId}, {"reply", reply}};
  c.app.putDoc(SETTLES, c.shopId, kept);
  return reply;
}

json stayOr404(Ctx& c, const std::string& id) {
  auto s = c.app.getShopDoc(STAYS, c.shopId, id);
  if (!s) throw ApiFail{404, "No such stay", "NOT_FOUND", {{"field", "stayId"}, {"id", id}}};
  return *s;
}

// Puts the order's dishes on a guest's stay as one charge and closes the order without an invoice.
// undoRoomCharge takes it back while the guest is still checked in.
json chargeToRoom(Ctx& c) {
  needBiller(c);
  auto order = orderOr404(c);
  auto stayId = needString(c.body, "stayId", 100);
  auto status = textOr(order, "status");
  if (!isOpen(status)) {
    // A repeat for the same stay gets the first answer again and adds no second charge; another
    // stay is refused.
    if (textOr(order, "chargedToStayId") == stayId) return json{{"stayNumber", stayOr404(c, stayId).value("number", json())}};
    throw ApiFail{409, "This order is already closed.", "ORDER_CLOSED", {{"status", status}}};
  }
  // The charge stored below holds dish amounts only, so a discount or service charge would drop
  // out of the guest's bill unnoticed.
  if (intOr(order, "discountBps") > 0 || intOr(order, "discountPaise") > 0 || intOr(order, "serviceChargeBps") > 0)
    throw ApiFail{409, ROOM_MONEY_MSG, "ROOM_CHARGE_MONEY"};
  auto dishes = liveDishes(order);
  auto stay = stayOr404(c, stayId);
  if (textOr(stay, "status") != "CHECKED_IN") throw ApiFail{409, "This guest is no longer checked in.", "STAY_CLOSED", {{"status", stay["status"]}}};
  json lines = json::array();
  int64_t sum = 0;
  for (auto& d : dishes) {
    // Rounded dish by dish, without grouping, and summed from the rounded figures, so the charge's
    // amount equals the sum of its lines.
    int64_t amount = bill::divRound(qtyOf(d) * intOr(d, "unitPricePaise"), 1000);
    sum += amount;
    lines.push_back({{"productId", d.value("productId", json())}, {"name", d.value("name", json())}, {"quantity", d.value("quantity", json())},
                     {"unitPricePaise", intOr(d, "unitPricePaise")}, {"amountPaise", amount}});
  }
  auto now = c.app.nowIso();
  if (!stay["charges"].is_array()) stay["charges"] = json::array();
  // The charge's id is built from the order's id, and orderId is what undoRoomCharge matches on to
  // remove it.
  stay["charges"].push_back({{"id", "rc_" + order["id"].get<std::string>()}, {"kind", "RESTAURANT"}, {"orderId", order["id"]}, {"at", now},
                             {"lines", lines}, {"amountPaise", sum}, {"by", c.userId}});
  c.app.putDoc(STAYS, c.shopId, stay);
  // The dishes are billed on the stay's checkout bill: the order closes as billed, with no bill of its own.
  order["status"] = "BILLED";
  order["billedAt"] = now;
  // Tells this BILLED order apart from a settled one: undoRoomCharge needs it to find the stay,
  // and restaurantOrderOfBill refuses a bill for an order that has it.
  order["chargedToStayId"] = stayId;
  c.app.putDoc(ORDERS, c.shopId, order);
  return json{{"stayNumber", stay.value("number", json())}};
}

// Reverses chargeToRoom: takes the charge off the stay and opens the order again, so it can be
// settled or charged elsewhere.
json undoRoomCharge(Ctx& c) {
  needBiller(c);
  auto order = orderOr404(c);
  auto stayId = textOr(order, "chargedToStayId");
  if (stayId.empty()) throw ApiFail{409, "This order is not charged to a room.", "NOT_CHARGED"};
  auto stay = stayOr404(c, stayId);
  if (textOr(stay, "status") != "CHECKED_IN")
    throw ApiFail{409, "The guest has checked out; the room charge is on the stay's bill.", "STAY_CLOSED", {{"status", stay["status"]}}};
  // Reopening would put a second open order on the table if new guests have been seated since. An
  // order without a table skips the check.
  if (auto table = order.value("tableId", json()); table.is_string()) {
    auto st = c.app.db().prepare(
        "SELECT id FROM docs WHERE kind='restaurantOrders' AND json_extract(body,'$.status') IN ('OPEN','BILL_PRINTED') "
        "AND shop=? AND json_extract(body,'$.tableId')=? LIMIT 1");
    st.bindAll({c.shopId, table.get<std::string>()});
    if (st.step()) throw ApiFail{409, "The table has a new order. Bill or move it first.", "TABLE_TAKEN", {{"orderId", st.text(0)}}};
  }
  auto& charges = stay["charges"];
  if (charges.is_array())
    charges.erase(std::remove_if(charges.begin(), charges.end(), [&](const json& x) { return x.value("orderId", json()) == order["id"]; }),
                  charges.end());
  c.app.putDoc(STAYS, c.shopId, stay);
  // Goes back to OPEN even if the order stood at BILL_PRINTED when it was charged.
  order["status"] = "OPEN";
  order["billedAt"] = nullptr;
  order["chargedToStayId"] = nullptr;
  c.app.putDoc(ORDERS, c.shopId, order);
  return json{{"id", order["id"]}, {"status", "OPEN"}};
}

}  // namespace

// Records a payment given wholly to one invoice and stores both. The invoice is changed in place,
// so the caller's copy shows the new balance. The amount is not compared with what is due: the
// caller must keep it within that, as settle does by capping it at the total.
json takePayment(Ctx& c, json& inv, const std::string& source, int64_t amount, const std::string& reference) {
  json p = {{"id", newId("pm_")}, {"source", source}, {"amountPaise", amount}, {"unappliedAmountPaise", 0},
            {"allocations", json::array({{{"invoiceId", inv["id"]}, {"amountPaise", amount}}})}, {"refunds", json::array()},
            {"receipts", json::array()}, {"suggestions", json::array()}, {"recordedBy", c.userId}, {"contactId", inv["contactId"]},
            {"payerName", inv["buyerSnapshot"].value("displayName", "")}, {"receivedAt", c.app.nowIso()}, {"status", "MATCHED"}};
  if (!reference.empty()) p["reference"] = reference;
  c.app.putDoc("payments", c.shopId, p);
  // The paid amount must be raised before setBalance, which works from the invoice's current
  // figures.
  inv["amountPaidPaise"] = intOr(inv, "amountPaidPaise") + amount;
  setBalance(inv);
  c.app.putDoc("invoices", c.shopId, inv);
  return p;
}

// Service codes (SAC) begin with 99, goods codes do not. Only digits are looked at, so "99 63"
// passes, and a code without digits is not a service.
bool isServiceCode(const json& hsn) {
  if (!hsn.is_string()) return false;
  std::string digits;
  for (char ch : hsn.get<std::string>())
    if (ch >= '0' && ch <= '9') digits += ch;
  return digits.rfind("99", 0) == 0;
}

// Oldest first, so callers that report the first id name the earliest bill. IFNULL keeps a bill
// with no status in the list, since comparing NULL with 'CANCELLED' would drop the row. The
// restaurantOrderId expression must stay the same as in the index made by registerRestaurantSettle
// for that index to serve.
json billsNamingOrder(App& app, const std::string& shop, const std::string& orderId) {
  auto st = app.db().prepare(
      "SELECT id FROM docs WHERE kind='invoices' AND shop=? AND json_extract(body,'$.restaurantOrderId')=? "
      "AND IFNULL(json_extract(body,'$.status'),'')<>'CANCELLED' ORDER BY json_extract(body,'$.createdAt'), id");
  st.bindAll({shop, orderId});
  json ids = json::array();
  while (st.step()) ids.push_back(st.text(0));
  return ids;
}

// Checks the order an incoming bill says it is for. No value back means the bill names none;
// otherwise the id has passed and the order, if present, is free to bill.
std::optional<std::string> restaurantOrderOfBill(Ctx& c, const json& body) {
  if (!body.is_object() || !body.contains("restaurantOrderId") || body["restaurantOrderId"].is_null()) return std::nullopt;
  const json& v = body["restaurantOrderId"];
  if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > 100)
    throw ApiFail{400, "restaurantOrderId must be an order's id", "FIELD_TYPE", {{"field", "restaurantOrderId"}}};
  std::string id = v;
  auto unknown = [&] {
    return ApiFail{422, "This bill names a restaurant order this shop does not have.", "RESTAURANT_ORDER_UNKNOWN",
                   {{"field", "restaurantOrderId"}, {"id", id}}};
  };
  auto order = c.app.shopDocRef(ORDERS, c.shopId, id);
  if (!order) {
    // The order's own sync comes after the bills, so a restaurant's order may not be here yet.
    auto other = c.app.docRef(ORDERS, id);
    auto biz = c.app.docRef("businesses", c.shopId);
    // An unseen id is accepted only for a restaurant, and only when no shop at all has an order by
    // that id; another shop's order gets the same refusal as an unknown one.
    if (other || !biz || textOr(*biz, "industryType") != "restaurant") throw unknown();
  } else if (!textOr(*order, "chargedToStayId").empty()) {
    throw ApiFail{409, "This order is charged to a room; its dishes are on the stay's bill.", "ORDER_BILLED", {{"field", "restaurantOrderId"}}};
  }
  // One order, one bill: a bill of its own already made (here or by an earlier push) stops another.
  json ids = billsNamingOrder(c.app, c.shopId, id);
  // The order's own list is read as well, to catch a bill that does not carry restaurantOrderId. A
  // cancelled bill blocks neither way, so the order can be billed again.
  if (order)
    for (auto& b : order->value("invoiceIds", json::array()))
      if (b.is_string())
        if (auto inv = c.app.shopDocRef("invoices", c.shopId, b.get<std::string>()); inv && textOr(*inv, "status") != "CANCELLED") ids.push_back(b);
  if (!ids.empty())
    throw ApiFail{409, "This order is already billed.", "ORDER_BILLED", {{"field", "restaurantOrderId"}, {"invoiceId", ids[0]}}};
  return id;
}

// Adds the bill to the order's list and leaves its status alone. An order that has not arrived is
// skipped quietly, and a bill already listed is not added twice, so repeating the call does no
// harm.
void linkBillToOrder(App& app, const std::string& shop, const std::string& orderId, const std::string& invoiceId) {
  auto found = app.getShopDoc(ORDERS, shop, orderId);
  if (!found) return;
  json order = *found;
  json ids = order.value("invoiceIds", json::array());
  if (!ids.is_array()) ids = json::array();
  if (std::find(ids.begin(), ids.end(), json(invoiceId)) != ids.end()) return;
  ids.push_back(invoiceId);
  order["invoiceIds"] = ids;
  app.putDoc(ORDERS, shop, order);
}

// On unless the shop opted out: an override may be the bare code or an object with it under
// "code", and its mere presence switches the rule off.
bool tableGoodsAtDishRate(const json& business) {
  auto o = business.value("ruleOverrides", json());
  if (!o.is_array()) return true;
  for (auto& r : o)
    if (r == TABLE_GOODS_RULE || (r.is_object() && r.value("code", json()) == TABLE_GOODS_RULE)) return false;
  return true;
}

// Starts from both switches off and lays the stored values over them, leaving out the document's
// own bookkeeping fields. Other stored keys pass through to GET /trust/settings.
json trustSettingsOf(App& app, const std::string& shop) {
  json s = {{"requirePinToEdit", false}, {"pinAlsoForOwner", false}};
  if (auto d = app.shopDocRef(TRUST, shop, shop))
    for (auto& [k, v] : d->items())
      if (k != "id" && k != "tenantId" && k != "createdAt" && k != "updatedAt") s[k] = v;
  return s;
}

bool pinForSentDishCancel(App& app, const std::string& shop, const std::string& role) {
  auto t = trustSettingsOf(app, shop);
  // Compared with true itself, so a missing or non-boolean setting counts as off. With only
  // requirePinToEdit on, a captain needs the PIN and the owner does not; pinAlsoForOwner does
  // nothing alone.
  return t.value("requirePinToEdit", json()) == true && (t.value("pinAlsoForOwner", json()) == true || role != "owner");
}

// Accepts a step-up token only for the exact user, shop, purpose and subject it was made for, so
// the proof for one dish does not cancel another. The typ check keeps out other kinds of token
// signed with the same key.
bool stepUpProves(App& app, const json& token, const std::string& userId, const std::string& shop, const std::string& purpose,
                  const std::string& subject) {
  if (!token.is_string() || token.get<std::string>().size() > 2000) return false;
  auto claims = verifyJwt(token.get<std::string>(), app.signingKey(), app.nowSec());
  return claims && claims->value("typ", "") == "step_up" && claims->value("sub", "") == userId && claims->value("businessId", "") == shop &&
         claims->value("purpose", "") == purpose && claims->value("subject", "") == subject;
}

// Loads starting data; either part may be missing without affecting the other.
void seedRestaurantSettle(App& app, const std::string& shop, const json& trust, const json& restaurant) {
  if (trust.is_object()) {
    json t = trust;
    // Stored under the shop's own id, because trustSettingsOf looks it up that way.
    t["id"] = shop;
    app.putDoc(TRUST, shop, t);
  }
  if (!restaurant.is_object()) return;
  // Each stay is copied so that a missing charges list can be filled in before storing.
  for (auto s : restaurant.value("roomStays", json::array())) {
    if (!s.contains("charges")) s["charges"] = json::array();
    app.putDoc(STAYS, shop, s);
  }
}

void registerRestaurantSettle(App& app) {
  // The bills that name an order are found without reading the shop's other bills.
  app.db().exec(
      "CREATE INDEX IF NOT EXISTS docs_restaurant_bills ON docs(shop, json_extract(body,'$.restaurantOrderId')) "
      "WHERE kind='invoices' AND json_extract(body,'$.restaurantOrderId') IS NOT NULL");
  // pos.read only opens the door here: needBiller, first in each of these three handlers, decides
  // who may go on.
  app.route("POST", "/restaurant/orders/{id}/settle", settle, {true, "pos.read"});
  app.route("POST", "/restaurant/orders/{id}/charge-to-room", chargeToRoom, {true, "pos.read"});
  app.route("POST", "/restaurant/orders/{id}/undo-room-charge", undoRoomCharge, {true, "pos.read"});

  // The stays a dish can be charged to are listed by the rooms family (GET /room-stays).

  app.route("GET", "/restaurant/settings", [](Ctx& c) {
    // Null tells the caller that no discount limit is set, which differs from a limit of 0.
    json limit = nullptr;
    if (auto d = c.app.shopDocRef("restaurantSettings", c.shopId, c.shopId); d && d->value("maxDiscountBps", json()).is_number_integer())
      limit = (*d)["maxDiscountBps"];
    return json{{"maxDiscountBps", limit}};
  }, {true, "pos.read"});

  app.route("GET", "/trust/settings", [](Ctx& c) { return trustSettingsOf(c.app, c.shopId); });
}

}  // namespace dc
