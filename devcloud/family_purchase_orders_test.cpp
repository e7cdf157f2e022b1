// Purchase orders over real HTTP: an order moves no stock and posts nothing; bills written against
// it count its lines once and never past what is left; its status follows what was billed; the
// moves its status refuses; roles and another shop's ids.
#include "purchases_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Fixture whose helpers build request bodies and unwrap replies. The server and the owner's token
// are reached from static methods, so they do not belong to one test. The tests read a starting
// figure and compare with it, or look up an order by its own id, instead of assuming an empty
// shop.
class PurchaseOrders : public Purchases {
 protected:
  static Reply raise(const json& body, const std::string& token = owner) { return cloud->post("/purchase-orders", body, token); }
  static json raised(const json& body) {
    auto r = raise(body);
    // A helper that returns a value cannot use the fatal ASSERT macros, so a failure is recorded
    // here with the raw reply and the test goes on.
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  static json order(const std::string& id) { return get("/purchase-orders/" + id); }
  // Ten kilos of sugar and twenty jute bags (a line of no item) from the Gujarat supplier.
  static json shahOrder(json extra = json::object()) {
    // The sugar is worth 10 x 3900 = 39000 paise and the bags 20 x 1500 = 30000, 69000 together;
    // tests quote these quantities, so a change here changes their sums.
    json o = {{"orderDate", "2026-07-10"}, {"vendorName", "Shah Wholesale Traders"}, {"contactId", "ct_shah"}, {"expectedDate", "2026-07-14"},
              {"lines", {{{"productId", "pr_sugar"}, {"description", "Sugar"}, {"quantity", "10"}, {"unitCostPaise", 3900}, {"note", "Bold grain"}},
                         {{"description", "Jute bags"}, {"quantity", "20"}, {"unitCostPaise", 1500}}}}};
    // Replaces whole top-level keys: an extra status is added to the order, while an extra lines
    // array would take the place of both lines.
    o.update(extra);
    return o;
  }
  // Names the order but not its lines, so unless a test adds purchaseOrderLineId the server has to
  // find the order line for each bill line itself.
  static json billAgainst(const std::string& orderId, json lines) {
    return {{"billDate", "2026-07-16"}, {"vendorName", "Shah Wholesale Traders"}, {"contactId", "ct_shah"}, {"purchaseOrderId", orderId},
            {"lines", lines}};
  }
  static json sugar(const char* qty) { return line("pr_sugar", qty, 3900, 500, {{"description", "Sugar"}}); }
  // Lower case with a trailing space against the order's "Jute bags", so the match checked later
  // holds only if case and outer spaces are ignored.
  static json bags(const char* qty) { return {{"description", "jute bags "}, {"quantity", qty}, {"unitCostPaise", 1500}, {"gstRateBps", 0}}; }
};

// An order of 10 billed by bills of 6 and 4 is billed in full; the stock rises by 10, once, and
// only as the bills' goods are taken in. A bill of 5 after the 6 is refused: only 4 are left.
TEST_F(PurchaseOrders, TenOrderedBilledAsSixAndFourClosesTheOrderAndTheStockRisesOnce) {
  // Creditors, daybook rows and stock are read before the order is raised; the order must leave
  // these three unchanged, and the stock check after receiving is counted from the same start.
  auto creditors = get("/accounting/ledgers/2100")["closingBalancePaise"];
  int vouchers = static_cast<int>(get("/accounting/daybook")["rows"].size());
  int64_t stock = onHand("biz_ganesh", "pr_sugar");
  auto o = raised(shahOrder());
  std::string id = o["id"];
  // rfind with position 0 matches only at the start, so this is a prefix test; 10 July 2026 lies
  // in the April to March year 2026-27.
  EXPECT_EQ(o["orderNumber"].get<std::string>().rfind("PO/2026-27/", 0), 0u) << o["orderNumber"];
  EXPECT_EQ(o["status"], "OPEN");
  EXPECT_EQ(o["vendorGstin"], "24AACFS7712J1Z6") << "the picked supplier's";
  EXPECT_EQ(o["committedPaise"], 10 * 3900 + 20 * 1500);
  EXPECT_EQ(o["lines"][0]["unit"], "KGS") << "the item's unit";
  EXPECT_EQ(o["lines"][0]["note"], "Bold grain");
  EXPECT_EQ(o["receivedQuantity"], "0");
  EXPECT_EQ(order(id), o);
  // An order commits money and pays none: no voucher, no creditor, no stock.
  EXPECT_EQ(get("/accounting/ledgers/2100")["closingBalancePaise"], creditors);
  EXPECT_EQ(get("/accounting/daybook")["rows"].size(), static_cast<size_t>(vouchers));
  EXPECT_EQ(onHand("biz_ganesh", "pr_sugar"), stock);

  auto first = saved(billAgainst(id, {sugar("6"), bags("20")}));
  EXPECT_EQ(first["purchaseOrderNumber"], o["orderNumber"]);
  EXPECT_EQ(first["lines"][0]["purchaseOrderLineId"], o["lines"][0]["id"]);
  EXPECT_EQ(first["lines"][1]["purchaseOrderLineId"], o["lines"][1]["id"]) << "matched by its description";
  auto part = order(id);
  EXPECT_EQ(part["status"], "PARTIALLY_RECEIVED");
  EXPECT_EQ(part["lines"][0]["billedQuantity"], "6");
  EXPECT_EQ(part["lines"][1]["billedQuantity"], "20");
  // The order's total adds line quantities whatever their units: 6 of sugar and 20 bags make 26.
  EXPECT_EQ(part["receivedQuantity"], "26");
  ASSERT_EQ(part["bills"].size(), 1u);
  // Compares the whole object, so a key added to or dropped from the order's bill summary fails
  // here; billNumber is null because billAgainst gives none.
  EXPECT_EQ(part["bills"][0], (json{{"id", first["id"]}, {"billNumber", nullptr}, {"quantity", "26"}, {"totalPaise", first["totalPaise"]}}));

  int before = billCount();
  // With 6 billed, 5 more would make 11 against 10 ordered; the bill is refused whole, which the
  // unchanged bill count confirms.
  auto five = save(billAgainst(id, {sugar("5")}));
  EXPECT_EQ(five.status, 409);
  EXPECT_EQ(five.code(), "ORDER_OVERBILLED");
  EXPECT_EQ(five.body["error"], "Only 4 of Sugar is left to bill on order " + o["orderNumber"].get<std::string>() + ".");
  EXPECT_EQ(billCount(), before);
  EXPECT_EQ(order(id)["lines"][0]["billedQuantity"], "6") << "a refused bill counts nothing";

  auto second = saved(billAgainst(id, {sugar("4")}));
  auto full = order(id);
  EXPECT_EQ(full["status"], "CLOSED");
  EXPECT_EQ(full["lines"][0]["billedQuantity"], "10");
  EXPECT_EQ(full["bills"].size(), 2u);
  EXPECT_EQ(onHand("biz_ganesh", "pr_sugar"), stock) << "billing moves no stock either";
  ASSERT_EQ(receive(first["id"]).status, 200);
  // The second receive of the same bill must answer 200 yet add nothing: the rise below is 6000 +
  // 4000 thousandths, not 16000.
  ASSERT_EQ(receive(first["id"]).status, 200);
  ASSERT_EQ(receive(second["id"]).status, 200);
  EXPECT_EQ(onHand("biz_ganesh", "pr_sugar"), stock + 10000);
  EXPECT_EQ(save(billAgainst(id, {sugar("1")})).code(), "ORDER_CLOSED");
  EXPECT_EQ(patch("/purchase-orders/" + id, {{"notes", "late"}}).code(), "ORDER_CLOSED");

  // Withdrawing the bill of 4 gives them back to the order: a new bill of 4 is counted once.
  ASSERT_EQ(cloud->call("DELETE", "/purchases/bills/" + second["id"].get<std::string>(), "", owner).status, 200);
  auto reopened = order(id);
  EXPECT_EQ(reopened["status"], "PARTIALLY_RECEIVED");
  EXPECT_EQ(reopened["lines"][0]["billedQuantity"], "6");
  EXPECT_EQ(reopened["bills"].size(), 1u);
  // The bags stay at the 20 already billed, so the sugar line alone is what makes this edit fail.
  auto edit = patch("/purchase-orders/" + id, {{"lines", {{{"productId", "pr_sugar"}, {"quantity", "5"}, {"unitCostPaise", 3900}},
                                                          {{"description", "Jute bags"}, {"quantity", "20"}, {"unitCostPaise", 1500}}}}});
  EXPECT_EQ(edit.status, 409);
  EXPECT_EQ(edit.code(), "ORDER_LINE_BILLED") << "6 are billed; the order cannot ask for 5";
  saved(billAgainst(id, {sugar("4")}));
  EXPECT_EQ(order(id)["status"], "CLOSED");
  // Sugar 6 + 4 and 20 bags; the withdrawn bill's 4 no longer count.
  EXPECT_EQ(order(id)["receivedQuantity"], "30");
}

TEST_F(PurchaseOrders, StatusMovesAndEdits) {
  // A draft is sent once; a bill waits for it to be sent.
  auto d = raised(shahOrder({{"status", "DRAFT"}}));
  std::string did = d["id"];
  EXPECT_EQ(d["status"], "DRAFT");
  EXPECT_EQ(save(billAgainst(did, {sugar("1")})).code(), "ORDER_NOT_SENT");
  auto sent = cloud->post("/purchase-orders/" + did + "/confirm", json::object(), owner);
  ASSERT_EQ(sent.status, 200) << sent.raw;
  EXPECT_EQ(sent.data()["status"], "OPEN");

  // Edited while open: its lines and project are replaced, its worth worked out again.
  {
    // The test writes to the store directly, beside the HTTP server, so it holds the app's lock;
    // the braces release it before the next request.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    json project = {{"id", "cp_test_shop"}, {"name", "Shop front"}, {"status", "ACTIVE"}};
    cloud->app().putDoc("contract_projects", "biz_ganesh", project);
  }
  ASSERT_EQ(patch("/purchase-orders/" + did, {{"contractProjectId", "cp_test_shop"}}).status, 200);
  // An explicit null clears the project set just above, and the single new line replaces both old
  // ones: 2.5 x 11000 = 27500 paise.
  auto edited = patch("/purchase-orders/" + did, {{"vendorName", "Shah Wholesale Traders"}, {"contractProjectId", nullptr}, {"expectedDate", "2026-07-20"},
                                                  {"lines", {{{"productId", "pr_tea"}, {"quantity", "2.5"}, {"unitCostPaise", 11000}}}}});
  ASSERT_EQ(edited.status, 200) << edited.raw;
  EXPECT_TRUE(edited.data()["contractProjectId"].is_null());
  EXPECT_EQ(edited.data()["expectedDate"], "2026-07-20");
  EXPECT_EQ(edited.data()["lines"][0]["description"], "Assam tea 250 g") << "the item's name";
  EXPECT_EQ(edited.data()["committedPaise"], 27500);
  EXPECT_EQ(edited.data()["orderNumber"], d["orderNumber"]);

  // An open order with a bill booked is not cancelled; one without is, once.
  auto billed = raised(shahOrder());
  saved(billAgainst(billed["id"], {sugar("1")}));
  auto o = raised(shahOrder());
  std::string oid = o["id"];
  // Holds the request as a function, so it is sent inside the loop, under the trace that names the
  // case, and not while the table is built.
  struct Case { const char* name; std::function<Reply()> ask; int status; const char* code; };
  // These requests are refused and must leave the order in oid open and unbilled, since the cancel
  // after the loop needs it that way.
  const Case moves[] = {
      {"send an order already sent", [&] { return cloud->post("/purchase-orders/" + oid + "/confirm", json::object(), owner); }, 409, "ORDER_NOT_DRAFT"},
      {"cancel one with a bill booked", [&] { return cloud->post("/purchase-orders/" + billed["id"].get<std::string>() + "/cancel", {{"reason", "Cancelled by the shop"}}, owner); },
       409, "ORDER_BILLED"},
      {"cancel without a reason", [&] { return cloud->post("/purchase-orders/" + oid + "/cancel", json::object(), owner); }, 400, "FIELD_REQUIRED"},
      {"set its status by hand", [&] { return patch("/purchase-orders/" + oid, {{"status", "CLOSED"}}); }, 409, "ORDER_FIELD_FIXED"},
      {"expect it before it is made", [&] { return patch("/purchase-orders/" + oid, {{"expectedDate", "2026-07-01"}}); }, 400, "FIELD_VALUE"},
      {"a line of nothing", [&] { return patch("/purchase-orders/" + oid, {{"lines", {{{"description", "Bags"}, {"quantity", "0"}}}}}); }, 400, "FIELD_VALUE"},
      {"bill a line not on it", [&] { return save(billAgainst(oid, {line("pr_sugar", "1", 3900, 500, {{"purchaseOrderLineId", "pol_nowhere"}})})); },
       422, "ORDER_LINE_UNKNOWN"},
  };
  for (auto& k : moves) {
    SCOPED_TRACE(k.name);
    auto r = k.ask();
    EXPECT_EQ(r.status, k.status) << r.raw;
    EXPECT_EQ(r.code(), k.code);
  }
  auto cancelled = cloud->post("/purchase-orders/" + oid + "/cancel", {{"reason", "Cancelled by the shop"}}, owner);
  ASSERT_EQ(cancelled.status, 200) << cancelled.raw;
  EXPECT_EQ(cancelled.data()["status"], "CANCELLED");
  EXPECT_EQ(cancelled.data()["cancelReason"], "Cancelled by the shop");
  // A second cancel has its own code, ORDER_NOT_OPEN, while editing or billing the cancelled order
  // answers ORDER_CANCELLED.
  EXPECT_EQ(cloud->post("/purchase-orders/" + oid + "/cancel", {{"reason", "again"}}, owner).code(), "ORDER_NOT_OPEN");
  EXPECT_EQ(patch("/purchase-orders/" + oid, {{"notes", "x"}}).code(), "ORDER_CANCELLED");
  EXPECT_EQ(save(billAgainst(oid, {sugar("1")})).code(), "ORDER_CANCELLED");

  // The list: newest first, by status and by search.
  auto all = get("/purchase-orders?page=1&limit=20");
  EXPECT_GE(all["pagination"]["total"].get<int64_t>(), 3);
  EXPECT_EQ(all["items"][0]["id"], oid);
  auto open = get("/purchase-orders?page=1&limit=100&status=CANCELLED");
  for (auto& r : open["items"]) EXPECT_EQ(r["status"], "CANCELLED");
  EXPECT_EQ(get("/purchase-orders?page=1&limit=20&search=" + o["orderNumber"].get<std::string>().substr(3))["items"][0]["id"], oid);
  EXPECT_EQ(cloud->call("GET", "/purchase-orders?status=LOST", "", owner).status, 400);
}

TEST_F(PurchaseOrders, RolesAndAnotherShopsIds) {
  auto o = raised(shahOrder());
  std::string id = o["id"];
  for (auto role : {"viewer", "ca", "captain", "staff"}) {
    SCOPED_TRACE(role);
    staffRole(role);
    EXPECT_EQ(raise(shahOrder(), staff).status, 403);
    EXPECT_EQ(patch("/purchase-orders/" + id, {{"notes", "x"}}, staff).status, 403);
    EXPECT_EQ(cloud->post("/purchase-orders/" + id + "/cancel", {{"reason", "Cancelled by the shop"}}, staff).status, 403);
    // viewer and ca may read an order but not write one; captain and staff may do neither.
    bool reads = std::string(role) == "viewer" || std::string(role) == "ca";
    EXPECT_EQ(cloud->call("GET", "/purchase-orders/" + id, "", staff).status, reads ? 200 : 403);
  }
  staffRole("staff");
  auto meera = cloud->login("meera@sanjivani-medical.example");
  // For another shop the order does not exist: the answer is 404, not a 403 that would confirm the
  // id.
  EXPECT_EQ(cloud->call("GET", "/purchase-orders/" + id, "", meera).status, 404);
  EXPECT_EQ(cloud->post("/purchase-orders/" + id + "/cancel", {{"reason", "Cancelled by the shop"}}, meera).status, 404);
  // The bill line uses an item of the caller's own shop, because billFromBody checks lines before
  // the order id; otherwise ITEM_UNKNOWN would come first.
  auto theirs = save({{"billDate", "2026-07-20"}, {"vendorName", "Pune Pharma Distributors"}, {"purchaseOrderId", id},
                      {"lines", {line("pr_sj_paracetamol", "1", 1800, 500)}}}, "", meera);
  EXPECT_EQ(theirs.status, 422);
  EXPECT_EQ(theirs.code(), "ORDER_UNKNOWN");
  EXPECT_EQ(order(id), o);
}

}  // namespace
