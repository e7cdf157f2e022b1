// Factory production: the recipe's checks, a run that moves stock exactly as counted by hand and is
// put back whole when cancelled, the typed use and loss, a work order's job cost and balance, a
// dispatch that makes a challan and takes the goods out, and the roles.
#include "family_factory.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

// Checks the factory sums first by direct calls, then the whole feature by requests to the running
// server. The fixture builds the same small shop for each server test: two materials, one finished
// item and a recipe, and the tests then produce, dispatch or cancel and compare the stock with
// figures worked out by hand. Requests and replies carry quantities as text in whole units, while
// stockOf reads thousandths from the inventory, so "62.5" in a reply is 62500 in a stock check.
// Within a test the steps build on each other, so moving one changes the figures expected after
// it.
TEST(FactorySums, QuantitiesRunsAndWastageAsCountedByHand) {
  struct Case { const char* text; int64_t want; };
  // The smallest and the largest quantity are both here: one thousandth, and ten whole digits with
  // three decimals.
  for (auto k : {Case{"1", 1000}, Case{"2.5", 2500}, Case{"0.001", 1}, Case{"9999999999.999", 9999999999999}})
    EXPECT_EQ(factory::qtyMillis(k.text), k.want) << k.text;
  // Each text breaks one rule: zero in two spellings, a fourth decimal, an eleventh whole digit, a
  // sign, an exponent, nothing at all, and a point with no digit before or after it.
  for (auto bad : {"0", "0.000", "1.2345", "12345678901", "-1", "1e3", "", ".5", "5."}) EXPECT_FALSE(factory::qtyMillis(bad).has_value()) << bad;
  EXPECT_EQ(factory::millisText(2500), "2.5");
  EXPECT_EQ(factory::millisText(-1000), "-1");
  EXPECT_EQ(factory::millisText(10), "0.01");
  // 2.5 a batch of 4, for a run of 100: 62.5; a third of 1 over 3 rounds half up.
  EXPECT_EQ(factory::scaled(2500, 100000, 4000), 62500);
  // The exact results are 333.33 and 666.67, one on each side of the half. Cutting off the
  // fraction would pass the first and fail the second, so the pair is needed to prove the
  // rounding.
  EXPECT_EQ(factory::scaled(1000, 1000, 3000), 333);
  EXPECT_EQ(factory::scaled(2000, 1000, 3000), 667);
  // 2.5 % of 62.5 is 1.5625, kept as 1.563; 10,000 points is all of it.
  EXPECT_EQ(factory::wastageOf(62500, 250), 1563);
  EXPECT_EQ(factory::wastageOf(62500, 10000), 62500);
}

class Factory : public Devcloud {
 protected:
  // Creates a product and returns its id. An opening of "0" posts no movement at all, and a
  // purchase price of 0 is left out of the request, so the item has no cost rather than a cost of
  // zero. The status is checked with EXPECT because ASSERT can't be used in a function that
  // returns a value.
  static std::string item(const std::string& name, const char* opening, int64_t purchasePaise) {
    json b = {{"name", name}, {"unit", "KGS"}, {"sellingPricePaise", 10000}, {"defaultGstRateBps", 500}};
    if (purchasePaise > 0) b["purchasePricePaise"] = purchasePaise;
    auto r = send("POST", "/products", b);
    EXPECT_EQ(r.status, 201) << r.raw;
    auto id = r.data().value("id", "");
    if (std::string(opening) != "0") ok("POST", "/stock-movements", {{"productId", id}, {"type", "OPENING"}, {"quantityDelta", opening}});
    return id;
  }
  // Reads the inventory row directly, under the lock, so a stock check does not depend on the
  // replies being tested. An item without a row counts as 0.
  static int64_t stockOf(const std::string& pid) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto row = cloud->app().getShopDoc("inventory", "biz_ganesh", "inv_" + pid);
    return row ? row->value("onHandMillis", int64_t(0)) : 0;
  }
  // Namkeen: a batch of 4 kg takes 2.5 kg besan at 2.5 % wastage and 1 kg oil without.
  struct Shop { std::string besan, oil, namkeen, bom; };
  static Shop namkeenShop() {
    // The braces are evaluated from left to right, so the items exist before the recipe below
    // refers to their ids. The oil has no purchase price on purpose: the work order test counts it
    // as an uncosted line.
    Shop s{item("Besan", "500", 8000), item("Cooking oil", "200", 0), item("Namkeen", "0", 0), ""};
    // Besan comes before oil here, and the tests pick plan, shortage and report lines by position,
    // so changing this order breaks them.
    auto saved = ok("PUT", "/manufacturing/boms", {{"productId", s.namkeen}, {"outputQty", "4"}, {"notes", "Masala mix"},
                                                  {"lines", {{{"productId", s.besan}, {"quantity", "2.5"}, {"wastageBps", 250}},
                                                             {{"productId", s.oil}, {"quantity", "1"}}}}});
    s.bom = saved.value("id", "");
    return s;
  }
};

TEST_F(Factory, ARecipeRefusesItselfAndTwiceAndSavingAgainChangesItInPlace) {
  auto s = namkeenShop();
  auto line = [](const std::string& pid, const char* q) { return json{{"productId", pid}, {"quantity", q}}; };
  struct Case { json lines; int status; const char* code; };
  // The wastage of 10001 is one point above the whole, and the empty list shows that a recipe
  // needs at least one line.
  const Case cases[] = {
      {json::array({line(s.namkeen, "1")}), 422, "BOM_SELF"},
      {json::array({line(s.besan, "1"), line(s.besan, "2")}), 422, "BOM_DUPLICATE"},
      {json::array({line(s.besan, "0")}), 400, "FIELD_VALUE"},
      {json::array({{{"productId", s.besan}, {"quantity", "1"}, {"wastageBps", 10001}}}), 400, "FIELD_VALUE"},
      {json::array(), 400, "FIELD_VALUE"},
  };
  for (auto& k : cases) {
    auto r = send("PUT", "/manufacturing/boms", {{"productId", s.namkeen}, {"outputQty", "4"}, {"lines", k.lines}});
    EXPECT_EQ(r.status, k.status) << k.lines.dump() << r.raw;
    EXPECT_EQ(r.code(), k.code) << k.lines.dump();
  }
  // 10000 points is the highest wastage accepted. The save names the same product, so it must
  // replace the lines and the batch size while the recipe keeps its id.
  ok("PUT", "/manufacturing/boms", {{"productId", s.namkeen}, {"outputQty", "10"}, {"lines", {{{"productId", s.besan}, {"quantity", "6"}, {"wastageBps", 10000}}}}});
  auto all = ok("GET", "/manufacturing/boms")["items"];
  // ASSERT stops the test here, since the checks below index the first element.
  ASSERT_EQ(all.size(), 1u) << "one recipe per item";
  EXPECT_EQ(all[0]["id"], s.bom);
  EXPECT_EQ(all[0]["outputQty"], "10");
  EXPECT_EQ(all[0]["productName"], "Namkeen");
  EXPECT_EQ(all[0]["lines"][0]["wastageBps"], 10000);
  EXPECT_EQ(all[0]["lines"][0]["name"], "Besan");
}

TEST_F(Factory, ARunOf100TakesTheRecipeAndItsWastageOutBringsTheGoodsInAndCancelPutsItAllBack) {
  auto s = namkeenShop();
  // By hand: besan 2.5 x 100 / 4 = 62.5, wastage 2.5 % of it = 1.5625 -> 1.563; oil 1 x 100 / 4 = 25.
  auto p = ok("GET", "/manufacturing/boms/" + s.bom + "/plan?quantity=100");
  // Besan gives two lines, its use and its loss, and oil one, because a material without wastage
  // gets no loss line.
  ASSERT_EQ(p["lines"].size(), 3u) << p.dump();
  EXPECT_EQ(p["lines"][0]["kind"], "CONSUME");
  EXPECT_EQ(p["lines"][0]["quantity"], "62.5");
  EXPECT_EQ(p["lines"][1]["kind"], "WASTAGE");
  EXPECT_EQ(p["lines"][1]["quantity"], "1.563");
  EXPECT_EQ(p["lines"][2]["quantity"], "25");
  EXPECT_TRUE(p["shortages"].empty());
  // 900 would take besan 562.5 + 14.063 of the 500 there is, and oil 225 of the 200.
  auto big = ok("GET", "/manufacturing/boms/" + s.bom + "/plan?quantity=900");
  // A shortage joins use and loss of the same item: 562.5 + 14.063 - 500 = 76.563 for besan, and
  // 225 - 200 = 25 for oil.
  ASSERT_EQ(big["shortages"].size(), 2u) << big.dump();
  EXPECT_EQ(big["shortages"][0]["name"], "Besan");
  EXPECT_EQ(big["shortages"][0]["short"], "76.563");
  EXPECT_EQ(big["shortages"][1]["name"], "Cooking oil");
  EXPECT_EQ(big["shortages"][1]["short"], "25");

  // No lines are typed, so the use and loss come from the recipe. The scrap goes the other way and
  // adds 0.5 of oil back to the stock.
  auto made = ok("POST", "/manufacturing/production", {{"productId", s.namkeen}, {"quantity", "100"}, {"batchNo", "B-7"},
                                                      {"scrap", {{{"productId", s.oil}, {"quantity", "0.5"}}}}});
  EXPECT_EQ(made["number"].get<std::string>().rfind("PRD/", 0), 0u);
  EXPECT_TRUE(made["warnings"]["shortages"].empty());
  EXPECT_EQ(stockOf(s.besan), 500000 - 62500 - 1563);
  EXPECT_EQ(stockOf(s.oil), 200000 - 25000 + 500);
  EXPECT_EQ(stockOf(s.namkeen), 100000);
  auto id = made["id"].get<std::string>();
  auto entry = ok("GET", "/manufacturing/production/" + id);
  EXPECT_EQ(entry["status"], "POSTED");
  EXPECT_EQ(entry["lines"].size(), 5u) << entry.dump();

  // A reason of spaces alone counts as none.
  EXPECT_EQ(send("POST", "/manufacturing/production/" + id + "/cancel", {{"reason", "  "}}).status, 400) << "no reason, nothing moves";
  EXPECT_EQ(stockOf(s.namkeen), 100000);
  ok("POST", "/manufacturing/production/" + id + "/cancel", {{"reason", "Wrong batch"}});
  EXPECT_EQ(stockOf(s.besan), 500000);
  EXPECT_EQ(stockOf(s.oil), 200000);
  EXPECT_EQ(stockOf(s.namkeen), 0);
  // The second cancel must fail on the entry's status, or the materials would be added to the
  // stock twice.
  EXPECT_EQ(send("POST", "/manufacturing/production/" + id + "/cancel", {{"reason", "Again"}}).status, 409);
  EXPECT_EQ(stockOf(s.besan), 500000) << "a second cancel puts nothing back twice";
  auto listed = ok("GET", "/manufacturing/production")["items"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["status"], "CANCELLED");
  EXPECT_EQ(ok("GET", "/manufacturing/production/" + id)["cancelReason"], "Wrong batch");
}

TEST_F(Factory, TypedUseAndLossMoveWhatWasTypedAndTheReportShowsTheDifference) {
  // Typed lines replace the recipe's amounts and are not added to them, so the expected loss of
  // 0.125 is not taken out either.
  auto s = namkeenShop();
  // 8 kg: the recipe says besan 5 (+0.125 loss) and oil 2; the floor used 5.5 besan, no loss, 2 oil.
  ok("POST", "/manufacturing/production", {{"productId", s.namkeen}, {"quantity", "8"},
                                          {"lines", {{{"kind", "CONSUME"}, {"productId", s.besan}, {"quantity", "5.5"}},
                                                     {{"kind", "CONSUME"}, {"productId", s.oil}, {"quantity", "2"}}}}});
  EXPECT_EQ(stockOf(s.besan), 500000 - 5500);
  EXPECT_EQ(stockOf(s.oil), 200000 - 2000);
  auto other = item("Salt", "10", 0);
  auto stray = send("POST", "/manufacturing/production", {{"productId", s.namkeen}, {"quantity", "8"},
                                                         {"lines", {{{"kind", "CONSUME"}, {"productId", other}, {"quantity", "1"}}}}});
  // The refusal covers the entry as a whole: the namkeen stays at the 8 kg of the first run, and
  // the report below counts one entry.
  EXPECT_EQ(stray.status, 422) << "a material outside the recipe";
  EXPECT_EQ(stockOf(s.namkeen), 8000) << "the refused entry moved nothing";

  auto rep = ok("GET", "/manufacturing/report");
  ASSERT_EQ(rep["items"].size(), 1u) << rep.dump();
  auto& it = rep["items"][0];
  EXPECT_EQ(it["entries"], 1);
  EXPECT_EQ(it["made"], "8");
  EXPECT_EQ(it["materials"][0]["used"], "5.5");
  // The standard is the recipe's use without its wastage: 2.5 x 8 / 4 = 5. Using 5.5 is 0.5 more,
  // a tenth of the standard, hence 1000 basis points.
  EXPECT_EQ(it["materials"][0]["standard"], "5");
  EXPECT_EQ(it["materials"][0]["difference"], "+0.5");
  EXPECT_EQ(it["materials"][0]["differenceBps"], 1000);
  EXPECT_EQ(it["materials"][0]["wastage"], "0");
  EXPECT_EQ(it["materials"][1]["difference"], "0");
  EXPECT_TRUE(ok("GET", "/manufacturing/report?from=2000-01-01&to=2000-01-31")["items"].empty());
}

TEST_F(Factory, AWorkOrderCountsItsJobCostBalanceAndDispatchesByHand) {
  auto s = namkeenShop();
  auto order = ok("POST", "/manufacturing/work-orders", {{"contactId", "ct_mehta"}, {"productId", s.namkeen}, {"quantity", "40"}, {"customerRef", "PO-19"}});
  auto path = "/manufacturing/work-orders/" + order["id"].get<std::string>();
  // 40 kg: besan 25 at Rs 80 = Rs 2,000, its wastage 0.625 at Rs 80 = Rs 50; oil has no price.
  ok("POST", "/manufacturing/production", {{"productId", s.namkeen}, {"quantity", "40"}, {"workOrderId", order["id"]}});
  ok("POST", path + "/costs", {{"kind", "LABOUR"}, {"description", "Two karigars"}, {"amountPaise", 60000}});
  // This cost is added only to be deleted, so otherPaise must come out as 0 below.
  auto other = ok("POST", path + "/costs", {{"kind", "OTHER"}, {"description", "Gas"}, {"amountPaise", 10000}});
  ok("DELETE", path + "/costs/" + other["id"].get<std::string>());
  EXPECT_EQ(send("POST", path + "/costs", {{"kind", "LABOUR"}, {"description", "x"}, {"amountPaise", 100}}).status, 400);

  auto wo = ok("GET", path);
  EXPECT_EQ(wo["cost"]["materialPaise"], 200000);
  EXPECT_EQ(wo["cost"]["wastagePaise"], 5000);
  EXPECT_EQ(wo["cost"]["labourPaise"], 60000);
  EXPECT_EQ(wo["cost"]["otherPaise"], 0);
  // 200000 + 5000 + 60000 = 265000 paise, and over 40 units that is 6625 each. The oil adds
  // nothing to the sum and is reported in uncostedLines, so a reader can tell that the total is
  // incomplete.
  EXPECT_EQ(wo["cost"]["totalPaise"], 265000);
  EXPECT_EQ(wo["cost"]["perUnitPaise"], 6625) << "Rs 2,650 over 40";
  EXPECT_EQ(wo["cost"]["uncostedLines"], 1);
  EXPECT_EQ(wo["balance"]["made"], "40");
  EXPECT_EQ(wo["runs"].size(), 1u);

  // One thousandth over the order is enough to be refused.
  EXPECT_EQ(send("POST", path + "/dispatch", {{"quantity", "40.001"}}).status, 422) << "more than is left to send";
  EXPECT_EQ(send("POST", path + "/dispatch", {{"quantity", "5"}, {"ewayBillNumber", "12345"}}).status, 400);
  auto sent = ok("POST", path + "/dispatch", {{"quantity", "30"}, {"vehicleNo", "gj01ab1234"}});
  EXPECT_EQ(sent["challanNumber"].get<std::string>().rfind("DC/", 0), 0u);
  EXPECT_EQ(stockOf(s.namkeen), 10000);
  auto challan = ok("GET", "/delivery-challans/" + sent["challanId"].get<std::string>());
  EXPECT_EQ(challan["status"], "DISPATCHED");
  EXPECT_EQ(challan["lines"][0]["quantity"], "30");
  wo = ok("GET", path);
  // toSend is the ordered 40 less the 30 sent, and inHand is the 40 made less the same 30. They
  // agree here only because the order was made in full.
  EXPECT_EQ(wo["balance"]["toSend"], "10");
  EXPECT_EQ(wo["balance"]["inHand"], "10");
  EXPECT_EQ(wo["dispatches"][0]["vehicleNo"], "GJ01AB1234");

  // Cancelling a dispatch has to undo three things together: the stock, the challan's status and
  // the order's balance.
  ok("POST", path + "/dispatches/" + sent["id"].get<std::string>() + "/cancel", {{"reason", "Truck broke down"}});
  EXPECT_EQ(stockOf(s.namkeen), 40000);
  EXPECT_EQ(ok("GET", "/delivery-challans/" + sent["challanId"].get<std::string>())["status"], "CANCELLED");
  EXPECT_EQ(ok("GET", path)["balance"]["toSend"], "40");

  auto report = ok("GET", "/manufacturing/work-orders/report");
  EXPECT_EQ(report["openCount"], 1);
  EXPECT_EQ(report["totalCostPaise"], 265000);
  ok("POST", path + "/close");
  // The order still has 40 to send and 40 in stock, so the refusal comes from its being closed and
  // not from the quantity.
  EXPECT_EQ(send("POST", path + "/dispatch", {{"quantity", "1"}}).status, 409) << "a closed order takes nothing more";
  EXPECT_EQ(send("POST", "/manufacturing/production", {{"productId", s.namkeen}, {"quantity", "1"}, {"workOrderId", order["id"]}}).status, 409);
  EXPECT_TRUE(ok("GET", "/manufacturing/work-orders?status=OPEN")["items"].empty());
}

TEST_F(Factory, StaffMayTakeOrdersButNotMoveStockByRecipesOrProduction) {
  auto s = namkeenShop();
  auto r = send("POST", "/manufacturing/production", {{"productId", s.namkeen}, {"quantity", "4"}}, staff);
  EXPECT_EQ(r.status, 403) << r.raw;
  EXPECT_EQ(send("PUT", "/manufacturing/boms", {{"productId", s.namkeen}, {"outputQty", "1"}, {"lines", {{{"productId", s.oil}, {"quantity", "1"}}}}}, staff).status, 403);
  EXPECT_EQ(send("GET", "/manufacturing/boms", json::object(), staff).status, 200);
  EXPECT_EQ(send("POST", "/manufacturing/work-orders", {{"contactId", "ct_mehta"}, {"productId", s.namkeen}, {"quantity", "1"}}, staff).status, 201);
  EXPECT_EQ(send("GET", "/manufacturing/boms", json::object(), "").status, 401);
  // The refused production left no trace in the stock.
  EXPECT_EQ(stockOf(s.namkeen), 0);
}
