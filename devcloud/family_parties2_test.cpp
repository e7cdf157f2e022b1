// Store credit spent on a bill, and a customer's private balance links.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// A suite of its own, so its own cloud: the credit notes made here are not counted by other suites.
struct PartiesCloud : Devcloud {
  static int64_t keptCredit(const std::string& cid);
};

// A paid bill of two teas with one tea returned and kept as store credit: the customer's credit.
int64_t PartiesCloud::keptCredit(const std::string& cid) {
  auto inv = cloud->post("/invoices", draft(cid, {{{"productId", "pr_tea"}, {"quantity", "2"}}}), owner).data();
  std::string iid = inv["id"];
  inv = cloud->post("/invoices/" + iid + "/issue", json::object(), owner).data();
  std::string pid = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", inv["totalPaise"]}, {"contactId", cid}}, owner).data()["id"];
  EXPECT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", iid}, {"amountPaise", inv["totalPaise"]}}}}}, owner).status, 200);
  auto note = cloud->post("/credit-notes", {{"originalInvoiceId", iid}, {"reason", "Damaged"},
                                                      {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "1"}}}}}, owner).data();
  std::string nid = note["id"];
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/issue", json::object(), owner).status, 200);
  EXPECT_EQ(cloud->post("/store-credit/credit-notes/" + nid + "/keep", json::object(), owner).status, 200);
  return cloud->call("GET", "/store-credit/customers/" + cid, "", owner).data()["balancePaise"].get<int64_t>();
}

}  // namespace

// Credit is spent on an issued bill of the same customer, never beyond what is held or what the
// bill owes; what was spent shows on the credit and comes off the bill.
TEST_F(PartiesCloud, StoreCreditIsSpentOnABillWithinWhatIsHeldAndOwed) {
  std::string cid = newContact("Credit Kavita")["id"];
  int64_t held = keptCredit(cid);
  ASSERT_GT(held, 0);
  auto bill = cloud->post("/invoices", draft(cid, {{{"productId", "pr_tea"}, {"quantity", "5"}}}), owner).data();
  std::string bid = bill["id"];
  struct Bad { json body; int status; const char* code; };
  for (const auto& b : std::vector<Bad>{
           {{{"invoiceId", bid}, {"amountPaise", 100}}, 409, "INVOICE_NOT_ISSUED"},  // still a draft
       })
    EXPECT_EQ(cloud->post("/store-credit/apply", b.body, owner).code(), b.code);
  bill = cloud->post("/invoices/" + bid + "/issue", json::object(), owner).data();
  int64_t due = bill["balanceDuePaise"];
  ASSERT_GT(due, held) << "the bill should owe more than the credit held";
  std::string other = newContact("Other Om")["id"];
  auto otherBill = cloud->post("/invoices", draft(other, {{{"productId", "pr_tea"}, {"quantity", "1"}}}), owner).data();
  cloud->post("/invoices/" + otherBill["id"].get<std::string>() + "/issue", json::object(), owner);
  for (const auto& b : std::vector<Bad>{
           {{{"invoiceId", bid}, {"amountPaise", held + 1}}, 422, "STORE_CREDIT_SHORT"},
           {{{"invoiceId", bid}, {"amountPaise", 0}}, 400, "FIELD_VALUE"},
           {{{"invoiceId", bid}, {"amountPaise", -5}}, 400, "FIELD_VALUE"},
           {{{"invoiceId", "in_nothing"}, {"amountPaise", 100}}, 404, "NOT_FOUND"},
           {{{"invoiceId", otherBill["id"]}, {"amountPaise", 100}}, 422, "STORE_CREDIT_SHORT"},  // the other customer holds none
           {{{"amountPaise", 100}}, 400, ""},
       }) {
    auto r = cloud->post("/store-credit/apply", b.body, owner);
    EXPECT_EQ(r.status, b.status) << b.body.dump();
    if (*b.code) { EXPECT_EQ(r.code(), b.code) << b.body.dump(); }
  }
  EXPECT_EQ(cloud->call("GET", "/invoices/" + bid, "", owner).data()["balanceDuePaise"], due) << "a refusal changes nothing";

  auto used = cloud->post("/store-credit/apply", {{"invoiceId", bid}, {"amountPaise", held - 10}}, owner);
  ASSERT_EQ(used.status, 200) << used.raw;
  EXPECT_EQ(used.data()["balancePaise"], 10);
  EXPECT_EQ(used.data()["balanceDuePaise"], due - held + 10);
  EXPECT_EQ(cloud->post("/store-credit/apply", {{"invoiceId", bid}, {"amountPaise", 11}}, owner).code(), "STORE_CREDIT_SHORT");
  ASSERT_EQ(cloud->post("/store-credit/apply", {{"invoiceId", bid}, {"amountPaise", 10}}, owner).status, 200);
  auto credit = cloud->call("GET", "/store-credit/customers/" + cid, "", owner).data();
  EXPECT_EQ(credit["balancePaise"], 0);
  ASSERT_EQ(credit["spent"].size(), 2u);
  int64_t spent = 0;
  for (auto& s : credit["spent"]) { EXPECT_EQ(s["invoiceId"], bid); spent += s["amountPaise"].get<int64_t>(); }
  EXPECT_EQ(spent, held);
  EXPECT_EQ(cloud->call("GET", "/invoices/" + bid, "", owner).data()["balanceDuePaise"], due - held);
  EXPECT_EQ(cloud->call("GET", "/contacts/" + cid + "/ledger", "", owner).data()["advancesHeldPaise"], 0);
}

// A credit larger than the bill: only what the bill owes can be used.
TEST_F(PartiesCloud, StoreCreditNeverPaysMoreThanTheBillOwes) {
  std::string cid = newContact("Credit Chetan")["id"];
  int64_t held = keptCredit(cid);
  auto bill = cloud->post("/invoices", draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 1}}}), owner).data();
  bill = cloud->post("/invoices/" + bill["id"].get<std::string>() + "/issue", json::object(), owner).data();
  int64_t due = bill["balanceDuePaise"];
  ASSERT_LT(due, held);
  EXPECT_EQ(cloud->post("/store-credit/apply", {{"invoiceId", bill["id"]}, {"amountPaise", due + 1}}, owner).code(), "OVER_BALANCE");
  auto used = cloud->post("/store-credit/apply", {{"invoiceId", bill["id"]}, {"amountPaise", due}}, owner);
  ASSERT_EQ(used.status, 200) << used.raw;
  EXPECT_EQ(used.data()["balanceDuePaise"], 0);
  EXPECT_EQ(used.data()["balancePaise"], held - due);
}

// A balance link is made on this stand-in's own loopback address, each one different, and
// stopping counts the links stopped, once.
TEST_F(PartiesCloud, BalanceLinksAreLoopbackAndStopOnce) {
  auto party = cloud->post("/contacts", {{"displayName", "Link Lata"}, {"type", "CUSTOMER"}, {"stateCode", "24"}, {"phone", "9925012345"}}, owner).data();
  std::string cid = party["id"];
  auto a = cloud->post("/contacts/" + cid + "/balance-link", json::object(), owner);
  ASSERT_EQ(a.status, 200) << a.raw;
  std::string url = a.data()["url"];
  EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  EXPECT_EQ(a.data()["phone"], "9925012345");
  auto b = cloud->post("/contacts/" + cid + "/balance-link", json::object(), owner).data();
  EXPECT_NE(b["url"], a.data()["url"]);
  EXPECT_EQ(cloud->call("DELETE", "/contacts/" + cid + "/balance-link", "", owner).data()["revoked"], 2);
  EXPECT_EQ(cloud->call("DELETE", "/contacts/" + cid + "/balance-link", "", owner).data()["revoked"], 0);
  EXPECT_EQ(cloud->post("/contacts/ct_nobody/balance-link", json::object(), owner).code(), "NOT_FOUND");
  EXPECT_EQ(cloud->call("DELETE", "/contacts/ct_nobody/balance-link", "", owner).code(), "NOT_FOUND");
  auto vendor = cloud->post("/contacts", {{"displayName", "Supplier Suresh"}, {"type", "VENDOR"}, {"stateCode", "24"}}, owner).data();
  EXPECT_EQ(cloud->post("/contacts/" + vendor["id"].get<std::string>() + "/balance-link", json::object(), owner).code(), "NOT_A_CUSTOMER");
}
