// Expenses and other income over real HTTP: the GST and its credit, TDS kept back, the day book's
// voucher and the money account it moves, one entry per key, categories by their key, corrections
// and voids, refusals.
#include "purchases_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Drives the expense and other-income endpoints over HTTP and checks that a recorded, corrected,
// voided or refused entry shows the same figures wherever they appear. The helpers post an entry,
// look up its day book row by id and read a ledger's closing balance. The tests take balances and
// list summaries first, act, then mostly compare differences, so entries already present do not
// disturb them. Amounts are whole paise and rates are basis points, so 1800 is 18 %. Some tests
// also write straight into the running app's store, holding its mutex while they do.
class Expenses : public Purchases {
 protected:
  // The Idempotency-Key header is sent just when a key is given. Without one, repeating the same
  // body makes a second entry, which the tests recording similar expenses in a row depend on.
  static Reply record(const char* path, const json& body, const std::string& key = "", const std::string& token = owner) {
    httplib::Headers h;
    if (!key.empty()) h.emplace("Idempotency-Key", key);
    return cloud->post(path, body, token, h);
  }
  // The status check is EXPECT because a gtest ASSERT cannot stand in a function that returns a
  // value. After a failure the caller still goes on with whatever data the reply holds, so the
  // first failure in the output is the one to read.
  static json recorded(const char* path, const json& body) {
    auto r = record(path, body);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  static int64_t balance(const char* code) { return get(std::string("/accounting/ledgers/") + code)["closingBalancePaise"]; }
  // Gives a null json when no row has the id. The void test relies on that to show a voucher is
  // gone, and the first test checks is_object() before reading fields.
  static json dayRow(const std::string& id) {
    auto book = get("/accounting/daybook");
    for (auto& r : book["rows"]) if (r["id"] == id) return r;
    return json();
  }
  // The base is Rs 100 in cash with no GST, no category and no payee. Keys in extra replace the
  // base's top-level keys, so a test names just what matters to it; with gstRateBps 1800 the total
  // becomes 10000 + 1800 = 11800.
  static json expense(json extra) {
    json e = {{"taxablePaise", 10000}, {"gstRateBps", 0}, {"paymentSource", "CASH"}, {"expenseDate", "2026-07-21T00:00:00.000Z"}};
    e.update(extra);
    return e;
  }
};

// Rs 1,000 of repairs with 18 % GST is Rs 1,180; 2 % TDS under 194C on the Rs 1,000 keeps Rs 20 back,
// so Rs 1,160 leaves the bank and Rs 20 is owed to the tax office.
TEST_F(Expenses, AnExpenseWithGstAndTdsPostsWhatChangedHands) {
  // The bank ledger and the money accounts' total are read separately, because one expense has to
  // move both by the same 116000.
  int64_t bank = balance("1010"), accountsBefore = get("/bank-accounts")["totals"]["balancePaise"];
  // No GSTIN is sent, just the supplier's name; the reply must carry the GSTIN found from it. The
  // TDS figures agree with each other: 200 basis points of 100000 is 2000.
  json body = {{"taxablePaise", 100000}, {"gstRateBps", 1800}, {"category", "Shop repairs"}, {"vendorName", "Shah Wholesale Traders"},
               {"paymentSource", "BANK"}, {"bankAccountId", "ba_bank"}, {"expenseDate", "2026-07-20T00:00:00.000Z"},
               {"tdsPaise", 2000}, {"tdsSection", "194C"}, {"tdsRateBps", 200}, {"tdsBasePaise", 100000}};
  auto first = record("/finance/expenses", body, "ex-key-1");
  ASSERT_EQ(first.status, 201) << first.raw;
  auto e = first.data();
  EXPECT_EQ(e["inputGstPaise"], 18000);
  EXPECT_EQ(e["totalPaise"], 118000);
  // Supplier and shop are in the same state, so the 18000 of GST splits into two equal halves. The
  // next test has the case where it stays whole as IGST.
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
  // The debits, 100000 + 18000, equal the credits, 116000 + 2000. GST has its own line on 1300
  // because the credit is claimable. Array comparison also fixes the order of the lines.
  EXPECT_EQ(row["postings"], json::parse(R"([{"accountCode":"5200","debitPaise":100000,"creditPaise":0},
    {"accountCode":"1300","debitPaise":18000,"creditPaise":0},{"accountCode":"1010","debitPaise":0,"creditPaise":116000},
    {"accountCode":"2110","debitPaise":0,"creditPaise":2000}])"));
  EXPECT_EQ(balance("1010"), bank - 116000);
  EXPECT_EQ(get("/bank-accounts")["totals"]["balancePaise"], accountsBefore - 116000);

  // The same key is the same entry; nothing is spent twice.
  auto again = record("/finance/expenses", body, "ex-key-1");
  // The replay has to return the first entry's id, and the bank balance must still be down by one
  // payment of 116000, not two.
  EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(again.data()["id"], e["id"]);
  EXPECT_EQ(balance("1010"), bank - 116000);
  EXPECT_EQ(get("/finance/expenses/" + e["id"].get<std::string>()), e);
  EXPECT_EQ(get("/accounting/reports/balance-sheet")["balanced"], true);
}

// The credit by category and payee, the categories by their key, and the list's figures.
TEST_F(Expenses, CreditStatesCategoriesAndTheListFigures) {
  auto before = get("/finance/expenses?page=1&limit=20")["summary"];
  // clause is json rather than a string so that nullptr can stand for "no clause" and compare
  // equal to a null in the reply. claimable is the part of the 1800 GST that may be set off.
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
    // The case's fields are laid over an 18 % expense, so all five cases cost 11800 and differ
    // just in category, payee and credit decision.
    json body = expense({{"gstRateBps", 1800}});
    body.update(k.body);
    auto e = recorded("/finance/expenses", body);
    EXPECT_EQ(e["itcState"], k.state);
    EXPECT_EQ(e["itcBlockedClause"], k.clause);
    EXPECT_EQ(e["itcClaimablePaise"], k.claimable);
    // GST that cannot be claimed becomes part of the cost. Staff tea debits the expense ledger
    // with 11800 - 0 = 11800, while the claimed case debits 11800 - 1800 = 10000 and leaves the
    // rest to the credit.
    EXPECT_EQ(dayRow(e["id"])["postings"][0]["debitPaise"], 11800 - k.claimable);
  }
  // This GSTIN begins with 27, another state's code than the 24 of the supplier in the first test,
  // so the whole 1800 is IGST. The entry has no category, which the needsCategoryCount check below
  // counts on.
  auto inter = recorded("/finance/expenses", expense({{"gstRateBps", 1800}, {"vendorGstin", "27AADCD9033F1ZR"}}));
  EXPECT_EQ(inter["igstPaise"], 1800);

  auto cats = get("/finance/expenses/categories");
  std::map<std::string, json> byName;
  for (auto& c : cats) byName[c["category"]] = c;
  // Stops the test here if the category is missing; reading byName["Salaries"] would otherwise
  // insert a null and the checks after it would fail for a misleading reason.
  ASSERT_TRUE(byName.count("Salaries")) << cats.dump();
  // These are absolute counts, not differences, so they hold just while no other entry falls under
  // the same category key. A new test that records salaries against the same data would break
  // them.
  EXPECT_EQ(byName["Salaries"]["entryCount"], 3) << "Salaries, salary and SALARY. are one";
  EXPECT_EQ(byName["Salaries"]["totalPaise"], 3 * 11800);
  EXPECT_FALSE(byName.count("salary"));
  // The filter is given another spelling than the listed name and still has to find all three, so
  // it matches by key and not by text.
  EXPECT_EQ(get("/finance/expenses?page=1&limit=20&category=salary")["pagination"]["total"], 3);

  auto after = get("/finance/expenses?page=1&limit=20")["summary"];
  // Six entries: the five cases and the interstate one.
  EXPECT_EQ(after["expenseCount"].get<int64_t>() - before["expenseCount"].get<int64_t>(), 6);
  EXPECT_EQ(after["totalPaise"].get<int64_t>() - before["totalPaise"].get<int64_t>(), 6 * 11800);
  EXPECT_EQ(after["inputGstPaise"].get<int64_t>() - before["inputGstPaise"].get<int64_t>(), 6 * 1800);
  // Three of the six have a claimable credit: the tea claimed anyway, the salary with its GSTIN
  // sent, and the interstate entry.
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
  // The mirror of an expense: cash is debited with the full 11800, and the credits split it into
  // 10000 of income and 1800 of tax owed.
  EXPECT_EQ(row["postings"], json::parse(R"([{"accountCode":"1000","debitPaise":11800,"creditPaise":0},
    {"accountCode":"4100","debitPaise":0,"creditPaise":10000},{"accountCode":"2200","debitPaise":0,"creditPaise":1800}])"));
  EXPECT_EQ(balance("1000"), cash + 11800);
  // Sent with no GST rate and no date, and accepted. It adds nothing to output GST, which is why
  // the difference below stays 1800.
  recorded("/finance/other-income", {{"taxablePaise", 42000}, {"category", "Interest"}, {"receiptSource", "BANK"}});
  auto after = get("/finance/other-income?page=1&limit=20")["summary"];
  // 11800 of commission plus 42000 of interest is 53800, and the cash and bank-like figures below
  // must split it the same way.
  EXPECT_EQ(after["totalPaise"].get<int64_t>() - before["totalPaise"].get<int64_t>(), 53800);
  EXPECT_EQ(after["outputGstPaise"].get<int64_t>() - before["outputGstPaise"].get<int64_t>(), 1800);
  EXPECT_EQ(after["cashPaise"].get<int64_t>() - before["cashPaise"].get<int64_t>(), 11800);
  EXPECT_EQ(after["bankLikePaise"].get<int64_t>() - before["bankLikePaise"].get<int64_t>(), 42000);
}

// A correction works the entry out again as its editor sends it: a null clears the account and the
// project and puts the credit back to the default; what it leaves out stays. The books and the
// account move by the difference.
TEST_F(Expenses, ACorrectionWorksTheEntryOutAgain) {
  {
    // The project is written directly into the store of a server that runs in this process, hence
    // the lock. The inner block releases it before the next request: a handler needing the mutex
    // would wait for this thread while this thread waits for the reply.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    json project = {{"id", "cp_test_godown"}, {"name", "Godown roof"}, {"status", "ACTIVE"}};
    cloud->app().putDoc("contract_projects", "biz_ganesh", project);
  }
  int64_t hdfc = accountBalance("ba_ganesh_hdfc"), expenses = balance("5200");
  auto e = recorded("/finance/expenses", expense({{"taxablePaise", 100000}, {"gstRateBps", 1800}, {"category", "Staff tea"},
                                                  {"vendorName", "Shah Wholesale Traders"}, {"paymentSource", "BANK"},
                                                  {"bankAccountId", "ba_ganesh_hdfc"}, {"itcDecision", "ALLOW"},
                                                  {"contractProjectId", "cp_test_godown"}, {"vehicleNo", "GJ23AB1234"},
                                                  {"tdsPaise", 2000}, {"tdsSection", "194C"}, {"tdsRateBps", 200}, {"tdsBasePaise", 100000}}));
  std::string path = "/finance/expenses/" + e["id"].get<std::string>();
  EXPECT_EQ(e["itcState"], "eligible");
  EXPECT_EQ(accountBalance("ba_ganesh_hdfc"), hdfc - 116000) << "what left: the total less the TDS";

  // The editor's correction: a new amount, no account, no project, the default credit, no vehicle, the TDS kept.
  auto fixed = patch(path, {{"taxablePaise", 50000}, {"gstRateBps", 1800}, {"paymentSource", "BANK"}, {"bankAccountId", nullptr},
                            {"contractProjectId", nullptr}, {"itcDecision", nullptr}, {"vehicleNo", ""},
                            {"expenseDate", "2026-07-21T00:00:00.000Z"}});
  ASSERT_EQ(fixed.status, 200) << fixed.raw;
  auto f = fixed.data();
  EXPECT_EQ(f["id"], e["id"]);
  EXPECT_EQ(f["createdAt"], e["createdAt"]);
  // 50000 at 18 % gives 9000 of GST and a total of 59000.
  EXPECT_EQ(f["totalPaise"], 59000);
  EXPECT_EQ(f["inputGstPaise"], 9000);
  EXPECT_TRUE(f["bankAccountId"].is_null());
  // With the account cleared, bankAccountId stays in the reply as null while accountType is left
  // out altogether, so the two need different checks.
  EXPECT_FALSE(f.contains("accountType"));
  EXPECT_TRUE(f["contractProjectId"].is_null());
  // An empty string clears the vehicle just as a null clears the project.
  EXPECT_TRUE(f["vehicleNo"].is_null());
  EXPECT_TRUE(f["itcDecision"].is_null());
  EXPECT_EQ(f["itcState"], "blocked") << "tea is blocked by default";
  EXPECT_EQ(f["itcBlockedClause"], "17(5)(b)(i)");
  EXPECT_EQ(f["category"], "Staff tea") << "left out, so kept";
  EXPECT_EQ(f["vendorName"], "Shah Wholesale Traders");
  EXPECT_EQ(f["expenseDate"], "2026-07-21T00:00:00.000Z");
  // The correction does not mention TDS, so the 2000 stays as entered and is not worked out again
  // from the halved amount. What was paid becomes 59000 - 2000 = 57000.
  EXPECT_EQ(f["tdsPaise"], 2000);
  EXPECT_EQ(f["tdsSection"], "194C");
  EXPECT_EQ(f["paidPaise"], 57000);
  EXPECT_EQ(get(path), f);
  // The credit is now blocked, so there is no line on 1300 and its 9000 sits in the 59000 of
  // expense. The payment still credits 1010, since the source is BANK even with no account named.
  EXPECT_EQ(dayRow(e["id"])["postings"], json::parse(R"([{"accountCode":"5200","debitPaise":59000,"creditPaise":0},
    {"accountCode":"1010","debitPaise":0,"creditPaise":57000},{"accountCode":"2110","debitPaise":0,"creditPaise":2000}])"));
  // The net movement is 59000, not the first voucher's 100000 plus this one: the correction
  // replaces the posting and does not add to it.
  EXPECT_EQ(balance("5200"), expenses + 59000);
  EXPECT_EQ(accountBalance("ba_ganesh_hdfc"), hdfc) << "the account named no more is as it was";

  // TDS named goes whole: the TDS taken off, and then a TDS above what was paid refused.
  auto noTds = patch(path, {{"tdsPaise", 0}});
  ASSERT_EQ(noTds.status, 200) << noTds.raw;
  // Sending a zero amount alone also clears the section, and the paid amount rises back to the
  // full 59000.
  EXPECT_EQ(noTds.data()["tdsPaise"], 0);
  EXPECT_TRUE(noTds.data()["tdsSection"].is_null());
  EXPECT_EQ(noTds.data()["paidPaise"], 59000);
  struct Case { const char* name; json body; int status; const char* code; };
  // 59001 is one paisa above the total of 59000. No rate or base goes with it, so the refusal is
  // about the limit and not about a mismatch.
  const Case refused[] = {
      {"TDS above the amount", {{"tdsPaise", 59001}, {"tdsSection", "194C"}}, 422, "TDS_ABOVE_AMOUNT"},
      {"no amount", {{"taxablePaise", 0}}, 400, "FIELD_VALUE"},
      {"a rate that is no GST rate", {{"gstRateBps", 1700}}, 400, "RATE_UNKNOWN"},
      {"an unknown project", {{"contractProjectId", "cp_nowhere"}}, 422, "PROJECT_UNKNOWN"},
  };
  for (auto& k : refused) {
    SCOPED_TRACE(k.name);
    auto r = patch(path, k.body);
    EXPECT_EQ(r.status, k.status) << r.raw;
    EXPECT_EQ(r.code(), k.code);
  }
  EXPECT_EQ(get(path)["totalPaise"], 59000) << "a refused correction changes nothing";
  EXPECT_EQ(patch("/finance/expenses/ex_nowhere", {{"taxablePaise", 100}}).status, 404);
}

// A void keeps the entry, with its reason, and takes it out of every total, the books and the account.
TEST_F(Expenses, AVoidTakesTheEntryOutOfEveryTotal) {
  auto summary = [] { return get("/finance/expenses?page=1&limit=20")["summary"]; };
  // Gives 0 when the category is not listed, so the comparison works before its first entry exists
  // and after a void, whether or not the empty category is still shown. The return type is spelled
  // out because the two returns, a json and an int, would not deduce to one type.
  auto categoryTotal = [](const char* name) -> int64_t {
    auto cats = get("/finance/expenses/categories");
    for (auto& c : cats) if (c["category"] == name) return c["totalPaise"];
    return 0;
  };
  auto before = summary();
  int64_t hdfc = accountBalance("ba_ganesh_hdfc"), expenses = balance("5200"), gst = balance("1300"), rent = categoryTotal("Godown rent");
  auto e = recorded("/finance/expenses", expense({{"taxablePaise", 200000}, {"gstRateBps", 1800}, {"category", "Godown rent"},
                                                  {"vendorGstin", "24AACFS7712J1Z6"}, {"paymentSource", "BANK"},
                                                  {"bankAccountId", "ba_ganesh_hdfc"}}));
  std::string id = e["id"];
  // 200000 at 18 % is 236000, and with no TDS all of it leaves the account.
  EXPECT_EQ(categoryTotal("Godown rent"), rent + 236000);
  EXPECT_EQ(accountBalance("ba_ganesh_hdfc"), hdfc - 236000);

  EXPECT_EQ(cloud->post("/finance/expenses/" + id + "/void", {{"reason", " ab "}}, owner).status, 400) << "two letters are not a reason";
  // 301 characters are too many. Both refusals come before the real void, so its 200 also shows
  // that a refused void leaves the entry open.
  EXPECT_EQ(cloud->post("/finance/expenses/" + id + "/void", {{"reason", std::string(301, 'x')}}, owner).status, 400);
  auto v = cloud->post("/finance/expenses/" + id + "/void", {{"reason", " Entered twice "}}, owner);
  ASSERT_EQ(v.status, 200) << v.raw;
  EXPECT_EQ(v.data()["status"], "VOIDED");
  // The spaces around the reason are trimmed before it is stored, the same trimming that leaves "
  // ab " with two letters.
  EXPECT_EQ(v.data()["voidReason"], "Entered twice");
  EXPECT_EQ(v.data()["totalPaise"], 236000) << "the entry stays as it was";
  EXPECT_EQ(get("/finance/expenses/" + id)["status"], "VOIDED");
  EXPECT_EQ(get("/finance/expenses?page=1&limit=100&search=godown%20rent")["items"][0]["id"], id) << "still listed";

  auto after = summary();
  // Plain equality with the earlier summary, count included, because a void has to undo the
  // entry's whole effect and not just its amount.
  for (auto f : {"totalPaise", "inputGstPaise", "itcClaimablePaise", "expenseCount"}) EXPECT_EQ(after[f], before[f]) << f;
  EXPECT_EQ(categoryTotal("Godown rent"), rent);
  EXPECT_TRUE(dayRow(id).is_null()) << "the voucher is gone from the day book";
  EXPECT_EQ(balance("5200"), expenses);
  EXPECT_EQ(balance("1300"), gst);
  EXPECT_EQ(accountBalance("ba_ganesh_hdfc"), hdfc);

  // Voided is final.
  auto again = cloud->post("/finance/expenses/" + id + "/void", {{"reason", "Once more"}}, owner);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.code(), "ENTRY_VOIDED");
  // A correction is turned away with the same code as a second void.
  EXPECT_EQ(patch("/finance/expenses/" + id, {{"taxablePaise", 100}}).code(), "ENTRY_VOIDED");

  // Other income the same way: corrected, then voided out of its totals and the cash.
  auto incomeBefore = get("/finance/other-income?page=1&limit=20")["summary"];
  int64_t cash = balance("1000");
  auto in = recorded("/finance/other-income", {{"taxablePaise", 10000}, {"gstRateBps", 1800}, {"category", "Commission"},
                                               {"receiptSource", "CASH"}, {"payerName", "Deccan Foods"}});
  std::string inPath = "/finance/other-income/" + in["id"].get<std::string>();
  auto fixed = patch(inPath, {{"taxablePaise", 20000}, {"receiptSource", "BANK"}});
  ASSERT_EQ(fixed.status, 200) << fixed.raw;
  // The rate was left out and stays at 18 %, so 20000 becomes 23600.
  EXPECT_EQ(fixed.data()["totalPaise"], 23600);
  EXPECT_EQ(fixed.data()["payerName"], "Deccan Foods");
  EXPECT_EQ(dayRow(in["id"])["postings"][0], json::parse(R"({"accountCode":"1010","debitPaise":23600,"creditPaise":0})"));
  // The first entry put 11800 into cash; moving it to BANK has to take that out again, which
  // returns cash to the figure read before.
  EXPECT_EQ(balance("1000"), cash);
  ASSERT_EQ(cloud->post(inPath + "/void", {{"reason", "Not ours"}}, owner).status, 200);
  auto incomeAfter = get("/finance/other-income?page=1&limit=20")["summary"];
  for (auto f : {"totalPaise", "outputGstPaise", "cashPaise", "bankLikePaise", "entryCount"}) EXPECT_EQ(incomeAfter[f], incomeBefore[f]) << f;
  EXPECT_TRUE(dayRow(in["id"]).is_null());
}

// Four kinds of refusal: values that break a rule, money accounts that may not be used, entries of
// another shop, and members whose role does not allow the action. The entry count is compared
// along the way, so a refusal that still stored something would show.
TEST_F(Expenses, WhatIsRefused) {
  struct Case { const char* name; json body; int status; const char* code; };
  // A malformed field or an unknown rate is a 400; a well-formed value that fails against other
  // figures or records is a 422. For the mismatch, 200 basis points of 10000 is 200, but 300 is
  // sent.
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
  // One item per page is enough, since just the pagination total is read.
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
    // Written directly to the store so that one account belongs to another shop and the other is
    // inactive. The lock ends with the block, before the requests that follow.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    json theirs = {{"id", "ba_test_theirs"}, {"name", "Their bank"}, {"type", "BANK"}, {"isActive", true}};
    cloud->app().putDoc("bankAccounts", "biz_sanjivani", theirs);
    json closed = {{"id", "ba_test_closed"}, {"name", "Old wallet"}, {"type", "WALLET"}, {"isActive", false}};
    cloud->app().putDoc("bankAccounts", "biz_ganesh", closed);
  }
  // These expenses still say CASH; a named account is checked all the same. An account of another
  // shop is reported as unknown, a closed one of this shop as closed.
  EXPECT_EQ(record("/finance/expenses", expense({{"bankAccountId", "ba_test_theirs"}})).code(), "ACCOUNT_UNKNOWN");
  EXPECT_EQ(record("/finance/expenses", expense({{"bankAccountId", "ba_test_closed"}})).code(), "ACCOUNT_CLOSED");
  EXPECT_EQ(count(), before);

  // Another shop's entries are not found here.
  auto meera = cloud->login("meera@sanjivani-medical.example");
  // Recorded with the other shop's login, so it does not add to this shop's count. The owner then
  // gets the same 404 as for an id that does not exist.
  auto theirs = record("/finance/expenses", expense(json::object()), "", meera).data()["id"].get<std::string>();
  EXPECT_EQ(patch("/finance/expenses/" + theirs, {{"taxablePaise", 100}}).status, 404);
  EXPECT_EQ(record(("/finance/expenses/" + theirs + "/void").c_str(), {{"reason", "Not mine"}}).status, 404);

  std::string mine = recorded("/finance/expenses", expense(json::object()))["id"];
  std::string income = recorded("/finance/other-income", {{"taxablePaise", 100}})["id"];
  // One more expense belongs to this shop now. The other income is kept apart and does not count
  // here.
  before += 1;
  // The same login is used for all four roles while its membership row changes underneath, so the
  // role has to be taken from the store at request time and not fixed at login.
  for (auto role : {"viewer", "ca", "captain", "staff"}) {
    SCOPED_TRACE(role);
    {
      std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
      cloud->app().db().run("UPDATE members SET role=? WHERE user_id='usr_kiran' AND shop_id='biz_ganesh'", {std::string(role)});
    }
    EXPECT_EQ(record("/finance/expenses", expense(json::object()), "", staff).status, 403);
    EXPECT_EQ(record("/finance/other-income", {{"taxablePaise", 100}}, "", staff).status, 403);
    EXPECT_EQ(patch("/finance/expenses/" + mine, {{"taxablePaise", 100}}, staff).status, 403);
    EXPECT_EQ(record(("/finance/expenses/" + mine + "/void").c_str(), {{"reason", "Not mine"}}, "", staff).status, 403);
    EXPECT_EQ(patch("/finance/other-income/" + income, {{"taxablePaise", 100}}, staff).status, 403);
    // None of the four may write, but viewer and ca may read the list; captain and staff are
    // refused even that.
    bool reads = std::string(role) == "viewer" || std::string(role) == "ca";
    EXPECT_EQ(cloud->call("GET", "/finance/expenses", "", staff).status, reads ? 200 : 403);
  }
  // The lock can be held to the end here because no request follows. The role goes back to staff
  // so that later tests using this login find it as it was.
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  cloud->app().db().run("UPDATE members SET role='staff' WHERE user_id='usr_kiran' AND shop_id='biz_ganesh'", {});
  // Counts the stored documents themselves, not what the list reports: the total from before plus
  // the one expense made above, so none of the refused writes left a document behind.
  EXPECT_EQ(cloud->app().listDocs("expenses", "biz_ganesh").size(), static_cast<size_t>(before));
}

}  // namespace
