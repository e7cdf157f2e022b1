// What the invoice view reads and does through the stand-in: a bill's payment rows (each its own
// row, naming its payment, reversed ones dated), and the cancel of a bill the customer was sent.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Adds the two steps these tests start from, an issued bill and a payment set against it. The
// caller passes the token, so a test decides who acts.
class InvoiceViewCloud : public Devcloud {
 protected:
  static std::string issuedBill(const std::string& token) {
    auto made = cloud->post("/invoices", {{"contactId", "ct_mehta"}, {"lines", {{{"productId", "pr_sugar"}, {"quantity", "2"}}}}}, token);
    EXPECT_EQ(made.status, 201) << made.raw;
    std::string id = made.data()["id"];
    EXPECT_EQ(cloud->post("/invoices/" + id + "/issue", json::object(), token).status, 200);
    return id;
  }

  // The whole amount goes to the one bill. What comes back is the payment's id, which differs from
  // the id of the row the bill's history shows.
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
  // Cancelling a payment keeps its row in the bill's history and dates the reversal, which is why
  // two rows are still expected below.
  ASSERT_EQ(cloud->post("/payments/" + cash + "/cancel", {{"reason", "typed twice"}}, owner).status, 200);

  auto rows = cloud->call("GET", "/payments/invoices/" + bill + "/history", "", owner).data()["items"];
  ASSERT_EQ(rows.size(), 2u) << rows.dump();
  // Keyed by payment id, so the test does not rest on the order of the rows. Two rows naming the
  // same payment would collapse into one key and fail the counts that follow.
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
  // Sending marks the bill as sent, and that mark is what makes the cancel route ask for a written
  // override.
  ASSERT_EQ(cloud->post("/billing-deliveries/documents/INVOICE/" + bill + "/send",
                        {{"channel", "EMAIL"}, {"recipientEmail", "mehta@example.com"}}, owner).status, 200);
  struct Case { const char* who; json body; int status; std::string code; bool canOverride; };
  // The trimmed "ninechars" is 9 characters, one short of the 10 needed; the blanks around it do
  // not count.
  const std::vector<Case> cases = {
      {"owner, no override", {{"reason", "Wrong price"}}, 409, "CANCEL_AFTER_SENT", true},
      {"owner, 9 letters with blanks", {{"reason", "Wrong price"}, {"sentOverrideReason", "  ninechars  "}}, 409, "CANCEL_AFTER_SENT", true},
      // A cashier's role cannot cancel a bill at all, written reason or not.
      {"staff, a long reason", {{"reason", "Wrong price"}, {"sentOverrideReason", "the customer returned it unopened"}}, 403, "FORBIDDEN", false},
  };
  // A refused cancel must leave the bill as it was, so one bill can serve every case and still be
  // cancelled at the end.
  for (auto& k : cases) {
    auto r = cloud->post("/invoices/" + bill + "/cancel", k.body, std::string(k.who).rfind("staff", 0) == 0 ? staff : owner);
    EXPECT_EQ(r.status, k.status) << k.who << ": " << r.raw;
    EXPECT_EQ(r.code(), k.code) << k.who;
    // The fallback is the opposite of what is expected, so a reply that leaves canOverride out
    // fails too.
    if (k.status == 409) { EXPECT_EQ(r.body["details"].value("canOverride", !k.canOverride), k.canOverride) << k.who; }
  }
  // Trimmed, "ten letter" is exactly 10 characters with its inner space counted, the shortest
  // reason that passes.
  auto done = cloud->post("/invoices/" + bill + "/cancel", {{"reason", "Wrong price"}, {"sentOverrideReason", " ten letter "}}, owner);
  ASSERT_EQ(done.status, 200) << done.raw;
  EXPECT_EQ(done.data()["status"], "CANCELLED");

  // A bill never sent cancels with its reason alone.
  std::string other = issuedBill(owner);
  EXPECT_EQ(cloud->post("/invoices/" + other + "/cancel", {{"reason", "Wrong price"}}, owner).status, 200);
}

TEST_F(InvoiceViewCloud, AnIssuedBillsHistoryListsEachChangeWithItsReasonAsTyped) {
  std::string bill = issuedBill(owner);
  auto none = cloud->call("GET", "/trust/history/invoice/" + bill, "", owner);
  ASSERT_EQ(none.status, 200) << none.raw;
  // Issuing a bill adds no history row; the list starts with the first change after it.
  EXPECT_TRUE(none.data()["items"].empty());

  // "ग्राहक ने मात्रा बदली" as the interface sends it in a header.
  std::string encoded = "%E0%A4%97%E0%A5%8D%E0%A4%B0%E0%A4%BE%E0%A4%B9%E0%A4%95%20%E0%A4%A8%E0%A5%87%20%E0%A4%AE%E0%A4%BE%E0%A4%A4%E0%A5%8D%E0%A4%B0%E0%A4%BE%20%E0%A4%AC%E0%A4%A6%E0%A4%B2%E0%A5%80";
  auto edited = cloud->call("PATCH", "/invoices/" + bill, dumpJson({{"lines", {{{"productId", "pr_sugar"}, {"quantity", "3"}}}}}), owner,
                            {{"X-Edit-Reason", encoded}});
  ASSERT_EQ(edited.status, 200) << edited.raw;
  // A reason sent as plain text has no percent signs to decode and arrives unchanged.
  auto again = cloud->call("PATCH", "/invoices/" + bill, dumpJson({{"notes", "second"}}), owner, {{"X-Edit-Reason", "typo in notes"}});
  ASSERT_EQ(again.status, 200) << again.raw;

  auto h = cloud->call("GET", "/trust/history/invoice/" + bill, "", owner);
  auto items = h.data()["items"];
  ASSERT_EQ(items.size(), 2u) << h.raw;
  EXPECT_EQ(items[0]["reason"], "typo in notes");  // newest first
  EXPECT_EQ(items[1]["reason"], "ग्राहक ने मात्रा बदली");
  EXPECT_EQ(items[1]["action"], "EDITED");
  // The row holds the total as it stood after that edit, not the one before it.
  EXPECT_EQ(items[1]["totalPaise"], edited.data()["totalPaise"]);
  EXPECT_EQ(cloud->call("GET", "/trust/history/invoice/inv_none", "", owner).status, 404);
  // A real bill's id under another document type is not found, so the type in the path counts.
  EXPECT_EQ(cloud->call("GET", "/trust/history/estimate/" + bill, "", owner).status, 404);
}
