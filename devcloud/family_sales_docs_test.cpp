// Sale-order advances in the shop's advances report, and their receipt vouchers.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {
json heldRowsOf(Cloud& cloud, const std::string& orderId, const std::string& token) {
  json rows = json::array();
  auto report = cloud.call("GET", "/billing-reports/advances-held", "", token).data();
  for (auto& r : report["items"])
    if (r["sourceId"] == orderId) rows.push_back(r);
  return rows;
}
}  // namespace

TEST_F(Devcloud, OrderAdvancesAreHeldUntilBilledAndTheirVouchersPrintWhatWasReceived) {
  auto ct = newContact("Advance Customer")["id"].get<std::string>();
  json order = {{"kind", "SALE_ORDER"}, {"contactId", ct}, {"orderDate", "2026-12-10"},
                {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}, {"priceIncludesTax", true}}}}};
  auto o = cloud->post("/sales-orders", order, owner).data();
  std::string id = o["id"];
  ASSERT_EQ(o["totalPaise"], 14000);
  std::vector<std::string> vouchers;
  for (int64_t amount : {10000, 50000}) {
    auto r = cloud->post("/sales-orders/" + id + "/advance", {{"amountPaise", amount}, {"source", "CASH"}}, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
    vouchers.push_back(r.data()["advances"].back()["voucher"]["id"]);
  }
  auto held = heldRowsOf(*cloud, id, owner);
  ASSERT_EQ(held.size(), 2u);
  int64_t total = 0;
  for (auto& r : held) {
    EXPECT_EQ(r["source"], "sales-order");
    EXPECT_EQ(r["customer"], "Advance Customer");
    EXPECT_EQ(r["reference"], o["orderNumber"]);
    total += r["heldPaise"].get<int64_t>();
  }
  EXPECT_EQ(total, 60000);

  // The ₹140 bill takes the first advance whole and ₹40 of the second; ₹460 stays held.
  auto conv = cloud->post("/sales-orders/" + id + "/convert-to-invoice", json::object(), owner);
  ASSERT_EQ(conv.status, 201) << conv.raw;
  std::string inv = conv.data()["invoiceId"];
  auto bill = cloud->call("GET", "/invoices/" + inv, "", owner).data();
  EXPECT_EQ(bill["status"], "DRAFT");
  EXPECT_EQ(bill["advanceAppliedPaise"], 14000);
  EXPECT_EQ(bill["salesOrderId"], id);
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    EXPECT_TRUE(cloud->app().getShopDoc("invoiceDrafts", "biz_ganesh", "dr_" + inv));  // the bill stays editable like any draft
  }
  held = heldRowsOf(*cloud, id, owner);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0]["heldPaise"], 46000);

  // Each voucher prints the amount received, also once the advance is used up on the bill.
  const std::pair<size_t, const char*> printed[] = {{0, "Rs. 100.00"}, {1, "Rs. 500.00"}};
  for (auto& [i, text] : printed) {
    auto pdf = cloud->call("GET", "/advance-vouchers/" + vouchers[i] + "/pdf", "", owner);
    ASSERT_EQ(pdf.status, 200) << pdf.raw;
    EXPECT_NE(pdf.raw.find(text), std::string::npos) << text;
  }
  // The suite's reset keeps the advances table: what this test left held is let go.
  const json kept = cloud->call("GET", "/sales-orders/" + id, "", owner).data();
  ASSERT_TRUE(kept["advances"].is_array()) << kept.dump();
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  for (auto& a : kept["advances"])
    holdAdvance(cloud->app(), "biz_ganesh", {a["id"], "", "", "", "", a["receivedAt"], 0, "", ""});
}
