// The returns as the stand-in drafts them: GSTR-3B's set-off, the 2B match, and through the
// routes a month of bills prepared, filed with an ARN and matched against an imported 2B.
#include "family_gst_returns.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Checks the return arithmetic first on hand-made records with no server, then the same figures
// through the routes of a running test cloud. The arithmetic tests build sales with this helper:
// paise in the order taxable, CGST, SGST, IGST, then the credit note and kept-tax flags, with
// UTGST and cess left at zero. The route tests write bills into last month and read them back
// through the returns, 2B and report routes, each step leaning on what the one before stored.
// Other suites may bill that month too, so its totals are checked as lower bounds or against one
// another.
gstret::Sale sale(int64_t taxable, int64_t cgst, int64_t sgst, int64_t igst, bool note = false, bool kept = false) {
  gstret::Sale s;
  s.creditNote = note;
  s.taxKept = kept;
  s.taxablePaise = taxable;
  s.heads.cgst = cgst; s.heads.sgst = sgst; s.heads.igst = igst;
  return s;
}

}  // namespace

// Quarters follow the financial year but carry the calendar year they fall in: Q42026 is January
// to March 2026, and Q12026 ends in June 2026, which is why its due days below are in July.
TEST(GstReturnsArithmetic, PeriodsAndDueDays) {
  auto q = gstret::parsePeriod("Q42026");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->firstDay, "2026-01-01");
  EXPECT_EQ(q->lastDay, "2026-03-31");
  // 2024 is a leap year, so a fixed 28-day February would fail here.
  EXPECT_EQ(gstret::parsePeriod("022024")->lastDay, "2024-02-29");
  // A month 13, a quarter 5, a lower-case q, a space inside and no text at all each give an empty
  // optional, so callers must test the result before they dereference it.
  for (auto bad : {"132026", "Q52026", "q12026", "13 2026", ""}) EXPECT_FALSE(gstret::parsePeriod(bad)) << bad;
  EXPECT_EQ(gstret::dueDay3b(*gstret::parsePeriod("Q12026"), "27"), "2026-07-22");
  // Same quarter, other state code: the due day moves from the 22nd to the 24th.
  EXPECT_EQ(gstret::dueDay3b(*gstret::parsePeriod("Q12026"), "09"), "2026-07-24");
  // A monthly period is due on the 20th, and December's due day must roll over into the next year.
  EXPECT_EQ(gstret::dueDay3b(*gstret::parsePeriod("122025"), "24"), "2026-01-20");
  EXPECT_EQ(gstret::periodOfDay("2026-02-15", true).code, "Q42026");
}

TEST(GstReturnsArithmetic, ThreeBSetsCreditAgainstTaxAndCarriesTheRest) {
  // Rs 180 of tax on two bills, Rs 9 back on a credit note; a note past its deadline keeps its tax.
  std::vector<gstret::Sale> sales = {sale(50000, 4500, 4500, 0), sale(50000, 0, 0, 9000), sale(5000, 450, 450, 0, true),
                                     sale(5000, 450, 450, 0, true, true)};
  // Each supplier bill is charged GST, reverse charge GST, claimable. Output is 9000 + 9000 - 900
  // = 17100, as the second note takes nothing off. The first bill's 6000 is all claimable; the
  // second's 1800 is not claimable at all and so counts as blocked. Cash is 17100 - 6000 = 11100.
  auto s = gstret::summarise3b(sales, {{6000, 0, 6000}, {1800, 0, 0}}, 0);
  EXPECT_EQ(s.outputTaxPaise, 17100);
  EXPECT_EQ(s.eligibleItcPaise, 6000);
  EXPECT_EQ(s.itcBlockedPaise, 1800);
  EXPECT_EQ(s.paidThroughItcPaise, 6000);
  EXPECT_EQ(s.paidInCashPaise, 11100);
  EXPECT_EQ(s.netPayablePaise, 11100);
  EXPECT_EQ(s.itcCarryForwardPaise, 0);
  // More credit than tax: nothing in cash, the rest carried; what came forward is used first as any credit.
  auto more = gstret::summarise3b({sale(10000, 900, 900, 0)}, {{5000, 0, 5000}}, 700);
  // Credit is 5000 + 700 = 5700 against 1800 of tax, so 1800 is used and 5700 - 1800 = 3900 goes
  // forward.
  EXPECT_EQ(more.paidThroughItcPaise, 1800);
  EXPECT_EQ(more.paidInCashPaise, 0);
  EXPECT_EQ(more.itcCarryForwardPaise, 3900);
  // Tax under reverse charge is paid in cash even with credit to spare.
  auto rcm = gstret::summarise3b({}, {{0, 1800, 1800}}, 0);
  // The same 1800 shows up twice: once as cash the shop must pay, once as credit it may claim.
  // With no sales to set it against, the credit goes forward whole.
  EXPECT_EQ(rcm.paidInCashPaise, 1800);
  EXPECT_EQ(rcm.itcCarryForwardPaise, 1800);
}

TEST(GstReturnsArithmetic, TurnoverWarnsPastFourFifthsOfTheShopsLimit) {
  // One paisa under four fifths of the limit gives no warning, while exactly four fifths on the
  // next line does: the threshold itself is included.
  EXPECT_TRUE(gstret::turnoverWarnings(3'999'999'999, false).empty());
  auto regular = gstret::turnoverWarnings(4'000'000'000, false);  // Rs 4 crore of the Rs 5 crore e-invoice limit
  ASSERT_EQ(regular.size(), 1u);
  EXPECT_EQ(regular[0].code, "EINVOICE");
  EXPECT_EQ(regular[0].percent, 80);
  EXPECT_EQ(regular[0].limitPaise, 5'000'000'000);
  auto composition = gstret::turnoverWarnings(1'650'000'000, true);  // past the Rs 1.5 crore composition limit
  ASSERT_EQ(composition.size(), 1u);
  EXPECT_EQ(composition[0].code, "COMPOSITION");
  // 1.65 crore over 1.5 crore is 110: the percentage is not capped at 100 once the limit is
  // passed.
  EXPECT_EQ(composition[0].percent, 110);
  EXPECT_TRUE(gstret::turnoverWarnings(1'199'999'999, true).empty());
}

TEST(GstReturnsArithmetic, TwoBMatchPlacesEachInvoiceInOneGroup) {
  std::vector<gstret::BookBill> period = {{"pb1", "24AACFS7712J1Z6", "Shah", "SW/101", "2026-07-02", 9000},
                                          {"pb2", "24AACFS7712J1Z6", "Shah", "SW-102", "2026-07-03", 5000},
                                          {"pb3", "27AADCD9033F1ZR", "Deccan", "D9", "2026-07-04", 3000},
                                          {"pb4", "27AADCD9033F1ZR", "Deccan", "", "2026-07-05", 1000}};
  std::vector<gstret::BookBill> earlier = {{"pb0", "27AADCD9033F1ZR", "Deccan", "D1", "2026-06-28", 2000}};
  // The GSTIN is in lower case and the number lacks the slash of SW/101, yet both reduce to the
  // same key of upper-case letters and digits. The tax differs by 9060 - 9000 = 60 paise, inside
  // the tolerance of 100.
  std::vector<gstret::PortalInvoice> portal = {{"24aacfs7712j1z6", "SHAH WHOLESALE", "sw101", "2026-07-02", 9060, true},  // within a rupee
                                               {"24AACFS7712J1Z6", "SHAH WHOLESALE", "SW-102", "2026-07-03", 5500, true},
                                               {"27AADCD9033F1ZR", "DECCAN", "D1", "2026-06-28", 2000, true},
                                               {"29AAQPR3349D1ZA", "NEW SUPPLIER", "X1", "2026-07-09", 700, true}};
  auto m = gstret::matchTwoB(period, earlier, portal);
  ASSERT_EQ(m.matched.size(), 2u);
  EXPECT_EQ(m.matched[0].purchaseBillId, "pb1");
  // D1 is booked in June, outside the period's bills, so it is found only through the list of
  // other bills. Without that list it would land among the invoices missing in the books.
  EXPECT_EQ(m.matched[1].purchaseBillId, "pb0");
  ASSERT_EQ(m.mismatched.size(), 1u);
  // The delta is portal less books: 5500 - 5000 = 500, over the tolerance.
  EXPECT_EQ(m.mismatched[0].deltaPaise, 500);
  ASSERT_EQ(m.missingIn2b.size(), 2u);  // D9 not filed; a bill without a number cannot be found
  // With nothing on the portal side the delta is the whole booked tax below zero, 0 - 3000.
  EXPECT_EQ(m.missingIn2b[0].deltaPaise, -3000);
  ASSERT_EQ(m.missingInBooks.size(), 1u);
  EXPECT_EQ(m.missingInBooks[0].billNumber, "X1");
  // No booked bill stands behind this row, so it has no bill id to link to.
  EXPECT_EQ(m.missingInBooks[0].purchaseBillId, "");
}

namespace {

// Fixture for the route tests. Its reader reports a status other than 200 with the path and raw
// answer but does not stop the test, so later checks on the returned data may fail as well.
struct ReturnsCloud : Devcloud {
  static json get(const std::string& path, const std::string& token = owner) {
    auto r = cloud->call("GET", path, "", token);
    EXPECT_EQ(r.status, 200) << path << " " << r.raw;
    return r.data();
  }
  // The month before this India month, as a period and its first day.
  static std::pair<std::string, std::string> lastMonth() {
    // The month is taken from the India date of the cloud, not the machine's clock zone. In
    // January the month comes out as 0 and is turned into December of the year before: on
    // 2026-01-10 the result is 122025 and 2025-12-05.
    auto today = cloud->app().todayIst();
    int y = std::stoi(today.substr(0, 4)), m = std::stoi(today.substr(5, 2)) - 1;
    if (m == 0) { m = 12; --y; }
    char code[40], day[40];  // room for any int the compiler cannot rule out
    std::snprintf(code, sizeof code, "%02d%04d", m, y);
    std::snprintf(day, sizeof day, "%04d-%02d-05", y, m);
    return {code, day};
  }
};

}  // namespace

TEST_F(ReturnsCloud, AMonthIsPreparedFiledWithAnArnAndMatchedAgainstItsTwoB) {
  auto [period, day] = lastMonth();
  // Taken before anything is drafted, so that the later list of filings can be shown to have
  // grown.
  auto before = get("/gst-returns");
  // Two bills to a registered buyer, two supplier bills.
  int64_t billTax = 0;
  for (int64_t price : {11800, 23600}) {
    auto body = draft("ct_mehta", {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", price}, {"gstRateBps", 1800}}});
    body["invoiceDate"] = day;
    auto made = cloud->post("/invoices", body, owner);
    ASSERT_EQ(made.status, 201) << made.raw;
    std::string id = made.data()["id"];
    // A draft bill is not counted in the returns, so each bill has to be issued before the period
    // is prepared.
    auto issued = cloud->post("/invoices/" + id + "/issue", json::object(), owner);
    ASSERT_EQ(issued.status, 200) << issued.raw;
    // Cess is added separately because the output tax of the return covers all heads, cess
    // included.
    billTax += issued.data()["totalTaxPaise"].get<int64_t>() + issued.data()["cessPaise"].get<int64_t>();
  }
  int64_t itc = 0;
  std::vector<json> buys;
  // The three bills differ only in number. Each later plays its own part in the 2B match: equal
  // tax, other tax, and no portal invoice at all.
  for (auto number : {"GST-R-1", "GST-R-2", "GST-R-3"}) {
    json b = {{"billDate", day}, {"vendorName", "Shah Wholesale Traders"}, {"contactId", "ct_shah"}, {"billNumber", number},
              {"lines", {{{"description", "Sugar"}, {"quantity", "10"}, {"unitCostPaise", 4000}, {"gstRateBps", 500}}}}};
    auto r = cloud->post("/purchases/bills", b, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
    itc += r.data()["itcClaimablePaise"].get<int64_t>();
    buys.push_back(r.data());
  }
  // Staff may not prepare; a viewer-like read without the box is refused too.
  EXPECT_EQ(cloud->post("/gst-returns/prepare", {{"returnType", "GSTR3B"}, {"period", period}}, staff).status, 403);
  EXPECT_EQ(cloud->call("GET", "/gst-returns", "", staff).status, 403);
  EXPECT_EQ(cloud->post("/gst-returns/prepare", {{"returnType", "GSTR9"}, {"period", period}}, owner).status, 400);
  EXPECT_EQ(cloud->post("/gst-returns/prepare", {{"returnType", "GSTR3B"}, {"period", "132026"}}, owner).status, 400);

  auto prepared = cloud->post("/gst-returns/prepare", {{"returnType", "GSTR3B"}, {"period", period}}, owner);
  ASSERT_EQ(prepared.status, 200) << prepared.raw;
  auto f = prepared.data();
  // Other suites of this binary may have billed the same month: the draft holds at least these.
  EXPECT_GE(f["outputTaxPaise"].get<int64_t>(), billTax);
  EXPECT_GE(f["eligibleItcPaise"].get<int64_t>(), itc);
  EXPECT_EQ(f["status"], "REVIEWED");
  // Worked out from the draft's own figures and not from fixed amounts, as the month may hold
  // bills of other tests.
  EXPECT_EQ(f["netPayablePaise"].get<int64_t>(), std::max<int64_t>(0, f["outputTaxPaise"].get<int64_t>() - f["paidThroughItcPaise"].get<int64_t>()));
  // The dashboard's tax position of that month says the same.
  auto dash = get("/billing-reports/dashboard?from=" + day.substr(0, 8) + "01&to=" + day.substr(0, 8) + "28");
  EXPECT_EQ(dash["gstPayable"]["outputTaxPaise"], f["outputTaxPaise"]);

  std::string id = f["id"];
  // Each malformed ARN must leave the return unfiled, or the good one below would meet a conflict.
  for (auto bad : {"AA24 0126-00012", "AA2401<script>", ""}) {
    auto r = cloud->post("/gst-returns/" + id + "/mark-filed", {{"arn", bad}}, owner);
    EXPECT_EQ(r.status, 400) << bad;
  }
  EXPECT_EQ(get("/gst-returns/2b?period=" + period)["imported"], false);
  // Spaces around the ARN are dropped and its letters raised to upper case before it is stored.
  auto filed = cloud->post("/gst-returns/" + id + "/mark-filed", {{"arn", " aa240126000123x "}}, owner);
  ASSERT_EQ(filed.status, 200) << filed.raw;
  EXPECT_EQ(filed.data()["status"], "FILED");
  EXPECT_EQ(filed.data()["arn"], "AA240126000123X");
  // Once filed, a return is locked: it can be neither drafted again nor given another ARN.
  EXPECT_EQ(cloud->post("/gst-returns/prepare", {{"returnType", "GSTR3B"}, {"period", period}}, owner).status, 409);
  EXPECT_EQ(cloud->post("/gst-returns/" + id + "/mark-filed", {{"arn", "AA240126000999X"}}, owner).status, 409);
  EXPECT_GT(get("/gst-returns")["filings"].size(), before["filings"].size());

  // The 2B: one bill as booked, one with other tax, one not filed, one the books lack.
  int64_t tax0 = buys[0]["inputGstPaise"], tax1 = buys[1]["inputGstPaise"];
  // Portal amounts are in rupees, the books in paise. If the booked tax is 2000 paise, dividing by
  // 200 gives Rs 10 for each of CGST and SGST, Rs 20 in all, which agrees; dividing by 100 gives
  // Rs 20 each, twice the booked tax. The divisors are floating point so that odd paise are not
  // lost.
  json invoices = json::array({
      {{"supplierGstin", "24AACFS7712J1Z6"}, {"supplierName", "SHAH"}, {"invoiceNumber", "GST-R-1"}, {"invoiceDate", day}, {"taxableValue", 400},
       {"igst", 0}, {"cgst", tax0 / 200.0}, {"sgst", tax0 / 200.0}, {"cess", 0}, {"itcAvailable", true}},
      {{"supplierGstin", "24AACFS7712J1Z6"}, {"supplierName", "SHAH"}, {"invoiceNumber", "GST-R-2"}, {"invoiceDate", day}, {"taxableValue", 500},
       {"igst", 0}, {"cgst", tax1 / 100.0}, {"sgst", tax1 / 100.0}, {"cess", 0}, {"itcAvailable", true}},
      {{"supplierGstin", "29AAQPR3349D1ZA"}, {"supplierName", "NEW ONE"}, {"invoiceNumber", "N-77"}, {"invoiceDate", day}, {"taxableValue", 100},
       {"igst", 18}, {"cgst", 0}, {"sgst", 0}, {"cess", 0}, {"itcAvailable", false}}});
  // Only the second invoice is spoiled. The import is all or nothing: the valid first one must not
  // be stored either, which the read after the refusal confirms.
  json bad = invoices;
  bad[1].erase("taxableValue");
  auto refused = cloud->post("/gst-returns/2b/import", {{"period", period}, {"invoices", bad}, {"sourceLabel", "x.json"}}, owner);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(get("/gst-returns/2b?period=" + period)["imported"], false);
  EXPECT_EQ(cloud->post("/gst-returns/2b/import", {{"period", period}, {"invoices", invoices}}, staff).status, 403);

  auto imported = cloud->post("/gst-returns/2b/import", {{"period", period}, {"invoices", invoices}, {"sourceLabel", "2b.json"}}, owner);
  ASSERT_EQ(imported.status, 200) << imported.raw;
  EXPECT_EQ(imported.data()["alreadyImported"], false);
  EXPECT_EQ(imported.data()["invoiceCount"], 3);
  EXPECT_EQ(imported.data()["totalItcPaise"], tax0 + 2 * tax1);  // the third's credit is not available
  EXPECT_EQ(imported.data()["replacedPrevious"], false);
  // The same period, invoices and label sent again are recognised, and the count stays at 3
  // instead of doubling.
  auto again = cloud->post("/gst-returns/2b/import", {{"period", period}, {"invoices", invoices}, {"sourceLabel", "2b.json"}}, owner);
  EXPECT_EQ(again.data()["alreadyImported"], true);
  EXPECT_EQ(again.data()["invoiceCount"], 3);

  auto m = get("/gst-returns/itc-match?period=" + period);
  // Looks a bill up by id within a group, so rows that other tests put in the same month do no
  // harm.
  auto hasBill = [&](const char* group, const json& bill) {
    for (auto& r : m[group]["rows"]) if (r["purchaseBillId"] == bill["id"]) return true;
    return false;
  };
  EXPECT_TRUE(hasBill("matched", buys[0]));
  EXPECT_TRUE(hasBill("mismatched", buys[1]));
  EXPECT_TRUE(hasBill("missingIn2b", buys[2]));
  bool stranger = false;
  // Searched by invoice number, since an invoice the books lack has no purchase bill id.
  for (auto& r : m["missingInBooks"]["rows"]) stranger = stranger || r["billNumber"] == "N-77";
  EXPECT_TRUE(stranger);
  EXPECT_EQ(get("/purchases/bills/" + buys[2]["id"].get<std::string>())["in2b"], "NOT_YET");

  // Another file for the month replaces the first whole.
  invoices.erase(2);
  auto replaced = cloud->post("/gst-returns/2b/import", {{"period", period}, {"invoices", invoices}, {"sourceLabel", "2b-new.json"}}, owner);
  EXPECT_EQ(replaced.data()["replacedPrevious"], true);
  // Two invoices, not five: the earlier import is dropped and not added to.
  EXPECT_EQ(get("/gst-returns/2b?period=" + period)["totals"]["invoiceCount"], 2);
}

TEST_F(ReturnsCloud, PreCheckBlocksTheExportWhileADraftBillIsInThePeriod) {
  auto [period, day] = lastMonth();
  auto body = draft("ct_pune", {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 5000}, {"gstRateBps", 1800}}});
  body["invoiceDate"] = day;
  // Left as a draft on purpose: this one bill is what holds the export back.
  auto made = cloud->post("/invoices", body, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string from = day.substr(0, 8) + "01", to = day.substr(0, 8) + "28";
  auto pre = get("/billing-reports/close-period-preview?from=" + from + "&to=" + to);
  EXPECT_EQ(pre["exportReady"], false);
  EXPECT_FALSE(pre["blockers"].empty());
  EXPECT_EQ(cloud->call("GET", "/billing-reports/gstr-1-export?period=" + period, "", owner).status, 409);
  std::string id = made.data()["id"];
  ASSERT_EQ(cloud->post("/invoices/" + id + "/issue", json::object(), owner).status, 200);
  // Issuing the bill clears the blocker. This also needs the month to be free of drafts left by
  // other tests.
  EXPECT_EQ(get("/billing-reports/close-period-preview?from=" + from + "&to=" + to)["exportReady"], true);
  auto file = get("/billing-reports/gstr-1-export?period=" + period);
  EXPECT_EQ(file["gstin"], "24AAKFG5310M1ZE");
  EXPECT_EQ(file["fp"], period);
  bool found = false;
  // The buyer has a GSTIN, so the bill belongs in the B2B section, which is grouped by that
  // number. The group is searched for because other buyers may be listed too.
  for (auto& s : file["b2b"]) found = found || s["ctin"] == "27BBHPP6021K1ZG";
  EXPECT_TRUE(found);
  // The net must equal the sum of the five heads, whatever bills the month holds.
  auto sum = get("/billing-reports/tax-summary?from=" + from + "&to=" + to);
  EXPECT_EQ(sum["netTaxPaise"].get<int64_t>(), sum["cgstPaise"].get<int64_t>() + sum["sgstPaise"].get<int64_t>() +
                                                  sum["utgstPaise"].get<int64_t>() + sum["igstPaise"].get<int64_t>() + sum["cessPaise"].get<int64_t>());
}
