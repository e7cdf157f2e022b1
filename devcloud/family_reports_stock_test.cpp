// The stock summary's kept item figures against a full recount of every item: after each write of
// a mixed run through the ordinary calls (items made, edited and removed, stock in and out, counts,
// transfers, sales, returns, supplier bills, challans), and over stored records of odd shapes. And
// the sale bills of a period are read in the order of their index, never sorted apart.
#include "family_reports.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Direct writes with putDoc go to this shop, and the stock-value answers are compared with its
// recount, so it has to be the shop the owner's token belongs to.
const char* const SHOP = "biz_ganesh";

// All seven figures go into one named JSON text, so a single comparison covers them and a failure
// prints both sides with the field that differs.
std::string figuresText(const StockFigures& f) {
  return json{{"products", f.products}, {"value", f.value}, {"valued", f.valued}, {"missing", f.missing},
              {"low", f.low}, {"out", f.out}, {"negative", f.negative}}.dump();
}

// Kept and counted alike for each basis with and without GST, in both demo shops.
void expectKeptEqualsRecount(App& app, const std::string& step) {
  // Held over both readings, so no write can fall between the kept row and the recount. Some
  // callers already hold this mutex, which works because it is recursive.
  std::lock_guard<std::recursive_mutex> g(app.mu());
  // Both shops are read after every step, since a record that moves has to leave one total and
  // enter the other. A share left behind would show only in the shop that was not written last.
  for (auto shop : {SHOP, "biz_sai"})
    for (bool sale : {false, true})
      for (bool gst : {false, true})
        EXPECT_EQ(figuresText(keptStockFigures(app, shop, sale, gst)), figuresText(countedStockFigures(app, shop, sale, gst)))
            << "after " << step << " in " << shop << (sale ? ", sale price" : ", purchase price") << (gst ? " with GST" : "");
}

// Writes go through HTTP calls as the owner, so the triggers run on the records the server itself
// stores. The readings go straight to the App behind the same server.
struct StockTotals : Devcloud {
  using Devcloud::cloud, Devcloud::owner;
  // A null body is sent as an empty request, which the DELETE step relies on. The status check is
  // an EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
  // the step goes on with whatever data came back.
  static json ok(const std::string& method, const std::string& path, const json& body) {
    auto r = cloud->call(method, path, body.is_null() ? "" : dumpJson(body), owner);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << ": " << r.raw;
    return r.data();
  }
  static json post(const std::string& path, const json& body) { return ok("POST", path, body); }
};

TEST_F(StockTotals, KeptFiguresEqualARecountAfterEveryKindOfWrite) {
  auto& c = *cloud;
  expectKeptEqualsRecount(c.app(), "the seed");
  // The odd price leaves a remainder to round: 2.333 kg at 45,001 paise is 104,987.333, kept as
  // 104,987; 12% GST on that is 12,598.44, kept as 12,598, giving 117,585.
  std::string ghee = post("/products", {{"name", "Kept Ghee"}, {"unit", "KG"}, {"hsnCode", "0405"}, {"purchasePricePaise", 45'001}, {"sellingPricePaise", 52'003},
                                        {"defaultGstRateBps", 1'200}})["id"];
  // Jaggery is given no purchase price and salt no selling price, so an item in stock can be
  // valued on one basis and missing on the other.
  std::string jaggery = post("/products", {{"name", "Kept Jaggery"}, {"unit", "KG"}, {"hsnCode", "1701"}, {"sellingPricePaise", 9'000}})["id"];
  std::string salt = post("/products", {{"name", "Kept Salt"}, {"unit", "PCS"}, {"hsnCode", "2501"}, {"purchasePricePaise", 2'000}})["id"];
  expectKeptEqualsRecount(c.app(), "items made");

  // The steps run in this order and build on each other: the reorder level of 5 is set while ghee
  // has little stock, salt goes below zero before its supplier bill, and jaggery is removed last
  // because the stock count still names it.
  std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"stock in", [&] { post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {{{"productId", ghee}, {"quantity", "2.333"}},
                                                                                            {{"productId", jaggery}, {"quantity", "4"}}}}}); }},
      {"stock out", [&] { post("/inventory/stock-entries", {{"direction", "OUT"}, {"lines", {{{"productId", jaggery}, {"quantity", "1.5"}}}}}); }},
      {"an adjustment below zero", [&] { post("/stock-movements", {{"productId", salt}, {"type", "ADJUSTMENT"}, {"quantityDelta", "-3"}}); }},
      {"a reorder level", [&] { ok("PATCH", "/inventory-items/inv_" + ghee, {{"reorderLevel", "5"}}); }},
      {"a price changed", [&] { ok("PATCH", "/products/" + ghee, {{"purchasePricePaise", 47'777}, {"defaultGstRateBps", 500}}); }},
      {"a price taken off", [&] { ok("PATCH", "/products/" + jaggery, {{"sellingPricePaise", nullptr}}); }},
      {"a sale", [&] {
         // Two items on one bill bear on two stock records, each with its own share in the shop's
         // total.
         auto bill = post("/invoices", draft("ct_mehta", json::array({{{"productId", ghee}, {"quantity", "1"}}, {{"productId", "pr_tea"}, {"quantity", "2"}}})));
         post("/invoices/" + bill["id"].get<std::string>() + "/issue", json::object());
       }},
      {"a sale cancelled", [&] {
         auto bill = post("/invoices", draft("ct_mehta", json::array({{{"productId", "pr_sugar"}, {"quantity", "3"}}})));
         std::string id = bill["id"];
         post("/invoices/" + id + "/issue", json::object());
         post("/invoices/" + id + "/cancel", {{"reason", "Entered twice"}});
       }},
      {"a return", [&] {
         auto bill = post("/invoices", draft("ct_mehta", json::array({{{"productId", "pr_tea"}, {"quantity", "3"}}})));
         std::string id = bill["id"];
         post("/invoices/" + id + "/issue", json::object());
         // The note refers to the bill's first line by its id, ln_1, and takes back one of the
         // three packets.
         auto note = post("/credit-notes", {{"originalInvoiceId", id}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "1"}}}}});
         post("/credit-notes/" + note["id"].get<std::string>() + "/issue", json::object());
       }},
      {"a supplier bill", [&] {
         post("/purchases/bills", {{"billDate", c.app().todayIst()}, {"vendorName", "Shah Wholesale Traders"}, {"contactId", "ct_shah"}, {"billNumber", "KS-1"},
                                   {"lines", {{{"productId", salt}, {"description", "Salt"}, {"quantity", "10"}, {"unitCostPaise", 1'900}, {"gstRateBps", 500}}}}});
       }},
      {"a transfer between godowns", [&] {
         // The figures read one onHandMillis for the item and know nothing of godowns, so stock
         // put into a godown or moved between two must still leave kept and counted alike.
         std::string back = post("/godowns", {{"name", "Kept back room"}})["id"];
         std::string front = post("/godowns", {{"name", "Kept front"}})["id"];
         post("/inventory/stock-entries", {{"direction", "IN"}, {"godownId", back}, {"lines", {{{"productId", ghee}, {"quantity", "2"}}}}});
         post("/inventory/transfers", {{"fromGodownId", back}, {"toGodownId", front}, {"lines", {{{"productId", ghee}, {"quantity", "1"}}}}});
       }},
      {"a stock count posted", [&] {
         std::string id = post("/inventory/counts", {{"scope", "ALL"}})["id"];
         // Ghee is counted at 7.5, above its reorder level of 5. An item is low only while its
         // stock is above zero and at or under the level, and 7,500 millis against 5,000 is not.
         ok("PUT", "/inventory/counts/" + id + "/lines", {{"lines", {{{"productId", ghee}, {"countedQty", "7.5"}}, {{"productId", jaggery}, {"countedQty", "0.5"}}}}});
         post("/inventory/counts/" + id + "/post", json::object());
       }},
      {"a challan sent", [&] {
         std::string id = post("/delivery-challans", {{"contactId", "ct_mehta"}, {"reason", "JOB_WORK"}, {"lines", {{{"productId", "pr_atta"}, {"quantity", "2"}}}}})["id"];
         post("/delivery-challans/" + id + "/dispatch", json::object());
       }},
      {"an item removed", [&] { ok("DELETE", "/products/" + jaggery, nullptr); }},
  };
  // Comparing after each step names the write that parted the two. One comparison at the end could
  // miss two errors that cancel out.
  for (auto& [name, step] : steps) {
    step();
    expectKeptEqualsRecount(c.app(), name);
  }

  // The summary answers what the recount says, whatever it was asked.
  for (auto q : {"", "?withGst=true", "?basis=sale", "?basis=sale&withGst=true", "?rows=true"}) {
    auto r = c.call("GET", std::string("/inventory-items/stock-value") + q, "", owner);
    ASSERT_EQ(r.status, 200) << r.raw;
    std::string query = q;
    // Taken only once the reply is in, and let go at the end of each round. The mutex is recursive
    // for its own thread only, so a server thread needing it would wait on this one.
    std::lock_guard<std::recursive_mutex> g(c.app().mu());
    // The basis and GST are read back from the query's own text: an empty query and rows=true both
    // mean the purchase price without GST.
    auto f = countedStockFigures(c.app(), SHOP, query.find("sale") != std::string::npos, query.find("withGst") != std::string::npos);
    auto d = r.data();
    // The braces fill StockFigures by position, so these must follow its declared order. The
    // counts are all plain numbers, and swapping two would still compile.
    EXPECT_EQ(figuresText({d["productCount"], d["stockValuePaise"], d["itemsValued"], d["itemsMissingCost"], d["lowCount"], d["outCount"],
                           d["itemsNegative"]}),
              figuresText(f)) << q;
  }
}

// Records as an older server or an import may have kept them: every field the figures read in an
// unusual shape, one record at a time, each written, rewritten, moved and removed.
TEST(StockTotalsRecords, KeptFiguresEqualARecountForRecordsOfEveryShape) {
  Cloud cloud;
  auto& app = cloud.app();
  // Only the fields under test are given; the loop adds ids and names. A null stock and an empty
  // object differ: the first writes no record, the second a record without onHandMillis. Both read
  // as zero stock, so the item is out.
  struct Case { const char* name; json product; json stock; };  // stock null: no stock record
  // The SQL and the C++ must round alike. Stock of 1,499.9 is cut to 1,499: at 333 paise that is
  // 499, and 18% GST adds 90. Half a unit at 1 paisa is 0.5, rounded up to 1. With a rate below
  // zero, 7 millis at 1,001 is 7 paise, and its tax of -0.875 must round to -1, giving 6; plain
  // SQL division would cut it to 0.
  std::vector<Case> cases = {
      {"no stock record", {{"purchasePricePaise", 100}}, nullptr},
      {"stock without a figure", {{"purchasePricePaise", 100}}, json::object()},
      {"stock below zero", {{"purchasePricePaise", 100}}, {{"onHandMillis", -2'500}}},
      {"stock as a fraction", {{"purchasePricePaise", 333}, {"defaultGstRateBps", 1'800}}, {{"onHandMillis", 1'499.9}}},
      {"price rounding half up", {{"purchasePricePaise", 1}, {"sellingPricePaise", 3}, {"defaultGstRateBps", 5'000}}, {{"onHandMillis", 500}}},
      {"price as a fraction", {{"purchasePricePaise", 100.5}, {"sellingPricePaise", 200}}, {{"onHandMillis", 3'000}}},
      {"price as text", {{"purchasePricePaise", "100"}}, {{"onHandMillis", 3'000}}},
      {"price zero or below", {{"purchasePricePaise", 0}, {"sellingPricePaise", -50}}, {{"onHandMillis", 3'000}}},
      {"rate below zero", {{"purchasePricePaise", 1'001}, {"defaultGstRateBps", -1'250}}, {{"onHandMillis", 7}}},
      {"rate as a fraction", {{"purchasePricePaise", 1'001}, {"defaultGstRateBps", 12.5}}, {{"onHandMillis", 7'000}}},
      {"inactive", {{"isActive", false}, {"purchasePricePaise", 100}}, {{"onHandMillis", 1'000}}},
      {"active as text", {{"isActive", "no"}, {"purchasePricePaise", 100}}, {{"onHandMillis", 1'000}}},
      {"level reached", {{"purchasePricePaise", 10}}, {{"onHandMillis", 2'000}, {"reorderLevel", "2"}}},
      {"level with a fraction", {{"purchasePricePaise", 10}}, {{"onHandMillis", 2'050}, {"reorderLevel", "2.05"}}},
      {"level just under", {{"purchasePricePaise", 10}}, {{"onHandMillis", 2'051}, {"reorderLevel", "2.05"}}},
      {"level zero", {{"purchasePricePaise", 10}}, {{"onHandMillis", 1}, {"reorderLevel", "0"}}},
      {"level below zero", {{"purchasePricePaise", 10}}, {{"onHandMillis", 1}, {"reorderLevel", "-5"}}},
      {"level with a point and nothing after", {{"purchasePricePaise", 10}}, {{"onHandMillis", 1}, {"reorderLevel", "12."}}},
      {"level with four decimals", {{"purchasePricePaise", 10}}, {{"onHandMillis", 1}, {"reorderLevel", "1.0005"}}},
      {"level of ten digits", {{"purchasePricePaise", 10}}, {{"onHandMillis", 1}, {"reorderLevel", "1234567890"}}},
      {"level of nine digits", {{"purchasePricePaise", 10}}, {{"onHandMillis", 1}, {"reorderLevel", "000000001"}}},
      {"level as words", {{"purchasePricePaise", 10}}, {{"onHandMillis", 1}, {"reorderLevel", "ten"}}},
      {"level as a number", {{"purchasePricePaise", 10}}, {{"onHandMillis", 1}, {"reorderLevel", 5}}},
  };
  std::lock_guard<std::recursive_mutex> g(app.mu());
  for (size_t i = 0; i < cases.size(); i++) {
    auto& k = cases[i];
    // The id holds the case's place in the list, and the steps after the loop name pr_shape0, 1, 3
    // and 5. A case put in before those shifts what they test.
    std::string pid = "pr_shape" + std::to_string(i);
    json p = k.product;
    p["id"] = pid;
    p["name"] = k.name;
    app.putDoc("products", SHOP, p);
    expectKeptEqualsRecount(app, std::string(k.name) + ", the item written");
    if (!k.stock.is_null()) {
      json s = k.stock;
      // The join finds stock by this id, and the triggers cut the first four characters off it to
      // get the item. The productId field plays no part in the figures.
      s["id"] = "inv_" + pid;
      s["productId"] = pid;
      app.putDoc("inventory", SHOP, s);
      // For the level cases, "2.05" reads as 2,050 millis, so stock of 2,050 is low and 2,051 is
      // not. Text that is not 1 to 9 digits with at most three decimals counts as no level, and so
      // does a level stored as a number.
      expectKeptEqualsRecount(app, std::string(k.name) + ", its stock written");
    }
  }
  // Rewritten, moved to the other shop, its stock left behind, then removed.
  json p = cases[3].product;
  p["id"] = "pr_shape3";
  // The stock record is untouched, so only the price moves: 1,499 millis at 777 paise is
  // 1,164.723, kept as 1,165.
  p["purchasePricePaise"] = 777;
  app.putDoc("products", SHOP, p);
  expectKeptEqualsRecount(app, "an item rewritten");
  // The stock record stays in the first shop and the join wants both in the same shop, so the item
  // counts as out in its new one. The old share is taken off the shop written in that share, not
  // the new shop.
  app.putDoc("products", "biz_sai", p);
  expectKeptEqualsRecount(app, "an item moved to another shop");
  app.putDoc("products", SHOP, p);
  // The item itself stays, so its share is worked out again as out of stock instead of vanishing.
  app.deleteDoc("inventory", SHOP, "inv_pr_shape3");
  expectKeptEqualsRecount(app, "a stock record removed");
  // The stock record is left without its item and adds nothing, since shares are built from
  // products.
  app.deleteDoc("products", SHOP, "pr_shape5");
  expectKeptEqualsRecount(app, "an item removed");
  // A stock record of another shop is not the item's.
  json other = {{"id", "inv_pr_shape0"}, {"productId", "pr_shape0"}, {"onHandMillis", 9'000}};
  // Item 0 has no stock record of its own. If the shop were not matched, these 9,000 millis at 100
  // paise would add 900 to its value.
  app.putDoc("inventory", "biz_sai", other);
  expectKeptEqualsRecount(app, "a stock record in another shop");
  // A write rolled back takes its share back with it.
  {
    // Nothing commits this, so it ends undone at the closing brace, before the comparison. The
    // triggers write their tables inside the same transaction; a total that outlived it would be
    // 5,000 paise too high.
    Tx tx(app.db());
    json s = {{"id", "inv_pr_shape1"}, {"productId", "pr_shape1"}, {"onHandMillis", 50'000}};
    app.putDoc("inventory", SHOP, s);
  }
  expectKeptEqualsRecount(app, "a write rolled back");
}

// A data file kept before the figures were: they are worked out once when the server opens it.
TEST(StockTotalsRecords, AnOlderDataFileGetsItsFiguresOnce) {
  // The process id keeps two runs at the same time out of each other's file.
  auto dir = std::filesystem::temp_directory_path() / ("stock-totals-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto cfg = Cloud::config();
  cfg.dataPath = (dir / "data.db").string();
  {
    Cloud first(cfg);
    std::lock_guard<std::recursive_mutex> g(first.app().mu());
    // The figures are filled once only when stock_shares is absent. The docs triggers must go too,
    // or the writes below would fail on the missing table; the triggers on stock_shares go with
    // it. A stock_totals left in place would have every share added to it a second time.
    first.app().db().exec("DROP TRIGGER stock_items_added; DROP TRIGGER stock_items_removed; DROP TRIGGER stock_items_changed; "
                          "DROP TABLE stock_shares; DROP TABLE stock_totals;");
    json item = {{"id", "pr_older"}, {"name", "Older item"}, {"purchasePricePaise", 1'234}};
    first.app().putDoc("products", SHOP, item);
    // 3,500 millis at 1,234 paise is 4,319, which can reach the totals only through the filling at
    // the next opening.
    json stock = {{"id", "inv_pr_older"}, {"productId", "pr_older"}, {"onHandMillis", 3'500}};
    first.app().putDoc("inventory", SHOP, stock);
  }
  {
    // The first server has closed by now, so this one opens the file as it was left on disk.
    App again(cfg);
    expectKeptEqualsRecount(again, "opening a file without the figures");
    std::lock_guard<std::recursive_mutex> g(again.mu());
    // Equality alone would also hold if the file had opened empty, with zeros on both sides. More
    // than one product shows that other items were filled in besides the one added here.
    EXPECT_GT(keptStockFigures(again, SHOP, false, false).products, 1);
  }
  std::filesystem::remove_all(dir);
}

TEST(SaleBillsPlan, TheBillsOfAPeriodAreReadInTheirIndexOrder) {
  Cloud cloud;
  std::lock_guard<std::recursive_mutex> g(cloud.app().mu());
  // SQLite describes how it would run the statement without running it. The text is the shared
  // constant, so a change to that query is checked here too.
  auto st = cloud.app().db().prepare(std::string("EXPLAIN QUERY PLAN ") + SALE_BILLS_SQL);
  st.bindAll({std::string(SHOP), std::string("2026-01-01"), std::string("2026-01-31"), int64_t(200)});
  // Column 3 of each plan row is its readable detail.
  std::string plan;
  while (st.step()) plan += st.text(3) + "\n";
  EXPECT_NE(plan.find("listing_bill_day"), std::string::npos) << plan;
  // This is how SQLite reports a sort of its own. The index could be used to find the bills and
  // still leave them to be sorted, so the check above is not enough.
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

}  // namespace
