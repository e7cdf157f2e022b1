// The compliance arithmetic worked by hand, and the stand-in's stock credit: a suggestion from a
// damaged-stock entry, a confirmation of less that needs a reason, taking it back, the ITC-01 list.
#include "family_gst_compliance.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// A code that does not parse marks the test as failed and goes on with a default Period, so the
// empty optional is never dereferenced.
gstc::Period period(const char* code) {
  auto p = gstc::parsePeriod(code);
  EXPECT_TRUE(p.has_value()) << code;
  return p.value_or(gstc::Period{});
}

}  // namespace

TEST(GstComplianceRules, PeriodsAndDueDates) {
  // In turn: a 13th month, a fifth quarter, a small q, a space, a short year, a year before 2017
  // and an empty code. The last but one has the right pattern and fails on the range of years
  // alone.
  for (auto bad : {"132026", "Q52026", "q12026", "13 2026", "FY25", "012016", ""}) EXPECT_FALSE(gstc::parsePeriod(bad)) << bad;
  // lastDay takes the first day after the period and steps back one, so 2024-03-01 gives the leap
  // day without a table of month lengths.
  EXPECT_EQ(gstc::lastDay(period("022024")), "2024-02-29");
  // The year in a quarter code is the calendar year of its first month, so Q4 of 2026 is January
  // to March 2026 and ends before Q1 of 2026 begins.
  EXPECT_EQ(gstc::lastDay(period("Q42026")), "2026-03-31");
  EXPECT_EQ(gstc::lastDay(period("FY2025")), "2026-03-31");
  EXPECT_EQ(gstc::periodLabel(period("Q22026")), "Jul–Sep 2026");
  EXPECT_EQ(gstc::periodLabel(period("FY2025")), "FY 2025-26");
  // An empty due means that the form is not filed for that kind of period.
  struct Case { const char* form; const char* code; const char* state; const char* due; };
  // The rows cover the turns of the year and the state rule. December 2025 plus one month is 2025
  // x 12 + 11 + 1 = 24,312 months, which is January 2026. For the quarterly GSTR-3B, state 27 is
  // on the list of the 22nd, 09 is not, and an empty state counts as listed. The last two rows
  // pair a yearly and a quarterly form with a month.
  for (auto& k : std::vector<Case>{
           {"GSTR1", "122025", "24", "2026-01-11"}, {"GSTR3B", "032026", "24", "2026-04-20"}, {"GSTR3B", "Q12026", "27", "2026-07-22"},
           {"GSTR3B", "Q12026", "09", "2026-07-24"}, {"GSTR3B", "Q12026", "", "2026-07-22"}, {"GSTR1", "Q42026", "09", "2026-04-13"},
           {"CMP08", "Q32026", "24", "2027-01-18"}, {"GSTR4", "FY2025", "24", "2026-04-30"}, {"GSTR9", "FY2025", "24", "2026-12-31"},
           {"GSTR9", "032026", "24", ""}, {"CMP08", "032026", "24", ""}})
    EXPECT_EQ(gstc::dueDate(k.form, period(k.code), k.state), k.due) << k.form << " " << k.code;
  // The day passes the pattern, but counting it in days and back gives 2026-03-02, and the
  // difference is what refuses it.
  EXPECT_FALSE(gstc::isDay("2026-02-30"));
  EXPECT_EQ(gstc::addDays("2026-03-31", 1), "2026-04-01");
}

TEST(GstComplianceRules, LateFeesAndInterestByHand) {
  // The values fill LateFeeIn by position, so a change in the order of its fields would change
  // what these cases test.
  auto fee = [](const char* form, int64_t days, bool nil, int64_t turnover, int64_t yearTurnover = 0) {
    return gstc::lateFeeOf({form, days, nil, turnover, yearTurnover}).totalPaise;
  };
  EXPECT_EQ(fee("GSTR3B", 10, false, 0), 50'000);          // Rs 50 a day
  EXPECT_EQ(fee("GSTR3B", 10, true, 0), 20'000);           // Rs 20 a day for a nil return
  // 100 days x 5,000 paise is 500,000, cut to the lowest cap because the turnover is 0.
  EXPECT_EQ(fee("GSTR3B", 100, false, 0), 200'000);        // capped at Rs 2,000
  // 100 days x 2,000 paise is 200,000, cut to the cap for a nil return.
  EXPECT_EQ(fee("GSTR3B", 100, true, 0), 50'000);          // nil: Rs 500
  // This turnover lies between the steps of Rs 1.5 crore and Rs 5 crore; 1,000 days would come to
  // 5,000,000 paise without the cap.
  EXPECT_EQ(fee("GSTR1", 1000, false, 3'000'000'000), 500'000);   // Rs 3 crore: Rs 5,000
  EXPECT_EQ(fee("GSTR1", 1000, false, 6'000'000'000), 1'000'000); // above Rs 5 crore: Rs 10,000
  EXPECT_EQ(fee("GSTR3B", 0, false, 0), 0);
  // CMP08 returns before any rate is set, so the fee stays 0 however late it is.
  EXPECT_EQ(fee("CMP08", 40, false, 0), 0);
  // GSTR-9, Rs 1 crore: Rs 50 a day up to 0.04 % of the turnover, Rs 4,000.
  EXPECT_EQ(fee("GSTR9", 30, false, 0, 1'000'000'000), 150'000);
  // 300 days x 5,000 paise is 1,500,000, above the cap of 1,000,000,000 x 4 / 10,000 = 400,000.
  // The 30 days of the case before stay below it.
  EXPECT_EQ(fee("GSTR9", 300, false, 0, 1'000'000'000), 400'000);
  // 18 % a year: Rs 10,000 for 30 days is Rs 147.945..., so Rs 147.95.
  EXPECT_EQ(gstc::interestPaise(1'000'000, 30), 14'795);
  // No days late or no cash tax means no interest. The 14,795 above comes from 1,000,000 x 18 x 30
  // / 36,500 = 14,794.52, rounded.
  EXPECT_EQ(gstc::interestPaise(1'000'000, 0), 0);
  EXPECT_EQ(gstc::interestPaise(0, 30), 0);
  // Credit in lost stock: 3 pieces at Rs 120 cost and 18 % is Rs 64.80.
  EXPECT_EQ(gstc::lostCreditPaise(12'000, 3'000, 1800), 6'480);
  // Without a cost there is no credit to pay back, whatever the quantity and rate.
  EXPECT_EQ(gstc::lostCreditPaise(0, 3'000, 1800), 0);
  // The new status starts on 1 April and 30 days later is 1 May, which is 31 days after asOn; the
  // 60 days of ITC-03 end 61 days after it.
  EXPECT_EQ(gstc::stockCreditDeadline("ITC-01", "2026-03-31"), "2026-05-01");
  EXPECT_EQ(gstc::stockCreditDeadline("ITC-03", "2026-03-31"), "2026-05-31");
}

namespace {

struct ComplianceCloud : Devcloud {
  // A status other than 200 is recorded as a failure with the raw answer, but the test goes on
  // with whatever data came back.
  static json get(const std::string& path, const std::string& token = owner) {
    auto r = cloud->call("GET", path, "", token);
    EXPECT_EQ(r.status, 200) << path << " " << r.raw;
    return r.data();
  }
  // This month's first and last day on India's calendar.
  static std::pair<std::string, std::string> thisMonth() {
    // The day comes from the app and not from the machine's clock, so the range matches the day on
    // which the server books the stock entries.
    auto today = cloud->app().todayIst();
    auto from = today.substr(0, 8) + "01";
    // parsePeriod wants MMYYYY, so the month is cut out first: 2026-04-17 becomes 042026.
    auto p = gstc::parsePeriod(today.substr(5, 2) + today.substr(0, 4));
    return {from, gstc::lastDay(*p)};
  }
  // Writes the cost straight into the product document, under the app's lock from the read to the
  // write so that no other change falls between them. A failed ASSERT leaves this helper but does
  // not stop the test that called it.
  static void costItem(const char* id, int64_t costPaise) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto p = cloud->app().getShopDoc("products", "biz_ganesh", id);
    ASSERT_TRUE(p.has_value());
    (*p)["purchasePricePaise"] = costPaise;
    cloud->app().putDoc("products", "biz_ganesh", *p);
  }
  // Goes through the real stock entry route, so the test also covers the form in which that route
  // stores movements: suggest needs a negative quantityDelta and the reason as given here.
  static void takeOut(const char* id, const char* qty, const char* reason) {
    auto r = cloud->post("/inventory/stock-entries", {{"direction", "OUT"}, {"reason", reason}, {"lines", {{{"productId", id}, {"quantity", qty}}}}}, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
  }
};

}  // namespace

TEST_F(ComplianceCloud, LostStockIsSuggestedConfirmedWithAReasonAndTakenBack) {
  costItem("pr_tea", 12'000);  // Rs 120 at 5 %
  // The two tea entries differ in their reason alone, which shows that the reason and not the
  // direction makes a loss.
  takeOut("pr_tea", "3", "DAMAGED");
  takeOut("pr_sugar", "2", "EXPIRED");  // no cost on the item: counted apart
  takeOut("pr_tea", "1", "");           // no reason: not a loss
  auto [from, to] = thisMonth();
  // The same query serves GET and DELETE; the POST calls carry the two days in their body.
  auto q = "/billing-reports/gstr-3b/loss-reversal?from=" + from + "&to=" + to;
  auto s = get(q);
  EXPECT_EQ(s["suggestedPaise"], 1'800);  // 3 x Rs 120 x 5 %
  // Stops the test here when the list is empty, because the lines below read its first row.
  ASSERT_EQ(s["items"].size(), 1u) << s.dump();
  EXPECT_EQ(s["items"][0]["reason"], "DAMAGED");
  EXPECT_EQ(s["items"][0]["quantity"], "3");
  // This is the sugar. The tea taken out without a reason is neither in the items nor in this
  // count.
  EXPECT_EQ(s["missingCostEntries"], 1);
  EXPECT_TRUE(s["confirmed"].is_null());

  // Staff may look at nothing here and change nothing.
  EXPECT_EQ(cloud->call("GET", q, "", staff).status, 403);
  // The body is valid, so the refusal comes from the missing right and not from the input.
  EXPECT_EQ(cloud->post("/billing-reports/gstr-3b/loss-reversal", {{"from", from}, {"to", to}}, staff).status, 403);

  // Bad input, each refused with nothing kept.
  struct Bad { json body; int status; const char* code; };
  // The rows go through the checks of confirmLoss one at a time. "too short" has 9 letters once
  // trimmed, one below the limit, though it has 12 with its spaces. The 301 letters are one above
  // the other limit, and swapping from and to puts the end before the start.
  for (auto& b : std::vector<Bad>{
           {{{"from", from}, {"to", to}, {"amountPaise", 0}}, 422, "RULE_OVERRIDE_NEEDED"},
           {{{"from", from}, {"to", to}, {"amountPaise", 0}, {"reason", "  too short "}}, 422, "RULE_OVERRIDE_NEEDED"},
           {{{"from", from}, {"to", to}, {"amountPaise", -5}}, 400, "FIELD_VALUE"},
           {{{"from", from}, {"to", to}, {"amountPaise", "12"}}, 400, "FIELD_TYPE"},
           {{{"from", "2026-13-01"}, {"to", to}}, 400, "FIELD_VALUE"},
           {{{"from", to}, {"to", from}}, 400, "FIELD_VALUE"},
           {{{"from", from}, {"to", to}, {"amountPaise", 0}, {"reason", std::string(301, 'x')}}, 400, "FIELD_VALUE"}}) {
    auto r = cloud->post("/billing-reports/gstr-3b/loss-reversal", b.body, owner);
    EXPECT_EQ(r.status, b.status) << b.body.dump() << " " << r.raw;
    EXPECT_EQ(r.code(), b.code) << b.body.dump();
  }
  // Read back after the whole table, so a refused request that had stored something would show
  // here.
  EXPECT_TRUE(get(q)["confirmed"].is_null());

  // More than the suggestion needs no reason; less does, and is kept with it.
  auto more = cloud->post("/billing-reports/gstr-3b/loss-reversal", {{"from", from}, {"to", to}, {"amountPaise", 5'000}}, owner);
  ASSERT_EQ(more.status, 201) << more.raw;
  EXPECT_EQ(more.data()["confirmed"]["paise"], 5'000);
  // The month is confirmed by now, so even a plain repeat is refused until the DELETE below.
  EXPECT_EQ(cloud->post("/billing-reports/gstr-3b/loss-reversal", {{"from", from}, {"to", to}}, owner).status, 409);
  // Must come before the next POST, which would otherwise get 409 and never reach the check of the
  // reason.
  auto back = cloud->call("DELETE", q, "", owner);
  ASSERT_EQ(back.status, 200) << back.raw;
  EXPECT_TRUE(back.data()["confirmed"].is_null());
  // The first DELETE removed the document, so there is nothing left to take back.
  EXPECT_EQ(cloud->call("DELETE", q, "", owner).status, 404);

  auto less = cloud->post("/billing-reports/gstr-3b/loss-reversal",
                          {{"from", from}, {"to", to}, {"amountPaise", 0}, {"reason", "  Tea was given back by the supplier  "}}, owner);
  ASSERT_EQ(less.status, 201) << less.raw;
  // Fetched again rather than taken from the POST answer, so it shows what was stored.
  auto c = get(q)["confirmed"];
  EXPECT_EQ(c["paise"], 0);
  // The suggestion stays in the record beside the 0 that was confirmed.
  EXPECT_EQ(c["suggestedPaise"], 1'800);
  // The spaces sent around the text are gone, because the reason is trimmed before it is stored.
  EXPECT_EQ(c["reason"], "Tea was given back by the supplier");
}

TEST_F(ComplianceCloud, StockCreditListTakesTheNewestBillsForTheStockHeld) {
  auto supplier = cloud->post("/contacts", {{"displayName", "Amul Distributors"}, {"type", "VENDOR"}, {"gstin", "24ABCPM4821E1Z4"}, {"stateCode", "24"}}, owner);
  ASSERT_EQ(supplier.status, 201) << supplier.raw;
  auto today = cloud->app().todayIst();
  // Dated today and with a GSTIN, since stockCredit passes over bills after asOn and bills without
  // one. The line does not send itcClaimable, which the list also needs, so the test relies on the
  // bill route to set it.
  auto bill = cloud->post("/purchases/bills", {{"contactId", supplier.data()["id"]}, {"vendorName", "Amul Distributors"}, {"vendorGstin", "24ABCPM4821E1Z4"}, {"billNumber", "AD-77"}, {"billDate", today},
                                               {"lines", {{{"productId", "pr_tea"}, {"description", "Assam tea 250 g"}, {"quantity", "10"},
                                                           {"unitCostPaise", 10'000}, {"gstRateBps", 500}}}}}, owner);
  ASSERT_EQ(bill.status, 201) << bill.raw;
  // With asOn as today there are no later movements to undo, so the stock held is what is on hand.
  auto r = get("/billing-reports/itc-stock?kind=ITC-01&asOn=" + today);
  ASSERT_EQ(r["invoices"].size(), 1u) << r.dump();
  auto& row = r["invoices"][0];
  EXPECT_EQ(row["billNumber"], "AD-77");
  EXPECT_EQ(row["vendorGstin"], "24ABCPM4821E1Z4");
  // Tea held is more than the 10 bought, so all 10 carry credit: Rs 1,000 at 5 % is Rs 50.
  EXPECT_EQ(row["taxablePaise"], 100'000);
  EXPECT_EQ(row["creditPaise"], 5'000);
  EXPECT_EQ(r["totals"]["creditPaise"], 5'000);
  EXPECT_EQ(r["needsCaCertificate"], false);
  // The billed tea is used up at 10 pieces, and what is held beyond that has no invoice to stand
  // on.
  EXPECT_GE(r["itemsWithoutInvoice"].get<int>(), 1);  // the rest of the tea and the other items came as opening stock
  EXPECT_EQ(r["deadline"], gstc::addDays(today, 31));
  // Equals the 31 days of the deadline because asOn is today; an earlier asOn would leave fewer.
  EXPECT_EQ(r["daysLeft"], 31);
  // The day before the bill holds none of it.
  EXPECT_TRUE(get("/billing-reports/itc-stock?kind=ITC-03&asOn=" + gstc::addDays(today, -1))["invoices"].empty());
  EXPECT_EQ(cloud->call("GET", "/billing-reports/itc-stock?kind=ITC-02&asOn=" + today, "", owner).status, 400);
  // A day-first date is refused by isDay, so it never gets as far as being compared with stored
  // days as text.
  EXPECT_EQ(cloud->call("GET", "/billing-reports/itc-stock?kind=ITC-01&asOn=31-03-2026", "", owner).status, 400);
}

TEST_F(ComplianceCloud, LateFeeCalendarAndSettingsAnswerInTheirShapes) {
  // January 2020 had no bills: a nil GSTR-3B, due 20 February, filed 10 days late.
  auto f = get("/gst-compliance/late-fee?returnType=GSTR3B&period=012020&filedOn=2020-03-01");
  EXPECT_EQ(f["dueDate"], "2020-02-20");
  // 2020 is a leap year: nine days to 29 February and one more to 1 March.
  EXPECT_EQ(f["lateFee"]["daysLate"], 10);
  // 10 days at the 2,000 paise of a nil return; a return with sales would cost 50,000.
  EXPECT_EQ(f["lateFee"]["totalPaise"], 20'000);
  EXPECT_EQ(f["interest"]["interestPaise"], 0);
  EXPECT_EQ(f["totalPaise"], 20'000);
  EXPECT_EQ(f["alreadyFiled"], false);
  // Four of the five are refused: an unknown form, a yearly form with a month, a 13th month and a
  // filing day that does not exist. CMP08 with a quarter is the valid one and answers 200. The
  // test compares through std::string because two char pointers would compare addresses.
  for (auto bad : {"returnType=GSTR2&period=012020", "returnType=GSTR9&period=012020", "returnType=CMP08&period=Q12020",
                   "returnType=GSTR3B&period=132020", "returnType=GSTR3B&period=012020&filedOn=2020-02-30"})
    EXPECT_EQ(cloud->call("GET", std::string("/gst-compliance/late-fee?") + bad, "", owner).status, bad == std::string("returnType=CMP08&period=Q12020") ? 200 : 400) << bad;

  auto today = cloud->app().todayIst();
  auto cal = get("/gst-compliance/calendar?from=" + today + "&to=" + gstc::addDays(today, 90));
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(cal["items"].empty());
  // Starts empty, which sorts before every date, so the first entry passes; after that the due
  // dates must not go backwards.
  std::string last;
  for (auto& e : cal["items"]) {
    EXPECT_GE(e["dueDate"].get<std::string>(), today);
    EXPECT_GE(e["dueDate"].get<std::string>(), last);
    last = e["dueDate"];
    EXPECT_EQ(e["overdue"], false);
  }
  EXPECT_EQ(cloud->call("GET", "/gst-compliance/calendar?from=" + today + "&to=2020-01-01", "", owner).status, 400);

  auto put = [&](const json& body, const std::string& token = owner) { return cloud->call("PUT", "/gst-compliance/tcs/settings", dumpJson(body), token); };
  // One above the 1,000 that is accepted further down, so the two calls pin the upper limit.
  EXPECT_EQ(put({{"rateBps", 1001}}).status, 400);
  EXPECT_EQ(put({{"section", "206C(1H)"}}).status, 422);  // ended on 31 March 2025
  EXPECT_EQ(put({{"compositionRateBps", 200}}).status, 400);
  EXPECT_EQ(put({{"rateBps", 100}}, staff).status, 403);
  // None of the refused calls above may leave a trace, not even in part.
  EXPECT_EQ(get("/gst-compliance/tcs/settings")["rateBps"], 0);
  auto ok = put({{"rateBps", 1000}, {"section", "206C(1F)"}});
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(ok.data()["rateBps"], 1000);
  // Read in a new call, so it shows that the section was stored and not just echoed.
  EXPECT_EQ(get("/gst-compliance/tcs/settings")["section"], "206C(1F)");

  // A regular shop's GSTR-9 reads; its composition forms are refused.
  auto g9 = get("/gst-compliance/gstr-9?fy=FY2025");
  EXPECT_EQ(g9["dueDate"], "2026-12-31");
  EXPECT_TRUE(g9["table4"]["N"].contains("taxablePaise"));
  auto csv = get("/gst-compliance/gstr-9?fy=FY2025&format=csv");
  EXPECT_EQ(csv["fileName"], "gstr-9-FY2025.csv");
  // The CSV starts with the UTF-8 byte order mark, by which spreadsheet programs recognise the
  // encoding. Searching backwards from position 0 can match at the very start alone, so this is a
  // test for a prefix.
  EXPECT_EQ(csv["csv"].get<std::string>().rfind("\xEF\xBB\xBFTable,", 0), 0u);
  EXPECT_EQ(cloud->call("GET", "/gst-compliance/cmp-08?period=Q12026", "", owner).status, 409);
  // The year needs its FY prefix; the bare digits are no period code.
  EXPECT_EQ(cloud->call("GET", "/gst-compliance/gstr-9?fy=2025", "", owner).status, 400);
}

TEST_F(ComplianceCloud, Gstr9TableEightACountsTheYearsImported2bs) {
  // FY2024 (April 2024 to March 2025): a 2B for May 2024 and one for February 2025; one for April 2025
  // is of the next year. A row the 2B says has no credit counts nothing.
  auto import = [](const std::string& period, const std::string& day, json rows) {
    // rows is a copy, so filling in the fields that the invoices share leaves the caller's list
    // alone.
    for (auto& r : rows) { r["invoiceDate"] = day; r["supplierName"] = "Shree Traders"; r["taxableValue"] = 1000; }
    auto r = cloud->post("/gst-returns/2b/import", {{"period", period}, {"sourceLabel", "test"}, {"invoices", rows}}, owner);
    ASSERT_EQ(r.status, 200) << r.raw;
  };
  import("052024", "2024-05-10", {{{"supplierGstin", "27AAPFU0939F1ZV"}, {"invoiceNumber", "A1"}, {"igst", 0}, {"cgst", 25.5}, {"sgst", 25.5}, {"cess", 0}},
                                  {{"supplierGstin", "27AAPFU0939F1ZV"}, {"invoiceNumber", "A2"}, {"igst", 70}, {"cgst", 0}, {"sgst", 0}, {"cess", 0}, {"itcAvailable", false}}});
  import("022025", "2025-02-03", {{{"supplierGstin", "24AABCM1234K1Z2"}, {"invoiceNumber", "B1"}, {"igst", 180}, {"cgst", 0}, {"sgst", 0}, {"cess", 1.25}}});
  import("042025", "2025-04-03", {{{"supplierGstin", "24AABCM1234K1Z2"}, {"invoiceNumber", "C1"}, {"igst", 900}, {"cgst", 0}, {"sgst", 0}, {"cess", 0}}});
  auto a = get("/gst-compliance/gstr-9?fy=FY2024")["table8"]["A"];
  // Rs 180 from February 2025 alone. Counting the row without credit would give 25,000 paise, and
  // the import for April 2025 would add another 90,000.
  EXPECT_EQ(a["igstPaise"], 18'000);
  // The import takes rupees with decimals and the table answers in paise, so 25.5 must arrive as
  // 2,550 with nothing lost.
  EXPECT_EQ(a["cgstPaise"], 2'550);
  EXPECT_EQ(a["sgstPaise"], 2'550);
  EXPECT_EQ(a["cessPaise"], 125);
}

TEST_F(ComplianceCloud, ACompositionShopPaysItsRateOnTheQuartersSalesAndFilesNoGstr9) {
  {
    // The lock covers the read and the write of the business and ends with this block, so it is
    // not held during the requests that follow.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto b = cloud->app().getDoc("businesses", "biz_ganesh");
    ASSERT_TRUE(b.has_value());
    (*b)["registrationType"] = "composition";
    cloud->app().putDoc("businesses", "biz_ganesh", *b);
  }
  // The rate offered to a composition shop before it sets its own: 100 bps is 1 %.
  EXPECT_EQ(get("/gst-compliance/tcs/settings")["compositionDefaultBps"], 100);
  ASSERT_EQ(cloud->call("PUT", "/gst-compliance/tcs/settings", dumpJson({{"compositionRateBps", 500}}), owner).status, 200);
  std::string contact = newContact("Nayna Shah")["id"];
  // The route makes a draft; the test issues it below before it looks for the sale in the quarter.
  auto made = cloud->post("/invoices", draft(contact, {{{"productId", "pr_tea"}, {"quantity", "2"}, {"unitPricePaise", 14'000}}}), owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  // Taxable amount plus tax: the composition rate is expected on the full value of the sale,
  // whichever way the invoice splits it.
  int64_t value = issued.data()["taxableAmountPaise"].get<int64_t>() + issued.data()["totalTaxPaise"].get<int64_t>();

  auto today = cloud->app().todayIst();
  int m = std::stoi(today.substr(5, 2));
  // August gives (8 - 4) / 3 + 1 = 2, and January to March give 4. The year is today's in both
  // cases, because parsePeriod reads Q4 as starting in January of the year in the code.
  auto quarter = "Q" + std::to_string(m >= 4 ? (m - 4) / 3 + 1 : 4) + today.substr(0, 4);
  auto r = get("/gst-compliance/cmp-08?period=" + quarter);
  EXPECT_EQ(r["rateBps"], 500);
  EXPECT_EQ(r["outward"]["valuePaise"], value);
  // 2.5 % each to CGST and SGST, each rounded to the paisa.
  int64_t half = (value * 250 + 5'000) / 10'000;
  EXPECT_EQ(r["outward"]["cgstPaise"], half);
  // Twice the rounded half, not 5 % of the whole. A value of 28,010 paise gives 700.25 and so 700
  // each, 1,400 together, where rounding the whole 1,400.5 would give 1,401.
  EXPECT_EQ(r["totalTaxPaise"], 2 * half);
  auto csv = get("/gst-compliance/cmp-08?period=" + quarter + "&format=csv");
  EXPECT_EQ(csv["fileName"], "cmp-08-" + quarter + ".csv");
  EXPECT_NE(csv["csv"].get<std::string>().find("Outward supplies at 5%"), std::string::npos);

  EXPECT_EQ(cloud->call("GET", "/gst-compliance/gstr-9?fy=FY2025", "", owner).status, 409);
  // CMP08 falls due four times a year, at most 92 days apart, so 200 days contain one on whatever
  // day the test runs.
  auto cal = get("/gst-compliance/calendar?from=" + today + "&to=" + gstc::addDays(today, 200));
  std::set<std::string> forms;
  for (auto& e : cal["items"]) forms.insert(e["form"].get<std::string>());
  // This has to hold for the absences below to mean something, since an empty calendar would pass
  // them too.
  EXPECT_TRUE(forms.count("CMP08"));
  for (auto f : {"GSTR1", "GSTR3B", "GSTR9"}) EXPECT_FALSE(forms.count(f)) << f;
}
