// The kitchen's stock over real HTTP: billed dishes take their recipe's ingredients out of stock
// (settle, counter and offline bills alike; combos through their dishes; a cancel gives them
// back), wastage, supplier challans, the day's consumption sheet, one shop's data kept from
// another, and a captain kept out.
#include "restaurant_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {


// Bills, wastes and receives kitchen stock through the same HTTP calls a client makes, then checks
// what is left of each ingredient. Each test creates its own products, puts stock in and sets
// recipes before billing, because an issue can only take what the recipe then says. Results are
// read two ways: onHand looks straight into the app's store and gives thousandths of a unit, while
// sheetRow asks for the consumption sheet, whose quantities are decimal strings. The helpers are
// static and share the suite's one cloud, so tests look only at products they made themselves,
// told apart by a letter in the name.
class KitchenStock : public RestaurantSuite<KitchenStock> {
 protected:
  // Keys in extra are merged over the name and unit, so a caller can add fields or replace those
  // two. The check is EXPECT and not ASSERT because ASSERT cannot be used in a function that
  // returns a value.
  static std::string item(const std::string& name, const char* unit, json extra = json::object()) {
    json body = {{"name", name}, {"unit", unit}};
    body.update(extra);
    auto r = cloud->post("/products", body, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"];
  }
  // A dish sells at 22000 paise with 5% GST (500 basis points) already inside the price. It gets
  // no stock of its own here, which is why tests can expect its stock to read 0.
  static std::string dish(const std::string& name) {
    return item(name, "PLT", {{"hsnCode", "996331"}, {"sellingPricePaise", 22000}, {"defaultGstRateBps", 500}, {"priceIncludesTax", true}});
  }
  // A failed ASSERT leaves only this helper; the calling test goes on and then fails at its own
  // stock checks.
  static void stockIn(const std::string& pid, const char* qty) {
    auto r = cloud->post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {{{"productId", pid}, {"quantity", qty}}}}}, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
  }
  // Quantities are per one dish, in the ingredient's own unit, so "0.200" of a KGS product is 200
  // g. Calling this again for the same dish changes its recipe for later bills.
  static void recipe(const std::string& d, json lines) {
    auto r = cloud->call("PUT", "/restaurant/recipes/" + d, dumpJson({{"lines", lines}}), owner);
    ASSERT_EQ(r.status, 200) << r.raw;
  }
  // Five kilos read as 5000. A product with no inventory row reads as 0, so this cannot tell one
  // never stocked from one used up.
  static int64_t onHand(const std::string& pid) {
    // The guard lives until the return, so both the lookup and the reading of the row happen under
    // the app's lock.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto row = cloud->app().getShopDoc("inventory", RESTAURANT_SHOP, "inv_" + pid);
    return row ? row->value("onHandMillis", int64_t(0)) : 0;
  }
  // A counter bill of these lines, issued; offline: on this device's number line.
  static std::string counterBill(json lines, const std::string& device = "") {
    json d = {{"contactId", "ct_an_walkin"}, {"lines", lines}};
    json ask = json::object();
    httplib::Headers h;
    // The device has to be registered first, because the reply carries the series, number format
    // and next number that its offline bill must use.
    if (!device.empty()) {
      auto reg = cloud->post("/devices/register", {{"deviceId", device}, {"platform", "DESK"}, {"label", "Kitchen PC"}, {"app", "counter"}}, owner);
      EXPECT_EQ(reg.status, 200) << reg.raw;
      auto line = reg.data()["offlineLine"];
      int64_t n = line["nextNumber"];
      d["series"] = line["series"];
      // The number is rendered on this side, as a device without a connection would do, and sent
      // along with the sequence it came from.
      ask = {{"offline", {{"sequence", n}, {"number", bill::renderNumber(line["numberFormat"], line["fiscalYear"], n, line["series"])}}}};
      // This header tells the issue call which device the number line belongs to. For an ordinary
      // counter bill the headers and the ask both stay empty.
      h = {{"X-Device-Id", device}};
    }
    // A bill is made in two calls, first the invoice and then its issue. The id is returned so
    // that a test can edit, cancel or credit the bill afterwards.
    auto made = cloud->post("/invoices", d, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    std::string id = made.data()["id"];
    auto issued = cloud->call("POST", "/invoices/" + id + "/issue", dumpJson(ask), owner, h);
    EXPECT_EQ(issued.status, 200) << issued.raw;
    return id;
  }
  // A takeaway order of these dishes sent to the kitchen and settled into one issued bill.
  static void settled(const std::string& product, const char* qty) {
    // The ids are made here, before anything is sent, so that the kot and the item can point at
    // the order and at each other.
    auto o = newId("ord_"), k = newId("kot_");
    json order = {{"id", o}, {"orderType", "TAKEAWAY"}, {"tableId", nullptr}, {"status", "OPEN"}, {"tokenNumber", 3}};
    json kots = json::array({{{"id", k}, {"orderId", o}, {"kotNumber", 1}, {"stationId", "ks_an_kitchen"}, {"status", "OPEN"}}});
    json items = json::array({{{"id", newId("dish_")}, {"orderId", o}, {"productId", product}, {"quantity", qty}, {"status", "SENT"},
                               {"kotId", k}, {"seat", nullptr}}});
    // The order, kot and item must be in the cloud before the settle call, which names the order
    // only by its id.
    synced(owner, {order}, kots, items);
    auto s = cloud->post("/restaurant/orders/" + o + "/settle", json::object(), owner);
    ASSERT_EQ(s.status, 200) << s.raw;
  }
  // No day is sent, so the tests rely on the default sheet covering the movements they have just
  // made. A product that is not on the sheet comes back as null json, which callers test with
  // is_object or is_null.
  static json sheetRow(const std::string& pid, const std::string& token = owner) {
    auto r = cloud->call("GET", "/restaurant/reports/consumption", "", token);
    EXPECT_EQ(r.status, 200) << r.raw;
    auto data = r.data();  // kept: the loop reads into it
    for (auto& i : data["items"])
      if (i["productId"] == pid) return i;
    return json();
  }
};

// 200 g of paneer a dish, billed five times by settle, the counter and an offline bill: a kilo
// used on the day and a kilo less in stock; the dish's own stock never moves.
TEST_F(KitchenStock, BilledDishesTakeTheirRecipeOutOfStockOnEveryPath) {
  auto paneer = item("Paneer (kitchen A)", "KGS", {{"purchasePricePaise", 40000}});
  auto tikka = dish("Paneer tikka A");
  stockIn(paneer, "5");
  recipe(tikka, {{{"ingredientProductId", paneer}, {"quantity", "0.200"}}});

  settled(tikka, "2");
  counterBill({{{"productId", tikka}, {"quantity", "2"}}});
  counterBill({{{"productId", tikka}, {"quantity", "1"}}}, "kitchen-offline-a");
  // 5000 - (2 + 2 + 1) * 200 = 4000, so each of the three paths has to take its share exactly
  // once.
  EXPECT_EQ(onHand(paneer), 4000);
  EXPECT_EQ(onHand(tikka), 0);

  auto row = sheetRow(paneer);
  // Stop here if the row is missing: indexing null json by a key turns it into an object of nulls,
  // and every line below would fail without saying why.
  ASSERT_TRUE(row.is_object());
  EXPECT_EQ(row["name"], "Paneer (kitchen A)");
  EXPECT_EQ(row["unit"], "KGS");
  // The stock came in on the same day, so the sheet opens at 0 and its columns must add up: 0 + 5
  // - 1 - 0 = 4. Quantities are written without trailing zeros.
  EXPECT_EQ(row["opening"], "0");
  EXPECT_EQ(row["received"], "5");
  EXPECT_EQ(row["used"], "1");
  EXPECT_EQ(row["wasted"], "0");
  EXPECT_EQ(row["closing"], "4");
  EXPECT_TRUE(sheetRow(tikka).is_null()) << "a dish with a recipe holds no stock of its own";
}

// A cancelled bill gives back what its issue took, even after the recipe changed; an edited
// one takes its new quantity.
TEST_F(KitchenStock, ACancelOrEditGivesBackWhatTheIssueTook) {
  auto rice = item("Rice (kitchen B)", "KGS");
  auto biryani = dish("Biryani B");
  stockIn(rice, "10");
  recipe(biryani, {{{"ingredientProductId", rice}, {"quantity", "0.25"}}});
  auto id = counterBill({{{"productId", biryani}, {"quantity", "4"}}});
  // Four plates at 0.25 kg take 1 kg: 10000 - 1000 = 9000.
  EXPECT_EQ(onHand(rice), 9000);

  // Editing an issued bill sends its reason in a header, not in the body.
  auto edited = cloud->call("PATCH", "/invoices/" + id, dumpJson({{"lines", {{{"productId", biryani}, {"quantity", "2"}}}}}), owner,
                            {{"X-Edit-Reason", "Two sent back"}});
  ASSERT_EQ(edited.status, 200) << edited.raw;
  // The first four plates are given back and two are taken: 10000 - 2 * 250 = 9500. Taking the new
  // quantity on top of the old would leave 8500.
  EXPECT_EQ(onHand(rice), 9500);

  // The recipe grows from 0.25 to 1 kg while the bill still stands. A cancel worked out from the
  // new recipe would give back 2 kg and leave 11500, so the 10000 below shows that the amount
  // really taken is what returns.
  recipe(biryani, {{{"ingredientProductId", rice}, {"quantity", "1"}}});
  auto cancelled = cloud->post("/invoices/" + id + "/cancel", {{"reason", "Order cancelled"}}, owner);
  ASSERT_EQ(cancelled.status, 200) << cancelled.raw;
  EXPECT_EQ(onHand(rice), 10000);
  // The sheet's used figure is net of what was given back, so a cancelled bill leaves no trace in
  // it.
  EXPECT_EQ(sheetRow(rice)["used"], "0");
}

// A dish sent back on a credit note does not come back into stock (its ingredients were used);
// bottled goods on the same bill do.
TEST_F(KitchenStock, AReturnedDishIsNotStockAgain) {
  auto paneer = item("Paneer (kitchen H)", "KGS");
  auto soda = item("Soda (kitchen H)", "NOS", {{"hsnCode", "22021010"}, {"sellingPricePaise", 4000}, {"defaultGstRateBps", 1800}});
  auto tikka = dish("Paneer tikka H");
  stockIn(paneer, "3");
  stockIn(soda, "10");
  recipe(tikka, {{{"ingredientProductId", paneer}, {"quantity", "0.2"}}});
  auto id = counterBill({{{"productId", tikka}, {"quantity", "2"}}, {{"productId", soda}, {"quantity", "2"}}});
  // 3000 - 2 * 200 = 2600 and 10000 - 2 * 1000 = 8000. These are ASSERTs because the checks after
  // the credit note only mean something from this starting point.
  ASSERT_EQ(onHand(paneer), 2600);
  ASSERT_EQ(onHand(soda), 8000);
  // A credit note line names the line of the original bill: ln_1 is the dish and ln_2 the soda, in
  // the order they were billed above. One of each goes back.
  auto made = cloud->post("/credit-notes", {{"originalInvoiceId", id}, {"reason", "Sent back"},
                                            {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "1"}}, {{"originalInvoiceLineId", "ln_2"}, {"quantity", "1"}}}}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto issued = cloud->post("/credit-notes/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  // Neither the dish nor its paneer moves, while the one soda sent back takes 8000 to 9000.
  EXPECT_EQ(onHand(tikka), 0);
  EXPECT_EQ(onHand(paneer), 2600);
  EXPECT_EQ(onHand(soda), 9000);
}

// A thali of two dishes takes both recipes' ingredients, times the thalis billed.
TEST_F(KitchenStock, ACombosBillTakesTheIngredientsOfItsDishes) {
  auto dal = item("Toor dal (kitchen C)", "KGS"), rice = item("Rice (kitchen C)", "KGS");
  auto plain = dish("Plain rice C"), tadka = dish("Dal tadka C"), thali = dish("Thali C");
  stockIn(dal, "2");
  stockIn(rice, "2");
  recipe(plain, {{{"ingredientProductId", rice}, {"quantity", "0.150"}}});
  recipe(tadka, {{{"ingredientProductId", dal}, {"quantity", "0.1"}}, {{"ingredientProductId", rice}, {"quantity", "0.02"}}});
  // A part's quantity is per thali, so one thali is one plain rice and two dal tadkas.
  auto combo = cloud->call("PUT", "/restaurant/combos/" + thali,
                           dumpJson({{"parts", {{{"dishProductId", plain}, {"quantity", "1"}}, {{"dishProductId", tadka}, {"quantity", "2"}}}}}), owner);
  ASSERT_EQ(combo.status, 200) << combo.raw;
  counterBill({{{"productId", thali}, {"quantity", "3"}}});
  // One thali uses 150 of rice from the plain rice and 2 * 20 = 40 from the two tadkas, 190 in
  // all; three thalis take 570 and leave 1430. Rice is in both recipes, so the shares must be
  // added together.
  EXPECT_EQ(onHand(rice), 2000 - 3 * (150 + 40));
  // Each thali has two tadkas at 100 of dal, so three thalis take 600 and leave 1400.
  EXPECT_EQ(onHand(dal), 2000 - 3 * 200);
  EXPECT_EQ(onHand(plain), 0);
  EXPECT_EQ(sheetRow(dal)["used"], "0.6");
}

// Wastage of raw stock and of a cooked dish: the dish's ingredients leave, the reply names them,
// the sheet shows them wasted and the losses report counts them.
TEST_F(KitchenStock, WastageLowersStockAndShowsInTheFigures) {
  auto paneer = item("Paneer (kitchen D)", "KGS", {{"purchasePricePaise", 40000}});
  auto butter = item("Butter (kitchen D)", "KGS");
  auto tikka = dish("Paneer tikka D");
  stockIn(paneer, "2");
  stockIn(butter, "1");
  recipe(tikka, {{{"ingredientProductId", paneer}, {"quantity", "0.2"}}, {{"ingredientProductId", butter}, {"quantity", "0.02"}}});

  auto raw = cloud->post("/restaurant/wastage", {{"kind", "SPOILED"}, {"lines", {{{"productId", paneer}, {"quantity", "0.300"}}}},
                                                 {"note", "  left out overnight "}}, owner);
  ASSERT_EQ(raw.status, 201) << raw.raw;
  EXPECT_TRUE(raw.data()["itcReview"].get<bool>()) << "a regular GST shop reverses its credit";
  EXPECT_EQ(raw.data()["items"][0]["name"], "Paneer (kitchen D)");
  // Sent as "0.300" and answered as "0.3": quantities come back without trailing zeros.
  EXPECT_EQ(raw.data()["items"][0]["quantity"], "0.3");
  EXPECT_EQ(onHand(paneer), 1700);

  auto cooked = cloud->post("/restaurant/wastage", {{"kind", "COOKED_DISH"}, {"lines", {{{"productId", tikka}, {"quantity", "2"}}}},
                                                    {"note", nullptr}}, owner);
  ASSERT_EQ(cooked.status, 201) << cooked.raw;
  // Two wasted plates become two ingredient rows in the recipe's line order, 2 * 0.2 = 0.4 of
  // paneer and 2 * 0.02 = 0.04 of butter. The checks below go by position.
  auto items = cooked.data()["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["name"], "Paneer (kitchen D)");
  EXPECT_EQ(items[0]["quantity"], "0.4");
  EXPECT_EQ(items[1]["name"], "Butter (kitchen D)");
  EXPECT_EQ(items[1]["quantity"], "0.04");
  EXPECT_EQ(onHand(paneer), 1300);
  EXPECT_EQ(onHand(tikka), 0);

  auto row = sheetRow(paneer);
  // Both entries count, 0.3 raw and 0.4 through the dish. Waste stays out of the used column but
  // still lowers the closing: 2 - 0.7 = 1.3.
  EXPECT_EQ(row["wasted"], "0.7");
  EXPECT_EQ(row["used"], "0");
  EXPECT_EQ(row["closing"], "1.3");
  auto losses = cloud->call("GET", "/inventory/reports/losses", "", owner).data();
  int64_t wastedPaise = 0;
  for (auto& r : losses["byReason"])
    if (r["reason"] == "WASTAGE") wastedPaise += r["valuePaise"].get<int64_t>();
  // 0.7 kg of paneer at 40000 paise a kilo is 28000; the butter was given no purchase price. The
  // sum covers all WASTAGE rows of the shop's report, so other wastage of priced stock in this
  // shop would change the figure.
  EXPECT_EQ(wastedPaise, 28000) << losses.dump();
}

// A supplier's challan puts its goods into stock now and is listed among today's challans; the
// same challan twice, a dish with a recipe, and bad lines are refused with a reason.
TEST_F(KitchenStock, AChallanPutsGoodsIntoStockOnce) {
  auto milk = item("Milk (kitchen E)", "LTR"), curd = item("Curd (kitchen E)", "KGS");
  auto lassi = dish("Lassi E");
  // The lassi gets a recipe so that it can stand as a refused challan line further down.
  recipe(lassi, {{{"ingredientProductId", curd}, {"quantity", "0.25"}}});
  // The blanks around the number are dropped before it is kept, as the reply below shows.
  auto r = cloud->post("/restaurant/challans", {{"challanNumber", " DC-771 "}, {"supplierName", "Nandini Dairy"},
                                                 {"lines", {{{"productId", milk}, {"quantity", "20"}}, {{"productId", curd}, {"quantity", "4.5"}}}}}, owner);
  ASSERT_EQ(r.status, 201) << r.raw;
  EXPECT_EQ(r.data()["challanNumber"], "DC-771");
  EXPECT_EQ(r.data()["items"].size(), 2u);
  EXPECT_EQ(onHand(milk), 20000);
  EXPECT_EQ(onHand(curd), 4500);
  EXPECT_EQ(sheetRow(milk)["received"], "20");

  // The day comes from the app's own India date, so the test does not depend on the time zone of
  // the machine it runs on.
  auto today = cloud->call("GET", "/restaurant/challans?day=" + cloud->app().todayIst(), "", owner);
  ASSERT_EQ(today.status, 200) << today.raw;
  bool listed = false;
  auto listedToday = today.data();
  for (auto& ch : listedToday["items"])
    if (ch["label"] == "Challan DC-771 · Nandini Dairy") listed = ch["items"].size() == 2;
  EXPECT_TRUE(listed) << today.raw;
  EXPECT_TRUE(cloud->call("GET", "/restaurant/challans?day=2020-01-01", "", owner).data()["items"].empty());

  // This second challan lists only the milk, so it is refused for its number and supplier and not
  // for having the same lines.
  auto again = cloud->post("/restaurant/challans", {{"challanNumber", "DC-771"}, {"supplierName", "Nandini Dairy"},
                                                     {"lines", {{{"productId", milk}, {"quantity", "20"}}}}}, owner);
  EXPECT_EQ(again.status, 409) << again.raw;
  EXPECT_EQ(onHand(milk), 20000);

  auto line = [&](const std::string& pid, const char* q) { return json::array({{{"productId", pid}, {"quantity", q}}}); };
  // Each body is paired with the field that its refusal must name. A number of blanks counts as
  // missing, eight whole digits are too many, and so are four decimals.
  for (auto& [body, field] : std::vector<std::pair<json, std::string>>{
           {{{"challanNumber", "  "}, {"lines", line(milk, "1")}}, "challanNumber"},
           {{{"challanNumber", "DC-1"}, {"lines", json::array()}}, "lines"},
           {{{"challanNumber", "DC-1"}, {"lines", line(lassi, "1")}}, "productId"},
           {{{"challanNumber", "DC-1"}, {"lines", line(milk, "0.000")}}, "quantity"},
           {{{"challanNumber", "DC-1"}, {"lines", line(milk, "12345678")}}, "quantity"},
           {{{"challanNumber", "DC-1"}, {"lines", line(milk, "1.2345")}}, "quantity"},
           {{{"challanNumber", "DC-1"}, {"lines", line("pr_nowhere", "1")}}, "productId"},
       }) {
    auto bad = cloud->post("/restaurant/challans", body, owner);
    EXPECT_EQ(bad.status, 400) << body.dump();
    EXPECT_FALSE(bad.body.value("error", "").empty()) << bad.raw;
    EXPECT_EQ(bad.body["details"].value("field", ""), field) << bad.raw;
  }
  // Seven whole digits and three decimals are still accepted, and so is a challan without a
  // supplier. This comes last because it adds to the milk's stock, which is checked above.
  EXPECT_EQ(cloud->post("/restaurant/challans", {{"challanNumber", "DC-2"}, {"lines", line(milk, "1234567.125")}}, owner).status, 201);
}

// Wastage refuses an unknown kind and bad lines; the sheet refuses a day after today.
TEST_F(KitchenStock, BadWastageAndDaysAreRefused) {
  auto oil = item("Oil (kitchen F)", "LTR");
  auto line = json::array({{{"productId", oil}, {"quantity", "1"}}});
  // The line itself is well formed, so the unknown kind is the only thing wrong here.
  EXPECT_EQ(cloud->post("/restaurant/wastage", {{"kind", "LOST"}, {"lines", line}}, owner).status, 400);
  EXPECT_EQ(cloud->post("/restaurant/wastage", {{"kind", "SPILLED"}, {"lines", json::array({{{"productId", oil}, {"quantity", "0"}}})}}, owner).status, 400);
  json many = json::array();
  for (int i = 0; i < 51; i++) many.push_back({{"productId", oil}, {"quantity", "1"}});
  EXPECT_EQ(cloud->post("/restaurant/wastage", {{"kind", "SPILLED"}, {"lines", many}}, owner).status, 400);
  // Oil was never stocked and all three requests were refused, so its stock must still read 0.
  EXPECT_EQ(onHand(oil), 0);
  EXPECT_EQ(cloud->call("GET", "/restaurant/reports/consumption?day=2999-01-01", "", owner).status, 400);
  EXPECT_EQ(cloud->call("GET", "/restaurant/reports/consumption?day=yesterday", "", owner).status, 400);
  // A past day without movements is not an error; it answers with an empty list.
  EXPECT_TRUE(cloud->call("GET", "/restaurant/reports/consumption?day=2020-01-01", "", owner).data()["items"].empty());
}

// Another shop sees none of this shop's sheet or challans and cannot touch its items; a captain
// may not keep or read kitchen stock.
TEST_F(KitchenStock, OtherShopsAndCaptainsAreKeptOut) {
  auto ghee = item("Ghee (kitchen G)", "KGS");
  // Stocking through a challan gives both the sheet and the challan list something that must stay
  // hidden.
  ASSERT_EQ(cloud->post("/restaurant/challans", {{"challanNumber", "G-1"}, {"lines", {{{"productId", ghee}, {"quantity", "3"}}}}}, owner).status, 201);

  auto theirs = cloud->call("GET", "/restaurant/reports/consumption", "", kirana);
  ASSERT_EQ(theirs.status, 200) << theirs.raw;
  // The whole raw reply is searched for the product's id, so a leak in any field would be found,
  // not just one in the item list.
  EXPECT_EQ(theirs.raw.find(ghee), std::string::npos);
  EXPECT_EQ(cloud->call("GET", "/restaurant/challans", "", kirana).raw.find("G-1"), std::string::npos);
  // To the other shop this product does not exist, so it gets a 400 for a bad line.
  EXPECT_EQ(cloud->post("/restaurant/wastage", {{"kind", "SPOILED"}, {"lines", {{{"productId", ghee}, {"quantity", "1"}}}}}, kirana).status, 400);
  EXPECT_EQ(onHand(ghee), 3000);

  auto lines = json::array({{{"productId", ghee}, {"quantity", "1"}}});
  // The captain is refused with 403 on both writes and both reads, and the 3 kg of ghee must be
  // untouched at the end.
  EXPECT_EQ(cloud->post("/restaurant/wastage", {{"kind", "SPOILED"}, {"lines", lines}}, captain).status, 403);
  EXPECT_EQ(cloud->post("/restaurant/challans", {{"challanNumber", "G-2"}, {"lines", lines}}, captain).status, 403);
  EXPECT_EQ(cloud->call("GET", "/restaurant/reports/consumption", "", captain).status, 403);
  EXPECT_EQ(cloud->call("GET", "/restaurant/challans", "", captain).status, 403);
  EXPECT_EQ(onHand(ghee), 3000);
}

}  // namespace
