// The report runners' figures over real HTTP, each against the test's own sums of the bills, notes,
// supplier bills and payments it made through the ordinary calls; other days stay out, every trade
// report answers its table, and members without the box are refused.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace dc {
std::string reportDayBefore(const std::string& day, int days);
}

namespace {

struct ReportRuns : Devcloud {
  using Devcloud::cloud, Devcloud::owner, Devcloud::staff, Devcloud::draft, Devcloud::newContact;
  static json issued(const std::string& contact, const std::string& day, json lines, json extra = json::object()) {
    auto body = draft(contact, std::move(lines));
    body["invoiceDate"] = day;
    body.update(extra);
    auto made = cloud->post("/invoices", body, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto r = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  }
  // A return dated the bill's own day.
  static json returned(const json& bill, const char* qty) {
    auto made = cloud->post("/credit-notes", {{"originalInvoiceId", bill["id"]}, {"reason", "Damaged"}, {"creditNoteDate", bill["invoiceDate"]},
                                              {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", qty}}}}}, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto r = cloud->post("/credit-notes/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  }
  static json bought(const std::string& day, const std::string& number, const char* pid, const char* qty, int64_t cost, int rate) {
    auto r = cloud->post("/purchases/bills", {{"billDate", day}, {"vendorName", "Shah Wholesale Traders"}, {"contactId", "ct_shah"},
        {"vendorGstin", "24AACFS7712J1Z6"}, {"billNumber", number},
        {"lines", {{{"productId", pid}, {"description", pid}, {"quantity", qty}, {"unitCostPaise", cost}, {"gstRateBps", rate}}}}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  static json tea(const char* qty) { return json::array({{{"productId", "pr_tea"}, {"quantity", qty}}}); }
  static Reply get(const std::string& path, const std::string& token) { return cloud->call("GET", path, "", token); }
  static json ok(const std::string& path) {
    auto r = get(path, owner);
    EXPECT_EQ(r.status, 200) << path << " " << r.raw;
    return r.data();
  }
  static int64_t n(const json& v) { return v.is_number_integer() ? v.get<int64_t>() : 0; }
};

// GSTR-1 of a span of days: the B2B rows are the bills to registered buyers, the HSN rows add up
// to the bills less the returns, and the document counts are the bills made.
TEST_F(ReportRuns, Gstr1OfAPeriodIsItsBillsToRegisteredBuyersAndItsHsnRows) {
  auto today = cloud->app().todayIst();
  auto day = reportDayBefore(today, 30);
  const std::string q = "?from=" + day + "&to=" + day;
  auto b2b = issued("ct_mehta", day, tea("3"));
  auto walkIn = issued(newContact("Runs Walk-in")["id"], day, json::array({{{"productId", "pr_tea"}, {"quantity", "2"}}, {{"productId", "pr_sugar"}, {"quantity", "1.5"}}}));
  issued("ct_mehta", reportDayBefore(today, 31), tea("9"));  // the day before: left out
  auto note = returned(walkIn, "1");

  auto r = ok("/billing-reports/gstr-1" + q);
  ASSERT_EQ(r["b2b"].size(), 1u) << r.dump();
  EXPECT_EQ(r["b2b"][0]["invoiceNumber"], b2b["invoiceNumber"]);
  EXPECT_EQ(r["b2b"][0]["gstin"], "24ABCPM4821E1Z4");
  EXPECT_EQ(r["docs"][0]["docNature"], 1);
  EXPECT_EQ(r["docs"][0]["totalCount"], 2);
  EXPECT_EQ(r["docs"][0]["cancelledCount"], 0);

  int64_t taxable = 0, tax = 0;
  std::map<std::string, std::string> qty;
  for (auto& h : r["hsn"]) {
    taxable += n(h["taxableAmountPaise"]);
    tax += n(h["igstPaise"]) + n(h["cgstPaise"]) + n(h["sgstPaise"]) + n(h["utgstPaise"]) + n(h["cessPaise"]);
    qty[h["hsnCode"]] = h["quantity"];
    EXPECT_EQ(h["gstRateBps"], 500);
  }
  auto billTax = [&](const json& b) { return n(b["cgstPaise"]) + n(b["sgstPaise"]) + n(b["utgstPaise"]) + n(b["igstPaise"]) + n(b["cessPaise"]); };
  EXPECT_EQ(taxable, n(b2b["taxableAmountPaise"]) + n(walkIn["taxableAmountPaise"]) - n(note["taxableAmountPaise"]));
  EXPECT_EQ(tax, billTax(b2b) + billTax(walkIn) - billTax(note));
  EXPECT_EQ(qty["0902"], "4") << "five packets of tea sold, one came back";
  EXPECT_EQ(qty["1701"], "1.5");
  EXPECT_EQ(get("/billing-reports/gstr-1" + q, staff).status, 403);
}

// GSTR-3B: outward tax less the returns, the supplier bill's credit, and the cash to pay after it.
TEST_F(ReportRuns, Gstr3bSetsTheCreditOfSupplierBillsAgainstTheOutwardTax) {
  auto day = reportDayBefore(cloud->app().todayIst(), 45);
  const std::string q = "?from=" + day + "&to=" + day;
  auto a = issued("ct_mehta", day, tea("10"));
  auto note = returned(a, "2");
  auto buy = bought(day, "3B/1", "pr_sugar", "10", 3900, 500);

  auto r = ok("/billing-reports/gstr-3b" + q);
  auto& out = r["outwardTaxableSupplies"];
  EXPECT_EQ(n(out["taxablePaise"]), n(a["taxableAmountPaise"]) - n(note["taxableAmountPaise"]));
  EXPECT_EQ(n(out["cgstPaise"]), n(a["cgstPaise"]) - n(note["cgstPaise"]));
  EXPECT_EQ(n(out["sgstPaise"]), n(a["sgstPaise"]) + n(a["utgstPaise"]) - n(note["sgstPaise"]) - n(note["utgstPaise"]));
  auto& itc = r["eligibleItc"];
  EXPECT_EQ(n(itc["cgstPaise"]), n(buy["cgstPaise"]));
  EXPECT_EQ(n(itc["totalPaise"]), n(buy["itcClaimablePaise"]));
  // Intra-state on both sides: each head pays what is left after its own credit.
  auto left = [](int64_t owed, int64_t credit) { return std::max<int64_t>(0, owed - credit); };
  EXPECT_EQ(n(r["netPayable"]["cgstPaise"]), left(n(out["cgstPaise"]), n(itc["cgstPaise"])));
  EXPECT_EQ(n(r["netPayable"]["sgstPaise"]), left(n(out["sgstPaise"]), n(itc["sgstPaise"])));
  EXPECT_EQ(n(r["inwardReverseCharge"]["taxablePaise"]), 0);

  // The GST transaction report of the same day: the bill's tax, the note's, and the net of them.
  auto t = ok("/billing-reports/tax-summary" + q);
  auto tax = [&](const json& d) { return n(d["cgstPaise"]) + n(d["sgstPaise"]) + n(d["utgstPaise"]) + n(d["igstPaise"]) + n(d["cessPaise"]); };
  EXPECT_EQ(n(t["invoiceTaxPaise"]), tax(a));
  EXPECT_EQ(n(t["creditTaxPaise"]), tax(note));
  EXPECT_EQ(n(t["netTaxPaise"]), tax(a) - tax(note));
}

// Turnover is the bills before their discounts, less the discounts and the returns; the cash share
// is the cash of all the money received.
TEST_F(ReportRuns, TurnoverAndCashShareAreTheTestsOwnSums) {
  auto day = reportDayBefore(cloud->app().todayIst(), 50);
  const std::string q = "?from=" + day + "&to=" + day;
  auto before = ok("/billing-reports/turnover-cash" + q);
  auto a = issued("ct_mehta", day, json::array({{{"productId", "pr_tea"}, {"quantity", "4"}, {"discountPaise", 500}}}));
  auto note = returned(a, "1");
  auto r = ok("/billing-reports/turnover-cash" + q);
  EXPECT_EQ(n(r["discountsPaise"]) - n(before["discountsPaise"]), n(a["discountPaise"]));
  EXPECT_EQ(n(r["salesExGstPaise"]) - n(before["salesExGstPaise"]), n(a["taxableAmountPaise"]) + n(a["discountPaise"]));
  EXPECT_EQ(n(r["returnsPaise"]) - n(before["returnsPaise"]), n(note["taxableAmountPaise"]));
  EXPECT_EQ(n(r["netTurnoverPaise"]), n(r["salesExGstPaise"]) - n(r["discountsPaise"]) - n(r["returnsPaise"]));
  EXPECT_EQ(r["auditLineCrore"], 10);

  // Today: 7 rupees in cash and 13 by UPI: 35% cash, above 5%.
  auto today = cloud->app().todayIst();
  const std::string t = "?from=" + today + "&to=" + today;
  auto was = ok("/billing-reports/turnover-cash" + t);
  for (auto [source, paise] : {std::pair{"CASH", 700}, std::pair{"UPI", 1300}})
    ASSERT_EQ(cloud->post("/payments", {{"source", source}, {"amountPaise", paise}, {"contactId", "ct_mehta"}}, owner).status, 201);
  auto now = ok("/billing-reports/turnover-cash" + t);
  EXPECT_EQ(n(now["receipts"]["totalPaise"]) - n(was["receipts"]["totalPaise"]), 2000);
  EXPECT_EQ(n(now["receipts"]["cashPaise"]) - n(was["receipts"]["cashPaise"]), 700);
  if (n(was["receipts"]["totalPaise"]) == 0) {
    EXPECT_EQ(now["receipts"]["shareBps"], 3500);
    EXPECT_EQ(now["receipts"]["within5"], false);
    EXPECT_EQ(now["auditLineCrore"], 1);
  }
}

// The cash sheet of a day: yesterday's cash carried in, the day's cash moves, and what is held at the end.
TEST_F(ReportRuns, CashSheetCarriesYesterdaysCashAndListsOnlyCash) {
  auto today = cloud->app().todayIst();
  auto yesterday = reportDayBefore(today, 1);
  auto pay = [&](const char* source, int64_t paise, const std::string& day) {
    auto r = cloud->post("/payments", {{"source", source}, {"amountPaise", paise}, {"contactId", "ct_mehta"}, {"receivedAt", day + "T10:00:00+05:30"}}, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
  };
  auto before = ok("/bank-accounts/cash-sheet?day=" + today);
  pay("CASH", 40000, yesterday);
  pay("CASH", 2500, today);
  pay("UPI", 9900, today);  // not cash: not on the sheet
  auto r = ok("/bank-accounts/cash-sheet?day=" + today);
  EXPECT_EQ(n(r["cashHeld"]["openingPaise"]) - n(before["cashHeld"]["openingPaise"]), 40000);
  EXPECT_EQ(n(r["totals"]["inPaise"]) - n(before["totals"]["inPaise"]), 2500);
  EXPECT_EQ(n(r["cashHeld"]["closingPaise"]), n(r["cashHeld"]["openingPaise"]) + n(r["totals"]["inPaise"]) - n(r["totals"]["outPaise"]));
  int64_t listed = 0;
  for (auto& m : r["movements"]) { listed += n(m["inPaise"]); EXPECT_NE(n(m["inPaise"]), 9900); }
  EXPECT_EQ(listed, n(r["totals"]["inPaise"]));
  EXPECT_EQ(get("/bank-accounts/cash-sheet?day=2026-13-01", owner).status, 400);
  EXPECT_EQ(get("/bank-accounts/cash-sheet", staff).status, 403);
}

// Profit: the average purchase price of the item up to the sale day, returns taken off.
TEST_F(ReportRuns, ProfitUsesTheAveragePurchasePriceUpToTheSaleDay) {
  auto today = cloud->app().todayIst();
  auto day = reportDayBefore(today, 20);
  bought(reportDayBefore(today, 25), "PR/1", "pr_jeera", "2", 40000, 500);
  bought(reportDayBefore(today, 24), "PR/2", "pr_jeera", "2", 50000, 500);
  bought(reportDayBefore(today, 5), "PR/3", "pr_jeera", "2", 90000, 500);  // after the sale: not in its cost
  auto a = issued("ct_mehta", day, json::array({{{"productId", "pr_jeera"}, {"quantity", "3"}}}));
  auto note = returned(a, "1");
  auto r = ok("/insights/profit?by=item&from=" + day + "&to=" + day);
  json row;
  for (auto& x : r["rows"]) if (x["key"] == "pr_jeera") row = x;
  ASSERT_FALSE(row.is_null()) << r.dump();
  // Average Rs 450 a kg: 3 kg cost Rs 1,350, the one returned Rs 450.
  EXPECT_EQ(row["costPaise"], 90000);
  EXPECT_EQ(row["salesPaise"], n(a["taxableAmountPaise"]) - n(note["taxableAmountPaise"]));
  EXPECT_EQ(row["profitPaise"], n(row["salesPaise"]) - 90000);
  EXPECT_EQ(row["quantity"], "2");
  EXPECT_EQ(n(r["totals"]["salesPaise"]), n(row["salesPaise"]));

  auto bills = ok("/insights/profit?by=bill&from=" + day + "&to=" + day);
  ASSERT_EQ(bills["rows"].size(), 1u);
  EXPECT_EQ(bills["rows"][0]["label"], a["invoiceNumber"]);
  EXPECT_EQ(bills["rows"][0]["profitPaise"], row["profitPaise"]);
  EXPECT_EQ(get("/insights/profit?by=colour", owner).status, 400);

  auto file = get("/insights/export?report=profit&by=item&from=" + day + "&to=" + day + "&format=csv", owner);
  ASSERT_EQ(file.status, 200) << file.raw;
  EXPECT_NE(file.raw.find("\"900.00\""), std::string::npos) << file.raw;
}

// The files of the discount and cash views hold their rows, as rupees.
TEST_F(ReportRuns, DiscountAndCashFilesHoldTheirRows) {
  auto today = cloud->app().todayIst();
  auto a = issued("ct_mehta", today, json::array({{{"productId", "pr_tea"}, {"quantity", "4"}, {"discountPaise", 1234}}}));
  auto off = get("/insights/export?report=discounts&by=bill&format=csv", owner);
  ASSERT_EQ(off.status, 200) << off.raw;
  EXPECT_NE(off.raw.find(a["invoiceNumber"].get<std::string>()), std::string::npos) << off.raw;
  EXPECT_NE(off.raw.find("\"" + std::to_string(n(a["discountPaise"]) / 100) + "." ), std::string::npos) << off.raw;
  ASSERT_EQ(cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 4321}, {"contactId", "ct_mehta"}}, owner).status, 201);
  auto cash = get("/insights/export?report=cash&format=csv", owner);
  ASSERT_EQ(cash.status, 200) << cash.raw;
  EXPECT_NE(cash.raw.find("\"UPI\""), std::string::npos) << cash.raw;
  EXPECT_NE(cash.raw.find("No account chosen"), std::string::npos) << cash.raw;
  EXPECT_EQ(get("/insights/export?report=cash&format=csv", staff).status, 403);
}

// The sale report's bills hold the returns as minus amounts, and their total is the dashboard's
// sales after returns.
TEST_F(ReportRuns, SaleBillsHoldTheReturnsAndTotalBillsLessReturns) {
  auto day = reportDayBefore(cloud->app().todayIst(), 60);
  const std::string q = "?from=" + day + "&to=" + day;
  auto a = issued("ct_mehta", day, tea("5"));
  auto b = issued("ct_mehta", day, tea("1"));
  auto note = returned(a, "2");
  auto r = ok("/insights/sale-bills" + q);
  ASSERT_EQ(r["rows"].size(), 3u) << r.dump();
  json back;
  for (auto& row : r["rows"]) if (row["kind"] == "return") back = row;
  ASSERT_FALSE(back.is_null()) << r.dump();
  EXPECT_EQ(back["number"], note["creditNoteNumber"]);
  EXPECT_EQ(back["totalPaise"], -n(note["totalPaise"]));
  int64_t sales = n(a["totalPaise"]) + n(b["totalPaise"]) - n(note["totalPaise"]);
  EXPECT_EQ(r["totalPaise"], sales);
  auto dash = ok("/billing-reports/dashboard?from=" + day + "T00:00:00+05:30&to=" + day + "T23:59:59.999+05:30");
  EXPECT_EQ(dash["sales"]["currentPaise"], sales);
  EXPECT_EQ(dash["returns"]["currentPaise"], n(note["totalPaise"]));
}

// The all parties report gives each customer the advance held for them, also one who owes nothing.
TEST_F(ReportRuns, PartyBalancesGiveTheAdvancesCustomersHold) {
  auto before = ok("/insights/party-balances?kind=customers");
  std::string ct = newContact("Advance Holder")["id"];
  json order = {{"kind", "SALE_ORDER"}, {"contactId", ct}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}, {"priceIncludesTax", true}}}}};
  auto so = cloud->post("/sales-orders", order, owner);
  ASSERT_EQ(so.status, 201) << so.raw;
  for (int64_t paise : {30000, 12000})
    ASSERT_EQ(cloud->post("/sales-orders/" + so.data()["id"].get<std::string>() + "/advance", {{"amountPaise", paise}, {"source", "CASH"}}, owner).status, 201);
  auto r = ok("/insights/party-balances?kind=customers");
  json row;
  for (auto& x : r["rows"]) if (x["id"] == ct) row = x;
  ASSERT_FALSE(row.is_null()) << r.dump();
  EXPECT_EQ(row["advancePaise"], 42000);
  EXPECT_EQ(row["owedPaise"], 0);
  EXPECT_EQ(n(r["advancesPaise"]) - n(before["advancesPaise"]), 42000);
}

// Supplier payables: the opening balance owed to a supplier is in the total, not in an aged row.
TEST_F(ReportRuns, SupplierPayablesTotalHoldsTheSuppliersOpeningBalances) {
  auto before = ok("/billing-reports/payables-aging");
  auto v = cloud->post("/contacts", {{"displayName", "Opening Owed Traders"}, {"type", "VENDOR"}, {"openingBalancePaise", -70000},
                                     {"openingBalanceDate", "2026-04-01"}}, owner);
  ASSERT_EQ(v.status, 201) << v.raw;
  // A customer's opening balance is what they owe the shop: not a payable.
  ASSERT_EQ(cloud->post("/contacts", {{"displayName", "Opening Customer"}, {"type", "CUSTOMER"}, {"openingBalancePaise", 30000}}, owner).status, 201);
  auto after = ok("/billing-reports/payables-aging");
  EXPECT_EQ(n(after["totalPayablePaise"]) - n(before["totalPayablePaise"]), 70000);
  EXPECT_EQ(n(after["openingBalancesPaise"]) - n(before["openingBalancesPaise"]), 70000);
  for (auto k : {"current", "days1To30", "days31To60", "days61To90", "days90Plus"}) EXPECT_EQ(after[k], before[k]) << k;
}

// A jeweller's turnover is given with and without the old gold taken in exchange on its bills.
TEST_F(ReportRuns, AJewellersTurnoverIsGivenWithAndWithoutTheOldGoldTaken) {
  auto jeweller = cloud->login("rohit@suvarna-jewellers.example");
  auto turnover = [&] {
    auto r = cloud->call("GET", "/billing-reports/turnover-cash", "", jeweller);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  };
  auto before = turnover();
  ASSERT_TRUE(before["jewellery"].is_object()) << before.dump();
  EXPECT_TRUE(ok("/billing-reports/turnover-cash")["jewellery"].is_null()) << "a kirana shop has no old gold part";
  json ring = {{"productId", "pr_sv_chain"}, {"quantity", "1"}, {"unitPricePaise", 3620000},
               {"tradeFields", {{"metal", "GOLD"}, {"purity", "22K"}, {"netWt", "4.200"}}}};
  json d = {{"contactId", "ct_sv_agarwal"}, {"lines", json::array({ring})}, {"tradeFields", {{"oldPurity", "916"}, {"oldWt", "5.000"}, {"oldDeduct", "8"}}}};
  auto made = cloud->post("/invoices", d, jeweller);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto bill = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), jeweller);
  ASSERT_EQ(bill.status, 200) << bill.raw;
  int64_t taken = n(bill.data()["tradeFields"]["oldValuePaise"]);
  ASSERT_GT(taken, 0);
  auto after = turnover();
  EXPECT_EQ(n(after["jewellery"]["oldGoldTakenPaise"]) - n(before["jewellery"]["oldGoldTakenPaise"]), taken);
  EXPECT_EQ(after["jewellery"]["withOldGoldPaise"], after["netTurnoverPaise"]);
  EXPECT_EQ(n(after["jewellery"]["withoutOldGoldPaise"]), n(after["netTurnoverPaise"]) - n(after["jewellery"]["oldGoldTakenPaise"]));
}

// Every trade report answers its table; those of records kept here hold the bills that make them.
TEST_F(ReportRuns, EveryTradeReportAnswersItsTable) {
  const char* ids[] = {"batchStock", "dailyKhata", "doctorSales", "clinicFollowUps", "waiterSales", "roomOccupancy", "roomRevenue",
      "roomMovements", "roomInHouse", "variantSales", "garSalesman", "garStockAge", "garSellThrough", "garArticleProfit", "garSupplierMargin",
      "garB2cLarge", "warrantyRegister", "othSalesman", "othRoute", "othSlab", "whDuesRoute", "whDuesSalesman", "emiOwed", "instalmentsDue",
      "stockByPlace", "pesticideRegister", "fertiliserRegister", "seedRegister", "readyList", "lensStock", "lensDue", "vehicleSales",
      "vehicleStock", "dealerStock", "vehicleBookings", "financePending", "insuranceRtoDue", "chassisMargin", "hypothecationRegister",
      "usedVehicles", "bookingBoard", "vehicleEnquiries", "brandSchemes", "masonCommission", "oldItems", "jewSoldByMetal", "jewBoughtByMetal",
      "jewMakingIncome", "jewOldGold", "jewFineMetal", "jewKarigarLoss", "jewHuid", "lrRegister", "lrPending", "lrTransit", "lrUnbilled",
      "lrStatement", "lrMonthly", "lrOutstanding", "gtaInward", "tdsCerts"};
  for (auto id : ids) {
    auto r = ok(std::string("/insights/trade/") + id);
    EXPECT_TRUE(r["title"].is_string()) << id;
    ASSERT_TRUE(r["columns"].is_array() && !r["columns"].empty()) << id;
    for (auto& c : r["columns"]) {
      auto kind = c["kind"].get<std::string>();
      EXPECT_TRUE(kind == "paise" || kind == "date" || kind == "qty" || kind == "text") << id;
    }
    EXPECT_TRUE(r["rows"].is_array()) << id;
  }
  EXPECT_EQ(get("/insights/trade/lrRegister?from=2026-05-10&to=2026-05-01", owner).status, 400);

  auto today = cloud->app().todayIst();
  auto a = issued("ct_mehta", today, tea("2"), {{"doctorName", "Dr Report Check"}});
  auto b = issued("ct_mehta", today, tea("3"), {{"doctorName", "Dr Report Check"}});
  auto doctors = ok("/insights/trade/doctorSales");
  json row;
  for (auto& r : doctors["rows"]) if (r["doctor"] == "Dr Report Check") row = r;
  ASSERT_FALSE(row.is_null()) << doctors.dump();
  EXPECT_EQ(row["bills"], 2);
  EXPECT_EQ(row["sales"], n(a["totalPaise"]) + n(b["totalPaise"]));
  EXPECT_EQ(get("/insights/trade/doctorSales", staff).status, 403);
}

}  // namespace
