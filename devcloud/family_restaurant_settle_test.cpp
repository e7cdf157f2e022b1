// The restaurant's bills over real HTTP: settling an order into one bill or a split, the table-goods
// rule and the service charge line, payments and the change, the settle taken once, room charges,
// a delivery app's order billed to the app with its GST left out of the total, and the PIN proof
// that a sent dish's cancel must carry.
#include "paper.h"
#include "restaurant_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {


struct Dish {
  const char* product;
  const char* qty;
  const char* status = "SENT";
  json seat = nullptr;
  json pricePaise = nullptr;  // the owner's own price; none: the menu's
};

class Settle : public RestaurantSuite<Settle> {
 protected:
  // A takeaway order (or a table's, when one is named) holding these dishes; the order's id, and its dishes' ids.
  static std::pair<std::string, std::vector<std::string>> order(const std::vector<Dish>& dishes, json money = json::object(),
                                                                const char* table = nullptr) {
    auto o = newId("ord_");
    json entry = {{"id", o}, {"orderType", table ? "DINE_IN" : "TAKEAWAY"}, {"tableId", table ? json(table) : json(nullptr)},
                  {"status", "OPEN"}, {"tokenNumber", 7}};
    entry.update(money);
    json items = json::array();
    std::vector<std::string> ids;
    auto kot = newId("kot_");
    for (auto& d : dishes) {
      ids.push_back(newId("dish_"));
      json e = {{"id", ids.back()}, {"orderId", o}, {"productId", d.product}, {"quantity", d.qty}, {"status", d.status},
                {"kotId", std::string(d.status) == "NEW" ? json(nullptr) : json(kot)}, {"seat", d.seat}};
      if (!d.pricePaise.is_null()) e["unitPricePaise"] = d.pricePaise;
      items.push_back(e);
    }
    json kots = json::array({{{"id", kot}, {"orderId", o}, {"kotNumber", 1}, {"stationId", "ks_an_kitchen"}, {"status", "OPEN"}}});
    synced(owner, {entry}, kots, items);
    return {o, ids};
  }
  static Reply settle(const std::string& orderId, json body = json::object(), const std::string& token = owner, httplib::Headers h = {}) {
    return cloud->post("/restaurant/orders/" + orderId + "/settle", body, token, h);
  }
  static json invoice(const std::string& id) {
    auto r = cloud->call("GET", "/invoices/" + id, "", owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  }
  static std::vector<json> billsOf(const Reply& r) {
    EXPECT_EQ(r.status, 200) << r.raw;
    auto data = r.data();  // kept: the loop reads into it
    std::vector<json> out;
    for (auto& i : data["invoices"]) out.push_back(invoice(i["id"]));
    return out;
  }
  static json line(const json& inv, const std::string& name) {
    for (auto& l : inv["lines"])
      if (l.value("name", "") == name) return l;
    return json();
  }
  static int64_t total(const std::vector<json>& bills) {
    int64_t sum = 0;
    for (auto& b : bills) sum += b["totalPaise"].get<int64_t>();
    return sum;
  }
  // Thousandths of an item over the bills.
  static int64_t quantityOf(const std::vector<json>& bills, const std::string& name) {
    int64_t sum = 0;
    for (auto& b : bills)
      if (auto l = line(b, name); l.is_object()) sum += *bill::parseQtyMillis(l["quantity"].get<std::string>());
    return sum;
  }
  static size_t invoiceCount() {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return cloud->app().listDocs("invoices", RESTAURANT_SHOP).size();
  }
  static json stored(const char* kind, const std::string& id) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return cloud->app().getShopDoc(kind, RESTAURANT_SHOP, id).value_or(json());
  }
  static void changeShop(const char* kind, const std::string& id, const std::function<void(json&)>& edit) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto d = cloud->app().getShopDoc(kind, RESTAURANT_SHOP, id).value_or(json{{"id", id}});
    edit(d);
    cloud->app().putDoc(kind, RESTAURANT_SHOP, d);
  }
};

// A bottle of water on a table bill goes at the dish rate with the restaurant's code and no cess;
// with the shop's rule overridden it keeps its own 18 % and HSN.
TEST_F(Settle, TableGoodsTakeTheDishRateUnlessTheRuleIsOverridden) {
  auto [o, dishes] = order({{"pr_an_dosa", "1"}, {"pr_an_water", "1"}});
  auto bills = billsOf(settle(o));
  ASSERT_EQ(bills.size(), 1u);
  auto& b = bills[0];
  EXPECT_EQ(b["status"], "ISSUED");
  EXPECT_TRUE(b["invoiceNumber"].is_string());
  EXPECT_EQ(b["notes"], "Token 7");
  EXPECT_EQ(b["placeOfSupplyStateCode"], "29");
  EXPECT_EQ(b["buyerSnapshot"]["displayName"], "Walk-in customer");
  auto water = line(b, "Packaged drinking water 1 L");
  EXPECT_EQ(water["gstRateBps"], 500);
  EXPECT_EQ(water["hsnCode"], "996331");
  EXPECT_EQ(water["cessPaise"], 0);
  EXPECT_EQ(line(b, "Masala dosa")["gstRateBps"], 500);
  EXPECT_EQ(b["totalPaise"], 11000);  // prices include tax: Rs 90 + Rs 20

  changeShop("businesses", RESTAURANT_SHOP, [](json& d) { d["ruleOverrides"] = json::array({"TABLE_GOODS_RATE"}); });
  auto [o2, d2] = order({{"pr_an_dosa", "1"}, {"pr_an_water", "1"}});
  auto own = billsOf(settle(o2));
  changeShop("businesses", RESTAURANT_SHOP, [](json& d) { d.erase("ruleOverrides"); });
  ASSERT_EQ(own.size(), 1u);
  water = line(own[0], "Packaged drinking water 1 L");
  EXPECT_EQ(water["gstRateBps"], 1800);
  EXPECT_EQ(water["hsnCode"], "22011010");

  // The bill's own draft keeps the rule: an edit of the issued bill prices the water the same way.
  auto patched = cloud->call("PATCH", "/invoices/" + b["id"].get<std::string>(), dumpJson({{"notes", "Table 4"}}), owner,
                             {{"X-Edit-Reason", "Table%20number"}});
  ASSERT_EQ(patched.status, 200) << patched.raw;
  EXPECT_EQ(line(patched.data(), "Packaged drinking water 1 L")["gstRateBps"], 500);
  EXPECT_EQ(patched.data()["totalPaise"], 11000);

  // A draft sent by a client cannot ask for the dish rate itself.
  auto mine = cloud->post("/invoices", {{"contactId", "ct_an_walkin"}, {"tableBill", true},
                                        {"lines", {{{"productId", "pr_an_water"}, {"quantity", "1"}}}}}, owner);
  ASSERT_EQ(mine.status, 201) << mine.raw;
  EXPECT_EQ(mine.data()["lines"][0]["gstRateBps"], 1800);
}

// The service charge is a line of its own: worked on the dishes' value after the discount, before
// GST, and taxed at the highest rate among the bill's lines.
TEST_F(Settle, ServiceChargeIsItsOwnLineAfterTheDiscount) {
  changeShop("businesses", RESTAURANT_SHOP, [](json& d) { d["ruleOverrides"] = json::array({"TABLE_GOODS_RATE"}); });
  auto [o, dishes] = order({{"pr_an_dosa", "1", "SENT", nullptr, 105000}, {"pr_an_water", "1"}},
                           {{"serviceChargeBps", 1000}, {"discountPaise", 10000}, {"discountReason", "Regular guest"}});
  auto bills = billsOf(settle(o));
  changeShop("businesses", RESTAURANT_SHOP, [](json& d) { d.erase("ruleOverrides"); });
  ASSERT_EQ(bills.size(), 1u);
  auto& b = bills[0];
  int64_t taxable = 0;
  for (auto& l : b["lines"])
    if (!l.value("isCharge", false)) taxable += l["taxableAmountPaise"].get<int64_t>();
  EXPECT_EQ(b["billDiscountAppliedPaise"], 10000);
  auto service = line(b, "Service charge");
  ASSERT_TRUE(service.is_object()) << b.dump();
  EXPECT_EQ(service["isCharge"], true);
  EXPECT_EQ(service["sacCode"], "996331");
  EXPECT_EQ(service["gstRateBps"], 1800);  // the water's, the highest on this bill
  EXPECT_EQ(service["unitPricePaise"], (taxable * 1000 + 5000) / 10000);
  EXPECT_LT(taxable, 100000 + 1695);  // the discount came off before the charge was worked
  EXPECT_EQ(service["taxableAmountPaise"], service["unitPricePaise"]);
}

// Split equally, the bills add up to the very total the table's one bill has, each dish shared out
// in full; the change of a cash bill is what was handed over less the total.
TEST_F(Settle, EqualSplitAddsUpToTheOneBill) {
  std::vector<Dish> table = {{"pr_an_thali", "2"}, {"pr_an_coffee", "1"}, {"pr_an_water", "1"}, {"pr_an_idli", "1"}};
  json money = {{"serviceChargeBps", 500}, {"discountBps", 700}, {"discountPaise", 333}, {"discountReason", "Festival"}};
  auto [one, d1] = order(table, money);
  auto [three, d3] = order(table, money);
  auto whole = billsOf(settle(one, {{"payments", {{{"mode", "CASH"}}}}, {"cashTenderedPaise", 60000}}));
  auto r = settle(three, {{"split", "EQUAL"}, {"parts", 3}, {"payModes", {"UPI", nullptr, "CARD"}}});
  auto parts = billsOf(r);
  ASSERT_EQ(whole.size(), 1u);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(total(parts), whole[0]["totalPaise"].get<int64_t>());
  for (auto [name, qty] : std::vector<std::pair<const char*, int64_t>>{
           {"South Indian thali", 2000}, {"Filter coffee", 1000}, {"Packaged drinking water 1 L", 1000}, {"Idli vada", 1000}})
    EXPECT_EQ(quantityOf(parts, name), qty) << name;
  EXPECT_EQ(line(parts[0], "South Indian thali")["quantity"], "0.667");
  for (auto& p : parts) EXPECT_TRUE(line(p, "Service charge").is_object());
  EXPECT_EQ(parts[0]["balanceDuePaise"], 0);
  EXPECT_EQ(parts[1]["balanceDuePaise"], parts[1]["totalPaise"]);
  EXPECT_EQ(parts[2]["balanceDuePaise"], 0);
  EXPECT_TRUE(r.data()["paymentError"].is_null());

  // The one bill was paid in cash: the change is what was handed over less its total.
  auto once = settle(one);
  EXPECT_EQ(once.data()["changePaise"], 60000 - whole[0]["totalPaise"].get<int64_t>());
  EXPECT_EQ(whole[0]["balanceDuePaise"], 0);
}

// By dishes each bill carries what was put on it; by seat each seat is a bill.
TEST_F(Settle, SplitByDishesAndBySeat) {
  auto [o, ids] = order({{"pr_an_thali", "2"}, {"pr_an_coffee", "1"}});
  auto bills = billsOf(settle(o, {{"split", "ITEMS"},
                                  {"bills", {{{"lines", {{{"itemId", ids[0]}, {"quantity", "1"}}, {{"itemId", ids[1]}, {"quantity", "1"}}}}},
                                             {{"lines", {{{"itemId", ids[0]}, {"quantity", "1"}}}}}}}}));
  ASSERT_EQ(bills.size(), 2u);
  EXPECT_EQ(line(bills[0], "South Indian thali")["quantity"], "1");
  EXPECT_EQ(line(bills[0], "Filter coffee")["quantity"], "1");
  EXPECT_EQ(bills[1]["lines"].size(), 1u);
  EXPECT_EQ(bills[0]["totalPaise"], 21500);
  EXPECT_EQ(bills[1]["totalPaise"], 18000);

  auto [t, seated] = order({{"pr_an_dosa", "1", "SENT", 2}, {"pr_an_idli", "1", "READY", 1}, {"pr_an_coffee", "2", "SENT", 1}}, json::object(), "rt_an_6");
  auto bySeat = billsOf(settle(t, {{"split", "SEAT"}}));
  ASSERT_EQ(bySeat.size(), 2u);
  EXPECT_EQ(bySeat[0]["totalPaise"], 14000);  // seat 1: idli and two coffees
  EXPECT_EQ(bySeat[1]["totalPaise"], 9000);   // seat 2: the dosa
  EXPECT_EQ(stored("restaurantOrders", t)["status"], "BILLED");
}

// Splits that cannot be made are refused before any bill is.
TEST_F(Settle, BadSplitsAreRefused) {
  auto [o, ids] = order({{"pr_an_thali", "2"}, {"pr_an_coffee", "1"}});
  auto [single, one] = order({{"pr_an_dosa", "1", "SENT", nullptr, 2501}});
  auto [noSeats, unseated] = order({{"pr_an_dosa", "1", "SENT", 1}, {"pr_an_idli", "1"}}, json::object(), "rt_an_7");
  json half = {{"lines", {{{"itemId", ids[0]}, {"quantity", "1"}}}}};
  json rest = {{"lines", {{{"itemId", ids[1]}, {"quantity", "1"}}}}};
  struct Case {
    std::string orderId;
    json body;
    int status;
    const char* message;
  };
  std::vector<Case> cases = {
      {o, {{"split", "EQUAL"}, {"parts", 1}}, 400, "Split into 2 to 20 bills"},
      {o, {{"split", "EQUAL"}, {"parts", 21}}, 400, "Split into 2 to 20 bills"},
      {single, {{"split", "EQUAL"}, {"parts", 2}}, 422, "Too few dishes to split that many ways"},
      {o, {{"split", "ITEMS"}, {"bills", {half, rest}}}, 422, "Every dish must be on exactly one bill, in full"},
      {o, {{"split", "ITEMS"}, {"bills", {half, {{"lines", {{{"itemId", "dish_elsewhere"}, {"quantity", "1"}}}}}}}}, 422,
       "A dish in the split is not on this order"},
      {o, {{"split", "ITEMS"}, {"bills", {half, {{"lines", json::array()}}}}}, 422, "A bill in the split has no dishes"},
      {o, {{"split", "AMOUNT"}, {"amountsPaise", {10000, 0}}}, 422, "Each bill needs an amount above zero"},
      {noSeats, {{"split", "SEAT"}}, 422, "Give every dish a seat (at least two seats), or split another way."},
  };
  auto before = invoiceCount();
  for (auto& k : cases) {
    auto r = settle(k.orderId, k.body);
    EXPECT_EQ(r.status, k.status) << k.body.dump() << r.raw;
    EXPECT_NE(r.raw.find(k.message), std::string::npos) << k.message << " / " << r.raw;
  }
  EXPECT_EQ(invoiceCount(), before);
  EXPECT_EQ(stored("restaurantOrders", o)["status"], "OPEN");

  // By amount every dish is shared in the guests' ratio.
  auto byAmount = billsOf(settle(o, {{"split", "AMOUNT"}, {"amountsPaise", {30000, 10000}}}));
  ASSERT_EQ(byAmount.size(), 2u);
  EXPECT_EQ(line(byAmount[0], "South Indian thali")["quantity"], "1.5");
  EXPECT_EQ(line(byAmount[1], "South Indian thali")["quantity"], "0.5");
}

// A second settle of a billed order, however it is sent, gives the same bills and makes none; the
// order goes back to the counters billed with its bills.
TEST_F(Settle, ASecondSettleMakesNoSecondBill) {
  auto [o, ids] = order({{"pr_an_dosa", "2"}});
  httplib::Headers key = {{"Idempotency-Key", "settle-" + o}};
  auto first = settle(o, {{"split", "NONE"}}, owner, key);
  ASSERT_EQ(first.status, 200) << first.raw;
  auto count = invoiceCount();
  auto replayed = settle(o, {{"split", "NONE"}}, owner, key);
  EXPECT_EQ(replayed.header("Idempotent-Replayed"), "true");
  auto again = settle(o, {{"split", "EQUAL"}, {"parts", 2}});
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.data()["invoices"], first.data()["invoices"]);
  EXPECT_EQ(replayed.data()["invoices"], first.data()["invoices"]);
  EXPECT_EQ(invoiceCount(), count);
  auto row = stored("restaurantOrders", o);
  EXPECT_EQ(row["status"], "BILLED");
  EXPECT_TRUE(row["billedAt"].is_string());
  EXPECT_EQ(row["invoiceIds"], json::array({first.data()["invoices"][0]["id"]}));
  EXPECT_EQ(invoice(first.data()["invoices"][0]["id"])["restaurantOrderId"], o);
}

// A bill made offline arrives through the bill push, then its order arrives billed through the
// restaurant sync: the order is taken as billed and no bill of the cloud's is made for it.
TEST_F(Settle, AnOrderBilledOfflineIsTakenWithoutASecondBill) {
  auto [o, ids] = order({{"pr_an_dosa", "1"}});
  auto draft = cloud->post("/invoices", {{"contactId", "ct_an_walkin"}, {"lines", {{{"productId", "pr_an_dosa"}, {"quantity", "1"}}}}}, owner);
  ASSERT_EQ(draft.status, 201) << draft.raw;
  ASSERT_EQ(cloud->post("/invoices/" + draft.data()["id"].get<std::string>() + "/issue", json::object(), owner).status, 200);
  auto count = invoiceCount();
  auto r = cloud->post("/restaurant/sync", {{"orders", {{{"id", o}, {"status", "BILLED"}}}}}, owner);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.data()["applied"], json::array({o}));
  EXPECT_EQ(stored("restaurantOrders", o)["status"], "BILLED");
  auto late = settle(o);
  EXPECT_EQ(late.status, 409) << late.raw;
  EXPECT_EQ(late.code(), "ORDER_CLOSED");
  EXPECT_EQ(invoiceCount(), count);
}

// A bill settled offline names its order: the cloud prices it by the table rule it was printed
// with, keeps the order on it and links it into the order's bills, whether the order came first or
// after; no second bill is taken for that order.
TEST_F(Settle, ABillMadeOfflineIsPricedAsATableBillAndLinkedToItsOrder) {
  auto offlineBill = [](const std::string& orderId, const std::string& token = owner) {
    return cloud->post("/invoices", {{"contactId", "ct_an_walkin"}, {"restaurantOrderId", orderId},
                                     {"lines", {{{"productId", "pr_an_dosa"}, {"quantity", "1"}, {"unitPricePaise", 9000}},
                                                {{"productId", "pr_an_water"}, {"quantity", "1"}, {"unitPricePaise", 2000}}}}}, token);
  };
  auto sync = [](json order) {
    auto r = cloud->post("/restaurant/sync", {{"orders", {order}}}, owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    EXPECT_TRUE(r.data()["rejected"].empty()) << r.raw;
  };

  // The order is in the cloud first: the bill joins it at once, and the order's billed sync adds nothing.
  auto [known, d1] = order({{"pr_an_dosa", "1"}, {"pr_an_water", "1"}});
  auto made = offlineBill(known);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto bill = made.data();
  std::string billId = bill["id"];
  auto water = line(bill, "Packaged drinking water 1 L");
  EXPECT_EQ(water["gstRateBps"], 500);
  EXPECT_EQ(water["hsnCode"], "996331");
  EXPECT_EQ(bill["totalPaise"], 11000);
  EXPECT_EQ(invoice(billId)["restaurantOrderId"], known);
  EXPECT_EQ(stored("restaurantOrders", known)["invoiceIds"], json::array({billId}));
  // An online settle from another counter meanwhile would make a second bill: refused.
  auto late = settle(known);
  EXPECT_EQ(late.status, 409) << late.raw;
  EXPECT_EQ(late.code(), "ORDER_BILLED");
  ASSERT_EQ(cloud->post("/invoices/" + billId + "/issue", json::object(), owner).status, 200);
  sync({{"id", known}, {"status", "BILLED"}});
  EXPECT_EQ(stored("restaurantOrders", known)["invoiceIds"], json::array({billId}));
  // An edit of the bill keeps the rule and the order, whatever the edit says.
  auto patched = cloud->call("PATCH", "/invoices/" + billId, dumpJson({{"notes", "Table 2"}, {"restaurantOrderId", nullptr}, {"tableBill", false}}),
                             owner, {{"X-Edit-Reason", "Table%20number"}});
  ASSERT_EQ(patched.status, 200) << patched.raw;
  EXPECT_EQ(line(patched.data(), "Packaged drinking water 1 L")["gstRateBps"], 500);
  EXPECT_EQ(patched.data()["restaurantOrderId"], known);

  // The bill comes before its order: taken for a restaurant, linked when the order arrives, even
  // when another counter's open copy of the order lands in between.
  auto early = newId("ord_");
  auto first = offlineBill(early);
  ASSERT_EQ(first.status, 201) << first.raw;
  EXPECT_EQ(line(first.data(), "Packaged drinking water 1 L")["gstRateBps"], 500);
  sync({{"id", early}, {"orderType", "TAKEAWAY"}, {"status", "OPEN"}});
  EXPECT_EQ(stored("restaurantOrders", early)["invoiceIds"], json::array());
  EXPECT_EQ(settle(early).code(), "ORDER_BILLED");
  sync({{"id", early}, {"status", "BILLED"}});
  EXPECT_EQ(stored("restaurantOrders", early)["invoiceIds"], json::array({first.data()["id"]}));
  auto fresh = newId("ord_");
  auto second = offlineBill(fresh);
  ASSERT_EQ(second.status, 201) << second.raw;
  sync({{"id", fresh}, {"orderType", "TAKEAWAY"}, {"status", "BILLED"}});
  EXPECT_EQ(stored("restaurantOrders", fresh)["invoiceIds"], json::array({second.data()["id"]}));

  // What is refused, before any bill is made.
  auto [roomed, d2] = order({{"pr_an_dosa", "1"}}, json::object(), "rt_an_3");
  ASSERT_EQ(cloud->post("/restaurant/orders/" + roomed + "/charge-to-room", {{"stayId", "rs_an_108"}}, owner).status, 200);
  auto twice = newId("ord_");
  ASSERT_EQ(offlineBill(twice).status, 201);
  struct Case {
    const char* what;
    Reply reply;
    int status;
    const char* code;
  };
  auto before = invoiceCount();
  std::vector<Case> cases = {
      {"a second bill for a billed order", offlineBill(known), 409, "ORDER_BILLED"},
      {"a second bill for an order billed offline", offlineBill(fresh), 409, "ORDER_BILLED"},
      {"a second bill for an order not here yet", offlineBill(twice), 409, "ORDER_BILLED"},
      {"a bill for an order charged to a room", offlineBill(roomed), 409, "ORDER_BILLED"},
      {"an order id that is not text", cloud->post("/invoices", {{"contactId", "ct_an_walkin"}, {"restaurantOrderId", 7}}, owner), 400, "FIELD_TYPE"},
      {"a shop that is not a restaurant", offlineBill(newId("ord_"), kirana), 422, "RESTAURANT_ORDER_UNKNOWN"},
      {"another shop's order", offlineBill(known, kirana), 422, "RESTAURANT_ORDER_UNKNOWN"},
  };
  for (auto& k : cases) {
    EXPECT_EQ(k.reply.status, k.status) << k.what << k.reply.raw;
    EXPECT_EQ(k.reply.code(), k.code) << k.what;
  }
  EXPECT_EQ(invoiceCount(), before);
}

// Unsent dishes, a guest's waiting QR order and a captain stop a settle; nothing is billed.
TEST_F(Settle, RefusedWhileDishesAreUnsentAndForACaptain) {
  auto [o, ids] = order({{"pr_an_dosa", "1"}, {"pr_an_idli", "1", "NEW"}});
  auto before = invoiceCount();
  auto r = settle(o);
  EXPECT_EQ(r.status, 409) << r.raw;
  EXPECT_EQ(r.code(), "DISHES_NOT_SENT");
  EXPECT_NE(r.raw.find("Send the dishes to the kitchen first."), std::string::npos);

  auto [sent, d] = order({{"pr_an_dosa", "1"}});
  auto byCaptain = settle(sent, json::object(), captain);
  EXPECT_EQ(byCaptain.status, 403) << byCaptain.raw;
  EXPECT_EQ(cloud->post("/restaurant/orders/" + sent + "/charge-to-room", {{"stayId", "rs_an_204"}}, captain).status, 403);
  EXPECT_EQ(invoiceCount(), before);
  EXPECT_EQ(stored("restaurantOrders", sent)["status"], "OPEN");
}

// A delivery app's order is one bill to the app: the GST is worked per line and stated, but the
// total, the amount due and the payment that settles it leave it out. The app's contact is made
// once and found again; a split, or anything the app's panel does not offer, is refused.
TEST_F(Settle, ADeliveryAppsOrderIsBilledToTheAppWithItsGstLeftOut) {
  json swiggy = {{"orderType", "DELIVERY"}, {"source", "SWIGGY"}, {"aggregatorOrderRef", "SW-4417"}, {"tokenNumber", nullptr}};
  auto [o, ids] = order({{"pr_an_dosa", "2"}, {"pr_an_thali", "1"}}, swiggy);
  auto bills = billsOf(settle(o, {{"split", "NONE"}}));
  ASSERT_EQ(bills.size(), 1u);
  auto b = bills[0];
  EXPECT_EQ(b["buyerSnapshot"]["displayName"], "Swiggy");
  EXPECT_EQ(b["notes"], "Swiggy order SW-4417");
  EXPECT_EQ(b["taxPaidByOperator"], true);
  EXPECT_EQ(b["operatorName"], "Swiggy");
  // Rs 360 of dishes at 5 % inside the price: the GST in it is stated per line, the rest is taxable.
  int64_t taxable = b["taxableAmountPaise"], tax = b["totalTaxPaise"];
  EXPECT_EQ(taxable + tax, 36000);
  EXPECT_NEAR(tax, 1714, 3);
  EXPECT_EQ(b["cgstPaise"].get<int64_t>() + b["sgstPaise"].get<int64_t>(), tax);
  int64_t lineTax = 0;
  for (auto& l : b["lines"]) lineTax += l["taxPaise"].get<int64_t>();
  EXPECT_EQ(lineTax, tax);
  EXPECT_EQ(b["totalPaise"].get<int64_t>(), taxable + b["roundOffPaise"].get<int64_t>());
  EXPECT_EQ(b["totalPaise"], 34300);
  EXPECT_EQ(b["balanceDuePaise"], b["totalPaise"]);

  // The printed bill says who pays the GST, beside the tax and among the declarations.
  auto printed = paper::invoicePaper(b);
  bool beside = false, declared = false;
  for (auto& t : printed.totals) beside = beside || t.label.find("section 9(5)") != std::string::npos;
  for (auto& n : printed.notes)
    for (auto& line : n.lines) declared = declared || line.find("e-commerce operator Swiggy under section 9(5)") != std::string::npos;
  EXPECT_TRUE(beside);
  EXPECT_TRUE(declared);
  EXPECT_EQ(printed.totals.back().value, paper::moneyText(34300));

  // The app's payout of that total settles the bill.
  auto pay = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 34300}, {"contactId", b["contactId"]}}, owner);
  ASSERT_EQ(pay.status, 201) << pay.raw;
  auto alloc = cloud->post("/payments/" + pay.data()["id"].get<std::string>() + "/allocate",
                           {{"allocations", {{{"invoiceId", b["id"]}, {"amountPaise", 34300}}}}}, owner);
  ASSERT_EQ(alloc.status, 200) << alloc.raw;
  EXPECT_EQ(invoice(b["id"])["balanceDuePaise"], 0);

  // The next Swiggy order goes to the same contact.
  auto [next, nextIds] = order({{"pr_an_coffee", "1"}}, swiggy);
  auto again = billsOf(settle(next));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]["contactId"], b["contactId"]);

  // A split or an extra the app's bill cannot carry: refused, nothing billed, the order still open.
  auto before = invoiceCount();
  auto [third, thirdIds] = order({{"pr_an_dosa", "2"}}, {{"orderType", "DELIVERY"}, {"source", "ZOMATO"}});
  const std::vector<std::pair<json, const char*>> refused = {
      {{{"split", "EQUAL"}, {"parts", 2}}, "APP_ORDER_SPLIT"},
      {{{"split", "SEAT"}}, "APP_ORDER_SPLIT"},
      {{{"tipPaise", 2000}}, "APP_ORDER_EXTRAS"},
      {{{"deliveryChargePaise", 3000}}, "APP_ORDER_EXTRAS"},
      {{{"packingChargePaise", 1000}}, "APP_ORDER_EXTRAS"},
      {{{"couponCode", "FIRST50"}}, "APP_ORDER_EXTRAS"},
      {{{"loyaltyPointsRedeem", 10}}, "APP_ORDER_EXTRAS"},
      {{{"payments", {{{"mode", "CASH"}}}}}, "APP_ORDER_EXTRAS"},
      {{{"contactId", "ct_an_walkin"}}, "APP_ORDER_EXTRAS"},
  };
  for (auto& [body, code] : refused) {
    auto r = settle(third, body);
    EXPECT_EQ(r.status, 400) << body.dump() << r.raw;
    EXPECT_EQ(r.code(), code) << body.dump();
  }
  EXPECT_EQ(invoiceCount(), before);
  EXPECT_EQ(stored("restaurantOrders", third)["status"], "OPEN");
  // Billed with the other app's name; the shop's own order of the same dishes keeps its GST in the total.
  auto zomato = billsOf(settle(third));
  EXPECT_EQ(zomato[0]["buyerSnapshot"]["displayName"], "Zomato");
  EXPECT_NE(zomato[0]["contactId"], b["contactId"]);
  auto [own, ownIds] = order({{"pr_an_dosa", "2"}});
  auto plain = billsOf(settle(own))[0];
  EXPECT_EQ(plain["taxPaidByOperator"], false);
  EXPECT_TRUE(plain["operatorName"].is_null());
  EXPECT_EQ(plain["totalPaise"], 18000);
  EXPECT_EQ(plain["totalPaise"].get<int64_t>(), plain["taxableAmountPaise"].get<int64_t>() + plain["totalTaxPaise"].get<int64_t>() +
                                                   plain["roundOffPaise"].get<int64_t>());
  EXPECT_EQ(plain["buyerSnapshot"]["displayName"], "Walk-in customer");
}

// A bill pushed for an app's order cannot ask for the app to pay its GST; only the cloud's own
// settle bills it that way.
TEST_F(Settle, APushedBillCannotLeaveItsGstToAnApp) {
  json d = {{"contactId", "ct_an_walkin"}, {"lines", {{{"productId", "pr_an_dosa"}, {"quantity", "1"}}}},
            {"taxPaidByOperator", true}, {"operatorName", "Swiggy"}, {"tableBill", true}};
  auto made = cloud->post("/invoices", d, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(made.data()["taxPaidByOperator"], false);
  EXPECT_EQ(made.data()["totalPaise"], 9000);
}

// The checked-in stays, a room charge that closes the order without a bill, the refusal of an
// order with a discount or service charge, and the undo.
TEST_F(Settle, ChargeToRoom) {
  auto stays = cloud->call("GET", "/room-stays?page=1&limit=50&status=CHECKED_IN", "", owner);
  ASSERT_EQ(stays.status, 200) << stays.raw;
  std::set<std::string> rooms;
  auto listed = stays.data();
  for (auto& s : listed["items"]) rooms.insert(s["roomNumber"].get<std::string>());
  EXPECT_EQ(rooms, (std::set<std::string>{"108", "204"}));
  auto limit = cloud->call("GET", "/restaurant/settings", "", owner);
  EXPECT_EQ(limit.data()["maxDiscountBps"], 1000);

  auto [o, ids] = order({{"pr_an_dosa", "2"}, {"pr_an_coffee", "1"}}, json::object(), "rt_an_8");
  auto before = invoiceCount();
  auto r = cloud->post("/restaurant/orders/" + o + "/charge-to-room", {{"stayId", "rs_an_204"}}, owner);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.data()["stayNumber"], "ST-0041");
  auto row = stored("restaurantOrders", o);
  EXPECT_EQ(row["status"], "BILLED");
  EXPECT_EQ(row["chargedToStayId"], "rs_an_204");
  auto stay = stored("roomStays", "rs_an_204");
  ASSERT_EQ(stay["charges"].size(), 1u);
  EXPECT_EQ(stay["charges"][0]["amountPaise"], 2 * 9000 + 3500);
  EXPECT_EQ(invoiceCount(), before);
  EXPECT_EQ(cloud->post("/restaurant/orders/" + o + "/charge-to-room", {{"stayId", "rs_an_204"}}, owner).data()["stayNumber"], "ST-0041");
  EXPECT_EQ(settle(o).status, 409);

  auto undo = cloud->post("/restaurant/orders/" + o + "/undo-room-charge", json::object(), owner);
  ASSERT_EQ(undo.status, 200) << undo.raw;
  EXPECT_EQ(stored("restaurantOrders", o)["status"], "OPEN");
  EXPECT_TRUE(stored("roomStays", "rs_an_204")["charges"].empty());

  auto [priced, p] = order({{"pr_an_dosa", "1"}}, {{"serviceChargeBps", 500}});
  auto refused = cloud->post("/restaurant/orders/" + priced + "/charge-to-room", {{"stayId", "rs_an_108"}}, owner);
  EXPECT_EQ(refused.status, 409) << refused.raw;
  EXPECT_NE(refused.raw.find("A room charge carries the dishes only"), std::string::npos);
  auto gone = cloud->post("/restaurant/orders/" + o + "/charge-to-room", {{"stayId", "rs_an_305"}}, owner);
  EXPECT_EQ(gone.status, 409) << gone.raw;  // checked out
}

// Under the shop's PIN rule a sent dish is cancelled only with a step-up made for that dish by the
// member who cancels it, and still fresh.
TEST_F(Settle, CancellingASentDishNeedsThePinProofOfThatDish) {
  std::string admin;
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("INSERT INTO members(user_id,shop_id,role,boxes) VALUES(?,?,?,NULL)", {"usr_ramesh", RESTAURANT_SHOP, "admin"});
    admin = cloud->app().issueTokens("usr_ramesh", RESTAURANT_SHOP)["accessToken"];
  }
  for (auto& t : {owner, admin}) ASSERT_EQ(cloud->call("PUT", "/auth/app-lock", dumpJson({{"pin", "4321"}}), t).status, 200);
  auto proofFor = [](const std::string& token, const std::string& subject) {
    auto r = cloud->post("/auth/step-up/pin", {{"pin", "4321"}, {"purpose", "restaurant.cancelDish"}, {"subject", subject}}, token);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data().value("stepUpToken", "");
  };
  auto [o, d] = order({{"pr_an_dosa", "1"}, {"pr_an_dosa", "1"}, {"pr_an_dosa", "1"}, {"pr_an_dosa", "1"}, {"pr_an_dosa", "1"},
                       {"pr_an_dosa", "1"}, {"pr_an_idli", "1"}});
  std::string expired;
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    expired = signJwt({{"sub", "usr_ramesh"}, {"businessId", RESTAURANT_SHOP}, {"typ", "step_up"}, {"purpose", "restaurant.cancelDish"},
                       {"subject", d[2]}, {"exp", cloud->app().nowSec() - 1}}, cloud->app().signingKey());
  }
  struct Case {
    const char* what;
    std::string dish;
    json proof;
    bool applied;
  };
  std::vector<Case> cases = {
      {"no proof", d[0], nullptr, false},
      {"a proof for another dish", d[1], proofFor(admin, d[0]), false},
      {"an expired proof", d[2], expired, false},
      {"another member's proof", d[3], proofFor(owner, d[3]), false},
      {"a session token", d[4], admin, false},
      {"the proof of this dish", d[5], proofFor(admin, d[5]), true},
  };
  for (auto& k : cases) {
    json e = {{"id", k.dish}, {"orderId", o}, {"productId", "pr_an_dosa"}, {"quantity", "1"}, {"status", "VOID"}, {"voidReason", "Spilled"}};
    if (!k.proof.is_null()) e["pinProof"] = k.proof;
    auto r = cloud->post("/restaurant/sync", {{"items", {e}}}, admin);
    ASSERT_EQ(r.status, 200) << r.raw;
    if (k.applied) {
      EXPECT_EQ(r.data()["applied"], json::array({k.dish})) << k.what << r.raw;
    } else {
      ASSERT_EQ(r.data()["rejected"].size(), 1u) << k.what << r.raw;
      EXPECT_EQ(r.data()["rejected"][0]["reason"], "Type your app-lock PIN again to cancel this dish") << k.what;
    }
  }
  auto items = stored("restaurantOrders", o)["items"];
  EXPECT_EQ(items[5]["status"], "VOID");
  EXPECT_EQ(items[0]["status"], "SENT");

  // The owner is not asked unless the shop says so too.
  json e = {{"id", d[6]}, {"orderId", o}, {"productId", "pr_an_idli"}, {"quantity", "1"}, {"status", "VOID"}, {"voidReason", "Spilled"}};
  EXPECT_EQ(cloud->post("/restaurant/sync", {{"items", {e}}}, owner).data()["applied"], json::array({d[6]}));
  auto trust = cloud->call("GET", "/trust/settings", "", admin);
  EXPECT_EQ(trust.data()["requirePinToEdit"], true);
  EXPECT_EQ(trust.data()["pinAlsoForOwner"], false);
}

}  // namespace
