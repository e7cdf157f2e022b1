// The mandi family over real HTTP: its weight and tare arithmetic, lots whose net must be the gross
// less the bags' weight, a patti's commission, hamali, market fee, deductions and advance worked
// to the paisa, payment and the bank file, bad input refused with nothing stored, and the roles.
#include "server_testkit.h"
#include "crypto.h"
#include "family_mandi.h"

using namespace dc;
using namespace dc_test;

namespace {

// Fixture for the tests that go through HTTP. Its helpers are static, act as the owner and hand
// back ids or reply data, so a test can nest them inside a request body, as in {"productId",
// wheat()}.
class Mandi : public Devcloud {
 protected:
  // For calls that must succeed. A GET goes out with an empty body. The status is checked with
  // EXPECT, so a failure is recorded and the test runs on with whatever data came back; a call
  // meant to be refused has to use cloud->post or cloud->call directly.
  static json ok(const std::string& method, const std::string& path, const json& body = json::object()) {
    auto r = cloud->call(method, path, method == "GET" ? "" : dumpJson(body), owner);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << " " << r.raw;
    return r.data();
  }
  // The update replaces whole top-level keys: an extra with its own billingAddress would drop the
  // city, which the lot test expects back as farmerVillage.
  static std::string farmer(json extra = json::object()) {
    json body = {{"displayName", "Ramesh Patel"}, {"type", "VENDOR"}, {"billingAddress", {{"city", "Rampur"}}}};
    body.update(extra);
    return ok("POST", "/contacts", body)["id"];
  }
  // Creates a new product at each call. The unit QTL decides how the lot's weights are read: one
  // thousandth is then 100 g. The selling price is 0 because the money comes from each sale's own
  // rate.
  static std::string wheat() {
    return ok("POST", "/products", {{"name", "Wheat"}, {"unit", "QTL"}, {"hsnCode", "1001"}, {"sellingPricePaise", 0}})["id"];
  }
  static std::string buyer(const std::string& name) { return ok("POST", "/contacts", {{"displayName", name}, {"type", "CUSTOMER"}})["id"]; }
  // Counts stored documents behind the API, so a lot saved by a request that was answered with an
  // error would still show.
  static size_t lots() { return cloud->app().listDocs("mandiLots", "biz_ganesh").size(); }
};

TEST(MandiArithmetic, WeightsAreThousandthsAndTheBagsWeighHalvesUp) {
  EXPECT_EQ(mandiThousandths("21.5"), 21500);
  // Eight whole digits is the longest accepted, and in thousandths it no longer fits 32 bits, so
  // the value must stay int64_t throughout.
  EXPECT_EQ(mandiThousandths("12345678.999"), 12345678999);
  // In turn: nine digits, four decimals, a sign, a point with nothing after it, a point with
  // nothing before it, an inner space, and empty text. Each gives no value rather than zero.
  for (auto t : {"123456789", "1.2345", "-1", "1.", ".5", "1 2", ""}) EXPECT_FALSE(mandiThousandths(t).has_value()) << t;
  EXPECT_EQ(mandiWeightText(21440), "21.44");
  EXPECT_EQ(mandiWeightText(21000), "21");
  // 12 x 500 g is 6,000 g; at 100 g to a thousandth of a quintal that is 60.
  EXPECT_EQ(mandiBagsWeight(12, 500, "QTL"), 60);   // 6 kg is 0.06 quintal
  // For kilograms a thousandth is one gram, so grams pass through unchanged: 3 x 333 = 999. The
  // unit is accepted in lower case.
  EXPECT_EQ(mandiBagsWeight(3, 333, "kg"), 999);
  EXPECT_EQ(mandiBagsWeight(1, 1, "QTL"), 0);       // 0.00001 quintal rounds to nothing
  EXPECT_EQ(mandiBagsWeight(1, 50, "QTL"), 1);      // half a thousandth goes up
  // A unit that counts pieces gives no value, which a caller can tell apart from a tare that
  // rounds to 0.
  EXPECT_FALSE(mandiBagsWeight(1, 10, "NOS").has_value());
  // Basis points are divided by 10,000: 1,234,567 x 200 / 10,000 = 24,691.34, rounded down here.
  EXPECT_EQ(mandiShare(1'234'567, 200), 24'691);    // 24,691.34 paise
  EXPECT_EQ(mandiShare(50, 100), 1);                // half a paisa goes up
}

TEST_F(Mandi, ALotWithATareMustNetTheGrossLessTheBagsAndBadInputStoresNothing) {
  auto f = farmer();
  auto p = wheat();
  // A lot that agrees with itself: 12 bags x 500 g is 0.06 quintal, and 21.5 - 0.06 = 21.44. Every
  // case below starts from it, so only the changed fields can cause the refusal.
  json lot = {{"contactId", f}, {"productId", p}, {"bags", 12}, {"grossQty", "21.5"}, {"tarePerBagGm", 500}, {"netQty", "21.44"}, {"arrivalDate", "2026-12-17"}};
  struct Case { json change; const char* message; };
  // The first case gives a net that ignores the tare. In the third the gross equals the bags' 0.06
  // exactly, so the boundary itself is refused, not just a gross below it.
  for (auto& k : std::vector<Case>{
           {{{"netQty", "21.5"}}, "The net weight is not the gross less the bags' weight."},
           {{{"tarePerBagGm", 5001}}, "The tare is whole grams a bag, up to 5000"},
           {{{"grossQty", "0.06"}, {"netQty", "0.001"}}, "The bags weigh as much as the gross weight or more: check the tare"},
           {{{"netQty", "123456789"}}, "Type the net weight (up to 3 places)"},
           {{{"bags", 0}}, "Type the number of bags: the tare is taken per bag"},
           {{{"contactId", newContact("A buyer")["id"]}}, "A farmer is a supplier: pick him from your suppliers."},
       }) {
    json body = lot;
    body.update(k.change);
    auto r = cloud->post("/mandi/lots", body, owner);
    // Either status will do; the exact message is what proves the request failed for the intended
    // reason and not at another check.
    EXPECT_TRUE(r.status == 400 || r.status == 422) << r.raw;
    EXPECT_EQ(r.body.value("error", ""), k.message);
  }
  // Has to come before the first good lot is posted, as it covers all the refusals above at once.
  EXPECT_EQ(lots(), 0u);
  auto saved = ok("POST", "/mandi/lots", lot);
  EXPECT_EQ(saved["netQty"], "21.44");
  EXPECT_EQ(saved["bardanaQty"], "0.06");
  // Still number 1: the refused lots used up no numbers.
  EXPECT_EQ(saved["lotNo"], 1);
  EXPECT_EQ(saved["farmerVillage"], "Rampur");
  // The same body posted again is a second lot with the next number, not a duplicate.
  EXPECT_EQ(ok("POST", "/mandi/lots", lot)["lotNo"], 2);
}

TEST_F(Mandi, APattiTakesItsFiguresToThePaisaAndIsPaidDownToNothing) {
  auto f = farmer({{"payoutIfsc", "SBIN0001234"}, {"payoutAccountName", "Ramesh Patel"}});
  // The account number goes in through its own route, apart from the IFSC and holder's name on the
  // contact. The bank file row below carries all three.
  ok("PUT", "/contacts/" + f + "/payout-account", {{"accountNumber", "123456789012"}});
  auto lot = ok("POST", "/mandi/lots", {{"contactId", f}, {"productId", wheat()}, {"bags", 12}, {"grossQty", "21.5"}, {"tarePerBagGm", 500}, {"netQty", "21.44"}});
  std::string id = lot["id"];
  // 21.44 quintal at Rs 2,500.50 a quintal: Rs 53,610.72.
  ok("POST", "/mandi/lots/" + id + "/sales", {{"contactId", buyer("Shah Traders")}, {"quantity", "21.44"}, {"ratePaise", 250050}});
  ok("POST", "/mandi/farmers/" + f + "/advance", {{"amountPaise", 500000}});
  // One deduction is a share of the sale value in basis points (50 is 0.5 %), the other a fixed
  // sum in paise; the two add up in otherDeductionsPaise.
  json choice = {{"contactId", f}, {"lotIds", {id}}, {"advanceRecoveredPaise", 300000},
                 {"deductions", {{{"head", "Dalali (brokerage)"}, {"key", "DALALI"}, {"bps", 50}}, {{"head", "Unloading"}, {"paise", 12000}}}}};
  auto pre = ok("POST", "/mandi/pattis/preview", choice);
  EXPECT_TRUE(pre["problems"].empty());
  // Commission 2 % = 1,07,221.44 → 1,07,221 paise; hamali 12 bags × Rs 5 = 6,000; market fee 1 % = 53,610.72 → 53,611;
  // dalali 0.5 % = 26,805.36 → 26,805; unloading 12,000; advance 3,00,000.
  EXPECT_EQ(pre["figures"]["grossPaise"], 5'361'072);
  EXPECT_EQ(pre["figures"]["commissionPaise"], 107'221);
  EXPECT_EQ(pre["figures"]["hamaliPaise"], 6'000);
  EXPECT_EQ(pre["figures"]["marketFeePaise"], 53'611);
  EXPECT_EQ(pre["figures"]["otherDeductionsPaise"], 26'805 + 12'000);
  // Works out at 4,855,435 paise. Each share is rounded to a whole paisa before it is subtracted,
  // so rounding only the final total could give a different net.
  const int64_t net = 5'361'072 - 107'221 - 6'000 - 53'611 - 38'805 - 300'000;
  EXPECT_EQ(pre["figures"]["netPaise"], net);

  auto over = choice;
  // One paisa more than the advance given. The preview still answers with success and lists the
  // trouble in problems, so ok() fits here.
  over["advanceRecoveredPaise"] = 500001;
  EXPECT_FALSE(ok("POST", "/mandi/pattis/preview", over)["problems"].empty());
  auto badDeduction = choice;
  // 20.01 %, refused outright when the patti is really posted.
  badDeduction["deductions"] = {{{"head", "Unloading"}, {"bps", 2001}}};
  EXPECT_EQ(cloud->post("/mandi/pattis", badDeduction, owner).status, 400);
  // Covers both the previews and the refused post: neither may leave a patti behind.
  EXPECT_TRUE(cloud->app().listDocs("mandiPattis", "biz_ganesh").empty());

  std::string pid = ok("POST", "/mandi/pattis", choice)["id"];
  EXPECT_EQ(ok("GET", "/mandi/lots/" + id)["status"], "SETTLED");
  // The 500,000 advance less the 300,000 recovered leaves 200,000 against him: 4,855,435 - 200,000
  // = 4,655,435.
  EXPECT_EQ(ok("GET", "/mandi/farmers/" + f)["balancePaise"], net - 200'000);  // he still holds Rs 2,000 of advance
  auto file = cloud->call("GET", "/mandi/payouts/file", "", owner);
  EXPECT_EQ(file.status, 200);
  // The amount is written in rupees with a point, 48554.35 for this net, and the row ends in CRLF.
  EXPECT_NE(file.raw.find("Ramesh Patel,123456789012,SBIN0001234," + std::to_string(net / 100) + "." + std::to_string(net % 100) + ",P/1,Patti P/1\r\n"),
            std::string::npos) << file.raw;
  // One paisa over what is due is refused. The full payment after it must still go through, so the
  // refusal may not change the due sum.
  EXPECT_EQ(cloud->post("/mandi/pattis/" + pid + "/pay", {{"amountPaise", net + 1}, {"source", "BANK"}}, owner).status, 400);
  auto paid = ok("POST", "/mandi/pattis/" + pid + "/pay", {{"amountPaise", net}, {"source", "BANK"}, {"paidOn", "2026-12-17"}});
  EXPECT_EQ(paid["duePaise"], 0);
  // The same request gave a file before the payment; with nothing left to pay it is a conflict,
  // not an empty file.
  EXPECT_EQ(cloud->call("GET", "/mandi/payouts/file", "", owner).status, 409);
  auto pdf = cloud->call("GET", "/mandi/pattis/" + pid + "/pdf?paper=A5&lang=hi", "", owner);
  // Checks only that the reply starts with the PDF signature; the content is not looked at.
  EXPECT_EQ(pdf.raw.rfind("%PDF", 0), 0u);

  // His khata: the advance he owes, the patti's credit before the advance it took back, the payment;
  // what is left is the Rs 2,000 of advance still with him.
  auto page = ok("GET", "/mandi/farmers/" + f);
  // Money he owes is negative, money owed to him positive. -500,000 + 5,155,435 - 4,855,435 =
  // -200,000, the balance checked below.
  json want = json::array({json::array({"ADVANCE", -500'000}), json::array({"PATTI", net + 300'000}), json::array({"PAYMENT", -net})});
  json got = json::array();
  for (auto& e : page["khata"]["entries"]) got.push_back(json::array({e["kind"], e["amountPaise"]}));
  std::sort(got.begin(), got.end());   // in date order, and the payment's day is fixed while the rest are today's
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(page["khata"]["balancePaise"], -200'000);
  // The running balance on the last entry must equal the khata's total, whichever entry the dates
  // put last.
  EXPECT_EQ(page["khata"]["entries"].back()["balancePaise"], -200'000);
  EXPECT_EQ(page["advanceGivenPaise"], 500'000);
  EXPECT_EQ(page["advanceRecoveredPaise"], 300'000);
  EXPECT_EQ(page["advanceLeftPaise"], 200'000);
  // The page shows the last four digits of the account number.
  EXPECT_EQ(page["payout"]["accountLast4"], "9012");
  EXPECT_EQ(page["advances"][0]["reference"], "ADV/1");
  EXPECT_EQ(cloud->post("/mandi/farmers/" + f + "/advance", {{"amountPaise", 100}}, staff).status, 403);
  auto voucher = cloud->call("GET", "/mandi/advances/" + textOr(page["advances"][0], "id") + "/pdf?lang=gu", "", owner);
  EXPECT_EQ(voucher.raw.rfind("%PDF", 0), 0u);
}

TEST_F(Mandi, AnEarlierBalanceIsPaidDownButNeverPastNothing) {
  // The contact's sign is the reverse of the khata's: an opening balance of -1,000,000 means the
  // shop owes the farmer, and it shows as a positive remaining sum.
  auto f = farmer({{"openingBalancePaise", -1'000'000}, {"openingBalanceDate", "2026-04-01"}});
  auto page = ok("GET", "/mandi/farmers/" + f);
  EXPECT_EQ(page["earlier"], json({{"remainingPaise", 1'000'000}, {"canPay", true}}));
  EXPECT_TRUE(page["payout"].is_null());
  // Overpaying while something is still due is a 400; paying once nothing is due, at the end of
  // this test, is a 409.
  EXPECT_EQ(cloud->post("/mandi/farmers/" + f + "/earlier-payment", {{"amountPaise", 1'000'001}, {"source", "CASH"}}, owner).status, 400);
  EXPECT_EQ(cloud->post("/mandi/farmers/" + f + "/earlier-payment", {{"amountPaise", 100}, {"source", "GOLD"}}, owner).status, 400);
  EXPECT_EQ(cloud->post("/mandi/farmers/" + f + "/earlier-payment", {{"amountPaise", 100}, {"source", "CASH"}}, staff).status, 403);
  ok("POST", "/mandi/farmers/" + f + "/earlier-payment", {{"amountPaise", 400'000}, {"source", "UPI"}, {"paidOn", "2026-12-01"}});
  page = ok("GET", "/mandi/farmers/" + f);
  EXPECT_EQ(page["earlier"]["remainingPaise"], 600'000);
  // The opening and one payment. The three refused attempts above left no entry.
  EXPECT_EQ(page["khata"]["entries"].size(), 2u);
  EXPECT_EQ(page["khata"]["entries"][0]["kind"], "OPENING");
  EXPECT_EQ(page["khata"]["balancePaise"], 600'000);
  ok("POST", "/mandi/farmers/" + f + "/earlier-payment", {{"amountPaise", 600'000}, {"source", "CASH"}});
  EXPECT_EQ(ok("GET", "/mandi/farmers/" + f)["earlier"]["canPay"], false);
  EXPECT_EQ(cloud->post("/mandi/farmers/" + f + "/earlier-payment", {{"amountPaise", 1}, {"source", "CASH"}}, owner).status, 409);
}

TEST(MandiArithmetic, ARateCalledPerKgTwentyKgOrQuintalIsExactPerTheLotsUnit) {
  struct Case { int64_t typed; const char* unit; const char* lot; std::optional<int64_t> per; };
  // Conversions are by weight: 49,000 for 20 kg is x 5 = 245,000 a quintal, and a ton is 1,000 kg.
  // 245,050 a quintal would be 2,450.5 a kg, so it gives none instead of rounding. BAG gives none
  // too, since a bag has no fixed weight, and so does a zero rate.
  for (auto [typed, unit, lot, per] : std::vector<Case>{
           {49000, "KG20", "QTL", 245000}, {49010, "KG20", "QTL", 245050}, {2450, "KG", "QTL", 245000}, {245000, "QTL", "qtl", 245000},
           {245000, "QTL", "KG", 2450}, {245050, "QTL", "KG", std::nullopt}, {49000, "KG20", "KGS", 2450}, {49010, "KG20", "KG", std::nullopt},
           {2450, "KG", "TON", 2450000}, {2450, "KG", "NOS", std::nullopt}, {2450, "BAG", "QTL", std::nullopt}, {0, "KG", "QTL", std::nullopt}})
    EXPECT_EQ(mandiRatePerUnit(typed, unit, lot), per) << typed << " " << unit << " on " << lot;
  // The quantity is in thousandths, so the product is divided by 1,000: 10,440 x 245,050 / 1,000 =
  // 2,558,322.
  EXPECT_EQ(mandiSaleAmount(10440, 245050), 2'558'322);   // 10.44 x 2,450.50 = 25,583.22
  EXPECT_EQ(mandiSaleAmount(1, 500), 1);                   // half a paisa goes up
  EXPECT_EQ(mandiSaleAmount(1, 499), 0);
}

TEST_F(Mandi, ALotIsSoldToTwoBuyersInTwoRateUnitsAndASaleIsCorrectedAndCancelled) {
  auto f = farmer();
  // Without gross or tare the net weight is taken as typed.
  auto lot = ok("POST", "/mandi/lots", {{"contactId", f}, {"productId", wheat()}, {"bags", 12}, {"netQty", "21.44"}});
  std::string id = lot["id"], shah = buyer("Shah Traders"), mehta = buyer("Mehta & Sons");
  // 11 quintal called at Rs 2,450.50 a quintal; 10.44 quintal at Rs 490.10 a mann (Rs 2,450.50 a quintal).
  auto a = ok("POST", "/mandi/lots/" + id + "/sales", {{"contactId", shah}, {"quantity", "11"}, {"bags", 6}, {"ratePaise", 245050}, {"rateUnit", "QTL"}, {"saleDate", "2026-12-16"}});
  EXPECT_EQ(a["amountPaise"], 2'695'550);
  EXPECT_EQ(a["buyerName"], "Shah Traders");
  EXPECT_EQ(a["saleDate"], "2026-12-16");
  // The rate is stored twice: as typed for 20 kg, and times five per quintal, 49,010 x 5 =
  // 245,050, which gives the amount.
  auto b = ok("POST", "/mandi/lots/" + id + "/sales", {{"contactId", mehta}, {"quantity", "10.44"}, {"ratePaise", 49010}, {"rateUnit", "KG20"}});
  EXPECT_EQ(b["ratePaise"], 245050);
  EXPECT_EQ(b["rateTypedPaise"], 49010);
  EXPECT_EQ(b["amountPaise"], 2'558'322);
  auto l = ok("GET", "/mandi/lots/" + id);
  // 11 + 10.44 uses up the whole 21.44.
  EXPECT_EQ(l["status"], "SOLD");
  EXPECT_EQ(l["saleValuePaise"], 2'695'550 + 2'558'322);
  // 12 less the first sale's 6; the second sale named no bags and takes none.
  EXPECT_EQ(l["bagsLeft"], 6);

  // Refused with nothing stored: more than is left, no rate, an odd unit, a supplier as buyer, per bag without bags.
  struct Bad { json body; int status; };
  // Must run while the lot is fully sold: then even 0.001 is a 409. Once the cancellation frees
  // some weight, asking for too much is a 400.
  for (auto& [body, status] : std::vector<Bad>{{{{"contactId", shah}, {"quantity", "0.001"}, {"ratePaise", 100}}, 409}}) {
    EXPECT_EQ(cloud->post("/mandi/lots/" + id + "/sales", body, owner).status, status);
  }
  std::string sa = a["id"];
  // Gives back 11 quintal and 6 bags, so the cases below test against 11 quintal and 12 bags left.
  ok("POST", "/mandi/sales/" + sa + "/cancel", {{"reason", "Buyer backed out"}});
  EXPECT_EQ(ok("GET", "/mandi/lots/" + id)["status"], "PART_SOLD");
  for (auto& [body, status] : std::vector<Bad>{
           {{{"contactId", shah}, {"quantity", "11.001"}, {"ratePaise", 100}}, 400},
           {{{"contactId", shah}, {"quantity", "1"}, {"ratePaise", 0}, {"rateUnit", "KG20"}}, 400},
           {{{"contactId", shah}, {"quantity", "1"}, {"ratePaise", 100}, {"rateUnit", "TON"}}, 400},
           {{{"contactId", f}, {"quantity", "1"}, {"ratePaise", 100}}, 422},
           {{{"contactId", shah}, {"quantity", "1"}, {"ratePaise", 100}, {"rateUnit", "BAG"}}, 400},
           {{{"contactId", shah}, {"quantity", "1"}, {"bags", 13}, {"ratePaise", 100}}, 400},
           {{{"contactId", shah}, {"quantity", "1"}, {"ratePaise", 100}, {"saleDate", "2026-13-40"}}, 400}}) {
    auto r = cloud->post("/mandi/lots/" + id + "/sales", body, owner);
    EXPECT_EQ(r.status, status) << dumpJson(body) << " " << r.raw;
  }
  // A cancelled sale stays in the list with the live one, and none of the refused sales was added.
  EXPECT_EQ(ok("GET", "/mandi/lots/" + id)["salesList"].size(), 2u);
  EXPECT_EQ(cloud->post("/mandi/sales/" + sa + "/cancel", {{"reason", "again"}}, owner).status, 409);

  // Per bag: 3 bags at Rs 1,200 is Rs 3,600 whatever they weigh; the rate per quintal is kept to the nearest paisa.
  auto c = ok("POST", "/mandi/lots/" + id + "/sales", {{"contactId", shah}, {"quantity", "1.5"}, {"bags", 3}, {"ratePaise", 120000}, {"rateUnit", "BAG"}});
  // The amount comes from the bags, 3 x 120,000, and the rate is derived from it: 360,000 / 1.5 =
  // 240,000 a quintal.
  EXPECT_EQ(c["amountPaise"], 360'000);
  EXPECT_EQ(c["ratePaise"], 240'000);
  std::string sb = b["id"];
  // No rateUnit is sent, so the new rate is per quintal, and the unit of the earlier KG20 call
  // must disappear from the sale.
  auto fixed = cloud->call("PATCH", "/mandi/sales/" + sb + "/rate", dumpJson(json{{"ratePaise", 246000}, {"reason", "Called wrong"}}), owner);
  EXPECT_EQ(fixed.status, 200) << fixed.raw;
  EXPECT_EQ(fixed.data()["amountPaise"], 2'568'240);   // 10.44 x 2,460
  EXPECT_FALSE(fixed.data().contains("rateUnit"));
  // The corrected sale plus the per-bag one; the cancelled sale no longer counts.
  EXPECT_EQ(ok("GET", "/mandi/lots/" + id)["saleValuePaise"], 2'568'240 + 360'000);
  EXPECT_EQ(cloud->post("/mandi/lots/" + id + "/sales", {{"contactId", shah}, {"quantity", "1"}, {"ratePaise", 100}}, staff).status, 403);
  EXPECT_EQ(cloud->call("PATCH", "/mandi/sales/" + sb + "/rate", dumpJson(json{{"ratePaise", 1}}), staff).status, 403);
  EXPECT_EQ(cloud->post("/mandi/sales/" + sb + "/cancel", {{"reason", "x"}}, staff).status, 403);
}

TEST_F(Mandi, ABuyersSalesAreBilledOnceIntoOneBillAtTheirAmounts) {
  auto f = farmer();
  // Made here and not with the helper because it must be GST exempt: with no tax added, the bill's
  // total can be compared directly with the sale amounts.
  auto wheat = ok("POST", "/products", {{"name", "Wheat"}, {"unit", "QTL"}, {"hsnCode", "1001"}, {"sellingPricePaise", 0}, {"isGstExempt", true}})["id"];
  auto lot = ok("POST", "/mandi/lots", {{"contactId", f}, {"productId", wheat}, {"bags", 12}, {"netQty", "21.44"}});
  std::string id = lot["id"], shah = buyer("Shah Traders"), mehta = buyer("Mehta & Sons");
  // 10 quintal at Rs 2,450.50 is Rs 24,505.00; 6.04 quintal at Rs 2,450 is Rs 14,798.00; together Rs 39,303.00.
  auto a = ok("POST", "/mandi/lots/" + id + "/sales", {{"contactId", shah}, {"quantity", "10"}, {"bags", 5}, {"ratePaise", 245050}});
  auto b = ok("POST", "/mandi/lots/" + id + "/sales", {{"contactId", shah}, {"quantity", "6.04"}, {"ratePaise", 245000}});
  auto m = ok("POST", "/mandi/lots/" + id + "/sales", {{"contactId", mehta}, {"quantity", "5.4"}, {"ratePaise", 245000}});
  EXPECT_EQ(intOr(a, "amountPaise") + intOr(b, "amountPaise"), 3'930'300);

  // With no saleIds the bill takes this buyer's unbilled sales, two here, and leaves the other
  // buyer's sale on the same lot alone.
  auto pre = ok("POST", "/mandi/buyer-bills/preview", {{"contactId", shah}});
  EXPECT_EQ(pre["sales"].size(), 2u);
  EXPECT_EQ(pre["invoice"]["totalPaise"], 3'930'300);
  EXPECT_TRUE(cloud->app().listDocs("invoices", "biz_ganesh").empty());
  // No session is passed, so this is a 401, unlike the 403 that staff get.
  EXPECT_EQ(cloud->post("/mandi/buyer-bills", {{"contactId", shah}}).status, 401);

  auto made = cloud->post("/mandi/buyer-bills", {{"contactId", shah}}, owner);
  // ASSERT stops the test here, since everything after it needs the invoice id.
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string inv = made.data()["invoiceId"];
  auto bill = ok("GET", "/invoices/" + inv);
  EXPECT_EQ(bill["status"], "DRAFT");
  EXPECT_EQ(bill["totalPaise"], 3'930'300);
  ASSERT_EQ(bill["lines"].size(), 2u);
  for (auto& l : bill["lines"]) {
    EXPECT_EQ(l["hsnCode"], "1001");
    EXPECT_EQ(l["unit"], "QTL");
  }
  EXPECT_EQ(bill["lines"][0]["quantity"], "10");
  EXPECT_EQ(bill["lines"][0]["taxableAmountPaise"], 2'450'500);
  EXPECT_EQ(bill["lines"][1]["taxableAmountPaise"], 1'479'800);
  auto l = ok("GET", "/mandi/lots/" + id);
  for (auto& s : l["salesList"]) {
    bool billed = s["contactId"] == shah;
    EXPECT_EQ(s["status"], billed ? "BILLED" : "SOLD");
    // Being on a bill, even a draft, is enough to stop a sale being cancelled.
    EXPECT_EQ(s["canCancel"], !billed);
    if (billed) {
      // The sale links to the draft by id at once; its number stays null until the bill is issued.
      EXPECT_EQ(s["invoice"], (json{{"id", inv}, {"invoiceNumber", nullptr}}));
    }
  }
  // Issued, the bill's number shows on the sales.
  ASSERT_EQ(cloud->post("/invoices/" + inv + "/issue", json::object(), owner).status, 200);
  auto number = ok("GET", "/invoices/" + inv)["invoiceNumber"];
  ASSERT_TRUE(number.is_string());
  EXPECT_EQ(ok("GET", "/mandi/lots/" + id)["salesList"][0]["invoice"]["invoiceNumber"], number);

  // Never billed twice, a cancelled sale never, another shop's sale is not found; nothing more is made.
  std::string other = uuid4();
  // Written straight into the store under another business, with this shop's buyer as contact, so
  // only the owning business can make the sale not found.
  cloud->app().putDoc("mandiLots", "biz_other", json{{"id", uuid4()}, {"productId", "pr_x"}, {"salesList", json::array({{{"id", other}, {"contactId", shah}, {"quantity", "1"}, {"ratePaise", 100}, {"amountPaise", 100}}})}});
  ok("POST", "/mandi/sales/" + std::string(m["id"]) + "/cancel", {{"reason", "Backed out"}});
  struct Bad { json body; int status; const char* code; };
  // Sale b is already billed, yet naming it twice gives VALIDATION: the check for duplicates comes
  // before the one for billed sales.
  for (auto& k : std::vector<Bad>{
           {{{"contactId", shah}, {"saleIds", {a["id"]}}}, 409, "SALE_BILLED"},
           {{{"contactId", shah}}, 409, "NOTHING_TO_BILL"},
           {{{"contactId", mehta}, {"saleIds", {m["id"]}}}, 409, "SALE_CANCELLED"},
           {{{"contactId", mehta}}, 409, "NOTHING_TO_BILL"},
           {{{"contactId", shah}, {"saleIds", {other}}}, 404, "NOT_FOUND"},
           {{{"contactId", shah}, {"saleIds", {b["id"], b["id"]}}}, 400, "VALIDATION"},
           {{{"contactId", f}}, 422, "CONTACT_UNKNOWN"}}) {
    // The preview must refuse with the same status and code as the real bill.
    for (auto path : {"/mandi/buyer-bills", "/mandi/buyer-bills/preview"}) {
      auto r = cloud->post(path, k.body, owner);
      EXPECT_EQ(r.status, k.status) << path << " " << dumpJson(k.body) << " " << r.raw;
      EXPECT_EQ(r.code(), k.code) << r.raw;
    }
  }
  EXPECT_EQ(cloud->app().listDocs("invoices", "biz_ganesh").size(), 1u);

  // 7.777 quintal, 1 bag at Re 1 a bag: the rate per quintal, 13 paise, would bill Re 1.01; the bill keeps Re 1.
  auto lot2 = ok("POST", "/mandi/lots", {{"contactId", f}, {"productId", wheat}, {"bags", 1}, {"netQty", "7.777"}});
  auto g = ok("POST", "/mandi/lots/" + std::string(lot2["id"]) + "/sales", {{"contactId", mehta}, {"quantity", "7.777"}, {"bags", 1}, {"ratePaise", 100}, {"rateUnit", "BAG"}});
  // 100 / 7.777 is 12.86, kept as 13. Multiplying back gives 101 paise, so the bill has to take
  // the stored amount and not recompute it from the rate.
  EXPECT_EQ(g["ratePaise"], 13);
  auto byBag = ok("POST", "/mandi/buyer-bills/preview", {{"contactId", mehta}})["invoice"];
  EXPECT_EQ(byBag["lines"][0]["taxableAmountPaise"], 100);
  EXPECT_EQ(byBag["lines"][0]["description"], "Lot 2 · Ramesh Patel · 7.777 QTL, 1 bag");
}

TEST_F(Mandi, ALotsSlipsArePdfsAndItKeepsSixPreparedPhotosAtMost) {
  auto lot = ok("POST", "/mandi/lots", {{"contactId", farmer()}, {"productId", wheat()}, {"bags", 3}, {"netQty", "2.5"}});
  std::string id = lot["id"];
  for (auto kind : {"AAMAD", "GATE", "TOKEN", "TAG"}) {
    auto r = cloud->call("GET", "/mandi/lots/" + id + "/slip?kind=" + kind + "&paper=ROLL58&lang=gu", "", owner);
    EXPECT_EQ(r.raw.rfind("%PDF", 0), 0u) << kind;
  }
  EXPECT_EQ(cloud->call("GET", "/mandi/lots/" + id + "/slip?kind=BILL", "", owner).status, 400);
  EXPECT_EQ(cloud->call("GET", "/mandi/lots/" + id + "/slip?paper=A4", "", owner).status, 400);
  const std::string png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
  // A type that is not an image, characters outside the base64 alphabet, and a body of 410,000
  // characters. The failure message prints only the first 30 characters to keep the long one out
  // of the log.
  for (auto& bad : {std::string("data:text/html;base64,PGI+"), std::string("data:image/png;base64,<script>"), std::string("data:image/png;base64,") + std::string(410'000, 'A')})
    EXPECT_EQ(cloud->post("/mandi/lots/" + id + "/photos", {{"imageDataUrl", bad}}, owner).status, 400) << bad.substr(0, 30);
  EXPECT_EQ(cloud->post("/mandi/lots/" + id + "/photos", {{"imageDataUrl", png}}, staff).status, 403);
  // All six must succeed, so the refused photos did not count towards the limit; the same picture
  // sent again does count.
  for (int i = 0; i < 6; ++i) ok("POST", "/mandi/lots/" + id + "/photos", {{"imageDataUrl", png}});
  EXPECT_EQ(cloud->post("/mandi/lots/" + id + "/photos", {{"imageDataUrl", png}}, owner).status, 409);
  EXPECT_EQ(ok("GET", "/mandi/lots/" + id + "/photos")["items"].size(), 6u);
  EXPECT_EQ(ok("GET", "/mandi/lots/" + id)["photoCount"], 6);
}

TEST_F(Mandi, ARefusedAccountNumberStoresNothingAndStaffMayNotTouchTheYard) {
  auto f = farmer();
  auto r = cloud->call("PUT", "/contacts/" + f + "/payout-account", dumpJson(json{{"accountNumber", "12AB"}}), owner);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body.value("error", ""), "An account number is 9 to 18 digits.");
  // The refusal must come before anything is written, so no payout account exists for the farmer.
  EXPECT_TRUE(cloud->app().listDocs("payoutAccounts", "biz_ganesh").empty());
  EXPECT_EQ(cloud->call("GET", "/mandi/lots", "", staff).status, 403);
  // The body lacks most of a lot's fields, yet the answer is 403 and not 400: the role is checked
  // before the input.
  EXPECT_EQ(cloud->post("/mandi/lots", {{"contactId", f}}, staff).status, 403);
  EXPECT_EQ(cloud->call("GET", "/mandi/payouts/file", "", staff).status, 403);
  // Even for the owner, the contact's reply has no field of that name.
  EXPECT_EQ(cloud->call("GET", "/contacts/" + f, "", owner).raw.find("accountNumber"), std::string::npos);
}

}  // namespace
