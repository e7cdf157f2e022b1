// The payments inbox families: suggestions are guesses over open bills, refunds stay within what is
// unapplied, a refunded payment cannot be cancelled, and a receipt keeps its own figures.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Drives payments through the routes from recording to suggestion, allocation, refund and receipt,
// and checks what each step leaves on the payment and its bills. Small helpers issue a bill,
// record a payment and pick out one suggestion. The order of calls matters: a bill is suggested
// only while money is owed on it, and only what allocation leaves over can be refunded. Tests use
// the total the server returned, kept in this record, so they do not work out tax themselves. The
// last test only checks empty debit note lists.
struct Bill { std::string id, number; int64_t total; };

// The number and total are read from the answer to the issue call, not from the draft. The total
// may differ from the unit price passed in, so tests must compare with the total.
Bill issueBill(Cloud& cloud, const std::string& token, const std::string& contact, int64_t unitPaise) {
  json body = {{"contactId", contact}, {"lines", {{{"productId", "pr_ghee"}, {"quantity", "1"}, {"unitPricePaise", unitPaise}}}}};
  std::string id = cloud.post("/invoices", body, token).data()["id"];
  auto issued = cloud.post("/invoices/" + id + "/issue", json::object(), token).data();
  return {id, issued.value("invoiceNumber", ""), issued["totalPaise"].get<int64_t>()};
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a refused payment
// is recorded as a failure and the test goes on.
std::string pay(Cloud& cloud, const std::string& token, json body) {
  auto r = cloud.post("/payments", body, token);
  EXPECT_EQ(r.status, 201) << r.raw;
  return r.data()["id"];
}

// Gives back the whole suggestion for that bill, not just its reasons, or null when the bill was
// not suggested; the tests use the null to prove absence.
json reasonsOf(const json& payment, const std::string& invoiceId) {
  for (auto& s : payment["suggestions"]) if (s["invoiceId"] == invoiceId) return s;
  return json();
}

}  // namespace

TEST_F(Devcloud, InboxSuggestsOpenBillsAndOnlyAllocationMatches) {
  Bill a = issueBill(*cloud, owner, "ct_mehta", 100000), b = issueBill(*cloud, owner, "ct_mehta", 300000);
  Bill other = issueBill(*cloud, owner, "ct_sunita", 100000);

  // The exact balance of one bill, with the other bill's number in the reference.
  std::string pid = pay(*cloud, owner, {{"source", "UPI"}, {"amountPaise", a.total}, {"contactId", "ct_mehta"}, {"reference", "UPI for " + b.number}});
  // The two clues point at different bills and weigh the same: 6000 + 750 for the exact amount,
  // 3000 + 3000 + 750 for the named number, both 6750. The checks below therefore look suggestions
  // up by bill and not by position.
  auto rec = cloud->post("/payments/" + pid + "/reconcile", json::object(), owner);
  ASSERT_EQ(rec.status, 200) << rec.raw;
  auto p = rec.data();
  EXPECT_EQ(p["status"], "SUGGESTED");
  EXPECT_EQ(p["suggestions"].size(), 2u);  // the other customer's bill is no guess for this one
  EXPECT_TRUE(reasonsOf(p, other.id).is_null());
  EXPECT_EQ(reasonsOf(p, a.id)["reasons"], json::array({"amount_matches_balance_due"}));
  // The reasons are compared as an ordered array: the one about the amount is added before the one
  // about the reference.
  EXPECT_EQ(reasonsOf(p, b.id)["reasons"], json::array({"partial_amount_possible", "reference_mentions_invoice_number"}));
  EXPECT_EQ(reasonsOf(p, a.id)["invoice"]["balanceDuePaise"], a.total);
  EXPECT_EQ(reasonsOf(p, a.id)["status"], "PENDING");
  EXPECT_EQ(cloud->call("GET", "/invoices/" + a.id, "", owner).data()["balanceDuePaise"], a.total);  // nothing matched yet

  auto alloc = cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", a.id}, {"amountPaise", a.total}}}}}, owner);
  ASSERT_EQ(alloc.status, 200) << alloc.raw;
  auto after = cloud->call("GET", "/payments/" + pid, "", owner).data();
  EXPECT_EQ(after["status"], "MATCHED");
  // Allocation settles only the suggestion of the bill it paid; the other stays open as a guess.
  EXPECT_EQ(reasonsOf(after, a.id)["status"], "ACCEPTED");
  EXPECT_EQ(reasonsOf(after, b.id)["status"], "PENDING");
  EXPECT_EQ(cloud->call("GET", "/payments?status=SUGGESTED", "", owner).data()["pagination"]["total"], 0);

  // Without a customer, only a bill the amount or the reference points at is suggested.
  std::string loose = pay(*cloud, owner, {{"source", "BANK"}, {"amountPaise", other.total}});
  // The first bill is settled, and the second is still open but owes another amount, with no
  // reference to name it. That leaves the one bill whose balance equals the payment.
  auto guesses = cloud->post("/payments/" + loose + "/reconcile", json::object(), owner).data()["suggestions"];
  ASSERT_EQ(guesses.size(), 1u);
  EXPECT_EQ(guesses[0]["invoiceId"], other.id);

  cloud->post("/payments/" + loose + "/cancel", json::object(), owner);
  // A cancelled payment gets no new suggestions; reconcile refuses it before looking at any bill.
  EXPECT_EQ(cloud->post("/payments/" + loose + "/reconcile", json::object(), owner).code(), "PAYMENT_CLOSED");
}

TEST_F(Devcloud, InboxRefundsWithinUnappliedAndBlocksCancel) {
  Bill a = issueBill(*cloud, owner, "ct_mehta", 100000);
  // Overpaid by 50000, so after the allocation exactly that much is unapplied and open to refund.
  std::string pid = pay(*cloud, owner, {{"source", "CASH"}, {"amountPaise", a.total + 50000}, {"contactId", "ct_mehta"}});
  ASSERT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", a.id}, {"amountPaise", a.total}}}}}, owner).status, 200);

  struct Case { json body; int status; std::string code; };
  // The first case is one paisa over the 50000 left. A case with an empty code checks the status
  // alone. None of these refusals may change the payment, since the full 50000 is refunded right
  // after.
  const Case refused[] = {
    {{{"amountPaise", 50001}, {"reason", "Paid twice"}}, 422, "OVER_REFUNDABLE"},  // part of it is set against the bill
    {{{"amountPaise", 0}, {"reason", "Paid twice"}}, 400, "FIELD_VALUE"},
    {{{"amountPaise", 100}, {"reason", "   "}}, 400, "FIELD_REQUIRED"},
    {{{"amountPaise", 100}}, 400, ""},
  };
  for (auto& c : refused) {
    auto r = cloud->post("/payments/" + pid + "/refund", c.body, owner);
    EXPECT_EQ(r.status, c.status) << c.body.dump() << r.raw;
    if (!c.code.empty()) { EXPECT_EQ(r.code(), c.code) << c.body.dump(); }
  }
  auto ok = cloud->post("/payments/" + pid + "/refund", {{"amountPaise", 50000}, {"reason", "  Paid twice "}, {"reference", " R-1 "}}, owner);
  ASSERT_EQ(ok.status, 200) << ok.raw;
  auto p = ok.data();
  EXPECT_EQ(p["unappliedAmountPaise"], 0);
  EXPECT_EQ(p["refunds"][0]["reason"], "Paid twice");
  EXPECT_EQ(p["refunds"][0]["reference"], "R-1");
  // The payment is not closed, as only part of its amount went back, so the refusal comes from the
  // limit, now 0, and not from the status.
  EXPECT_EQ(cloud->post("/payments/" + pid + "/refund", {{"amountPaise", 1}, {"reason", "Again"}}, owner).code(), "OVER_REFUNDABLE");
  // Even a partial refund blocks cancelling.
  EXPECT_EQ(cloud->post("/payments/" + pid + "/cancel", json::object(), owner).code(), "PAYMENT_REFUNDED");

  // All of a payment handed back closes it.
  std::string whole = pay(*cloud, owner, {{"source", "UPI"}, {"amountPaise", 7000}});
  // Nothing was allocated, so all 7000 is refundable, and refunds equal to the amount turn the
  // status to REFUNDED.
  EXPECT_EQ(cloud->post("/payments/" + whole + "/refund", {{"amountPaise", 7000}, {"reason", "Wrong shop"}}, owner).data()["status"], "REFUNDED");
  EXPECT_EQ(cloud->post("/payments/" + whole + "/allocate", {{"allocations", json::array()}}, owner).code(), "PAYMENT_CLOSED");
}

TEST_F(Devcloud, InboxReceiptKeepsItsSnapshotOnThePayment) {
  Bill a = issueBill(*cloud, owner, "ct_mehta", 100000);
  std::string pid = pay(*cloud, owner, {{"source", "UPI"}, {"amountPaise", a.total}, {"contactId", "ct_mehta"}, {"reference", "UTR9"}});
  // Must come before the receipt, whose snapshot records the allocations and the balance left on
  // the bill at that point.
  cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", a.id}, {"amountPaise", a.total}}}}}, owner);
  auto r = cloud->post("/payments/" + pid + "/receipt", json::object(), owner);
  ASSERT_EQ(r.status, 201) << r.raw;
  auto snap = r.data()["documentSnapshot"];
  EXPECT_EQ(snap["amountPaise"], a.total);
  // For a payment not made in cash the field is null, not 0.
  EXPECT_TRUE(snap["cashPaise"].is_null());
  EXPECT_EQ(snap["reference"], "UTR9");
  ASSERT_EQ(snap["allocations"].size(), 1u);
  EXPECT_EQ(snap["allocations"][0]["invoiceNumber"], a.number);
  EXPECT_EQ(snap["allocations"][0]["balanceDuePaise"], 0);
  auto p = cloud->call("GET", "/payments/" + pid, "", owner).data();
  ASSERT_EQ(p["receipts"].size(), 1u);
  EXPECT_EQ(p["receipts"][0]["receiptNumber"], r.data()["receiptNumber"]);
}

TEST_F(Devcloud, DebitNoteListsAnswerPages) {
  for (auto path : {"/sales-debit-notes?page=1&limit=20", "/debit-notes?page=1&limit=20"}) {
    auto r = cloud->call("GET", path, "", owner);
    ASSERT_EQ(r.status, 200) << path << r.raw;
    // Holds only while no test creates a debit note in this shop.
    EXPECT_EQ(r.data()["items"].size(), 0u) << path;
    EXPECT_EQ(r.data()["pagination"]["total"], 0) << path;
  }
  EXPECT_EQ(cloud->call("GET", "/debit-notes", "").status, 401);
}
