// The reports screen's figures over real HTTP, from bills and payments made through the ordinary
// calls: each figure equals the test's own sum of what it made, another period's bills stay out,
// and staff without the reports box are refused.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace dc {
// Declared here by hand, so the parameters must stay in step with the definitions in dc; changing
// them on one side only ends in a link error.
std::string reportDayBefore(const std::string& day, int days);
std::pair<std::string, std::string> priorSpan(const std::string& from, const std::string& to);
}

namespace {

// The helpers are static and reach cloud, owner and draft without an object, which is also why the
// captureless lambdas in the tests can use them.
struct ReportInsights : Devcloud {
  using Devcloud::cloud, Devcloud::owner, Devcloud::staff, Devcloud::draft, Devcloud::newContact;
  // Drafts a bill for pr_tea, dates it, then issues it, and returns the issued bill so callers can
  // add up the server's own totalPaise. The checks are EXPECT because gtest's ASSERT macros can't
  // be used in a function that returns a value.
  static json issued(const std::string& contact, const std::string& day, const char* qty) {
    auto body = draft(contact, json::array({{{"productId", "pr_tea"}, {"quantity", qty}}}));
    body["invoiceDate"] = day;
    auto made = cloud->post("/invoices", body, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto r = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  }
  // Hands back the reply unchecked, so the refusal tests can look at its status; ok() is the
  // variant for calls that must succeed as owner.
  static Reply get(const std::string& path, const std::string& token) { return cloud->call("GET", path, "", token); }
  static json ok(const std::string& path) {
    auto r = get(path, owner);
    EXPECT_EQ(r.status, 200) << path << " " << r.raw;
    return r.data();
  }
};

// Both ends of a span count: 1 to 17 May is 17 days, so the span before it is 14 to 30 April. A
// single day gives the single day before, here across a year end, and the two March cases cover
// February with and without a leap day.
TEST(ReportDays, PriorSpanIsTheSameNumberOfDaysJustBefore) {
  EXPECT_EQ(reportDayBefore("2026-03-01", 1), "2026-02-28");
  EXPECT_EQ(reportDayBefore("2024-03-01", 1), "2024-02-29");
  EXPECT_EQ(priorSpan("2026-05-01", "2026-05-17"), std::make_pair(std::string("2026-04-14"), std::string("2026-04-30")));
  EXPECT_EQ(priorSpan("2026-01-01", "2026-01-01"), std::make_pair(std::string("2025-12-31"), std::string("2025-12-31")));
}

TEST_F(ReportInsights, PeriodFiguresAreTheSumsOfTheBillsMade) {
  std::string a = newContact("Insight Asha")["id"], b = newContact("Insight Bharat")["id"];
  auto today = cloud->app().todayIst();
  // The window runs from 40 days ago through today, so bills dated 2, 1 and 0 days ago fall inside
  // it and the one from 60 days ago falls outside.
  auto from = reportDayBefore(today, 40), to = today;
  int64_t asha = 0, bharat = 0;
  asha += issued(a, reportDayBefore(today, 2), "2")["totalPaise"].get<int64_t>();
  asha += issued(a, reportDayBefore(today, 1), "1")["totalPaise"].get<int64_t>();
  bharat += issued(b, today, "5")["totalPaise"].get<int64_t>();
  issued(b, reportDayBefore(today, 60), "7");  // before the period: left out
  const std::string q = "?from=" + from + "&to=" + to;

  auto bills = ok("/insights/sale-bills" + q);
  int64_t listed = 0;
  for (auto& r : bills["rows"]) listed += r["totalPaise"].get<int64_t>();
  // An exact total, not a before and after difference, so it holds only while no other bill in
  // this cloud is dated inside the window.
  EXPECT_EQ(bills["totalPaise"], asha + bharat);
  EXPECT_EQ(listed, asha + bharat) << "every bill of the period is listed, newest first";
  // Bharat's bill is the only one so far dated today, so it must come first. Only the first ten
  // characters, the YYYY-MM-DD part, are compared.
  EXPECT_EQ(bills["rows"][0]["date"].get<std::string>().substr(0, 10), today);

  auto parties = ok("/insights/party-totals" + q + "&kind=customers");
  std::map<std::string, std::pair<int64_t, int64_t>> by;
  for (auto& r : parties["rows"]) by[r["label"]] = {r["count"], r["valuePaise"]};
  EXPECT_EQ(by["Insight Asha"], std::make_pair(int64_t(2), asha));
  EXPECT_EQ(by["Insight Bharat"], std::make_pair(int64_t(1), bharat));
  EXPECT_EQ(parties["totalPaise"], asha + bharat);

  // Unpaid, so each owes all of it; Bharat also owes the older bill.
  auto owed = ok("/insights/party-balances?kind=customers");
  // This report takes no period, so the 60-day-old bill counts too. Its amount wasn't kept, hence
  // the greater-than check for Bharat where Asha's is exact.
  std::map<std::string, int64_t> due;
  for (auto& r : owed["rows"]) due[r["name"]] = r["owedPaise"];
  EXPECT_EQ(due["Insight Asha"], asha);
  EXPECT_GT(due["Insight Bharat"], bharat);

  auto top = ok("/insights/top" + q + "&kind=customers&n=2");
  ASSERT_EQ(top["rows"].size(), 2u);
  EXPECT_GE(top["rows"][0]["valuePaise"].get<int64_t>(), top["rows"][1]["valuePaise"].get<int64_t>());

  // Money in by mode: two payments made here, in UPI and cash.
  auto cashBefore = ok("/insights/cash-by-mode" + q);
  // A mode with no row yet counts as 0, so the difference works even for the first payment in that
  // mode. The int64_t(0) matches the other return, since a lambda's deduced return types must
  // agree.
  auto modeIn = [](const json& r, const char* mode) {
    for (auto& m : r["byMode"]) if (m["mode"] == mode) return m["inPaise"].get<int64_t>();
    return int64_t(0);
  };
  for (auto [source, paise] : {std::pair{"UPI", 1500}, std::pair{"CASH", 700}}) {
    auto pay = cloud->post("/payments", {{"source", source}, {"amountPaise", paise}, {"contactId", a}}, owner);
    ASSERT_EQ(pay.status, 201) << pay.raw;
  }
  auto cashAfter = ok("/insights/cash-by-mode" + q);
  EXPECT_EQ(modeIn(cashAfter, "UPI") - modeIn(cashBefore, "UPI"), 1500);
  EXPECT_EQ(modeIn(cashAfter, "CASH") - modeIn(cashBefore, "CASH"), 700);
  EXPECT_EQ(cashAfter["totals"]["inPaise"].get<int64_t>() - cashBefore["totals"]["inPaise"].get<int64_t>(), 2200);

  // A bill with a discount of its own: its bill row and the period's total discount.
  auto offBefore = ok("/insights/discounts" + q + "&by=bill");
  // No invoiceDate is set here, yet the daily khata check below counts this bill as today's, so it
  // relies on the default date being today.
  auto off = draft(a, json::array({{{"productId", "pr_tea"}, {"quantity", "4"}, {"discountPaise", 500}}}));
  auto made = cloud->post("/invoices", off, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto offBill = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner).data();
  auto offAfter = ok("/insights/discounts" + q + "&by=bill");
  // Taken from the issued bill and not assumed to be the 500 asked for, so the report is held to
  // what the server actually recorded.
  int64_t given = offBill["discountPaise"].get<int64_t>();
  EXPECT_GT(given, 0);
  EXPECT_EQ(offAfter["totals"]["discountPaise"].get<int64_t>() - offBefore["totals"]["discountPaise"].get<int64_t>(), given);
  bool shown = false;
  for (auto& r : offAfter["rows"]) shown = shown || (r["label"] == offBill["invoiceNumber"] && r["discountPaise"] == given);
  EXPECT_TRUE(shown) << offAfter.dump();
  // Today's bills are Bharat's and the discounted one; Asha's first two are dated one and two days
  // back. That gives the count of 2 expected from the khata.
  int64_t madeToday = bharat + offBill["totalPaise"].get<int64_t>();
  // From here asha includes the discounted bill, as the dashboard check needs. Replies fetched
  // earlier, such as bills and top, don't include it.
  asha += offBill["totalPaise"].get<int64_t>();

  // The top list's file holds the same rows, as rupees.
  auto file = get("/insights/export" + q + "&report=top&kind=customers&n=2&format=csv", owner);
  ASSERT_EQ(file.status, 200) << file.raw;
  // The discounted bill may have changed who leads since top was fetched, but only two customers
  // have bills in the window and the file lists two, so the earlier leader's name must still be in
  // it.
  EXPECT_NE(file.raw.find(top["rows"][0]["label"].get<std::string>()), std::string::npos) << file.raw;
  EXPECT_EQ(get("/insights/export?report=top&format=xlsx", owner).status, 501);

  auto khata = ok("/insights/trade/dailyKhata?date=" + today);
  EXPECT_EQ(khata["rows"][0]["amount"], madeToday);
  EXPECT_EQ(khata["rows"][0]["count"], 2);

  // Midnight to the last millisecond, India time, covers the same days as q, so the sales must
  // equal the full sum of the window's bills.
  auto dash = ok("/billing-reports/dashboard?from=" + from + "T00:00:00+05:30&to=" + to + "T23:59:59.999+05:30");
  EXPECT_EQ(dash["sales"]["currentPaise"], asha + bharat) << "moments are read as India days";
  EXPECT_EQ(dash["paymentStatus"]["pendingCount"].get<int64_t>() + dash["paymentStatus"]["overdueCount"].get<int64_t>() +
                dash["paymentStatus"]["paidCount"].get<int64_t>(), dash["paymentStatus"]["totalCount"].get<int64_t>());
}

// Each refusal has its own status: 403 for staff, 400 for an unknown kind, a period that ends
// before it starts or a list of zero rows, and 404 for an unknown report name.
TEST_F(ReportInsights, RefusesStaffAndBadInput) {
  EXPECT_EQ(get("/insights/sale-bills", staff).status, 403);
  EXPECT_EQ(get("/insights/party-totals?kind=everyone", owner).status, 400);
  EXPECT_EQ(get("/insights/sale-bills?from=2026-05-10&to=2026-05-01", owner).status, 400);
  EXPECT_EQ(get("/insights/top?n=0", owner).status, 400);
  EXPECT_EQ(get("/insights/trade/noSuchReport", owner).status, 404);
  auto quiet = ok("/insights/customer-activity?days=30");
  // The three groups must add up to the number of rows, so a customer left out of them or counted
  // twice shows up here.
  EXPECT_EQ(quiet["inactiveCount"].get<int64_t>() + quiet["activeCount"].get<int64_t>() + quiet["neverCount"].get<int64_t>(),
            static_cast<int64_t>(quiet["rows"].size()));
}

TEST_F(ReportInsights, SupplierPayablesAreAgedByTheDaysPastTheirDueDay) {
  auto today = cloud->app().todayIst();
  auto before = ok("/billing-reports/payables-aging");
  // No due date is sent. The bill is 45 days old and must land in the 31 to 60 bucket, so its due
  // day can be at most 14 days after the bill date (45 - 14 = 31).
  auto bill = cloud->post("/purchases/bills", {{"billDate", reportDayBefore(today, 45)}, {"vendorName", "Shah Wholesale Traders"},
      {"contactId", "ct_shah"}, {"billNumber", "AGE/1"},
      {"lines", {{{"productId", "pr_sugar"}, {"description", "Sugar"}, {"quantity", "10"}, {"unitCostPaise", 3900}, {"gstRateBps", 500}}}}}, owner);
  ASSERT_EQ(bill.status, 201) << bill.raw;
  // The payable is read from the reply, so the test doesn't depend on how GST is added to the 10 ×
  // 3900 line.
  int64_t owed = bill.data()["payablePaise"].get<int64_t>();
  ASSERT_GT(owed, 0);
  auto after = ok("/billing-reports/payables-aging");
  EXPECT_EQ(after["days31To60"].get<int64_t>() - before["days31To60"].get<int64_t>(), owed);
  EXPECT_EQ(after["totalPayablePaise"].get<int64_t>() - before["totalPayablePaise"].get<int64_t>(), owed);
  // Along with the total rising by exactly owed, this shows the late bill isn't also counted as
  // not yet due.
  EXPECT_EQ(after["current"], before["current"]);
  EXPECT_EQ(get("/billing-reports/payables-aging", staff).status, 403);
}

TEST_F(ReportInsights, CashByModeTakesOffMoneyHandedBackAndCountsNoKeptCredit) {
  std::string a = newContact("Insight Chetan")["id"];
  auto today = cloud->app().todayIst();
  const std::string q = "?from=" + today + "&to=" + today;
  auto post = [](const std::string& path, const json& body) {
    auto r = cloud->post(path, body, owner);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << path << " " << r.raw;
    return r.data();
  };
  auto mode = [](const json& r, const char* m, const char* side) {
    for (auto& x : r["byMode"]) if (x["mode"] == m) return x[side].get<int64_t>();
    return int64_t(0);
  };
  // Three units, so the two returns of one unit each below both fit within the bill.
  auto bill = issued(a, today, "3");
  int64_t paid = bill["totalPaise"].get<int64_t>();
  // Makes a credit note against the bill's first line and issues it, returning the issued note,
  // whose id and total the later steps use.
  auto returned = [&](const char* qty) {
    auto n = post("/credit-notes", {{"originalInvoiceId", bill["id"]}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", qty}}}}});
    return post("/credit-notes/" + n["id"].get<std::string>() + "/issue", json::object());
  };
  // Read after the bill is issued but before any money moves, so the differences below come from
  // the payments, refund and pay-back alone.
  auto before = ok("/insights/cash-by-mode" + q);
  auto upi = post("/payments", {{"source", "UPI"}, {"amountPaise", 20000}, {"contactId", a}});
  post("/payments/" + upi["id"].get<std::string>() + "/refund", {{"amountPaise", 5000}, {"reason", "Paid twice"}});
  auto cash = post("/payments", {{"source", "CASH"}, {"amountPaise", paid}, {"contactId", a}});
  // Puts the whole cash payment on the bill, so it is fully paid by the time goods come back.
  post("/payments/" + cash["id"].get<std::string>() + "/allocate", {{"allocations", {{{"invoiceId", bill["id"]}, {"amountPaise", paid}}}}});
  auto cashBack = returned("1");
  post("/credit-notes/" + cashBack["id"].get<std::string>() + "/pay-back", {{"source", "CASH"}});
  auto kept = returned("1");
  // Same return as before, but the value stays as store credit. No money moves, so only the first
  // note's total, back, may appear as cash out.
  post("/store-credit/credit-notes/" + kept["id"].get<std::string>() + "/keep", json::object());
  auto after = ok("/insights/cash-by-mode" + q);
  int64_t back = cashBack["totalPaise"].get<int64_t>();
  EXPECT_EQ(mode(after, "UPI", "inPaise") - mode(before, "UPI", "inPaise"), 20000);
  EXPECT_EQ(mode(after, "UPI", "outPaise") - mode(before, "UPI", "outPaise"), 5000);
  EXPECT_EQ(mode(after, "CASH", "inPaise") - mode(before, "CASH", "inPaise"), paid);
  EXPECT_EQ(mode(after, "CASH", "outPaise") - mode(before, "CASH", "outPaise"), back);
  EXPECT_EQ(mode(after, "OTHER", "inPaise"), mode(before, "OTHER", "inPaise")) << "credit kept for the next bill is no money in";
  // Net is in less out over all modes. The kept note appears nowhere in the sum, so counting it on
  // either side would break this.
  EXPECT_EQ(after["totals"]["netPaise"].get<int64_t>() - before["totals"]["netPaise"].get<int64_t>(), 20000 - 5000 + paid - back);
}

TEST_F(ReportInsights, StockValueIsEachCostedItemInStockAtItsPrice) {
  // Fields in extra are merged over the name and unit. A null qty skips the stock entry and leaves
  // the product with no stock.
  auto item = [](const std::string& name, json extra, const char* qty) {
    json body = {{"name", name}, {"unit", "PCS"}};
    body.update(extra);
    auto r = cloud->post("/products", body, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    std::string id = r.data()["id"];
    if (qty) {
      auto in = cloud->post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {{{"productId", id}, {"quantity", qty}}}}}, owner);
      EXPECT_EQ(in.status, 201) << in.raw;
    }
    return id;
  };
  auto before = ok("/inventory-items/stock-value"), beforeGst = ok("/inventory-items/stock-value?withGst=true"),
       beforeSale = ok("/inventory-items/stock-value?basis=sale");
  // At cost 2.5 × 45000 = 112500, with 12% GST 13500 more, and at selling price 2.5 × 52000 =
  // 130000.
  item("Value Ghee", {{"purchasePricePaise", 45000}, {"sellingPricePaise", 52000}, {"defaultGstRateBps", 1200}}, "2.5");
  // Adds nothing at cost and is counted under itemsMissingCost, but on the sale basis it is worth
  // 4 × 9000 = 36000.
  item("Value Jaggery", {{"sellingPricePaise", 9000}}, "4");  // in stock, no cost
  // Has a cost but nothing on hand, so it raises productCount and outCount and leaves itemsValued
  // and the values alone.
  item("Value Salt", {{"purchasePricePaise", 2000}}, nullptr);  // no stock
  auto after = ok("/inventory-items/stock-value"), afterGst = ok("/inventory-items/stock-value?withGst=true"),
       afterSale = ok("/inventory-items/stock-value?basis=sale");
  // Growth from the first reply to the second, so products already in the cloud cancel out.
  auto up = [](const json& a, const json& b, const char* k) { return b[k].get<int64_t>() - a[k].get<int64_t>(); };
  EXPECT_EQ(up(before, after, "productCount"), 3);
  EXPECT_EQ(up(before, after, "stockValuePaise"), 112500);
  EXPECT_EQ(up(before, after, "itemsValued"), 1);
  EXPECT_EQ(up(before, after, "itemsMissingCost"), 1);
  EXPECT_EQ(up(before, after, "outCount"), 1);
  EXPECT_EQ(up(beforeGst, afterGst, "stockValuePaise"), 112500 + 13500);
  EXPECT_EQ(up(beforeSale, afterSale, "stockValuePaise"), 130000 + 36000);
  EXPECT_EQ(get("/inventory-items/stock-value?basis=mrp", owner).status, 400);
}

}  // namespace
