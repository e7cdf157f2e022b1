// The restaurant's reports over real HTTP, from orders sent and settled through the counters' own
// calls: the menu value of settled tables by dish, India-time hour and order type, with cancelled
// bills left out and credit notes taken off; cancelled dishes; ingredients by recipe; the file
// export; role and input checks; and another shop's orders never showing.
#include "restaurant_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {


struct Dish {
  const char* product;
  const char* qty;
  const char* status = "SENT";
  const char* voidReason = nullptr;
};

// The stored time of an India-time moment: the day's hh:mm less 5:30.
std::string istMoment(const std::string& day, int hh, int mm) {
  int minutes = hh * 60 + mm - 330;
  std::string d = minutes < 0 ? dayBefore(day, 1) : day;
  minutes = (minutes + 1440) % 1440;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%sT%02d:%02d:00.000Z", d.c_str(), minutes / 60, minutes % 60);
  return buf;
}

class RestaurantReports : public RestaurantSuite<RestaurantReports> {
 protected:
  static void SetUpTestSuite() {
    RestaurantSuite::SetUpTestSuite();
    today = cloud->app().todayIst();
    early = dayBefore(today, 10);

    // Water stands in for an ingredient: a quarter litre in each dosa, a tenth in each coffee.
    ok("PUT", "/restaurant/recipes/pr_an_dosa", {{"lines", {{{"ingredientProductId", "pr_an_water"}, {"quantity", "0.250"}}}}});
    ok("PUT", "/restaurant/recipes/pr_an_coffee", {{"lines", {{{"ingredientProductId", "pr_an_water"}, {"quantity", "0.1"}}}}});

    // Table 1 at 13:05: 2 dosa (Rs 90) and 3 coffee (Rs 35) = Rs 285 before its 10% discount; an
    // idli cancelled before it was sent.
    auto t1 = order(owner, "DINE_IN", {{"pr_an_dosa", "2"}, {"pr_an_coffee", "3"}, {"pr_an_idli", "1", "VOID", "Guest changed the order"}},
                    {{"discountBps", 1000}});
    settled(RESTAURANT_SHOP, owner, t1, istMoment(today, 13, 5));
    // A takeaway at 13:40: a dosa and a biryani (Rs 240); the dosa comes back on a credit note.
    auto t2 = order(owner, "TAKEAWAY", {{"pr_an_dosa", "1"}, {"pr_an_biryani", "1"}});
    auto bill2 = settled(RESTAURANT_SHOP, owner, t2, istMoment(today, 13, 40));
    creditBack(bill2, "Masala dosa", "1");
    // A takeaway whose bill is cancelled: left out.
    auto t3 = order(owner, "TAKEAWAY", {{"pr_an_coffee", "2"}});
    auto bill3 = settled(RESTAURANT_SHOP, owner, t3, istMoment(today, 14, 0));
    auto cancel = cloud->post("/invoices/" + bill3 + "/cancel", {{"reason", "Wrong table"}}, owner);
    EXPECT_EQ(cancel.status, 200) << cancel.raw;
    // A delivery at 20:30, split in two equal bills: 2 idli (Rs 70) = Rs 140, one order.
    auto t4 = order(owner, "DELIVERY", {{"pr_an_idli", "2"}});
    settled(RESTAURANT_SHOP, owner, t4, istMoment(today, 20, 30), {{"split", "EQUAL"}, {"parts", 2}});
    // Just after midnight India time (the day before in UTC): a coffee, hour 00 of today.
    auto t5 = order(owner, "TAKEAWAY", {{"pr_an_coffee", "1"}});
    settled(RESTAURANT_SHOP, owner, t5, istMoment(today, 0, 10));
    // Ten days ago: a biryani.
    auto t6 = order(owner, "TAKEAWAY", {{"pr_an_biryani", "1"}});
    settled(RESTAURANT_SHOP, owner, t6, istMoment(early, 19, 0));
    // Another shop's takeaway today.
    auto k1 = order(kirana, "TAKEAWAY", {{"pr_sugar", "2"}});
    settled("biz_ganesh", kirana, k1, istMoment(today, 13, 10));
  }
  inline static std::string today, early;

  static json ok(const char* method, const std::string& path, const json& body, const std::string& token = "") {
    auto r = cloud->call(method, path, dumpJson(body), token.empty() ? owner : token);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << path << " " << r.raw;
    return r.data();
  }

  static std::string order(const std::string& token, const char* type, const std::vector<Dish>& dishes,
                           json money = json::object()) {
    auto o = newId("ord_");
    bool table = std::string(type) == "DINE_IN";
    json entry = {{"id", o}, {"orderType", type}, {"tableId", table ? json("rt_an_1") : json(nullptr)}, {"status", "OPEN"}};
    entry.update(money);
    auto kot = newId("kot_");
    json items = json::array();
    for (auto& d : dishes) {
      bool sent = std::string(d.status) == "SENT";
      json e = {{"id", newId("dish_")}, {"orderId", o}, {"productId", d.product}, {"quantity", d.qty}, {"status", d.status},
                {"kotId", sent ? json(kot) : json(nullptr)}};
      if (d.voidReason) e["voidReason"] = d.voidReason;
      items.push_back(e);
    }
    json kots = json::array({{{"id", kot}, {"orderId", o}, {"kotNumber", 1}, {"status", "OPEN"}}});
    synced(token, {entry}, kots, items);
    return o;
  }

  // Settles the order and sets the moment it was settled, so that the hours and days are known; its first bill.
  static std::string settled(const std::string& shop, const std::string& token, const std::string& orderId, const std::string& at,
                             json body = json::object()) {
    auto r = cloud->post("/restaurant/orders/" + orderId + "/settle", body, token);
    EXPECT_EQ(r.status, 200) << r.raw;
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto o = cloud->app().getShopDoc("restaurantOrders", shop, orderId);
    EXPECT_TRUE(o.has_value());
    (*o)["billedAt"] = at;
    cloud->app().putDoc("restaurantOrders", shop, *o);
    return r.data()["invoices"][0]["id"];
  }

  static void creditBack(const std::string& invoiceId, const std::string& dish, const char* qty) {
    auto inv = ok("GET", "/invoices/" + invoiceId, json(nullptr));
    std::string lineId;
    for (auto& l : inv["lines"])
      if (l.value("name", "") == dish) lineId = l["id"];
    ASSERT_FALSE(lineId.empty()) << inv.dump();
    auto n = ok("POST", "/credit-notes", {{"originalInvoiceId", invoiceId}, {"reason", "Sent back"},
                                          {"lines", {{{"originalInvoiceLineId", lineId}, {"quantity", qty}}}}});
    ok("POST", "/credit-notes/" + n["id"].get<std::string>() + "/issue", json::object());
  }

  static Reply report(const std::string& path, const std::string& from, const std::string& to, const std::string& token = "") {
    return cloud->call("GET", path + "?from=" + from + "&to=" + to, "", token.empty() ? owner : token);
  }
};

TEST_F(RestaurantReports, TodaysFiguresAreTheMenuValueOfStandingBillsLessCreditNotes) {
  auto r = report("/restaurant/reports", today, today);
  ASSERT_EQ(r.status, 200) << r.raw;
  auto d = r.data();
  // Coffee 3 + 1 (the cancelled bill's 2 left out); dosa 2 + 1 - 1 back; idli 2; biryani 1. Most sold
  // first, equal quantities by value.
  json best = json::array();
  for (auto& b : d["bestSellers"]) best.push_back({b["name"], b["quantity"], b["valuePaise"]});
  EXPECT_EQ(best, json::parse(R"([["Filter coffee","4",14000],["Masala dosa","2",18000],["Idli vada","2",14000],["Chicken biryani","1",24000]])"));
  // 00:10 the coffee; 13:05 and 13:40 table 1 (Rs 285, before its discount) and the takeaway less its
  // dosa (Rs 240); 20:30 the split delivery as one order.
  EXPECT_EQ(d["byHour"], json::parse(R"([{"hour":0,"orders":1,"valuePaise":3500},{"hour":13,"orders":2,"valuePaise":52500},{"hour":20,"orders":1,"valuePaise":14000}])"));
  EXPECT_EQ(d["byOrderType"], json::parse(R"([{"orderType":"DINE_IN","orders":1,"valuePaise":28500},{"orderType":"TAKEAWAY","orders":2,"valuePaise":27500},{"orderType":"DELIVERY","orders":1,"valuePaise":14000}])"));
  ASSERT_EQ(d["voids"].size(), 1u) << d["voids"].dump();
  EXPECT_EQ(d["voids"][0]["name"], "Idli vada");
  EXPECT_EQ(d["voids"][0]["quantity"], "1");
  EXPECT_EQ(d["voids"][0]["reason"], "Guest changed the order");
  EXPECT_EQ(d["voids"][0]["voidedAt"].get<std::string>().substr(0, 10).size(), 10u);
  EXPECT_EQ(d.dump().find("Sugar"), std::string::npos);
}

TEST_F(RestaurantReports, ThePeriodIsIndiaTimeDays) {
  auto ten = report("/restaurant/reports", early, early).data();
  EXPECT_EQ(ten["bestSellers"], json::parse(R"([{"productId":"pr_an_biryani","name":"Chicken biryani","quantity":"1","valuePaise":24000}])"));
  EXPECT_EQ(ten["byHour"], json::parse(R"([{"hour":19,"orders":1,"valuePaise":24000}])"));
  EXPECT_TRUE(ten["voids"].empty());
  // The day before today holds nothing: the coffee at 00:10 India time is today's, though its UTC day is yesterday.
  auto yesterday = report("/restaurant/reports", dayBefore(today, 1), dayBefore(today, 1)).data();
  EXPECT_TRUE(yesterday["bestSellers"].empty()) << yesterday.dump();
  auto month = report("/restaurant/reports", dayBefore(today, 29), today).data();
  int64_t orders = 0, value = 0;
  for (auto& t : month["byOrderType"]) orders += t["orders"].get<int64_t>(), value += t["valuePaise"].get<int64_t>();
  EXPECT_EQ(orders, 5);
  EXPECT_EQ(value, 28500 + 27500 + 14000 + 24000);
}

TEST_F(RestaurantReports, IngredientsUsedFollowTheRecipesOfBilledDishesLessReturns) {
  auto r = report("/restaurant/reports/ingredients", today, today);
  ASSERT_EQ(r.status, 200) << r.raw;
  auto items = r.data()["items"];
  ASSERT_EQ(items.size(), 1u) << items.dump();
  // Dosa 2 x 0.250 + coffee 4 x 0.1.
  EXPECT_EQ(items[0]["productId"], "pr_an_water");
  EXPECT_EQ(items[0]["usedQuantity"], "0.9");
  EXPECT_EQ(items[0]["unit"], "NOS");
  json onHand;
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto inv = cloud->app().getShopDoc("inventory", RESTAURANT_SHOP, "inv_pr_an_water");
    onHand = inv ? inv->value("quantityOnHand", json()) : json();
  }
  EXPECT_EQ(items[0]["onHandQuantity"], onHand);
  EXPECT_EQ(items[0]["low"], false);
  EXPECT_TRUE(report("/restaurant/reports/ingredients", early, early).data()["items"].empty());
}

TEST_F(RestaurantReports, TheExportHoldsEveryTableAsCsvOrPdf) {
  auto csv = cloud->call("GET", "/restaurant/reports/export?from=" + today + "&to=" + today + "&format=csv", "", owner);
  ASSERT_EQ(csv.status, 200) << csv.raw;
  EXPECT_EQ(csv.raw.rfind("\xEF\xBB\xBF\"Best-selling dishes\"", 0), 0u) << csv.raw;
  for (auto line : {"\"Filter coffee\",\"4\",\"140.00\"", "\"13:00\",\"2\",\"525.00\"", "\"Dine-in\",\"1\",\"285.00\"",
                    "\"Packaged drinking water 1 L\",\"0.9\",\"NOS\"", "\"Idli vada\",\"1\",\"Guest changed the order\""})
    EXPECT_NE(csv.raw.find(line), std::string::npos) << line << "\n" << csv.raw;
  EXPECT_EQ(csv.raw.find("\xEF\xBB\xBF", 3), std::string::npos);
  // The dosa's water has no purchase price yet.
  EXPECT_NE(csv.raw.find("\"Masala dosa\",\"\",\"90.00\",\"\",\"Packaged drinking water 1 L\""), std::string::npos) << csv.raw;
  auto pdf = cloud->call("GET", "/restaurant/reports/export?from=" + today + "&to=" + today + "&format=pdf", "", owner);
  ASSERT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.rfind("%PDF", 0), 0u);
  EXPECT_NE(pdf.raw.find("Filter coffee | 4 | 140.00"), std::string::npos);
}

TEST_F(RestaurantReports, AnotherShopSeesOnlyItsOwnOrders) {
  auto d = report("/restaurant/reports", today, today, kirana).data();
  EXPECT_EQ(d["bestSellers"].size(), 1u) << d.dump();
  EXPECT_EQ(d["bestSellers"][0]["productId"], "pr_sugar");
  EXPECT_EQ(d["byOrderType"], json::parse(R"([{"orderType":"TAKEAWAY","orders":1,"valuePaise":8800}])"));
  EXPECT_TRUE(d["voids"].empty());
  EXPECT_TRUE(report("/restaurant/reports/ingredients", today, today, kirana).data()["items"].empty());
  auto csv = cloud->call("GET", "/restaurant/reports/export?from=" + today + "&to=" + today + "&format=csv", "", kirana);
  EXPECT_EQ(csv.raw.find("Filter coffee"), std::string::npos);
}

TEST_F(RestaurantReports, CaptainsAndBadPeriodsAreRefused) {
  for (auto path : {"/restaurant/reports", "/restaurant/reports/ingredients"})
    EXPECT_EQ(report(path, today, today, captain).status, 403) << path;
  EXPECT_EQ(cloud->call("GET", "/restaurant/reports/export?from=" + today + "&to=" + today + "&format=csv", "", captain).status, 403);
  EXPECT_EQ(cloud->call("GET", "/restaurant/reports/food-cost", "", captain).status, 403);
  EXPECT_EQ(cloud->call("GET", "/restaurant/reports?from=" + today + "&to=" + today).status, 401);
  struct Bad { std::string query, message; };
  for (auto& b : std::vector<Bad>{{"to=" + today, "Give the from day as YYYY-MM-DD"},
                                  {"from=" + today, "Give the to day as YYYY-MM-DD"},
                                  {"from=2026-02-30&to=2026-03-01", "from must be a day YYYY-MM-DD"},
                                  {"from=" + today + "&to=" + early, "The first day comes after the last day"},
                                  {"from=2024-01-01&to=2025-06-01", "Ask for at most 366 days at a time"}}) {
    auto r = cloud->call("GET", "/restaurant/reports?" + b.query, "", owner);
    EXPECT_EQ(r.status, 400) << b.query;
    EXPECT_EQ(r.body.value("error", ""), b.message) << r.raw;
  }
  auto xlsx = cloud->call("GET", "/restaurant/reports/export?from=" + today + "&to=" + today + "&format=xlsx", "", owner);
  EXPECT_EQ(xlsx.status, 400);
  EXPECT_EQ(xlsx.body.value("error", ""), "format must be csv or pdf");
}

}  // namespace
