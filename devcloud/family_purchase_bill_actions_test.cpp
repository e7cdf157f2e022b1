// The bill view's actions over real HTTP: payments out in parts with their account and TDS, one
// payment per key, the undo of a payment, the cash warning of a day, the withdrawal of a bill with
// its stock and books, and the moves a bill's state refuses.
#include "purchases_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class BillActions : public Purchases {};

const char* const HDFC = "ba_ganesh_hdfc";

// Rs 4,827.29 paid Rs 2,000 from the bank, then the rest by UPI with Rs 20 TDS kept back: nothing is
// owed. The same payment key, in the body or in the header with its reply lost, records one payment.
TEST_F(BillActions, ABillPaidInTwoPartsOwesNothingAndAKeyRecordsOnePayment) {
  auto b = saved(deccanBill("DF/2001"));
  std::string id = b["id"];
  int64_t hdfc = accountBalance(HDFC);
  json first = {{"amountPaise", 200000}, {"mode", "BANK"}, {"bankAccountId", HDFC}, {"reference", " UTR 4411 "}, {"paidAt", "2026-07-20"},
                {"idempotencyKey", "pay-" + id + "-200000-1"}};
  auto r = pay(id, first);
  ASSERT_EQ(r.status, 201) << r.raw;
  auto p = r.data()["payment"];
  EXPECT_EQ(p["amountPaise"], 200000);
  EXPECT_EQ(p["paidAt"], "2026-07-20");
  EXPECT_EQ(p["reference"], "UTR 4411");
  EXPECT_EQ(p["bankAccount"]["name"], "HDFC Current");
  EXPECT_TRUE(r.data()["cashWarning"].is_null());
  auto after = r.data()["bill"];
  EXPECT_EQ(after["paidPaise"], 200000);
  EXPECT_EQ(after["payablePaise"], 282729);
  EXPECT_EQ(after["paymentStatus"], "PARTIAL");
  EXPECT_EQ(after, get("/purchases/bills/" + id));
  EXPECT_EQ(accountBalance(HDFC), hdfc - 200000);
  std::string voucher = id + ":pay:" + p["id"].get<std::string>();
  EXPECT_EQ(postings(voucher), (std::map<std::string, int64_t>{{"2100", 200000}, {"1010", -200000}}));

  // The pay form pressed twice with its key: the first payment answers, nothing more is recorded.
  auto twice = pay(id, first);
  EXPECT_EQ(twice.status, 200) << twice.raw;
  EXPECT_EQ(twice.data()["payment"]["id"], p["id"]);
  auto other = first;
  other["amountPaise"] = 100;
  EXPECT_EQ(pay(id, other).code(), "IDEMPOTENCY_KEY_REUSED");
  // A reply lost after the payment was kept: the retry under the same request key gets it back.
  cloud->control({{"action", "dropReplies"}, {"count", 1}, {"pathEnds", "/payments"}});
  json rest = {{"amountPaise", 282729}, {"mode", "UPI"}, {"tdsPaise", 2000}, {"tdsSection", "194C"}};
  EXPECT_EQ(pay(id, rest, owner, "pay-key-2").status, 0);
  auto retry = pay(id, rest, owner, "pay-key-2");
  ASSERT_EQ(retry.status, 201) << retry.raw;
  EXPECT_EQ(retry.header("Idempotent-Replayed"), "true");
  auto paid = get("/purchases/bills/" + id);
  ASSERT_EQ(paid["payments"].size(), 2u);
  EXPECT_EQ(paid["payablePaise"], 0);
  EXPECT_EQ(paid["paymentStatus"], "PAID");
  EXPECT_EQ(paid["stage"], "PAID");
  EXPECT_EQ(paid["payments"][1]["tdsPaise"], 2000);
  EXPECT_EQ(postings(id + ":pay:" + paid["payments"][1]["id"].get<std::string>()),
            (std::map<std::string, int64_t>{{"2100", 282729}, {"1010", -280729}, {"2110", -2000}}));
  auto nothing = pay(id, {{"amountPaise", 1}, {"mode", "CASH"}});
  EXPECT_EQ(nothing.status, 409);
  EXPECT_EQ(nothing.code(), "NOTHING_TO_PAY");

  // Undo the first: it is owed again, its voucher leaves the books and the bank has it back.
  auto undo = cloud->post("/purchases/payments/" + p["id"].get<std::string>() + "/void", {{"reason", "Entered by mistake"}}, owner);
  ASSERT_EQ(undo.status, 200) << undo.raw;
  EXPECT_EQ(undo.data()["payment"]["status"], "VOIDED");
  EXPECT_EQ(undo.data()["bill"]["payablePaise"], 200000);
  EXPECT_EQ(undo.data()["bill"]["paymentStatus"], "PARTIAL");
  EXPECT_TRUE(postings(voucher).empty());
  EXPECT_EQ(accountBalance(HDFC), hdfc);
  auto again = cloud->post("/purchases/payments/" + p["id"].get<std::string>() + "/void", {{"reason", "Entered by mistake"}}, owner);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.code(), "PAYMENT_VOIDED");

  // Never more than is owed, with the owed amount in the text.
  auto over = pay(id, {{"amountPaise", 200001}, {"mode", "CASH"}});
  EXPECT_EQ(over.status, 422);
  EXPECT_EQ(over.code(), "OVERPAID");
  EXPECT_NE(over.body["error"].get<std::string>().find("is still owed on this bill"), std::string::npos) << over.raw;
  struct Case { const char* name; json body; int status; const char* code; };
  const Case refused[] = {
      {"no amount", {{"mode", "CASH"}}, 400, "FIELD_REQUIRED"},
      {"an amount of zero", {{"amountPaise", 0}}, 400, "FIELD_VALUE"},
      {"a mode there is none of", {{"amountPaise", 100}, {"mode", "BARTER"}}, 400, "FIELD_VALUE"},
      {"a day still to come", {{"amountPaise", 100}, {"paidAt", "2999-01-01"}}, 400, "FIELD_VALUE"},
      {"TDS with no section", {{"amountPaise", 100}, {"tdsPaise", 10}}, 400, "FIELD_VALUE"},
      {"TDS above the payment", {{"amountPaise", 100}, {"tdsPaise", 101}, {"tdsSection", "194C"}}, 422, "TDS_ABOVE_AMOUNT"},
  };
  for (auto& k : refused) {
    SCOPED_TRACE(k.name);
    auto x = pay(id, k.body);
    EXPECT_EQ(x.status, k.status) << x.raw;
    EXPECT_EQ(x.code(), k.code);
  }
  EXPECT_EQ(get("/purchases/bills/" + id)["payments"].size(), 2u);
}

// Cash to one supplier is added up over the day and over its bills; past Rs 10,000 the reply warns.
TEST_F(BillActions, CashAboveTheDaysLimitToOneSupplierIsWarnedOf) {
  auto one = saved(shahBill("SW/1", "300")), two = saved(shahBill("SW/2", "300")), deccan = saved(deccanBill("DF/2002"));
  auto a = pay(deccan["id"], {{"amountPaise", 400000}, {"mode", "CASH"}});
  ASSERT_EQ(a.status, 201) << a.raw;
  auto b = pay(one["id"], {{"amountPaise", 600000}, {"mode", "CASH"}});
  ASSERT_EQ(b.status, 201) << b.raw;
  EXPECT_TRUE(b.data()["cashWarning"].is_null()) << "another supplier's cash is not counted";
  auto c = pay(two["id"], {{"amountPaise", 500000}, {"mode", "CASH"}});
  ASSERT_EQ(c.status, 201) << c.raw;
  EXPECT_EQ(c.data()["cashWarning"], (json{{"code", "CASH_PAYMENT_LINE"}, {"todayPaise", 1100000}, {"limitPaise", 1000000}}));
  auto upi = pay(two["id"], {{"amountPaise", 100000}, {"mode", "UPI"}});
  EXPECT_TRUE(upi.data()["cashWarning"].is_null()) << "only cash is limited";
}

// Withdrawing a bill that was taken in and part paid: the stock goes back out, the payment is
// undone and the bill leaves the books, the list and its figures; it stays on record.
TEST_F(BillActions, AWithdrawnBillReversesItsStockPaymentsAndBooks) {
  auto summary = [] { return get("/purchases/bills?page=1&limit=20")["summary"]; };
  auto before = summary();
  int64_t sugar = onHand("biz_ganesh", "pr_sugar"), hdfc = accountBalance(HDFC);
  int64_t creditors = get("/accounting/ledgers/2100")["closingBalancePaise"];
  auto b = saved(deccanBill("DF/2003"));
  std::string id = b["id"];
  ASSERT_EQ(receive(id).status, 200);
  auto p = pay(id, {{"amountPaise", 100000}, {"mode", "BANK"}, {"bankAccountId", HDFC}});
  ASSERT_EQ(p.status, 201) << p.raw;
  EXPECT_EQ(onHand("biz_ganesh", "pr_sugar"), sugar + 50000);

  auto w = cloud->call("DELETE", "/purchases/bills/" + id, "", owner);
  ASSERT_EQ(w.status, 200) << w.raw;
  auto gone = w.data();
  EXPECT_EQ(gone["status"], "WITHDRAWN");
  EXPECT_EQ(gone["stage"], "WITHDRAWN");
  EXPECT_EQ(gone["payments"][0]["status"], "VOIDED");
  EXPECT_EQ(gone["paidPaise"], 0);
  EXPECT_EQ(get("/purchases/bills/" + id), gone) << "kept on record";
  EXPECT_EQ(onHand("biz_ganesh", "pr_sugar"), sugar);
  EXPECT_TRUE(postings(id).empty());
  EXPECT_TRUE(postings(id + ":pay:" + p.data()["payment"]["id"].get<std::string>()).empty());
  EXPECT_EQ(get("/accounting/ledgers/2100")["closingBalancePaise"], creditors);
  EXPECT_EQ(accountBalance(HDFC), hdfc);
  EXPECT_EQ(get("/purchases/bills?page=1&limit=20&search=DF%2F2003")["items"].size(), 0u);
  auto after = summary();
  for (auto f : {"totalPaise", "billCount", "paidPaise", "payablePaise"}) EXPECT_EQ(after[f], before[f]) << f;
  int reversed = 0;
  auto moves = get("/stock-movements?productId=pr_sugar&limit=100")["items"];
  for (auto& m : moves) reversed += m["type"] == "PURCHASE_REVERSED";
  EXPECT_EQ(reversed, 1);

  // Goods of a bill already sold keep the bill: its receipt cannot be undone.
  auto sold = saved(deccanBill("DF/2004"));
  ASSERT_EQ(receive(sold["id"]).status, 200);
  ASSERT_EQ(cloud->post("/inventory/stock-entries", {{"direction", "OUT"}, {"lines", {{{"productId", "pr_sugar"}, {"quantity", "85"}}}}}, owner).status, 201);
  auto kept = cloud->call("DELETE", "/purchases/bills/" + sold["id"].get<std::string>(), "", owner);
  EXPECT_EQ(kept.status, 409);
  EXPECT_EQ(kept.code(), "GOODS_SOLD");
  EXPECT_EQ(get("/purchases/bills/" + sold["id"].get<std::string>())["stage"], "READY_TO_PAY");
}

// Every move a withdrawn bill is asked for answers 409 with its code, and changes nothing.
TEST_F(BillActions, AWithdrawnBillRefusesEveryMove) {
  auto b = saved(deccanBill("DF/2005"));
  std::string id = b["id"];
  auto paid = pay(id, {{"amountPaise", 1000}, {"mode", "CASH"}}).data()["payment"];
  ASSERT_EQ(cloud->call("DELETE", "/purchases/bills/" + id, "", owner).status, 200);
  auto kept = get("/purchases/bills/" + id);
  struct Case { const char* name; std::function<Reply()> ask; };
  const Case moves[] = {
      {"pay it", [&] { return pay(id, {{"amountPaise", 100}, {"mode", "CASH"}}); }},
      {"undo its payment", [&] { return cloud->post("/purchases/payments/" + paid["id"].get<std::string>() + "/void", {{"reason", "x"}}, owner); }},
      {"take it in", [&] { return receive(id); }},
      {"correct it", [&] { return patch("/purchases/bills/" + id, {{"billNumber", "DF/9"}}); }},
      {"withdraw it again", [&] { return cloud->call("DELETE", "/purchases/bills/" + id, "", owner); }},
  };
  for (auto& k : moves) {
    SCOPED_TRACE(k.name);
    auto r = k.ask();
    EXPECT_EQ(r.status, 409) << r.raw;
    EXPECT_EQ(r.code(), "BILL_WITHDRAWN");
  }
  EXPECT_EQ(get("/purchases/bills/" + id), kept);
}

TEST_F(BillActions, RolesAndAnotherShopsIds) {
  auto b = saved(deccanBill("DF/2006"));
  std::string id = b["id"];
  std::string pid = pay(id, {{"amountPaise", 1000}, {"mode", "CASH"}}).data()["payment"]["id"];
  for (auto role : {"viewer", "ca", "captain", "staff"}) {
    SCOPED_TRACE(role);
    staffRole(role);
    EXPECT_EQ(pay(id, {{"amountPaise", 100}, {"mode", "CASH"}}, staff).status, 403);
    EXPECT_EQ(cloud->post("/purchases/payments/" + pid + "/void", {{"reason", "Entered by mistake"}}, staff).status, 403);
    EXPECT_EQ(cloud->call("DELETE", "/purchases/bills/" + id, "", staff).status, 403);
  }
  staffRole("staff");
  auto meera = cloud->login("meera@sanjivani-medical.example");
  EXPECT_EQ(pay(id, {{"amountPaise", 100}, {"mode", "CASH"}}, meera).status, 404);
  EXPECT_EQ(cloud->post("/purchases/payments/" + pid + "/void", {{"reason", "Entered by mistake"}}, meera).status, 404);
  EXPECT_EQ(cloud->call("DELETE", "/purchases/bills/" + id, "", meera).status, 404);
  // Another shop's money account is no account to pay from.
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    json theirs = {{"id", "ba_test_theirs"}, {"name", "Their bank"}, {"type", "BANK"}, {"isActive", true}};
    cloud->app().putDoc("bankAccounts", "biz_sanjivani", theirs);
  }
  EXPECT_EQ(pay(id, {{"amountPaise", 100}, {"mode", "BANK"}, {"bankAccountId", "ba_test_theirs"}}).code(), "ACCOUNT_UNKNOWN");
  auto kept = get("/purchases/bills/" + id);
  EXPECT_EQ(kept["payments"].size(), 1u);
  EXPECT_FALSE(kept.contains("status")) << "a bill standing has no status of its own";
}

}  // namespace
