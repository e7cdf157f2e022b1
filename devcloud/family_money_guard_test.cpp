// Money the stand-in cloud must hold whatever a screen or a caller sends: a payment never goes back
// twice over (whichever path refunds it, and at the same moment), a manager's approval is made only
// by the manager's PIN and counts once for the one record and amount it was given for, money writes
// need the member's own boxes, and PIN verifiers reach only counters the shop's managers set up.
#include <atomic>
#include <thread>

#include "crypto.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

const char* PIN = "2468";  // every demo staff member's PIN in the tests

struct Fixture {
  std::string shift, bill;
  int64_t total = 0;
};

// An open shift and one issued bill of a tea, made by the owner.
Fixture shiftAndBill(Cloud& cloud, const std::string& owner) {
  Fixture f;
  f.shift = cloud.post("/pos-counter-sessions", {{"stationName", "Counter 9"}, {"openingFloatPaise", 100000}}, owner).data()["id"];
  json body = {{"contactId", "ct_walkin"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}}}};
  f.bill = cloud.post("/invoices", body, owner).data()["id"];
  f.total = cloud.post("/invoices/" + f.bill + "/issue", json::object(), owner).data()["totalPaise"];
  return f;
}

// Cash taken in the shift; `allocated` sets all of it against the bill.
std::string cash(Cloud& cloud, const std::string& owner, const Fixture& f, int64_t paise, bool allocated) {
  auto r = cloud.post("/payments", {{"source", "CASH"}, {"amountPaise", paise}, {"contactId", "ct_walkin"}, {"counterSessionId", f.shift}}, owner);
  EXPECT_EQ(r.status, 201) << r.raw;
  std::string id = r.data()["id"];
  if (allocated) cloud.post("/payments/" + id + "/allocate", {{"allocations", {{{"invoiceId", f.bill}, {"amountPaise", paise}}}}}, owner);
  return id;
}

int64_t refundedOf(Cloud& cloud, const std::string& owner, const std::string& payment) {
  int64_t sum = 0;
  json p = cloud.call("GET", "/payments/" + payment, "", owner).data();
  for (auto& r : p["refunds"]) sum += r["amountPaise"].get<int64_t>();
  return sum;
}

json atCounter(int64_t paise, const Fixture& f) { return {{"amountPaise", paise}, {"counterSessionId", f.shift}}; }
json fromInbox(int64_t paise) { return {{"amountPaise", paise}, {"reason", "Paid twice"}}; }

// A manager's approval checked by the cloud, for one action on one record (and amount).
std::string approve(Cloud& cloud, const std::string& token, const std::string& staffId, const std::string& action,
                    const std::string& target, std::optional<int64_t> amount = std::nullopt) {
  json body = {{"pin", PIN}, {"action", action}, {"targetId", target}};
  if (amount) body["amountPaise"] = *amount;
  auto r = cloud.post("/pos/staff/" + staffId + "/verify", body, token);
  EXPECT_EQ(r.status, 200) << r.raw;
  return r.data().value("approvalId", "");
}

}  // namespace

TEST_F(Devcloud, EveryRefundPathCountsEveryEarlierRefundOfThePayment) {
  auto f = shiftAndBill(*cloud, owner);
  // ₹10 not yet set against a bill: handed back at the counter, then asked again from the inbox.
  std::string ten = cash(*cloud, owner, f, 1000, false);
  ASSERT_EQ(cloud->post("/payments/" + ten + "/refund", atCounter(1000, f), owner).status, 200);
  EXPECT_EQ(cloud->post("/payments/" + ten + "/refund", fromInbox(1000), owner).status / 100, 4);
  EXPECT_EQ(cloud->call("GET", "/payments/" + ten, "", owner).data()["status"], "REFUNDED");
  EXPECT_EQ(refundedOf(*cloud, owner, ten), 1000);

  // The other way round, in parts: the inbox's 600 leaves 400 for the counter.
  std::string other = cash(*cloud, owner, f, 1000, false);
  ASSERT_EQ(cloud->post("/payments/" + other + "/refund", fromInbox(600), owner).status, 200);
  EXPECT_EQ(cloud->post("/payments/" + other + "/refund", atCounter(500, f), owner).code(), "FIELD_VALUE");
  ASSERT_EQ(cloud->post("/payments/" + other + "/refund", atCounter(400, f), owner).status, 200);
  EXPECT_EQ(cloud->post("/payments/" + other + "/refund", fromInbox(1), owner).status / 100, 4);
  EXPECT_EQ(refundedOf(*cloud, owner, other), 1000);

  // A payment set against its bill goes back at the counter once, never beyond its amount.
  std::string paid = cash(*cloud, owner, f, f.total, true);
  ASSERT_EQ(cloud->post("/payments/" + paid + "/refund", atCounter(f.total, f), owner).status, 200);
  EXPECT_EQ(cloud->post("/payments/" + paid + "/refund", atCounter(1, f), owner).status, 400);
}

TEST_F(Devcloud, TwoRefundsOfOnePaymentAtOnceCannotPassItsAmount) {
  auto f = shiftAndBill(*cloud, owner);
  for (int round = 0; round < 3; ++round) {
    std::string id = cash(*cloud, owner, f, 1000, false);
    std::atomic<int> ok{0};
    // The counter and the inbox each ask for all of it at the same moment.
    std::thread a([&] { if (cloud->post("/payments/" + id + "/refund", atCounter(1000, f), owner).status == 200) ++ok; });
    std::thread b([&] { if (cloud->post("/payments/" + id + "/refund", fromInbox(1000), owner).status == 200) ++ok; });
    a.join();
    b.join();
    EXPECT_EQ(ok.load(), 1) << "round " << round;
    EXPECT_EQ(refundedOf(*cloud, owner, id), 1000) << "round " << round;
  }
}

TEST_F(Devcloud, AManagersApprovalIsMadeByThePinAndCountsOnceForItsRecordAndAmount) {
  auto f = shiftAndBill(*cloud, owner);
  std::string a = cash(*cloud, owner, f, f.total, true), b = cash(*cloud, owner, f, f.total, true);
  auto refund = [&](const std::string& id, json body) {
    body["amountPaise"] = body.value("amountPaise", int64_t(4000));
    body["counterSessionId"] = f.shift;
    return cloud->post("/payments/" + id + "/refund", body, owner);
  };
  // The cashier at the counter needs a manager: naming nobody else and no approval is refused.
  EXPECT_EQ(refund(a, {{"counterStaffId", "st_kiran"}}).code(), "APPROVAL_NEEDED");
  // A record posted as if given offline, naming the manager but carrying no PIN proof, makes nothing.
  json unsigned_ = {{"id", "forged-1"}, {"at", "2026-12-15T10:00:00.000Z"}, {"action", "refund"}, {"staffId", "st_hetal"},
                    {"targetId", a}, {"amountPaise", 4000}};
  EXPECT_EQ(cloud->post("/pos/approvals", unsigned_, owner).code(), "APPROVAL_PROOF");
  unsigned_["proof"] = std::string(64, '0');
  EXPECT_EQ(cloud->post("/pos/approvals", unsigned_, owner).code(), "APPROVAL_PROOF");
  auto forgedId = "ap_" + hex(sha256(std::string("biz_ganesh\nforged-1"))).substr(0, 24);
  EXPECT_EQ(refund(a, {{"counterStaffId", "st_kiran"}, {"approvalId", forgedId}}).code(), "APPROVAL_NEEDED");

  // A right PIN approves one refund of ₹40 of payment a: not b, not ₹30, not a cancel, and only once.
  std::string ok = approve(*cloud, staff, "st_hetal", "refund", a, 4000);
  EXPECT_EQ(refund(b, {{"counterStaffId", "st_kiran"}, {"approvalId", ok}}).code(), "APPROVAL_NEEDED");
  EXPECT_EQ(refund(a, {{"counterStaffId", "st_kiran"}, {"approvalId", ok}, {"amountPaise", 3000}}).code(), "APPROVAL_NEEDED");
  EXPECT_EQ(cloud->post("/invoices/" + f.bill + "/cancel", {{"reason", "Wrong bill"}, {"counterStaffId", "st_kiran"}, {"approvalId", ok}}, owner).code(),
            "APPROVAL_NEEDED");
  auto done = refund(a, {{"counterStaffId", "st_kiran"}, {"approvalId", ok}});
  ASSERT_EQ(done.status, 200) << done.raw;
  EXPECT_EQ(done.data()["refunds"].back()["approvalId"], ok);
  EXPECT_EQ(refund(a, {{"counterStaffId", "st_kiran"}, {"approvalId", ok}}).code(), "APPROVAL_NEEDED");
  // A cashier's PIN approves nothing.
  EXPECT_EQ(cloud->post("/pos/staff/st_kiran/verify", {{"pin", PIN}, {"action", "refund"}, {"targetId", b}}, staff).code(), "NOT_AN_APPROVER");

  // Offline, the counter signs the approval with a key only the manager's PIN derives.
  ASSERT_EQ(cloud->post("/devices/register", {{"deviceId", "till-guard"}, {"platform", "POS"}}, owner).status, 200);
  json hetal;
  for (auto& s : cloud->call("GET", "/pos/staff", "", owner, {{"X-Device-Id", "till-guard"}}).data())
    if (s["id"] == "st_hetal") hetal = s["pin"];
  ASSERT_TRUE(hetal.is_object());
  EXPECT_FALSE(hetal.contains("proofKey"));
  auto bits = pbkdf2Sha256(PIN, *unhex(hetal["salt"].get<std::string>()), hetal["iterations"].get<int>(), 64);
  std::string at = "2026-12-15T11:00:00.000Z";
  json signed_ = {{"id", "off-1"}, {"at", at}, {"action", "refund"}, {"staffId", "st_hetal"}, {"targetId", b}, {"amountPaise", 4000},
                  {"askedStaffId", "st_kiran"}};
  signed_["proof"] = hex(hmacSha256(bits.substr(32), "off-1\n" + at + "\nrefund\nst_hetal\n" + b + "\n4000"));
  json moved = signed_;
  moved["amountPaise"] = 9000;  // the same proof over another amount
  EXPECT_EQ(cloud->post("/pos/approvals", moved, owner).code(), "APPROVAL_PROOF");
  auto kept = cloud->post("/pos/approvals", signed_, owner);
  ASSERT_EQ(kept.status, 201) << kept.raw;
  EXPECT_EQ(refund(b, {{"counterStaffId", "st_kiran"}, {"approvalId", kept.data()["id"]}}).status, 200);
  EXPECT_EQ(refund(b, {{"counterStaffId", "st_kiran"}, {"approvalId", kept.data()["id"]}}).code(), "APPROVAL_NEEDED");
}

TEST_F(Devcloud, MoneyWritesNeedTheMembersOwnBoxes) {
  auto f = shiftAndBill(*cloud, owner);
  std::string paid = cash(*cloud, owner, f, f.total, true);
  // The staff role holds no cancel or refund box: leaving out the person at the counter, or naming
  // the manager there, lends it neither.
  for (json body : {json{{"amountPaise", 1000}, {"counterSessionId", f.shift}}, json{{"amountPaise", 1000}, {"counterSessionId", f.shift}, {"counterStaffId", "st_hetal"}},
                    json{{"amountPaise", 1000}, {"reason", "Paid twice"}}}) {
    auto r = cloud->post("/payments/" + paid + "/refund", body, staff);
    EXPECT_EQ(r.status, 403) << body.dump() << r.raw;
  }
  EXPECT_EQ(cloud->post("/payments/" + paid + "/cancel", {{"reason", "Mistake"}}, staff).status, 403);
  EXPECT_EQ(cloud->call("GET", "/payments/" + paid, "", owner).data()["status"], "MATCHED");

  // A returned tea: staff may make and issue the note, not hand the money back.
  auto bill = cloud->call("GET", "/invoices/" + f.bill, "", owner).data();
  json note = {{"originalInvoiceId", f.bill}, {"reason", "Wrong item"}, {"lines", {{{"originalInvoiceLineId", bill["lines"][0]["id"]}, {"quantity", "1"}}}}};
  auto made = cloud->post("/credit-notes", note, staff);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string nid = made.data()["id"];
  ASSERT_EQ(cloud->post("/credit-notes/" + nid + "/issue", json::object(), staff).status, 200);
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "CASH"}}, staff).status, 403);
  EXPECT_EQ(cloud->call("GET", "/credit-notes/" + nid + "/pay-back", "", owner).data()["paidBackPaise"], 0);
  // From a cashier at the counter the owner's sign-in still needs a manager's approval of this note and amount.
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "CASH"}, {"counterStaffId", "st_kiran"}}, owner).code(), "APPROVAL_NEEDED");
  std::string wrong = approve(*cloud, owner, "st_hetal", "refund", nid, 1);
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "CASH"}, {"counterStaffId", "st_kiran"}, {"approvalId", wrong}}, owner).code(),
            "APPROVAL_NEEDED");
  std::string ok = approve(*cloud, owner, "st_hetal", "refund", nid, f.total);
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "CASH"}, {"counterStaffId", "st_kiran"}, {"approvalId", ok}}, owner).status, 200);

  // Cancelling a reported bill's IRN is for the roles that keep the shop's tax.
  EXPECT_EQ(cloud->post("/e-invoice/" + f.bill + "/cancel", {{"reasonCode", 2}, {"remark", "wrong rate"}}, staff).status, 403);
}

TEST_F(Devcloud, PinVerifiersGoOnlyToCountersTheShopsManagersRegistered) {
  // A staff member registers a "counter" of their own: it gets who has a PIN, never the hashes.
  ASSERT_EQ(cloud->post("/devices/register", {{"deviceId", "my-own-till"}, {"platform", "POS"}}, staff).status, 200);
  auto own = cloud->call("GET", "/pos/staff", "", staff, {{"X-Device-Id", "my-own-till"}}).data();
  ASSERT_FALSE(own.empty());
  for (auto& s : own) {
    EXPECT_TRUE(s["pin"].is_null()) << s.dump();
    EXPECT_EQ(s["pinSet"], true);
  }
  // The counter the owner set up gets them, whoever signs in on it, without the cloud's own half.
  ASSERT_EQ(cloud->post("/devices/register", {{"deviceId", "shop-till"}, {"platform", "POS"}}, owner).status, 200);
  for (auto& s : cloud->call("GET", "/pos/staff", "", staff, {{"X-Device-Id", "shop-till"}}).data()) {
    ASSERT_TRUE(s["pin"].is_object()) << s.dump();
    EXPECT_TRUE(s["pin"]["hash"].is_string());
    EXPECT_FALSE(s["pin"].contains("proofKey"));
  }
}
