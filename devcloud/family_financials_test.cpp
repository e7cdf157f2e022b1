// The statements against a week worked by hand, in weeks of June and July the demo shop has nothing in: a
// bill of 20 waters (₹400 with ₹19.04 GST in it), ₹250 of it received in cash, a supplier bill of 10 kg
// of sugar (₹390 and ₹19.50 GST) and ₹200 of it paid in cash.
#include "financials.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// The helpers talk to the shared cloud only through its routes, so every figure is checked as a
// client would get it. Reads and writes go out with the owner's token unless a test passes
// another.
class Financials : public Devcloud {
 protected:
  // A wrong status is recorded with EXPECT, since a gtest ASSERT cannot stand in a function that
  // returns a value. The test goes on with whatever data came back.
  static json get(const std::string& path, const std::string& token = owner) {
    auto r = cloud->call("GET", path, "", token);
    EXPECT_EQ(r.status, 200) << path << " " << r.raw;
    return r.data();
  }
  // Takes 200 as well as 201, because the same helper both creates records and acts on them, as
  // when a bill is issued.
  static json ok(const std::string& path, const json& body) {
    auto r = cloud->post(path, body, owner);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << path << " " << r.raw;
    return r.data();
  }
  // An account without a line counts as 0, so the difference between two sheets also works for an
  // account that first appears in the later one.
  static int64_t lineOf(const json& section, const std::string& code) {
    for (auto& l : section["lines"]) if (l["code"] == code) return l["amountPaise"];
    return 0;
  }
  // Looks through the sections in order and gives a JSON null for a key that is nowhere. Unlike
  // the 0 of lineOf, a null equals no number, so a missing line fails its check.
  static json cashLine(const json& cf, const std::string& key) {
    for (auto& s : cf["sections"]) for (auto& l : s["lines"]) if (l["key"] == key) return l["amountPaise"];
    return json();
  }
  // The hand-worked week from a Monday: the bill on Wednesday, the receipt on Thursday, the supplier
  // bill on Friday and its payment on Saturday. Each test takes a week of its own, as the suite's
  // records stay from test to test.
  static void week(const std::string& monday) {
    // Day 0 is the Monday itself: for 2026-06-08, day(2) is 2026-06-10. Going through day numbers
    // keeps this right for a week that runs into the next month.
    auto day = [&](int n) { return dayOfNumber(dayNumber(monday) + n); };
    auto ct = newContact("Week Caterers");
    auto d = ok("/invoices", {{"contactId", ct["id"]}, {"invoiceDate", day(2)}, {"lines", {{{"productId", "pr_water"}, {"quantity", "20"}}}}});
    auto bill = ok("/invoices/" + d["id"].get<std::string>() + "/issue", json::object());
    // A failed ASSERT leaves only this helper, so the calling test still runs its own checks
    // afterwards.
    ASSERT_EQ(bill["totalPaise"], 40000);
    ASSERT_EQ(bill["totalTaxPaise"], 1904);  // as the bill rounds the GST in its price: the sale is ₹380.96
    ok("/payments", {{"source", "CASH"}, {"amountPaise", 25000}, {"contactId", ct["id"]}, {"receivedAt", day(3) + "T10:00:00+05:30"}});
    // The Monday is part of the bill number, and of the payment's key below, so no two weeks send
    // the same one.
    auto pb = ok("/purchases/bills", {{"billDate", day(4)}, {"vendorName", "Shah Wholesale Traders"}, {"contactId", "ct_shah"},
                                      {"billNumber", "SW/" + monday},
                                      {"lines", {{{"productId", "pr_sugar"}, {"description", "Sugar"}, {"quantity", "10"}, {"unitCostPaise", 3900}, {"gstRateBps", 500}}}}});
    // 10 kg at 3,900 paise is 39,000, and 5 % GST on it is 1,950. After the 20,000 paid below,
    // 20,950 is still owed to the supplier.
    ASSERT_EQ(pb["totalPaise"], 40950);
    auto paid = cloud->post("/purchases/bills/" + pb["id"].get<std::string>() + "/payments",
                            {{"amountPaise", 20000}, {"mode", "CASH"}, {"paidAt", day(5)}, {"idempotencyKey", "pay-" + monday}}, owner);
    ASSERT_EQ(paid.status, 201) << paid.raw;
  }
};


TEST_F(Financials, ProfitAndLossOfTheWeekIsTheSaleLessThePurchase) {
  const std::string WEEK = "from=2026-06-08&to=2026-06-14";
  // The figures below are exact totals and not differences, so they hold only if no other record
  // falls in this week.
  auto empty = get("/accounting/reports/profit-loss?" + WEEK);
  ASSERT_EQ(empty["income"]["totalPaise"], 0) << "the week must start empty";
  ASSERT_EQ(empty["costOfGoodsSold"]["totalPaise"], 0);
  week("2026-06-08");
  auto pl = get("/accounting/reports/profit-loss?compare=true&" + WEEK);
  EXPECT_EQ(pl["from"], "2026-06-08");
  EXPECT_EQ(pl["to"], "2026-06-14");
  EXPECT_EQ(lineOf(pl["income"], "4000"), 38096);
  EXPECT_EQ(lineOf(pl["income"], "4100"), 0) << "every income account is listed, a zero too";
  EXPECT_EQ(pl["income"]["totalPaise"], 38096);
  EXPECT_EQ(pl["costOfGoodsSold"]["purchasesPaise"], 39000) << "the claimable GST is not a cost";
  EXPECT_EQ(pl["costOfGoodsSold"]["totalPaise"], 39000);
  // 38,096 of sale without GST less 39,000 of sugar without GST. With no expenses, the net profit
  // is the same figure.
  EXPECT_EQ(pl["grossProfitPaise"], -904);
  EXPECT_EQ(pl["expenses"]["totalPaise"], 0);
  EXPECT_EQ(pl["netProfitPaise"], -904);
  EXPECT_EQ(pl["netMarginBps"], -237);  // −904 ÷ 38,096 = −2.373 %
  EXPECT_FALSE(pl.contains("compare")) << "June 2025 has no figures";

  // The financial year to today holds the week as well.
  auto fy = get("/accounting/reports/profit-loss");
  // The year is cut off, as it depends on the day the test runs; only the start on 1 April is
  // fixed.
  EXPECT_EQ(fy["from"].get<std::string>().substr(5), "04-01");
  EXPECT_EQ(fy["to"], cloud->app().todayIst());
  // At least the week's sale, because the year may hold other sales of the shop too.
  EXPECT_GE(lineOf(fy["income"], "4000"), 38096);
}

TEST_F(Financials, TheBalanceSheetMovesByTheWeekAndBalances) {
  // A balance sheet adds up everything to its day, so the week is measured as the difference
  // between the Sunday before it and its own Sunday. Records of earlier weeks are in both and
  // cancel out.
  auto before = get("/accounting/reports/balance-sheet?asOf=2026-06-14");
  week("2026-06-15");
  auto after = get("/accounting/reports/balance-sheet?asOf=2026-06-21");
  EXPECT_EQ(after["asOf"], "2026-06-21");
  EXPECT_TRUE(before["balanced"]);
  EXPECT_TRUE(after["balanced"]);
  EXPECT_EQ(after["differencePaise"], 0);
  auto moved = [&](const char* side, const std::string& code) { return lineOf(after[side], code) - lineOf(before[side], code); };
  EXPECT_EQ(moved("assets", "1000"), 5000);    // 250 in, 200 out
  EXPECT_EQ(moved("assets", "1100"), 15000);   // 400 billed, 250 received
  // The GST on the supplier bill is claimable, so it stands as an asset and not as part of the
  // cost.
  EXPECT_EQ(moved("assets", "1300"), 1950);
  EXPECT_EQ(moved("liabilities", "2200"), 1904);
  // The supplier bill of 40,950 less the 20,000 paid.
  EXPECT_EQ(moved("liabilities", "2100"), 20950);
  EXPECT_EQ(moved("equity", "P&L"), -904);
  // The assets move by 5,000 + 15,000 + 1,950 = 21,950, and the other side by 1,904 + 20,950 −
  // 904, which is the same.
  EXPECT_EQ(after["totalAssetsPaise"].get<int64_t>() - before["totalAssetsPaise"].get<int64_t>(), 21950);
  EXPECT_EQ(after["totalLiabilitiesAndEquityPaise"].get<int64_t>() - before["totalLiabilitiesAndEquityPaise"].get<int64_t>(), 21950);
  int64_t sum = 0;
  for (auto& l : after["assets"]["lines"]) sum += l["amountPaise"].get<int64_t>();
  EXPECT_EQ(sum, after["assets"]["totalPaise"]);
  // The books' figures still read from it.
  auto today = get("/accounting/reports/balance-sheet");
  EXPECT_EQ(today["asOf"], cloud->app().todayIst());
  // Only the type is checked, as the amount depends on all that the shop holds today.
  EXPECT_TRUE(today["equity"]["totalPaise"].is_number_integer());
}

TEST_F(Financials, TheCashFlowOfTheWeekTiesOutFromTheOpeningCash) {
  week("2026-06-22");
  auto cf = get("/accounting/reports/cash-flow?from=2026-06-22&to=2026-06-28");
  // The sheet is read after the week is entered, but as of the Sunday before it, so it gives the
  // cash the week opened with.
  auto sheet = get("/accounting/reports/balance-sheet?asOf=2026-06-21");
  int64_t opening = lineOf(sheet["assets"], "1000") + lineOf(sheet["assets"], "1010");
  EXPECT_EQ(cf["openingCashPaise"], opening);
  EXPECT_EQ(cashLine(cf, "netProfit"), -904);
  // The statement starts from the profit and corrects it to cash: of 40,000 billed, 15,000 has not
  // come in. The four lines give −904 − 15,000 + 20,950 − 46 = 5,000, the change in cash.
  EXPECT_EQ(cashLine(cf, "customers"), -15000);
  EXPECT_EQ(cashLine(cf, "suppliers"), 20950);
  EXPECT_EQ(cashLine(cf, "taxes"), -46);  // 19.50 claimable against 19.04 owed
  EXPECT_EQ(cf["sections"][0]["key"], "operating");
  EXPECT_EQ(cf["sections"][0]["totalPaise"], 5000);
  EXPECT_EQ(cf["sections"][1]["totalPaise"], 0);
  EXPECT_EQ(cf["sections"][2]["totalPaise"], 0);
  EXPECT_EQ(cf["netChangePaise"], 5000);
  EXPECT_EQ(cf["closingCashPaise"], opening + 5000);
  EXPECT_TRUE(cf["tiesOut"]);
  EXPECT_EQ(cf["differencePaise"], 0);

  // A period that ends before it starts is refused, and so is a day without its leading zeros.
  auto bad = cloud->call("GET", "/accounting/reports/cash-flow?from=2026-06-14&to=2026-06-08", "", owner);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(cloud->call("GET", "/accounting/reports/cash-flow?from=2026-6-1", "", owner).status, 400);
}

// Rs 50,000 borrowed into the bank on the Tuesday and an EMI of Rs 4,442.44 paid from it on the Friday:
// Rs 500 of the EMI is the month's interest (1 % of the loan), the rest pays the loan down.
TEST_F(Financials, ALoanTakenAndAnEmiPaidAreFinancingAndTheCashFlowStillTiesOut) {
  auto loan = ok("/loans", {{"lenderName", "Week Bank"}, {"loanType", "TERM"}, {"principalPaise", 5000000}, {"annualRateBps", 1200},
                            {"tenureMonths", 12}, {"startDate", "2026-08-04"}, {"bankAccountId", "ba_ganesh_hdfc"}});
  // The payment below sends this amount, so the split into interest and principal rests on it.
  ASSERT_EQ(loan["emiPaise"], 444244);
  ok("/loans/" + loan["id"].get<std::string>() + "/payments",
     {{"amountPaise", 444244}, {"paymentDate", "2026-08-07"}, {"idempotencyKey", "cf-week-emi"}, {"bankAccountId", "ba_ganesh_hdfc"}});
  auto cf = get("/accounting/reports/cash-flow?from=2026-08-03&to=2026-08-09");
  // 444,244 less 50,000 interest leaves 394,244 that pays the loan down. Only the interest touches
  // the profit; the principal stays under financing.
  EXPECT_EQ(cashLine(cf, "loans"), 5000000 - 394244);
  EXPECT_EQ(cashLine(cf, "netProfit"), -50000);
  EXPECT_EQ(cf["sections"][2]["key"], "financing");
  EXPECT_EQ(cf["sections"][2]["totalPaise"], 5000000 - 394244);
  EXPECT_EQ(cf["netChangePaise"], 5000000 - 444244);
  EXPECT_EQ(cf["closingCashPaise"], cf["openingCashPaise"].get<int64_t>() + 5000000 - 444244);
  EXPECT_TRUE(cf["tiesOut"]) << cf.dump();
  EXPECT_EQ(cf["differencePaise"], 0);
}

TEST_F(Financials, ExportsAreCsvOrPdfAndExcelIsSaidToBeMadeElsewhere) {
  week("2026-07-06");
  const std::string WEEK = "from=2026-07-06&to=2026-07-12";
  auto csv = cloud->call("GET", "/accounting/reports/export?report=profit-loss&format=csv&" + WEEK, "", owner);
  ASSERT_EQ(csv.status, 200) << csv.raw;
  EXPECT_NE(csv.header("Content-Type").find("text/csv"), std::string::npos);
  // The file gives rupees where the JSON gives paise, so −904 becomes -9.04.
  EXPECT_NE(csv.raw.find("\"Net profit\",\"-9.04\""), std::string::npos) << csv.raw;
  EXPECT_NE(csv.header("Content-Disposition").find("profit-loss-"), std::string::npos);
  auto pdf = cloud->call("GET", "/accounting/reports/export?report=cash-flow&format=pdf&" + WEEK, "", owner);
  ASSERT_EQ(pdf.status, 200);
  // Searching backwards from position 0 can match only at the very start, which is where a PDF
  // carries its mark.
  EXPECT_EQ(pdf.raw.rfind("%PDF", 0), 0u);
  auto tb = cloud->call("GET", "/accounting/reports/export?report=trial-balance&format=csv", "", owner);
  EXPECT_EQ(tb.status, 200);
  auto xlsx = cloud->call("GET", "/accounting/reports/export?report=trial-balance&format=xlsx", "", owner);
  EXPECT_EQ(xlsx.status, 501);
  EXPECT_EQ(xlsx.body.value("error", ""), "Excel files are not made by the stand-in cloud. Choose CSV or PDF.");
  // A report name that is not known is answered with 400, even one shaped like a file path.
  EXPECT_EQ(cloud->call("GET", "/accounting/reports/export?report=../x&format=csv", "", owner).status, 400);
}

TEST_F(Financials, StaffCannotReadTheStatements) {
  // The export is in the list too, so the figures cannot be had as a file by someone who may not
  // read them on screen.
  for (auto path : {"/accounting/reports/profit-loss", "/accounting/reports/balance-sheet", "/accounting/reports/cash-flow",
                    "/accounting/reports/export?report=profit-loss&format=csv"})
    EXPECT_EQ(cloud->call("GET", path, "", staff).status, 403) << path;
}

TEST(DayNumbers, CountAcrossMonthsLeapYearsAndBack) {
  // Day 0 is 1 January 1970; the other checks use differences, so they test the calendar and not
  // the starting point.
  EXPECT_EQ(dayNumber("1970-01-01"), 0);
  EXPECT_EQ(dayNumber("2026-03-01") - dayNumber("2026-02-28"), 1);
  // 2028 is a leap year, so 29 February lies between the two days.
  EXPECT_EQ(dayNumber("2028-03-01") - dayNumber("2028-02-28"), 2);
  EXPECT_EQ(dayNumber("2027-01-01") - dayNumber("2026-12-22"), 10);
  for (auto d : {"2026-05-03", "2028-02-29", "2000-12-31", "1999-01-01"}) EXPECT_EQ(dayOfNumber(dayNumber(d)), d);
}

}  // namespace
