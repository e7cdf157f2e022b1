// Loans over real HTTP: the EMI and schedule of a worked example, EMIs and prepayments split into
// interest and principal, the schedule left after them, one repayment per key, the fixed terms and
// the fields an edit may change, closing, the books and the accounts the money moves through, and
// the roles that may only look or not even that.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

const char* const HDFC = "ba_ganesh_hdfc";
const char* const CASH = "ba_ganesh_cash";
const char* const OTHER_OWNER = "meera@sanjivani-medical.example";

class Loans : public Devcloud {
 protected:
  static json ok(const std::string& method, const std::string& path, const json& body = json::object(), const std::string& token = owner) {
    auto r = cloud->call(method, path, method == "GET" ? "" : dumpJson(body), token);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << " " << r.raw;
    return r.data();
  }
  // Rs 1,00,000 at 12 % a year (1 % a month) for 12 months, first disbursed on the last day of January.
  static json lakhLoan(json extra = json::object()) {
    json body = {{"lenderName", "HDFC Bank"}, {"loanType", "BUSINESS"}, {"principalPaise", 10000000}, {"annualRateBps", 1200},
                 {"tenureMonths", 12}, {"startDate", "2026-01-31"}};
    body.update(extra);
    return ok("POST", "/loans", body);
  }
  static Reply pay(const std::string& id, const char* kind, int64_t amount, const std::string& key, json extra = json::object()) {
    json body = {{"amountPaise", amount}, {"paymentDate", "2026-02-28"}, {"idempotencyKey", key}};
    body.update(extra);
    return cloud->post("/loans/" + id + (std::string(kind) == "EMI" ? "/payments" : "/prepayment"), body, owner);
  }
  static json loan(const std::string& id) {
    auto list = ok("GET", "/loans");
    for (auto& l : list["data"]) if (l["id"] == id) return l;
    return json();
  }
  static json row(int64_t n, const char* due, int64_t total, int64_t principal, int64_t interest, int64_t closing) {
    return {{"installmentNumber", n}, {"dueDate", due}, {"totalPaise", total}, {"principalPaise", principal}, {"interestPaise", interest},
            {"closingBalancePaise", closing}};
  }
  static int64_t ledger(const char* code) { return ok("GET", std::string("/accounting/ledgers/") + code)["closingBalancePaise"]; }
  static int64_t accountBalance(const char* id) {
    auto list = ok("GET", "/bank-accounts");
    for (auto& a : list["accounts"]) if (a["id"] == id) return a["balancePaise"];
    return 0;
  }
  static void setRole(const char* user, const std::string& role) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id=? AND shop_id='biz_ganesh'", {role, std::string(user)});
  }
  static std::string userIdOf(const std::string& token) { return claimsOf(token)["sub"]; }
};

// Worked by hand: r = 1 %, (1.01)^12 = 1.126825…, EMI = 1,00,000 × 0.01 × 1.126825 / 0.126825 = Rs 8,884.8789,
// so Rs 8,884.88. Month 1: interest Rs 1,000.00, principal Rs 7,884.88, Rs 92,115.12 left.
TEST_F(Loans, TheEmiAndScheduleOfAWorkedExampleRepayThePrincipalExactly) {
  auto l = lakhLoan();
  EXPECT_EQ(l["emiPaise"], 888488);
  EXPECT_EQ(l["status"], "ACTIVE");
  EXPECT_EQ(l["balance"], json({{"outstandingPaise", 10000000}, {"repaymentCount", 0}, {"interestPaidPaise", 0}}));
  auto s = ok("GET", "/loans/" + l["id"].get<std::string>() + "/schedule");
  EXPECT_TRUE(s["remaining"].is_null()) << "nothing repaid yet";
  auto rows = s["original"]["rows"];
  ASSERT_EQ(rows.size(), 12u);
  // The 31st falls back to the month's last day, and comes back in March.
  EXPECT_EQ(rows[0], row(1, "2026-02-28", 888488, 788488, 100000, 9211512));
  EXPECT_EQ(rows[1], row(2, "2026-03-31", 888488, 796373, 92115, 8415139));
  // The last instalment pays what is left: three paise under the EMI here.
  EXPECT_EQ(rows[11], row(12, "2027-01-31", 888485, 879688, 8797, 0));
  int64_t principal = 0;
  for (auto& r : rows) principal += r["principalPaise"].get<int64_t>();
  EXPECT_EQ(principal, 10000000);
}

TEST_F(Loans, ARateOfNothingSplitsThePrincipalAndTheLastInstalmentTakesTheRemainder) {
  auto l = ok("POST", "/loans", {{"lenderName", "Uncle Ramesh"}, {"loanType", "OTHER"}, {"principalPaise", 12000}, {"annualRateBps", 0},
                                 {"tenureMonths", 7}, {"startDate", "2026-04-10"}});
  EXPECT_EQ(l["annualRateBps"], 0);
  EXPECT_EQ(l["emiPaise"], 1714);  // 120 / 7 = 17.1428…
  auto rows = ok("GET", "/loans/" + l["id"].get<std::string>() + "/schedule")["original"]["rows"];
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[6], row(7, "2026-11-10", 1716, 1716, 0, 0));
}

TEST_F(Loans, AnEmiPaysTheMonthsInterestFirstAndAPrepaymentOnlyPrincipal) {
  auto l = lakhLoan();
  std::string id = l["id"];
  auto emi = pay(id, "EMI", 888488, "emi-1", {{"reference", "  NACH 0012 "}});
  ASSERT_EQ(emi.status, 201) << emi.raw;
  EXPECT_EQ(emi.data()["repayment"]["interestPaise"], 100000);
  EXPECT_EQ(emi.data()["repayment"]["principalPaise"], 788488);
  EXPECT_EQ(emi.data()["repayment"]["reference"], "NACH 0012");
  EXPECT_EQ(loan(id)["balance"], json({{"outstandingPaise", 9211512}, {"repaymentCount", 1}, {"interestPaidPaise", 100000}}));
  // What is left runs on from instalment 2, as the original schedule did.
  auto left = ok("GET", "/loans/" + id + "/schedule")["remaining"]["rows"];
  ASSERT_EQ(left.size(), 11u);
  EXPECT_EQ(left[0], row(2, "2026-03-31", 888488, 796373, 92115, 8415139));

  // Rs 10,000 paid ahead comes wholly off the principal; the EMI stays and the loan ends sooner.
  auto pre = pay(id, "PREPAYMENT", 1000000, "pre-1", {{"paymentDate", "2026-03-05"}});
  ASSERT_EQ(pre.status, 201) << pre.raw;
  EXPECT_EQ(pre.data()["repayment"]["interestPaise"], 0);
  EXPECT_EQ(pre.data()["repayment"]["principalPaise"], 1000000);
  EXPECT_EQ(pre.data()["repayment"]["kind"], "PREPAYMENT");
  EXPECT_EQ(loan(id)["balance"]["outstandingPaise"], 8211512);
  left = ok("GET", "/loans/" + id + "/schedule")["remaining"]["rows"];
  EXPECT_EQ(left[0], row(2, "2026-03-31", 888488, 806373, 82115, 7405139));
  EXPECT_LT(left.size(), 11u);
  EXPECT_EQ(left.back()["closingBalancePaise"], 0);
  EXPECT_LE(left.back()["totalPaise"].get<int64_t>(), 888488);

  // An EMI short of the month's interest pays interest only; the payments list newest first.
  auto small = pay(id, "EMI", 50000, "emi-2", {{"paymentDate", "2026-03-31"}});
  ASSERT_EQ(small.status, 201) << small.raw;
  EXPECT_EQ(small.data()["repayment"]["interestPaise"], 50000);
  EXPECT_EQ(small.data()["repayment"]["principalPaise"], 0);
  auto list = ok("GET", "/loans/" + id + "/payments?pageSize=100")["data"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["paymentDate"], "2026-03-31");
  EXPECT_EQ(list[2]["kind"], "EMI");
  EXPECT_EQ(list[2]["totalPaise"], 888488);
  // Two EMIs of the twelve are paid, so what is left must clear within the ten months remaining.
  left = ok("GET", "/loans/" + id + "/schedule")["remaining"]["rows"];
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left[0]["installmentNumber"], 3);
  EXPECT_LE(left.size(), 10u);
  EXPECT_EQ(left.back()["closingBalancePaise"], 0);
}

TEST_F(Loans, OneRepaymentPerKeyAndNothingBeyondWhatIsOwed) {
  std::string id = lakhLoan()["id"];
  ASSERT_EQ(pay(id, "EMI", 888488, "same-key").status, 201);
  auto again = pay(id, "EMI", 888488, "same-key");
  EXPECT_EQ(again.status, 200) << "the first repayment is given back";
  EXPECT_EQ(loan(id)["balance"]["repaymentCount"], 1);
  EXPECT_EQ(pay(id, "EMI", 888400, "same-key").code(), "IDEMPOTENCY_KEY_REUSED");
  EXPECT_EQ(pay(id, "PREPAYMENT", 888488, "same-key").code(), "IDEMPOTENCY_KEY_REUSED");
  // The request's own key is honoured too: a lost reply's retry is answered from the first.
  httplib::Headers key = {{"Idempotency-Key", "hdr-1"}};
  json body = {{"amountPaise", 100000}, {"paymentDate", "2026-03-01"}, {"idempotencyKey", "body-1"}};
  ASSERT_EQ(cloud->post("/loans/" + id + "/prepayment", body, owner, key).status, 201);
  auto replay = cloud->post("/loans/" + id + "/prepayment", body, owner, key);
  EXPECT_EQ(replay.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(loan(id)["balance"]["repaymentCount"], 2);

  int64_t owed = loan(id)["balance"]["outstandingPaise"];
  auto over = pay(id, "PREPAYMENT", owed + 1, "over-1");
  EXPECT_EQ(over.status, 422);
  EXPECT_EQ(over.code(), "MORE_THAN_OWED");
  EXPECT_EQ(over.body["details"]["outstandingPaise"], owed);
  ASSERT_EQ(pay(id, "PREPAYMENT", owed, "all-1").status, 201);
  EXPECT_EQ(loan(id)["balance"]["outstandingPaise"], 0);
  EXPECT_EQ(pay(id, "EMI", 100, "after-1").code(), "LOAN_REPAID");
  EXPECT_TRUE(ok("GET", "/loans/" + id + "/schedule")["remaining"]["rows"].empty());
}

TEST_F(Loans, ALoanBodyAndARepaymentAreCheckedFieldByField) {
  json good = {{"lenderName", "SBI"}, {"loanType", "TERM"}, {"principalPaise", 500000}, {"annualRateBps", 1050}, {"tenureMonths", 24},
               {"startDate", "2026-05-01"}};
  struct Case { json change; int status; const char* field; };
  const std::vector<Case> cases = {
      {{{"annualRateBps", 10001}}, 400, "annualRateBps"},
      {{{"annualRateBps", -1}}, 400, "annualRateBps"},
      {{{"annualRateBps", 10000}}, 201, nullptr},
      {{{"tenureMonths", 0}}, 400, "tenureMonths"},
      {{{"tenureMonths", 1000}}, 400, "tenureMonths"},
      {{{"tenureMonths", 999}}, 201, nullptr},
      {{{"principalPaise", 0}}, 400, "principalPaise"},
      {{{"lenderName", " S "}}, 400, "lenderName"},
      {{{"loanType", "HOME"}}, 400, "loanType"},
      {{{"startDate", "2026-02-30"}}, 400, "startDate"},
      {{{"accountNumberLast4", "123"}}, 400, "accountNumberLast4"},
      {{{"accountNumberLast4", "12a4"}}, 400, "accountNumberLast4"},
      {{{"accountNumberLast4", " 4321 "}}, 201, nullptr},
      {{{"bankAccountId", "ba_nowhere"}}, 422, "bankAccountId"},
  };
  for (auto& k : cases) {
    json body = good;
    body.update(k.change);
    auto r = cloud->post("/loans", body, owner);
    EXPECT_EQ(r.status, k.status) << k.change.dump() << " " << r.raw;
    if (k.field) { EXPECT_EQ(r.body["details"]["field"], k.field) << k.change.dump(); }
  }
  // The form's own words come back for a rate above 100 %.
  good["annualRateBps"] = 10050;
  EXPECT_EQ(cloud->post("/loans", good, owner).body["error"], "Enter a rate like 10.5.");

  std::string id = lakhLoan()["id"];
  EXPECT_EQ(pay(id, "EMI", 0, "z-1").status, 400);
  EXPECT_EQ(pay(id, "EMI", 100, "d-1", {{"paymentDate", "2026-01-30"}}).body["details"]["field"], "paymentDate");
  EXPECT_EQ(pay(id, "EMI", 100, "a-1", {{"bankAccountId", "ba_nowhere"}}).status, 422);
  EXPECT_EQ(cloud->post("/loans/" + id + "/payments", {{"amountPaise", 100}, {"paymentDate", "2026-02-28"}}, owner).status, 400);
  EXPECT_EQ(cloud->call("GET", "/loans/ln_nowhere/schedule", "", owner).status, 404);
}

TEST_F(Loans, AnEditChangesOnlyTheLenderDigitsAccountAndNotesAndAClosedLoanTakesNothingMore) {
  auto l = lakhLoan({{"accountNumberLast4", "4321"}, {"bankAccountId", HDFC}, {"notes", "Machine purchase"}});
  std::string id = l["id"];
  EXPECT_EQ(cloud->call("PATCH", "/loans/" + id, dumpJson({{"lenderName", "HDFC"}, {"annualRateBps", 900}, {"notes", ""}}), owner).code(),
            "TERMS_FIXED");
  // Terms sent back unchanged are no change.
  ok("PATCH", "/loans/" + id, {{"lenderName", " HDFC Bank Ltd "}, {"annualRateBps", 1200}, {"notes", "  "}});
  auto now = loan(id);
  EXPECT_EQ(now["lenderName"], "HDFC Bank Ltd");
  EXPECT_EQ(now["annualRateBps"], 1200);
  EXPECT_EQ(now["emiPaise"], 888488);
  // The edit form sends every field it holds: one left out was cleared.
  EXPECT_FALSE(now.contains("notes"));
  EXPECT_FALSE(now.contains("accountNumberLast4"));
  EXPECT_FALSE(now.contains("bankAccountId"));
  ok("PATCH", "/loans/" + id, {{"lenderName", "HDFC Bank Ltd"}, {"accountNumberLast4", "9876"}, {"bankAccountId", CASH}, {"notes", "Shop loan"}});
  now = loan(id);
  EXPECT_EQ(now["accountNumberLast4"], "9876");
  EXPECT_EQ(now["bankAccountId"], CASH);
  EXPECT_EQ(now["notes"], "Shop loan");

  ASSERT_EQ(pay(id, "EMI", 888488, "before-close").status, 201);
  auto closed = ok("POST", "/loans/" + id + "/close");
  EXPECT_EQ(closed["status"], "CLOSED");
  EXPECT_EQ(closed["balance"]["repaymentCount"], 1) << "its history stays";
  EXPECT_EQ(pay(id, "EMI", 888488, "after-close").code(), "LOAN_NOT_ACTIVE");
  EXPECT_EQ(cloud->call("PATCH", "/loans/" + id, dumpJson({{"lenderName", "HDFC"}, {"notes", ""}}), owner).status, 409);
  EXPECT_EQ(cloud->post("/loans/" + id + "/close", json::object(), owner).status, 409);
  auto s = ok("GET", "/loans/" + id + "/schedule");
  EXPECT_EQ(s["original"]["rows"].size(), 12u);
  EXPECT_TRUE(s["remaining"]["rows"].empty()) << "nothing is left to pay on a closed loan";
  EXPECT_EQ(ok("GET", "/loans/" + id + "/payments")["data"].size(), 1u);
  // A retry of a repayment made before the close still gets its answer.
  EXPECT_EQ(pay(id, "EMI", 888488, "before-close").status, 200);
  // Active loans come before closed ones, even one disbursed earlier.
  std::string older = lakhLoan({{"startDate", "2025-01-01"}})["id"];
  auto list = ok("GET", "/loans")["data"];
  auto at = [&](const std::string& x) { return std::find_if(list.begin(), list.end(), [&](const json& l) { return l["id"] == x; }) - list.begin(); };
  EXPECT_LT(at(older), at(id));
}

// The money borrowed comes into the account first linked and each repayment leaves the account it
// names; the books carry the loan as a liability and the interest as a cost.
TEST_F(Loans, TheBooksAndTheAccountsCarryTheLoanAndItsRepayments) {
  int64_t hdfc = accountBalance(HDFC), cash = accountBalance(CASH), loans = ledger("2400"), interest = ledger("5300");
  std::string id = lakhLoan({{"bankAccountId", HDFC}})["id"];
  EXPECT_EQ(accountBalance(HDFC), hdfc + 10000000);
  EXPECT_EQ(ledger("2400"), loans - 10000000);
  ASSERT_EQ(pay(id, "EMI", 888488, "books-1", {{"bankAccountId", HDFC}}).status, 201);
  ASSERT_EQ(pay(id, "PREPAYMENT", 50000, "books-2", {{"bankAccountId", CASH}}).status, 201);
  EXPECT_EQ(accountBalance(HDFC), hdfc + 10000000 - 888488);
  EXPECT_EQ(accountBalance(CASH), cash - 50000);
  EXPECT_EQ(ledger("2400"), loans - 10000000 + 788488 + 50000);
  EXPECT_EQ(ledger("5300"), interest + 100000);
  auto moves = ok("GET", std::string("/bank-accounts/") + HDFC + "/transactions")["rows"];
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(moves[0]["kind"], "loan-emi");
  EXPECT_EQ(moves[0]["outPaise"], 888488);
  EXPECT_EQ(moves[1]["kind"], "loan-in");
  // Cash and bank in the books agree with the accounts, and the sheet still balances.
  EXPECT_EQ(ok("GET", "/bank-accounts")["totals"]["balancePaise"], ledger("1000") + ledger("1010"));
  EXPECT_EQ(ok("GET", "/accounting/reports/balance-sheet")["balanced"], true);
}

TEST_F(Loans, RolesAreCheckedOnTheServerAndAnotherShopSeesNothing) {
  std::string id = lakhLoan()["id"];
  // Counter staff have no business with the shop's borrowing.
  EXPECT_EQ(cloud->call("GET", "/loans", "", staff).status, 403);
  EXPECT_EQ(cloud->post("/loans/" + id + "/payments", {{"amountPaise", 100}, {"paymentDate", "2026-02-28"}, {"idempotencyKey", "s"}}, staff).status, 403);
  // A viewer may look but not record.
  setRole(userIdOf(staff).c_str(), "viewer");
  EXPECT_EQ(cloud->call("GET", "/loans/" + id + "/schedule", "", staff).status, 200);
  EXPECT_EQ(cloud->post("/loans/" + id + "/close", json::object(), staff).status, 403);
  EXPECT_EQ(cloud->post("/loans", {{"lenderName", "SBI"}, {"loanType", "TERM"}, {"principalPaise", 100}, {"annualRateBps", 0},
                                   {"tenureMonths", 1}, {"startDate", "2026-01-01"}}, staff).status, 403);
  setRole(userIdOf(staff).c_str(), "staff");
  auto other = cloud->login(OTHER_OWNER);
  EXPECT_TRUE(ok("GET", "/loans", json::object(), other)["data"].empty());
  EXPECT_EQ(cloud->call("GET", "/loans/" + id + "/payments", "", other).status, 404);
  EXPECT_EQ(cloud->post("/loans/" + id + "/close", json::object(), other).status, 404);
}

}  // namespace
