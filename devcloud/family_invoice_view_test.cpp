// What the invoice view reads and does through the stand-in: a bill's payment rows (each its own
// row, naming its payment, reversed ones dated), and the cancel of a bill the customer was sent.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class InvoiceViewCloud : public Devcloud {
 protected:
  static std::string issuedBill(const std::string& token) {
    auto made = cloud->post("/invoices", {{"contactId", "ct_mehta"}, {"lines", {{{"productId", "pr_sugar"}, {"quantity", "2"}}}}}, token);
    EXPECT_EQ(made.status, 201) << made.raw;
    std::string id = made.data()["id"];
    EXPECT_EQ(cloud->post("/invoices/" + id + "/issue", json::object(), token).status, 200);
    return id;
  }

  static std::string paid(const std::string& bill, const char* source, int64_t paise, const std::string& token) {
    auto p = cloud->post("/payments", {{"source", source}, {"amountPaise", paise}, {"contactId", "ct_mehta"}}, token);
    EXPECT_EQ(p.status, 201) << p.raw;
    std::string id = p.data()["id"];
    EXPECT_EQ(cloud->post("/payments/" + id + "/allocate", {{"allocations", {{{"invoiceId", bill}, {"amountPaise", paise}}}}}, token).status, 200);
    return id;
  }
};

}  // namespace

TEST_F(InvoiceViewCloud, PaymentRowsOfABillNameTheirPaymentAndDateAReversal) {
  std::string bill = issuedBill(owner);
  std::string upi = paid(bill, "UPI", 1000, owner);
  std::string cash = paid(bill, "CASH", 500, owner);
  ASSERT_EQ(cloud->post("/payments/" + cash + "/cancel", {{"reason", "typed twice"}}, owner).status, 200);

  auto rows = cloud->call("GET", "/payments/invoices/" + bill + "/history", "", owner).data()["items"];
  ASSERT_EQ(rows.size(), 2u) << rows.dump();
  std::map<std::string, json> byPayment;
  for (auto& r : rows) byPayment[r["payment"]["id"].get<std::string>()] = r;
  ASSERT_EQ(byPayment.count(upi), 1u);
  ASSERT_EQ(byPayment.count(cash), 1u);
  for (auto& [pid, r] : byPayment) {
    // The row's own id is the share set against the bill, never its payment's.
    EXPECT_TRUE(r["id"].is_string());
    EXPECT_NE(r["id"], pid);
  }
  EXPECT_EQ(byPayment[upi]["amountPaise"], 1000);
  EXPECT_EQ(byPayment[upi]["payment"]["source"], "UPI");
  EXPECT_TRUE(byPayment[upi]["reversedAt"].is_null());
  EXPECT_EQ(byPayment[cash]["payment"]["source"], "CASH");
  EXPECT_TRUE(byPayment[cash]["reversedAt"].is_string());
  // The payment the row names is the one a correction or a receipt goes to.
  EXPECT_EQ(cloud->call("GET", "/payments/" + byPayment[upi]["payment"]["id"].get<std::string>(), "", owner).data()["amountPaise"], 1000);
}

TEST_F(InvoiceViewCloud, ABillTheCustomerWasSentCancelsOnlyWithAWrittenOverride) {
  std::string bill = issuedBill(owner);
  ASSERT_EQ(cloud->post("/billing-deliveries/documents/INVOICE/" + bill + "/send",
                        {{"channel", "EMAIL"}, {"recipientEmail", "mehta@example.com"}}, owner).status, 200);
  struct Case { const char* who; json body; int status; std::string code; bool canOverride; };
  const std::vector<Case> cases = {
      {"owner, no override", {{"reason", "Wrong price"}}, 409, "CANCEL_AFTER_SENT", true},
      {"owner, 9 letters with blanks", {{"reason", "Wrong price"}, {"sentOverrideReason", "  ninechars  "}}, 409, "CANCEL_AFTER_SENT", true},
      // A cashier's role cannot cancel a bill at all, written reason or not.
      {"staff, a long reason", {{"reason", "Wrong price"}, {"sentOverrideReason", "the customer returned it unopened"}}, 403, "FORBIDDEN", false},
  };
  for (auto& k : cases) {
    auto r = cloud->post("/invoices/" + bill + "/cancel", k.body, std::string(k.who).rfind("staff", 0) == 0 ? staff : owner);
    EXPECT_EQ(r.status, k.status) << k.who << ": " << r.raw;
    EXPECT_EQ(r.code(), k.code) << k.who;
    if (k.status == 409) EXPECT_EQ(r.body["details"].value("canOverride", !k.canOverride), k.canOverride) << k.who;
  }
  auto done = cloud->post("/invoices/" + bill + "/cancel", {{"reason", "Wrong price"}, {"sentOverrideReason", " ten letter "}}, owner);
  ASSERT_EQ(done.status, 200) << done.raw;
  EXPECT_EQ(done.data()["status"], "CANCELLED");

  // A bill never sent cancels with its reason alone.
  std::string other = issuedBill(owner);
  EXPECT_EQ(cloud->post("/invoices/" + other + "/cancel", {{"reason", "Wrong price"}}, owner).status, 200);
}
