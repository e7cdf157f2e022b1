// Expenses and other income over real HTTP: the GST and its credit, TDS kept back, the day book's
// voucher and the money account it moves, one entry per key, categories by their key, refusals.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class Expenses : public Devcloud {
 protected:
  static Reply record(const char* path, const json& body, const std::string& key = "", const std::string& token = owner) {
    httplib::Headers h;
    if (!key.empty()) h.emplace("Idempotency-Key", key);
    return cloud->post(path, body, token, h);
  }
  static json recorded(const char* path, const json& body) {
    auto r = record(path, body);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  static json get(const std::string& path) {
    auto r = cloud->call("GET", path, "", owner);
    EXPECT_EQ(r.status, 200) << path << " " << r.raw;
    return r.data();
  }
  static int64_t balance(const char* code) { return get(std::string("/accounting/ledgers/") + code)["closingBalancePaise"]; }
  static json dayRow(const std::string& id) {
    auto book = get("/accounting/daybook");
    for (auto& r : book["rows"]) if (r["id"] == id) return r;
    return json();
  }
  static json expense(json extra) {
    json e = {{"taxablePaise", 10000}, {"gstRateBps", 0}, {"paymentSource", "CASH"}, {"expenseDate", "2026-07-21T00:00:00.000Z"}};
    e.update(extra);
    return e;
  }
};

// Rs 1,000 of repairs with 18 % GST is Rs 1,180; 2 % TDS under 194C on the Rs 1,000 keeps Rs 20 back,
// so Rs 1,160 leaves the bank and Rs 20 is owed to the tax office.
TEST_F(Expenses, AnExpenseWithGstAndTdsPostsWhatChangedHands) {
  int64_t bank = balance("1010"), accountsBefore = get("/bank-accounts")["totals"]["balancePaise"];
  json body = {{"taxablePaise", 100000}, {"gstRateBps", 1800}, {"category", "Shop repairs"}, {"vendorName", "Shah Wholesale Traders"},
               {"paymentSource", "BANK"}, {"bankAccountId", "ba_bank"}, {"expenseDate", "2026-07-20T00:00:00.000Z"},
               {"tdsPaise", 2000}, {"tdsSection", "194C"}, {"tdsRateBps", 200}, {"tdsBasePaise", 100000}};
  auto first = record("/finance/expenses", body, "ex-key-1");
  ASSERT_EQ(first.status, 201) << first.raw;
  auto e = first.data();
  EXPECT_EQ(e["inputGstPaise"], 18000);
  EXPECT_EQ(e["totalPaise"], 118000);
  EXPECT_EQ(e["cgstPaise"], 9000);
  EXPECT_EQ(e["sgstPaise"], 9000);
  EXPECT_EQ(e["vendorGstin"], "24AACFS7712J1Z6") << "the supplier of that name";
  EXPECT_EQ(e["itcState"], "eligible");
  EXPECT_EQ(e["itcClaimablePaise"], 18000);
  EXPECT_EQ(e["tdsPaise"], 2000);
  EXPECT_EQ(e["tdsSection"], "194C");
  EXPECT_EQ(e["paidPaise"], 116000);
  EXPECT_EQ(e["bankAccountId"], "ba_bank");
  EXPECT_EQ(e["expenseDate"], "2026-07-20T00:00:00.000Z");

  auto row = dayRow(e["id"]);
  ASSERT_TRUE(row.is_object());
  EXPECT_EQ(row["voucherType"], "EXPENSE");
  EXPECT_EQ(row["date"], "2026-07-20");
  EXPECT_EQ(row["partyName"], "Shah Wholesale Traders");
  EXPECT_EQ(row["narration"], "Shop repairs");
  EXPECT_EQ(row["postings"], json::parse(R"([{"accountCode":"5200","debitPaise":100000,"creditPaise":0},
    {"accountCode":"1300","debitPaise":18000,"creditPaise":0},{"accountCode":"1010","debitPaise":0,"creditPaise":116000},
    {"accountCode":"2110","debitPaise":0,"creditPaise":2000}])"));
  EXPECT_EQ(balance("1010"), bank - 116000);
  EXPECT_EQ(get("/bank-accounts")["totals"]["balancePaise"], accountsBefore - 116000);

  // The same key is the same entry; nothing is spent twice.
  auto again = record("/finance/expenses", body, "ex-key-1");
  EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(again.data()["id"], e["id"]);
  EXPECT_EQ(balance("1010"), bank - 116000);
  EXPECT_EQ(get("/finance/expenses/" + e["id"].get<std::string>()), e);
  EXPECT_EQ(get("/accounting/reports/balance-sheet")["balanced"], true);
}

// The credit by category and payee, the categories by their key, and the list's figures.
TEST_F(Expenses, CreditStatesCategoriesAndTheListFigures) {
  auto before = get("/finance/expenses?page=1&limit=20")["summary"];
  struct Case { const char* name; json body; const char* state; json clause; int64_t claimable; };
  const Case cases[] = {
      {"tea for the staff is blocked by law", {{"category", "Staff tea"}, {"vendorName", "Shah Wholesale Traders"}}, "blocked", "17(5)(b)(i)", 0},
      {"claimed anyway", {{"category", "Staff tea"}, {"vendorName", "Shah Wholesale Traders"}, {"itcDecision", "ALLOW"}}, "eligible", nullptr, 1800},
      {"not claimed by choice", {{"category", "Salaries"}, {"vendorName", "Shah Wholesale Traders"}, {"itcDecision", "BLOCK"}}, "blocked", "owner", 0},
      {"a payee without a GSTIN", {{"category", "salary"}, {"vendorName", "Local electrician"}}, "no_gstin", nullptr, 0},
      {"a GSTIN sent with the entry", {{"category", "SALARY."}, {"vendorGstin", "27AADCD9033F1ZR"}}, "eligible", nullptr, 1800},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    json body = expense({{"gstRateBps", 1800}});
    body.update(k.body);
    auto e = recorded("/finance/expenses", body);
    EXPECT_EQ(e["itcState"], k.state);
    EXPECT_EQ(e["itcBlockedClause"], k.clause);
    EXPECT_EQ(e["itcClaimablePaise"], k.claimable);
    EXPECT_EQ(dayRow(e["id"])["postings"][0]["debitPaise"], 11800 - k.claimable);
  }
  auto inter = recorded("/finance/expenses", expense({{"gstRateBps", 1800}, {"vendorGstin", "27AADCD9033F1ZR"}}));
  EXPECT_EQ(inter["igstPaise"], 1800);

  auto cats = get("/finance/expenses/categories");
  std::map<std::string, json> byName;
  for (auto& c : cats) byName[c["category"]] = c;
  ASSERT_TRUE(byName.count("Salaries")) << cats.dump();
  EXPECT_EQ(byName["Salaries"]["entryCount"], 3) << "Salaries, salary and SALARY. are one";
  EXPECT_EQ(byName["Salaries"]["totalPaise"], 3 * 11800);
  EXPECT_FALSE(byName.count("salary"));
  EXPECT_EQ(get("/finance/expenses?page=1&limit=20&category=salary")["pagination"]["total"], 3);

  auto after = get("/finance/expenses?page=1&limit=20")["summary"];
  EXPECT_EQ(after["expenseCount"].get<int64_t>() - before["expenseCount"].get<int64_t>(), 6);
  EXPECT_EQ(after["totalPaise"].get<int64_t>() - before["totalPaise"].get<int64_t>(), 6 * 11800);
  EXPECT_EQ(after["inputGstPaise"].get<int64_t>() - before["inputGstPaise"].get<int64_t>(), 6 * 1800);
  EXPECT_EQ(after["itcClaimablePaise"].get<int64_t>() - before["itcClaimablePaise"].get<int64_t>(), 3 * 1800);
  EXPECT_EQ(after["needsCategoryCount"].get<int64_t>() - before["needsCategoryCount"].get<int64_t>(), 1);
}

// Other income is money in: its GST is output tax, and the list sums cash apart from the rest.
TEST_F(Expenses, OtherIncomeIsMoneyInWithOutputTax) {
  auto before = get("/finance/other-income?page=1&limit=20")["summary"];
  int64_t cash = balance("1000");
  auto commission = recorded("/finance/other-income", {{"taxablePaise", 10000}, {"gstRateBps", 1800}, {"category", "Commission"},
                                                       {"receiptSource", "CASH"}, {"payerName", "Deccan Foods"},
                                                       {"incomeDate", "2026-07-22T00:00:00.000Z"}});
  EXPECT_EQ(commission["outputGstPaise"], 1800);
  EXPECT_EQ(commission["totalPaise"], 11800);
  auto row = dayRow(commission["id"]);
  EXPECT_EQ(row["voucherType"], "OTHER_INCOME");
  EXPECT_EQ(row["postings"], json::parse(R"([{"accountCode":"1000","debitPaise":11800,"creditPaise":0},
    {"accountCode":"4100","debitPaise":0,"creditPaise":10000},{"accountCode":"2200","debitPaise":0,"creditPaise":1800}])"));
  EXPECT_EQ(balance("1000"), cash + 11800);
  recorded("/finance/other-income", {{"taxablePaise", 42000}, {"category", "Interest"}, {"receiptSource", "BANK"}});
  auto after = get("/finance/other-income?page=1&limit=20")["summary"];
  EXPECT_EQ(after["totalPaise"].get<int64_t>() - before["totalPaise"].get<int64_t>(), 53800);
  EXPECT_EQ(after["outputGstPaise"].get<int64_t>() - before["outputGstPaise"].get<int64_t>(), 1800);
  EXPECT_EQ(after["cashPaise"].get<int64_t>() - before["cashPaise"].get<int64_t>(), 11800);
  EXPECT_EQ(after["bankLikePaise"].get<int64_t>() - before["bankLikePaise"].get<int64_t>(), 42000);
}

TEST_F(Expenses, WhatIsRefused) {
  struct Case { const char* name; json body; int status; const char* code; };
  const Case cases[] = {
      {"a rate that is no GST rate", expense({{"gstRateBps", 1700}}), 400, "RATE_UNKNOWN"},
      {"no amount", expense({{"taxablePaise", 0}}), 400, "FIELD_VALUE"},
      {"TDS that is not its rate of its base", expense({{"tdsPaise", 300}, {"tdsSection", "194C"}, {"tdsRateBps", 200}, {"tdsBasePaise", 10000}}),
       422, "TDS_MISMATCH"},
      {"TDS above the amount", expense({{"tdsPaise", 10001}, {"tdsSection", "194C"}}), 422, "TDS_ABOVE_AMOUNT"},
      {"TDS with no section", expense({{"tdsPaise", 200}}), 400, "FIELD_VALUE"},
      {"an unknown way of paying", expense({{"paymentSource", "CHEQUE"}}), 400, "FIELD_VALUE"},
      {"another shop's project", expense({{"contractProjectId", "cp_nowhere"}}), 422, "PROJECT_UNKNOWN"},
  };
  auto count = [] { return get("/finance/expenses?page=1&limit=1")["pagination"]["total"].get<int64_t>(); };
  int64_t before = count();
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto r = record("/finance/expenses", k.body);
    EXPECT_EQ(r.status, k.status) << r.raw;
    EXPECT_EQ(r.code(), k.code);
  }
  // Another shop's money account, and a closed one of this shop.
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    json theirs = {{"id", "ba_test_theirs"}, {"name", "Their bank"}, {"type", "BANK"}, {"isActive", true}};
    cloud->app().putDoc("bankAccounts", "biz_sanjivani", theirs);
    json closed = {{"id", "ba_test_closed"}, {"name", "Old wallet"}, {"type", "WALLET"}, {"isActive", false}};
    cloud->app().putDoc("bankAccounts", "biz_ganesh", closed);
  }
  EXPECT_EQ(record("/finance/expenses", expense({{"bankAccountId", "ba_test_theirs"}})).code(), "ACCOUNT_UNKNOWN");
  EXPECT_EQ(record("/finance/expenses", expense({{"bankAccountId", "ba_test_closed"}})).code(), "ACCOUNT_CLOSED");
  EXPECT_EQ(count(), before);

  for (auto role : {"viewer", "ca", "captain", "staff"}) {
    SCOPED_TRACE(role);
    {
      std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
      cloud->app().db().run("UPDATE members SET role=? WHERE user_id='usr_kiran' AND shop_id='biz_ganesh'", {std::string(role)});
    }
    EXPECT_EQ(record("/finance/expenses", expense(json::object()), "", staff).status, 403);
    EXPECT_EQ(record("/finance/other-income", {{"taxablePaise", 100}}, "", staff).status, 403);
    bool reads = std::string(role) == "viewer" || std::string(role) == "ca";
    EXPECT_EQ(cloud->call("GET", "/finance/expenses", "", staff).status, reads ? 200 : 403);
  }
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  cloud->app().db().run("UPDATE members SET role='staff' WHERE user_id='usr_kiran' AND shop_id='biz_ganesh'", {});
  EXPECT_EQ(cloud->app().listDocs("expenses", "biz_ganesh").size(), static_cast<size_t>(before));
}

}  // namespace
