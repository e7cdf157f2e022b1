// Supplier bills over real HTTP: the GST heads by the two states, reverse charge kept out of the
// total, the first payment, the ledger's vouchers, one bill per key (a lost reply too), the goods
// taken into stock once with their batches, header corrections, and what is refused.
#include "purchases_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// A Maharashtra supplier to a Gujarat shop: every rupee of GST is IGST. Worked by hand:
//   sugar 50 x 38.00 = 1,900.00 at 5 %: 95.00
//   detergent 12 x 98.00 = 1,176.00, 5 % off 58.80: 1,117.20 at 18 %: 201.096 -> 201.10
//   soap 6 x 132.00 = 792.00, Rs 10 off: 782.00 at 18 %: 140.76
//   freight 500.00 at 18 %: 90.00; TCS 1.50; round-off -0.27
//   total 3,799.20 + 500.00 + 526.86 + 1.50 - 0.27 = 4,827.29
TEST_F(Purchases, AnInterStateBillIsIgstWorkedLineByLine) {
  auto b = saved(deccanBill("DF/1187"));
  EXPECT_EQ(b["supplyType"], "INTER_STATE");
  EXPECT_EQ(b["supplierStateCode"], "27");
  EXPECT_EQ(b["placeOfSupply"], "24");
  struct Want { int64_t taxable, gst; };
  const Want lines[] = {{190000, 9500}, {111720, 20110}, {78200, 14076}};
  for (size_t i = 0; i < 3; ++i) {
    auto& l = b["lines"][i];
    EXPECT_EQ(l["subtotalPaise"], lines[i].taxable) << i;
    EXPECT_EQ(l["gstPaise"], lines[i].gst) << i;
    EXPECT_EQ(l["igstPaise"], lines[i].gst) << i;
    EXPECT_EQ(l["cgstPaise"], 0) << i;
    EXPECT_EQ(l["totalPaise"], lines[i].taxable + lines[i].gst) << i;
    EXPECT_EQ(l["lineNumber"], i + 1);
  }
  EXPECT_EQ(b["taxByRate"], json::parse(R"([
    {"gstRateBps":500,"taxablePaise":190000,"gstPaise":9500,"cgstPaise":0,"sgstPaise":0,"utgstPaise":0,"igstPaise":9500},
    {"gstRateBps":1800,"taxablePaise":239920,"gstPaise":43186,"cgstPaise":0,"sgstPaise":0,"utgstPaise":0,"igstPaise":43186}])"));
  EXPECT_EQ(b["subtotalPaise"], 379920);
  EXPECT_EQ(b["freightGstPaise"], 9000);
  EXPECT_EQ(b["igstPaise"], 52686);
  EXPECT_EQ(b["cgstPaise"], 0);
  EXPECT_EQ(b["inputGstPaise"], 52686);
  EXPECT_EQ(b["itcClaimablePaise"], 52686);
  EXPECT_EQ(b["totalPaise"], 482729);
  EXPECT_EQ(b["payablePaise"], 482729);
  EXPECT_EQ(b["paymentStatus"], "UNPAID");
  EXPECT_EQ(b["stage"], "READY_TO_RECEIVE");
  EXPECT_TRUE(b["receivedAt"].is_null());
  EXPECT_EQ(get("/purchases/bills/" + b["id"].get<std::string>()), b);

  // The books: the supplier is owed the total, the GST is input credit, TCS comes back, the rest is purchases.
  EXPECT_EQ(postings(b["id"]), (std::map<std::string, int64_t>{{"5000", 429893}, {"1300", 52686}, {"1210", 150}, {"2100", -482729}}));

  // Found by its number, under its stage, and counted in the summary.
  auto found = get("/purchases/bills?page=1&limit=20&search=DF%2F1187");
  ASSERT_EQ(found["items"].size(), 1u);
  EXPECT_EQ(found["items"][0]["id"], b["id"]);
  EXPECT_EQ(found["items"][0]["lineCount"], 3);
  auto toReceive = get("/purchases/bills?page=1&limit=100&stage=READY_TO_RECEIVE");
  bool listed = false;
  for (auto& r : toReceive["items"]) listed = listed || r["id"] == b["id"];
  EXPECT_TRUE(listed);
  auto s = found["summary"];
  EXPECT_EQ(s["payablePaise"], -get("/accounting/ledgers/2100")["closingBalancePaise"].get<int64_t>());
  EXPECT_EQ(s["paidPaise"], s["totalPaise"].get<int64_t>() - s["billsPayablePaise"].get<int64_t>());
  EXPECT_EQ(cloud->call("GET", "/purchases/bills?stage=LOST", "", owner).status, 400);
}

// Within Gujarat each line's GST is halved, the odd paisa to CGST; a first payment is a payment out.
TEST_F(Purchases, ASameStateBillSplitsEachLineAndTakesItsFirstPayment) {
  auto body = json{{"billDate", "2026-07-16"}, {"vendorName", "Shah Wholesale Traders"}, {"contactId", "ct_shah"},
                   {"lines", {line("pr_sugar", "10", 3900, 500), line("pr_tea", "3", 11111, 500)}},
                   {"paidPaise", 20000}, {"paymentMode", "UPI"}, {"paymentBankAccountId", "ba_bank"}};
  auto b = saved(body);
  EXPECT_EQ(b["vendorGstin"], "24AACFS7712J1Z6") << "the picked supplier's GSTIN";
  EXPECT_EQ(b["supplyType"], "INTRA_STATE");
  EXPECT_EQ(b["lines"][0]["cgstPaise"], 975);
  EXPECT_EQ(b["lines"][0]["sgstPaise"], 975);
  EXPECT_EQ(b["lines"][1]["gstPaise"], 1667);  // 333.33 at 5 % = 16.6665
  EXPECT_EQ(b["lines"][1]["cgstPaise"], 834);
  EXPECT_EQ(b["lines"][1]["sgstPaise"], 833);
  EXPECT_EQ(b["cgstPaise"], 1809);
  EXPECT_EQ(b["sgstPaise"], 1808);
  EXPECT_EQ(b["igstPaise"], 0);
  EXPECT_EQ(b["totalPaise"], 39000 + 33333 + 3617);
  EXPECT_EQ(b["paidPaise"], 20000);
  EXPECT_EQ(b["payablePaise"], 75950 - 20000);
  EXPECT_EQ(b["paymentStatus"], "PARTIAL");
  ASSERT_EQ(b["payments"].size(), 1u);
  EXPECT_EQ(b["payments"][0]["mode"], "UPI");
  EXPECT_EQ(b["payments"][0]["paidAt"], "2026-07-16");
  EXPECT_EQ(b["payments"][0]["bankAccountId"], "ba_bank");
  std::string pay = b["id"].get<std::string>() + ":pay:" + b["payments"][0]["id"].get<std::string>();
  EXPECT_EQ(postings(pay), (std::map<std::string, int64_t>{{"2100", 20000}, {"1010", -20000}}));

  // Paid in full it is PAID; one paisa more than the bill is refused and nothing is kept.
  body["paidPaise"] = 75950;
  EXPECT_EQ(saved(body)["stage"], "PAID");
  int before = billCount();
  body["paidPaise"] = 75951;
  auto over = save(body);
  EXPECT_EQ(over.status, 422);
  EXPECT_EQ(over.code(), "OVERPAID");
  EXPECT_EQ(billCount(), before);
}

// Under reverse charge the supplier is owed the value alone; the GST is the shop's to pay the
// government, kept apart and claimed back (unless the shop blocks it).
TEST_F(Purchases, ReverseChargeKeepsTheGstOutOfTheTotal) {
  struct Case { const char* name; int64_t cost; bool inclusive; const char* decision; int64_t claimable; };
  const Case cases[] = {{"price before GST", 500000, false, nullptr, 25000},
                        {"agreed price holds the GST", 525000, true, nullptr, 25000},
                        {"credit blocked", 500000, false, "BLOCK", 0}};
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    json body = {{"billDate", "2026-07-18"}, {"vendorName", "Ramesh Roadways"}, {"reverseCharge", true}, {"rcmCategory", "GTA"},
                 {"lines", {{{"description", "Freight Surat to Anand"}, {"hsnCode", "9965"}, {"quantity", "1"}, {"unitCostPaise", k.cost},
                             {"gstRateBps", 500}}}}};
    if (k.inclusive) body["rcmPriceIncludesGst"] = true;
    if (k.decision) { body["itcDecision"] = k.decision; body["itcClause"] = "17(5)(a)"; }
    auto b = saved(body);
    EXPECT_EQ(b["reverseCharge"], true);
    EXPECT_EQ(b["subtotalPaise"], 500000);
    EXPECT_EQ(b["totalPaise"], 500000);
    EXPECT_EQ(b["inputGstPaise"], 0);
    EXPECT_EQ(b["reverseChargeGstPaise"], 25000);
    EXPECT_EQ(b["cgstPaise"], 12500);
    EXPECT_EQ(b["sgstPaise"], 12500);
    EXPECT_EQ(b["lines"][0]["totalPaise"], 500000);
    EXPECT_EQ(b["itcClaimablePaise"], k.claimable);
    EXPECT_EQ(b["stage"], "NEEDS_VENDOR") << "a typed supplier, not a picked one";
    std::map<std::string, int64_t> books = {{"5000", 525000 - k.claimable}, {"2100", -500000}, {"2210", -25000}};
    if (k.claimable) books["1300"] = k.claimable;
    EXPECT_EQ(postings(b["id"]), books);
  }
  // A category is named, and only once it is in force on the bill's day.
  json scrap = {{"billDate", "2024-10-09"}, {"vendorName", "Kabadi"}, {"reverseCharge", true}, {"rcmCategory", "METAL_SCRAP"},
                {"lines", {line("pr_sugar", "1", 100, 500)}}};
  EXPECT_EQ(save(scrap).status, 400);
  scrap["billDate"] = "2024-10-10";
  EXPECT_EQ(save(scrap).status, 201);
  scrap.erase("rcmCategory");
  EXPECT_EQ(save(scrap).status, 400);
}

// One bill per key, whether the reply came back or was lost; the goods go into stock once, in the
// item's own unit with the free goods.
TEST_F(Purchases, ARepeatedKeySavesOneBillAndTheStockRisesOnce) {
  auto body = deccanBill("DF/1200");
  body["lines"][1].update({{"unit", "BOX"}, {"unitFactor", "12"}, {"quantity", "2"}, {"freeQuantity", "1"}});
  int before = billCount();
  int64_t sugar = onHand("biz_ganesh", "pr_sugar"), detergent = onHand("biz_ganesh", "pr_detergent");
  auto first = save(body, "pb-key-1");
  ASSERT_EQ(first.status, 201) << first.raw;
  auto again = save(body, "pb-key-1");
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(again.data()["id"], first.data()["id"]);
  auto changed = body;
  changed["billNumber"] = "DF/1201";
  EXPECT_EQ(save(changed, "pb-key-1").code(), "IDEMPOTENCY_KEY_REUSED");
  EXPECT_EQ(billCount(), before + 1);
  EXPECT_EQ(onHand("biz_ganesh", "pr_sugar"), sugar) << "saving moves no stock";

  std::string id = first.data()["id"];
  auto in = receive(id);
  ASSERT_EQ(in.status, 200) << in.raw;
  EXPECT_TRUE(in.data()["receivedAt"].is_string());
  EXPECT_EQ(in.data()["stage"], "READY_TO_PAY");
  auto twice = receive(id);
  EXPECT_EQ(twice.status, 200);
  EXPECT_EQ(twice.data()["receivedAt"], in.data()["receivedAt"]);
  EXPECT_EQ(onHand("biz_ganesh", "pr_sugar"), sugar + 50000);
  EXPECT_EQ(onHand("biz_ganesh", "pr_detergent"), detergent + 36000) << "2 boxes and 1 free, 12 to a box";
  auto moves = get("/stock-movements?productId=pr_sugar&limit=100")["items"];
  int purchases = 0;
  for (auto& m : moves) purchases += m["type"] == "PURCHASE" && m["notes"] == "Bill DF/1200 · Deccan Foods Pvt Ltd";
  EXPECT_EQ(purchases, 1);

  // The reply lost after the bill was kept: the clerk's second press gets that bill back.
  cloud->control({{"action", "dropReplies"}, {"count", 1}, {"pathEnds", "/purchases/bills"}});
  auto lost = save(deccanBill("DF/1202"), "pb-key-2");
  EXPECT_EQ(lost.status, 0);
  auto retry = save(deccanBill("DF/1202"), "pb-key-2");
  EXPECT_EQ(retry.status, 201) << retry.raw;
  EXPECT_EQ(retry.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(billCount(), before + 2);
  EXPECT_EQ(get("/purchases/bills?search=DF%2F1202")["items"].size(), 1u);
}

// A batch-kept item goes in only with its batch and expiry, adding to the batch of that number.
TEST_F(Purchases, BatchesAreNeededToTakeBatchKeptItemsIn) {
  auto meera = cloud->login("meera@sanjivani-medical.example");
  auto para = [](json extra) {
    return json{{"billDate", "2026-07-20"}, {"vendorName", "Pune Pharma Distributors"},
                {"lines", {line("pr_sj_paracetamol", "10", 1800, 500, std::move(extra))}}};
  };
  int64_t before = onHand("biz_sanjivani", "pr_sj_paracetamol");
  auto bare = saved(para(json::object()), meera);
  auto refused = receive(bare["id"], json::object(), meera);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.code(), "BATCH_NEEDED");
  auto noExpiry = saved(para({{"batchNo", "PC2501"}}), meera);
  EXPECT_EQ(receive(noExpiry["id"], json::object(), meera).code(), "EXPIRY_NEEDED");
  EXPECT_EQ(onHand("biz_sanjivani", "pr_sj_paracetamol"), before);

  auto fresh = saved(para({{"batchNo", "PC2501"}, {"batchExpDate", "2027-12-31T00:00:00.000Z"}, {"mrpPaise", 3200}}), meera);
  ASSERT_EQ(receive(fresh["id"], json::object(), meera).status, 200);
  auto old = saved(para({{"batchNo", "PC2407"}, {"batchExpDate", "2027-06-30T00:00:00.000Z"}}), meera);
  ASSERT_EQ(receive(old["id"], json::object(), meera).status, 200);
  EXPECT_EQ(onHand("biz_sanjivani", "pr_sj_paracetamol"), before + 20000);
  std::map<std::string, json> batches;
  auto kept = get("/inventory/batches?productId=pr_sj_paracetamol", meera);
  for (auto& b : kept["items"]) batches[b["batchNo"]] = b;
  ASSERT_TRUE(batches.count("PC2501"));
  EXPECT_EQ(batches["PC2501"]["quantityInStock"], "10");
  EXPECT_EQ(batches["PC2501"]["expDate"], "2027-12-31");
  EXPECT_EQ(batches["PC2501"]["mrpPaise"], 3200);
  EXPECT_EQ(batches["PC2407"]["quantityInStock"], "50") << "the seeded 40 and 10 more";
}

// The header facts can be corrected; a changed credit choice moves the GST between input credit and cost.
TEST_F(Purchases, HeaderCorrectionsRepostTheCredit) {
  auto b = saved(deccanBill("DF/1300"));
  std::string id = b["id"];
  auto fix = cloud->call("PATCH", "/purchases/bills/" + id,
                         dumpJson({{"vendorName", "Deccan Foods"}, {"billNumber", nullptr}, {"dueDate", "2026-08-30"},
                                   {"itcDecision", "BLOCK"}, {"itcClause", "17(5)(h)"}}), owner);
  ASSERT_EQ(fix.status, 200) << fix.raw;
  auto f = fix.data();
  EXPECT_EQ(f["vendorName"], "Deccan Foods");
  EXPECT_TRUE(f["billNumber"].is_null());
  EXPECT_EQ(f["dueDate"], "2026-08-30");
  EXPECT_EQ(f["itcBlockedClause"], "17(5)(h)");
  EXPECT_EQ(f["itcClaimablePaise"], 0);
  EXPECT_EQ(f["totalPaise"], b["totalPaise"]);
  EXPECT_EQ(postings(id), (std::map<std::string, int64_t>{{"5000", 429893 + 52686}, {"1210", 150}, {"2100", -482729}}));
  auto lines = cloud->call("PATCH", "/purchases/bills/" + id, dumpJson({{"lines", json::array()}}), owner);
  EXPECT_EQ(lines.status, 409);
  EXPECT_EQ(lines.code(), "BILL_FIXED");
  EXPECT_EQ(cloud->call("PATCH", "/purchases/bills/" + id, dumpJson({{"dueDate", "2026-07-01"}}), owner).status, 400);
}

TEST_F(Purchases, WhatIsRefused) {
  auto meera = cloud->login("meera@sanjivani-medical.example");
  auto theirVendor = cloud->post("/contacts", {{"displayName", "Pune Pharma Distributors"}, {"type", "VENDOR"}}, meera).data();
  ASSERT_TRUE(theirVendor["id"].is_string());
  struct Case { const char* name; json patch; int status; const char* code; };
  auto lineWith = [](json extra) { return json{{"lines", {line("pr_sugar", "1", 100, 500, std::move(extra))}}}; };
  const Case cases[] = {
      {"a rate that is no GST rate", lineWith({{"gstRateBps", 1700}}), 400, "RATE_UNKNOWN"},
      {"a freight rate that is no GST rate", {{"freightPaise", 100}, {"freightGstRateBps", 1000}}, 400, "RATE_UNKNOWN"},
      {"an unknown supplier", {{"contactId", "ct_nobody"}}, 422, "SUPPLIER_UNKNOWN"},
      {"a customer as the supplier", {{"contactId", "ct_mehta"}}, 422, "SUPPLIER_UNKNOWN"},
      {"another shop's supplier", {{"contactId", theirVendor["id"]}}, 422, "SUPPLIER_UNKNOWN"},
      {"another shop's item", lineWith({{"productId", "pr_sj_paracetamol"}}), 422, "ITEM_UNKNOWN"},
      {"an HSN of three digits", lineWith({{"hsnCode", "170"}}), 400, "FIELD_VALUE"},
      {"a quantity of zero", lineWith({{"quantity", "0"}}), 400, "FIELD_VALUE"},
      {"a wrong GSTIN", {{"vendorGstin", "27AADCD9033F1ZX"}}, 400, "GSTIN_INVALID"},
      {"a round-off of a rupee", {{"roundOffPaise", 100}}, 400, "FIELD_VALUE"},
      {"a due day before the bill", {{"dueDate", "2026-07-01"}}, 400, "FIELD_VALUE"},
      {"no lines", {{"lines", json::array()}}, 400, "FIELD_REQUIRED"},
      {"no supplier name", {{"vendorName", "  "}}, 400, "FIELD_REQUIRED"},
      {"an unknown credit clause", {{"itcDecision", "BLOCK"}, {"itcClause", "17(5)(z)"}}, 400, "FIELD_VALUE"},
  };
  int before = billCount();
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto body = deccanBill("DF/bad");
    body.update(k.patch);
    auto r = save(body);
    EXPECT_EQ(r.status, k.status) << r.raw;
    EXPECT_EQ(r.code(), k.code);
  }
  EXPECT_EQ(billCount(), before);

  // Another shop's bill is not found here.
  auto theirs = saved({{"billDate", "2026-07-20"}, {"vendorName", "Pune Pharma Distributors"}, {"lines", {line("pr_sj_paracetamol", "1", 1800, 500)}}}, meera);
  EXPECT_EQ(cloud->call("GET", "/purchases/bills/" + theirs["id"].get<std::string>(), "", owner).status, 404);
  EXPECT_EQ(receive(theirs["id"]).status, 404);

  // Members who only read, or take orders, write no bills; the counter staff's role has no box for it.
  auto mine = saved(deccanBill("DF/1400"));
  std::string id = mine["id"];
  for (auto role : {"viewer", "ca", "captain", "staff"}) {
    SCOPED_TRACE(role);
    {
      std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
      cloud->app().db().run("UPDATE members SET role=? WHERE user_id='usr_kiran' AND shop_id='biz_ganesh'", {std::string(role)});
    }
    EXPECT_EQ(save(deccanBill("DF/role"), "", staff).status, 403);
    EXPECT_EQ(receive(id, json::object(), staff).status, 403);
    EXPECT_EQ(cloud->call("PATCH", "/purchases/bills/" + id, dumpJson({{"billNumber", "X"}}), staff).status, 403);
    bool reads = std::string(role) == "viewer" || std::string(role) == "ca";
    EXPECT_EQ(cloud->call("GET", "/purchases/bills/" + id, "", staff).status, reads ? 200 : 403);
  }
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role='staff' WHERE user_id='usr_kiran' AND shop_id='biz_ganesh'", {});
  }
  EXPECT_EQ(billCount(), before + 1);
  EXPECT_TRUE(get("/purchases/bills/" + id)["receivedAt"].is_null());
}

}  // namespace
