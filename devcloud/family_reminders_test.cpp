// What customers owe, as the reminder and summary routes add it up from the bills' list keys.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Its own cloud, so bills made by other suites are not in its sums.
struct OwedCloud : Devcloud {};

}  // namespace

TEST_F(OwedCloud, PastDueBillsAreCountedPerCustomerAndAPaidOrCancelledBillDropsOut) {
  auto summaryBefore = cloud->call("GET", "/billing-reports/customer-summary", "", owner).data();
  auto party = cloud->post("/contacts", {{"displayName", "Owed Party"}, {"type", "CUSTOMER"}}, owner).data();
  std::string cid = party["id"];
  auto bill = [&](const char* day, const char* dueDay, int64_t paise) {
    auto body = draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", paise}, {"gstRateBps", 0}}});
    body["invoiceDate"] = day;
    if (dueDay) body["dueDate"] = dueDay;
    std::string id = cloud->post("/invoices", body, owner).data()["id"];
    EXPECT_EQ(cloud->post("/invoices/" + id + "/issue", json::object(), owner).status, 200);
    return id;
  };
  bill("2026-10-01", "2026-10-15", 30000);  // past its due day
  bill("2026-10-02", nullptr, 12000);       // no due day: due on its own date, long past
  std::string paid = bill("2026-10-03", "2026-10-10", 5000);
  std::string pay = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", 5000}, {"contactId", cid}}, owner).data()["id"];
  ASSERT_EQ(cloud->post("/payments/" + pay + "/allocate", {{"allocations", {{{"invoiceId", paid}, {"amountPaise", 5000}}}}}, owner).status, 200);
  std::string dropped = bill("2026-10-04", "2026-10-11", 7000);
  ASSERT_EQ(cloud->post("/invoices/" + dropped + "/cancel", {{"reason", "Billed by mistake"}}, owner).status, 200);

  auto all = cloud->call("GET", "/messaging/remind-all", "", owner).data();
  json mine;
  for (auto& p : all["parties"]) if (p["contactId"] == cid) mine = p;
  ASSERT_TRUE(mine.is_object()) << all.dump();
  EXPECT_EQ(mine["overduePaise"], 42000);
  EXPECT_EQ(mine["invoiceCount"], 2);
  EXPECT_EQ(mine["name"], "Owed Party");
  EXPECT_EQ(mine["message"], "Hi Owed Party, ₹420.00 is past its due date.");

  auto summary = cloud->call("GET", "/billing-reports/customer-summary", "", owner).data();
  EXPECT_EQ(summary["overduePaise"].get<int64_t>() - summaryBefore["overduePaise"].get<int64_t>(), 42000);
  EXPECT_EQ(summary["overdueCustomerCount"].get<int>() - summaryBefore["overdueCustomerCount"].get<int>(), 1);
  EXPECT_EQ(summary["receivablePaise"].get<int64_t>() - summaryBefore["receivablePaise"].get<int64_t>(), 42000);
}
