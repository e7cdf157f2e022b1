// Truck loads: the value and commission against a hand count, dispatch making its challan and taking
// exactly the loaded quantities out of stock, cancel putting them back, the truck-wise and broker
// registers, paid marks, the refusals of a bad load and the roles.
#include "family_loads.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Each case is a hand count: the quantity in thousandths times the rate, divided by 1,000 with
// halves going up, so 48,500 x 45,050 = 2,184,925,000 gives 2,184,925 paise. The largest case
// multiplies out to just under 10^18 before the division, which still fits in a signed 64-bit
// integer.
TEST(LoadArithmetic, ValuesAndCommissionToThePaisa) {
  struct Case { int64_t qty, rate, want; };
  const Case values[] = {
      {48'500, 45'050, 2'184'925},  // 48.5 sq m at Rs 450.50
      {1, 1, 0},                    // a thousandth of a paisa rounds away
      {500, 1, 1},                  // half a paisa rounds up
      {12'250, 38'000, 465'500},
      {9'999'999'999'999, 100'000, 999'999'999'999'900},  // 10 digits of quantity at Rs 1,000 stays exact
  };
  for (auto& k : values) EXPECT_EQ(loads::lineValuePaise(k.qty, k.rate), k.want) << k.qty << " x " << k.rate;
  struct Comm { int64_t value, bps, want; };
  // The divisor is 10,000, so 10,000 basis points give back the whole value. 2,650,425 x 150 /
  // 10,000 = 39,756.375, which rounds down. The two small cases sit on either side of the half: 99
  // at 50 is 0.495 and gives 0, 100 at 50 is exactly 0.5 and gives 1.
  const Comm comms[] = {{2'650'425, 150, 39'756}, {10'000, 10'000, 10'000}, {99, 50, 0}, {100, 50, 1}, {2'650'425, 0, 0}};
  for (auto& k : comms) EXPECT_EQ(loads::commissionPaise(k.value, k.bps), k.want) << k.value << " at " << k.bps;
  // Ten whole digits and three decimals are the longest text accepted.
  EXPECT_EQ(loads::quantityMillis("1234567890.125"), 1'234'567'890'125);
  // "0.000" is well formed but not above zero. The others break the shape: eleven whole digits, a
  // fourth decimal, no digit on one side of the point, a sign, or no text.
  for (auto t : {"0", "0.000", "12345678901", "1.2345", ".5", "5.", "-1", ""}) EXPECT_FALSE(loads::quantityMillis(t).has_value()) << t;
}

// Fixture with the stock reader and the request bodies the tests share. The tests count exact
// numbers of loads, trucks and brokers, so they need a store that holds no loads of its own at the
// start.
class Loads : public Devcloud {
 protected:
  // Reads the stock document straight from the app instead of through a request, in thousandths of
  // a unit. A missing document reads as 0, so a mistyped product id shows up as a wrong difference
  // and not as an error here.
  static int64_t onHand(const char* product) {
    // Held until the function returns, so the document is fetched and read under the app's lock.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto r = cloud->app().getShopDoc("inventory", "biz_ganesh", std::string("inv_") + product);
    return r ? r->value("onHandMillis", int64_t(0)) : 0;
  }
  // Takes the day from the app itself, so that loadedOn and the register dates agree with the
  // server's idea of today; a load dated ahead is refused.
  static std::string today() { return cloud->app().todayIst(); }
  static json tileLoad(const std::string& broker, const char* truck, json lines, json extra = json::object()) {
    json b = {{"kind", "TILES"}, {"contactId", "ct_mehta"}, {"truckNo", truck}, {"driverName", "Bhikhabhai"}, {"loadedOn", today()},
              {"lines", lines}};
    // Without a broker both fields stay out, because a commission with no broker is refused with
    // 400.
    if (!broker.empty()) {
      b["brokerContactId"] = broker;
      b["brokerBps"] = 150;
    }
    // Applied last, so a field in extra replaces the one set above.
    for (auto& [k, v] : extra.items()) b[k] = v;
    return b;
  }
  // Quantities go as text and rates as whole paise. The first line has cartons standing on pallets
  // and the second is itself a pallet, so the pallet total has to add up two different fields.
  static json twoLines() {
    return json::array({{{"productId", "pr_rice"}, {"quantity", "48.5"}, {"ratePaise", 45050}, {"shade", "Ivory"}, {"packKind", "CARTON"},
                         {"packCount", 30}, {"palletCount", 2}},
                        {{"productId", "pr_sugar"}, {"quantity", "12.25"}, {"ratePaise", 38000}, {"packKind", "PALLET"}, {"packCount", 1}}});
  }
};

TEST_F(Loads, DispatchMakesTheChallanAndTakesTheStockOutCancelPutsItBack) {
  auto broker = newContact("Patel Tile Agency")["id"].get<std::string>();
  // Taken before the load exists, so the later checks measure differences and don't depend on the
  // opening stock.
  auto rice = onHand("pr_rice"), sugar = onHand("pr_sugar");
  auto made = ok("POST", "/manufacturing/loads", tileLoad(broker, "gj 06 ax 1234", twoLines()), staff);
  auto id = made["id"].get<std::string>();
  EXPECT_EQ(onHand("pr_rice"), rice) << "an open load moves no stock";

  auto dispatched = ok("POST", "/manufacturing/loads/" + id + "/dispatch", json::object(), staff);
  EXPECT_EQ(onHand("pr_rice"), rice - 48'500);
  EXPECT_EQ(onHand("pr_sugar"), sugar - 12'250);
  auto ch = ok("GET", "/delivery-challans/" + dispatched["challanId"].get<std::string>());
  EXPECT_EQ(ch["status"], "DISPATCHED");
  // The load was entered as "gj 06 ax 1234"; the challan carries it in capitals with its spaces
  // kept.
  EXPECT_EQ(ch["vehicleNumber"], "GJ 06 AX 1234");
  ASSERT_EQ(ch["lines"].size(), 2u);
  // The challan shows the quantity as text without padding zeros: 48,500 thousandths come back as
  // "48.5", not "48.500".
  EXPECT_EQ(ch["lines"][0]["quantity"], "48.5");
  EXPECT_EQ(ch["lines"][1]["quantity"], "12.25");

  auto v = ok("GET", "/manufacturing/loads/" + id);
  EXPECT_EQ(v["status"], "DISPATCHED");
  EXPECT_EQ(v["challanNumber"], dispatched["challanNumber"]);
  // 48.5 x 450.50 = 21,849.25 and 12.25 x 380 = 4,655.00: Rs 26,504.25; 1.5% of it is Rs 397.56375.
  EXPECT_EQ(v["totals"]["valuePaise"], 2'650'425);
  EXPECT_EQ(v["commissionPaise"], 39'756);
  EXPECT_EQ(v["totals"]["cartons"], 30);
  EXPECT_EQ(v["totals"]["pallets"], 3) << "2 pallets under the cartons and 1 packed as a pallet";
  EXPECT_EQ(v["lines"][0]["valuePaise"], 2'184'925);
  EXPECT_EQ(v["brokerName"], "Patel Tile Agency");

  EXPECT_EQ(send("POST", "/manufacturing/loads/" + id + "/dispatch", json::object(), staff).status, 409) << "once only";
  // The refused second dispatch must not take the 48,500 out again.
  EXPECT_EQ(onHand("pr_rice"), rice - 48'500);

  // A reason made of spaces counts as none. The refusal leaves the load dispatched, which is why
  // the next cancel still succeeds.
  EXPECT_EQ(send("POST", "/manufacturing/loads/" + id + "/cancel", {{"reason", "  "}}, staff).status, 400);
  ok("POST", "/manufacturing/loads/" + id + "/cancel", {{"reason", "Customer took the order back"}}, staff);
  EXPECT_EQ(onHand("pr_rice"), rice);
  EXPECT_EQ(onHand("pr_sugar"), sugar);
  EXPECT_EQ(ok("GET", "/delivery-challans/" + dispatched["challanId"].get<std::string>())["status"], "CANCELLED");
  // Cancelled is an end state: the load can be neither cancelled again nor sent out again.
  EXPECT_EQ(send("POST", "/manufacturing/loads/" + id + "/cancel", {{"reason", "Again"}}, staff).status, 409);
  EXPECT_EQ(send("POST", "/manufacturing/loads/" + id + "/dispatch", json::object(), staff).status, 409);
}

TEST_F(Loads, TruckWiseAndBrokerRegistersAndPaidMarks) {
  auto broker = newContact("Patel Tile Agency")["id"].get<std::string>();
  auto a = ok("POST", "/manufacturing/loads", tileLoad(broker, "GJ06AX1234", twoLines()), staff)["id"].get<std::string>();
  // Same truck and broker as the first load, but the line has no rate, so this load has no value
  // and no commission.
  auto b = ok("POST", "/manufacturing/loads",
              tileLoad(broker, "GJ06AX1234", {{{"productId", "pr_rice"}, {"quantity", "10"}, {"packKind", "CARTON"}, {"packCount", 5}}}), staff)["id"]
               .get<std::string>();
  // Has no broker and stays open, so it belongs in the truck register but not in the broker one.
  auto open = ok("POST", "/manufacturing/loads", tileLoad("", "GJ01ZZ9", {{{"productId", "pr_rice"}, {"quantity", "1"}, {"ratePaise", 100}}}), staff);
  for (auto& id : {a, b}) ok("POST", "/manufacturing/loads/" + id + "/dispatch", json::object(), staff);

  // Both ends of the range count, since from and to are the same day. Three loads make two rows
  // because loads of one truck share a row, and the open load is listed too.
  auto t = ok("GET", "/manufacturing/loads/trucks?kind=TILES&from=" + today() + "&to=" + today());
  ASSERT_EQ(t["items"].size(), 2u) << t.dump();
  // Looks the row up by truck number, so the order of rows doesn't matter. The pointer leads into
  // t, which must stay unchanged while it is used.
  json* same = nullptr;
  for (auto& row : t["items"]) if (row["truckNo"] == "GJ06AX1234") same = &row;
  ASSERT_NE(same, nullptr);
  EXPECT_EQ((*same)["loads"].size(), 2u);
  EXPECT_EQ((*same)["totals"]["cartons"], 35);
  // One unpriced load makes the whole total null, rather than showing 2,650,425 as if it were
  // complete.
  EXPECT_TRUE((*same)["totals"]["valuePaise"].is_null()) << "one of its loads has no rate";
  EXPECT_EQ(ok("GET", "/manufacturing/loads/trucks?kind=CHEMICALS&from=" + today() + "&to=" + today())["items"].size(), 0u);

  auto month = today().substr(0, 7);
  auto r = ok("GET", "/manufacturing/loads/brokers?month=" + month);
  ASSERT_EQ(r["items"].size(), 1u) << "only dispatched loads with a broker";
  // The whole sum comes from the priced load. The unpriced one adds nothing but is still listed
  // and counted in unpricedLoads.
  EXPECT_EQ(r["totalCommissionPaise"], 39'756);
  EXPECT_EQ(r["totalDuePaise"], 39'756);
  EXPECT_EQ(r["items"][0]["unpricedLoads"], 1);
  EXPECT_EQ(r["items"][0]["rows"].size(), 2u);

  EXPECT_EQ(send("POST", "/manufacturing/loads/brokers/paid", {{"month", month}, {"brokerContactId", broker}}, staff).status, 403)
      << "paying is the owner's";
  ok("POST", "/manufacturing/loads/brokers/paid", {{"month", month}, {"brokerContactId", broker}});
  // Marking the month paid clears what is due and leaves the commission earned as it was.
  r = ok("GET", "/manufacturing/loads/brokers?month=" + month);
  EXPECT_EQ(r["totalDuePaise"], 0);
  EXPECT_EQ(r["totalCommissionPaise"], 39'756);
  EXPECT_EQ(r["items"][0]["rows"][0]["paidOn"], today());
  EXPECT_EQ(send("POST", "/manufacturing/loads/brokers/paid", {{"month", month}, {"brokerContactId", broker}}).status, 409) << "nothing left due";
  EXPECT_EQ(ok("GET", "/manufacturing/loads/brokers?month=2001-01")["items"].size(), 0u);
  (void)open;
}

TEST_F(Loads, ChemicalLoadsAndTheHazardRegister) {
  json body = {{"kind", "CHEMICALS"}, {"contactId", "ct_mehta"}, {"loadedOn", today()}, {"certificateNo", "TC-2291"},
               {"safetySheetRef", "SDS/ACID/7"}, {"hazardNote", "Class 8, UN 1830, keep upright"},
               {"lines", {{{"productId", "pr_jeera"}, {"quantity", "2", }, {"batchNo", "B-77"}, {"packKind", "DRUM"}, {"packCount", 4},
                           {"packSize", "200 L drum"}}}}};
  auto id = ok("POST", "/manufacturing/loads", body, staff)["id"].get<std::string>();
  // The certificate and the safety sheet stay on this second load, so the hazardous filter is
  // shown to go by the hazard note.
  body.erase("hazardNote");
  ok("POST", "/manufacturing/loads", body, staff);
  auto all = ok("GET", "/manufacturing/loads?kind=CHEMICALS");
  auto hazardous = ok("GET", "/manufacturing/loads?kind=CHEMICALS&hazardous=true");
  EXPECT_EQ(all["items"].size(), 2u);
  ASSERT_EQ(hazardous["items"].size(), 1u);
  EXPECT_EQ(hazardous["items"][0]["id"], id);
  EXPECT_EQ(hazardous["items"][0]["totals"]["drums"], 4);
  EXPECT_EQ(ok("GET", "/manufacturing/loads?kind=TILES")["items"].size(), 0u);

  auto pdf = send("GET", "/manufacturing/loads/" + id + "/pdf");
  EXPECT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.rfind("%PDF", 0), 0u);
  // This searches the raw bytes, so it holds as long as the PDF's text is uncompressed and the
  // phrase is written in one piece.
  EXPECT_NE(pdf.raw.find("UN 1830"), std::string::npos) << "the hazard note prints on the loading list";
}

TEST_F(Loads, BadLoadsAreRefusedAndNothingIsKept) {
  auto broker = newContact("Patel Tile Agency")["id"].get<std::string>();
  json line = {{"productId", "pr_rice"}, {"quantity", "5"}};
  // The change replaces whole fields of a good load, so each case has a single fault. Malformed
  // input expects 400; a well-formed id that the shop doesn't have expects 422.
  struct Case { const char* why; json change; int status; };
  const Case cases[] = {
      {"pallets on chemicals", {{"kind", "CHEMICALS"}, {"lines", {{{"productId", "pr_rice"}, {"quantity", "5"}, {"palletCount", 1}}}}}, 400},
      {"a hazard note on tiles", {{"hazardNote", "Class 8"}}, 400},
      {"a commission without a broker", {{"brokerBps", 150}}, 400},
      {"a commission above 100%", {{"brokerContactId", broker}, {"brokerBps", 10001}}, 400},
      {"an e-way bill of 11 digits", {{"ewayBillNumber", "12345678901"}}, 400},
      {"a day ahead", {{"loadedOn", "2999-01-01"}}, 400},
      {"a drum on a tile load", {{"lines", {{{"productId", "pr_rice"}, {"quantity", "5"}, {"packKind", "DRUM"}, {"packCount", 1}}}}}, 400},
      {"a count without its packing", {{"lines", {{{"productId", "pr_rice"}, {"quantity", "5"}, {"packCount", 3}}}}}, 400},
      {"a zero count", {{"lines", {{{"productId", "pr_rice"}, {"quantity", "5"}, {"packKind", "CARTON"}, {"packCount", 0}}}}}, 400},
      {"a quantity of zero", {{"lines", {{{"productId", "pr_rice"}, {"quantity", "0"}}}}}, 400},
      {"no lines", {{"lines", json::array()}}, 400},
      {"an item of another shop", {{"lines", {{{"productId", "pr_nowhere"}, {"quantity", "5"}}}}}, 422},
      {"an unknown customer", {{"contactId", "ct_nowhere"}}, 422},
      {"another kind", {{"kind", "STEEL"}}, 400},
  };
  for (auto& k : cases) {
    json b = {{"kind", "TILES"}, {"contactId", "ct_mehta"}, {"loadedOn", today()}, {"lines", {line}}};
    for (auto& [f, v] : k.change.items()) b[f] = v;
    EXPECT_EQ(send("POST", "/manufacturing/loads", b, staff).status, k.status) << k.why;
  }
  // Must come before the good load below, which would make the list non-empty. That load is the
  // same base plus a broker, which shows the base itself is acceptable.
  EXPECT_EQ(ok("GET", "/manufacturing/loads")["items"].size(), 0u);
  // A broker with the commission left out owes nothing yet: 0 basis points.
  auto id = ok("POST", "/manufacturing/loads", {{"kind", "TILES"}, {"contactId", "ct_mehta"}, {"loadedOn", today()},
                                                {"brokerContactId", broker}, {"lines", {line}}}, staff)["id"].get<std::string>();
  EXPECT_EQ(ok("GET", "/manufacturing/loads/" + id)["brokerBps"], 0);
  EXPECT_EQ(send("GET", "/manufacturing/loads/ld_nowhere").status, 404);
  EXPECT_EQ(send("GET", "/manufacturing/loads", json::object(), "").status, 401);
}

}  // namespace
