// Real estate units: stage amounts, TDS and the affordable-housing limits against a hand count; a
// flat booked, refused schedules, stages billed once and in order at the day's GST, hand-over only
// once all is billed; the affordable claim that breaks the rule; and the roles.
#include "family_realty.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// These functions are called directly, with no server or stored unit, and the expected figures are
// written out as constants instead of being worked out by the same formula.
TEST(RealtyFigures, StageAmountsTdsAndAffordableLimitsByHand) {
  struct Case { int64_t agreement; std::vector<int64_t> shares, want; };
  // In the second row 3333/10000 of 10,000,001 is 3,333,000.33, so two stages take 3,333,000 each
  // and the last takes the remaining 3,334,001. With 1 paisa in two halves the first stage rounds
  // down to 0. The last row times 10,000 is just under 10^18, which still fits an int64_t.
  const Case cases[] = {
      {600'000'000, {1000, 3000, 3000, 3000}, {60'000'000, 180'000'000, 180'000'000, 180'000'000}},  // Rs 60 lakh
      {10'000'001, {3333, 3333, 3334}, {3'333'000, 3'333'000, 3'334'001}},  // the odd paisa goes to the last stage
      {100, {3333, 3333, 3334}, {33, 33, 34}},
      {1, {5000, 5000}, {0, 1}},
      {99'999'999'999'999, {10000}, {99'999'999'999'999}},
  };
  for (auto& k : cases) {
    auto got = realty::stageAmounts(k.agreement, k.shares);
    EXPECT_EQ(got, k.want) << k.agreement;
    // The sum is checked apart from the expected row, so a row typed with a wrong split would fail
    // here even if the function returned the same split.
    int64_t sum = 0;
    for (auto a : got) sum += a;
    EXPECT_EQ(sum, k.agreement) << "the stages add up to the agreement";
  }
  // Rs 18 lakh gives exactly Rs 18,000 with nothing to round. The next two amounts sit on either
  // side of the half paisa.
  EXPECT_EQ(realty::tdsOf(180'000'000), 1'800'000);
  EXPECT_EQ(realty::tdsOf(149), 1) << "Rs 1.49: 1.49 paise rounds to 1";
  EXPECT_EQ(realty::tdsOf(150), 2) << "half a paisa rounds up";

  using V = std::vector<std::string>;
  // 645.83 sq ft is 59.9999 sq m; 645.84 is 60.0005; 968.75 is 89.9998.
  EXPECT_EQ(realty::affordableProblems(64583, 450'000'000, false), V{});
  // The message shows two decimals, so 60.0005 reads as 60.00 and is still refused. The limit has
  // to be compared on the unrounded area.
  EXPECT_EQ(realty::affordableProblems(64584, 450'000'000, false), V{"carpet area 60.00 sq m is above 60 sq m"});
  // This area would break the 60 sq m limit, so the empty answer shows that the metro flag moves
  // the limit to 90.
  EXPECT_EQ(realty::affordableProblems(96875, 100'000'000, true), V{});
  // One paisa over Rs 45 lakh is enough, while exactly Rs 45 lakh passed above. Both problems are
  // reported, and the area comes first because the lists are compared in order.
  EXPECT_EQ(realty::affordableProblems(70000, 450'000'001, false),
            (V{"carpet area 65.03 sq m is above 60 sq m", "amount Rs 45,00,000.01 is above Rs 45 lakh"}));
  // An area of 0 counts as missing and does not pass as a very small flat.
  EXPECT_EQ(realty::affordableProblems(0, 100, true), V{"carpet area not given"});
  EXPECT_EQ(realty::rupeesText(1'234'567'800), "Rs 1,23,45,678");
  EXPECT_EQ(realty::rupeesText(99'950), "Rs 999.50");
}

// The helpers build request bodies only. They check nothing, so a test can send shares, labels or
// dates that the server has to refuse.
class Realty : public Devcloud {
 protected:
  // The default flat is 950 sq ft at Rs 60 lakh: over the TDS threshold and over both affordable
  // limits, so a test of the affordable claim has to pass its own figures.
  static json flat(json extra = json::object()) {
    json b = {{"projectName", "Sunrise Heights"}, {"block", "A"}, {"unitNo", "A-101"}, {"floor", "1"}, {"kind", "FLAT"},
              {"carpetSqftX100", 95000}, {"agreementPaise", 600'000'000}};
    // A key in extra replaces the default of the same name, and a new key is added.
    b.update(extra);
    return b;
  }
  static json stages(std::vector<int64_t> shares) {
    json out = json::array();
    int i = 0;
    for (auto s : shares) out.push_back({{"label", "Stage " + std::to_string(++i)}, {"shareBps", s}});
    return out;
  }
  // The booking day is fixed, and the hand-over days in the tests are chosen around it: 2025-12-31
  // falls before it and 2026-01-20 after.
  static json booking(json st) { return {{"buyerContactId", "ct_mehta"}, {"bookedOn", "2026-01-05"}, {"stages", st}}; }
  // This reads the app's own store and not a reply, so it holds the app's mutex while the invoices
  // are listed.
  static size_t invoiceCount() {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return cloud->app().listDocs("invoices", "biz_ganesh").size();
  }
};

// One flat is taken through its whole life, and each step needs the state the step before left
// behind, so the order of the calls matters.
TEST_F(Realty, AFlatIsBookedBilledStageByStageOnceAndInOrderAndHandedOver) {
  auto id = ok("POST", "/realty/units", flat())["id"].get<std::string>();
  auto path = "/realty/units/" + id;
  EXPECT_EQ(ok("GET", path)["name"], "Sunrise Heights A \xC2\xB7 A-101");

  struct Refused { std::vector<int64_t> shares; const char* error; };
  // The first two rows miss 10000 by one, on either side. {10000, 0} adds up correctly but has an
  // empty share, and {10050} breaks both rules, yet the reply names the share: the single shares
  // are judged before the total.
  const Refused refused[] = {
      {{1000, 2000, 6999}, "The stages must add up to 100%"},
      {{5000, 5001}, "The stages must add up to 100%"},
      {{10000, 0}, "Type the percent of every stage (above 0, at most 100)"},
      {{10050}, "Type the percent of every stage (above 0, at most 100)"},
      {{}, "Add at least one stage"},
  };
  for (auto& r : refused) {
    auto reply = send("POST", path + "/book", booking(stages(r.shares)));
    EXPECT_EQ(reply.status, 400) << reply.raw;
    EXPECT_EQ(reply.body.value("error", ""), r.error) << reply.raw;
  }
  auto blank = stages({5000, 5000});
  blank[1]["label"] = "  ";
  EXPECT_EQ(send("POST", path + "/book", booking(blank)).body.value("error", ""), "Every stage needs a name");
  auto badDay = stages({10000});
  badDay[0]["dueOn"] = "2026-02-30x";
  EXPECT_EQ(send("POST", path + "/book", booking(badDay)).body.value("error", ""), "A due date is not a date");
  EXPECT_EQ(send("POST", path + "/book", {{"buyerContactId", "ct_mehta"}, {"bookedOn", "2999-01-01"}, {"stages", stages({10000})}}).status, 400)
      << "not after today";
  EXPECT_EQ(ok("GET", path)["status"], "AVAILABLE") << "nothing refused was kept";

  // 10/30/30/30 of Rs 60 lakh; the first stage overdue.
  auto st = stages({1000, 3000, 3000, 3000});
  // Only this stage gets a due date, so the overdue total in the summary below is this stage's
  // amount alone.
  st[0]["dueOn"] = "2026-01-10";
  ok("POST", path + "/book", booking(st));
  auto u = ok("GET", path);
  EXPECT_EQ(u["status"], "BOOKED");
  EXPECT_TRUE(u["tdsApplies"].get<bool>()) << "Rs 60 lakh is Rs 50 lakh or more";
  ASSERT_EQ(u["stages"].size(), 4u);
  EXPECT_EQ(u["stages"][0]["amountPaise"], 60'000'000);
  EXPECT_EQ(u["stages"][1]["amountPaise"], 180'000'000);
  // The threshold is held against the whole agreement. This stage is only Rs 18 lakh, and it still
  // carries 1 %, or Rs 18,000.
  EXPECT_EQ(u["stages"][1]["tdsPaise"], 1'800'000);
  EXPECT_EQ(u["stages"][0]["gst"]["treatment"], "RESIDENTIAL");
  EXPECT_TRUE(u["stages"][0]["overdue"].get<bool>());
  EXPECT_EQ(ok("GET", "/realty/summary")["overduePaise"], 60'000'000);

  std::vector<std::string> stageIds;
  for (auto& s : u["stages"]) stageIds.push_back(s["id"]);
  EXPECT_EQ(send("POST", "/realty/stages/" + stageIds[1] + "/bill").code(), "STAGE_ORDER") << "billed in order";

  // Stage 1: Rs 6,00,000 + GST 5% Rs 30,000.
  auto before = invoiceCount();
  auto first = ok("POST", "/realty/stages/" + stageIds[0] + "/bill")["invoiceId"].get<std::string>();
  auto inv = ok("GET", "/invoices/" + first);
  EXPECT_EQ(inv["status"], "DRAFT");
  EXPECT_EQ(inv["contactId"], "ct_mehta");
  EXPECT_EQ(inv["totalPaise"], 63'000'000);
  EXPECT_NE(inv.value("notes", "").find("194-IA"), std::string::npos) << "the bill says the buyer deducts TDS";
  EXPECT_EQ(ok("POST", "/realty/stages/" + stageIds[0] + "/bill")["invoiceId"], first) << "the same bill again";
  EXPECT_EQ(invoiceCount(), before + 1) << "a second press makes none";

  // Once a stage is billed the schedule and the booking stay; hand-over waits for every stage.
  EXPECT_EQ(send("PUT", path + "/schedule", {{"stages", stages({10000})}}).code(), "STAGE_BILLED");
  EXPECT_EQ(send("POST", path + "/cancel-booking").code(), "STAGE_BILLED");
  EXPECT_EQ(send("PATCH", path, flat({{"agreementPaise", 700'000'000}})).code(), "STAGE_BILLED");
  EXPECT_EQ(send("POST", path + "/possession", {{"on", "2026-01-20"}}).code(), "STAGE_PENDING");

  // The completion certificate from today: the stages billed from now carry no GST.
  ok("POST", path + "/completion", {{"on", cloud->app().todayIst()}});
  auto second = ok("POST", "/realty/stages/" + stageIds[1] + "/bill")["invoiceId"].get<std::string>();
  // The total is the bare stage amount. With the 5 % of the first stage it would have been
  // 189,000,000.
  EXPECT_EQ(ok("GET", "/invoices/" + second)["totalPaise"], 180'000'000);
  u = ok("GET", path);
  EXPECT_EQ(u["stages"][0]["gst"]["treatment"], "RESIDENTIAL") << "a billed stage keeps the GST it was billed at";
  EXPECT_EQ(u["stages"][1]["gst"]["treatment"], "OUTSIDE");
  // Billed and to-bill amounts leave GST out: 60,000,000 + 180,000,000 makes 240,000,000, although
  // the first invoice came to 63,000,000. The two open stages make up the other 360,000,000.
  EXPECT_EQ(u["billedPaise"], 240'000'000);
  EXPECT_EQ(u["toBillPaise"], 360'000'000);

  ok("POST", "/realty/stages/" + stageIds[2] + "/bill");
  ok("POST", "/realty/stages/" + stageIds[3] + "/bill");
  // Every stage is billed by now, so the day is what this request is refused for.
  EXPECT_EQ(send("POST", path + "/possession", {{"on", "2025-12-31"}}).status, 400) << "not before the booking";
  ok("POST", path + "/possession", {{"on", "2026-01-20"}});
  auto sum = ok("GET", "/realty/summary");
  // The summary covers the shop, so these figures hold only while this flat is its one booked
  // unit.
  EXPECT_EQ(sum["possessed"], 1);
  EXPECT_EQ(sum["agreedPaise"], 600'000'000);
  EXPECT_EQ(sum["billedPaise"], 600'000'000);
  EXPECT_EQ(sum["toBillPaise"], 0);
  EXPECT_EQ(ok("GET", "/realty/units?status=POSSESSED")["items"].size(), 1u);
  EXPECT_EQ(ok("GET", "/realty/units?search=mehta")["items"].size(), 1u) << "found by the buyer";
}

// The price is Rs 1,00,000.01, which gives the new schedule an odd paisa to place and stays far
// below the TDS threshold.
TEST_F(Realty, ABookingIsTakenBackOrRescheduledOnlyWhileNothingIsBilled) {
  auto id = ok("POST", "/realty/units", flat({{"agreementPaise", 10'000'001}}))["id"].get<std::string>();
  auto path = "/realty/units/" + id;
  ok("POST", path + "/book", booking(stages({10000})));
  EXPECT_EQ(send("POST", path + "/book", booking(stages({10000}))).code(), "NOT_AVAILABLE");
  // The new schedule replaces the single stage as a whole: the unit goes from one stage to three.
  ok("PUT", path + "/schedule", {{"stages", stages({3333, 3333, 3334})}});
  auto u = ok("GET", path);
  EXPECT_FALSE(u["tdsApplies"].get<bool>());
  EXPECT_EQ(u["stages"][2]["amountPaise"], 3'334'001);
  // 1 % of this stage would be 33,340 paise. It is 0 because the agreement is under the threshold.
  EXPECT_EQ(u["stages"][2]["tdsPaise"], 0);
  ok("POST", path + "/cancel-booking");
  u = ok("GET", path);
  EXPECT_EQ(u["status"], "AVAILABLE");
  // The buyer's name stays in the reply as null once the booking is taken back.
  EXPECT_TRUE(u["buyerName"].is_null());
  EXPECT_EQ(send("POST", path + "/cancel-booking").code(), "NOT_BOOKED");
}

// The same claim is sent three times: without a reason, with one by staff, and with one by the
// default login. Only the last is stored.
TEST_F(Realty, AnAffordableClaimThatBreaksTheRuleNeedsAReasonAndTheOwnerAndRolesAreChecked) {
  // 700 sq ft is 65.03 sq m: above 60, within 90 in a metropolitan city.
  json claim = flat({{"carpetSqftX100", 70000}, {"agreementPaise", 400'000'000}, {"affordable", true}});
  EXPECT_EQ(send("POST", "/realty/units", claim).code(), "AFFORDABLE_REASON_NEEDED");
  claim["affordableReason"] = "Balcony counted in the carpet area by mistake";
  EXPECT_EQ(send("POST", "/realty/units", claim, staff).status, 403) << "only the owner or an admin goes on";
  auto u = ok("POST", "/realty/units", claim);
  // The reason lets the claim through but does not make the unit qualify. The broken limit stays
  // visible on the unit, and the reason travels into the GST review text of its stages.
  EXPECT_FALSE(u["affordableQualifies"].get<bool>());
  EXPECT_EQ(u["affordableProblems"], json::array({"carpet area 65.03 sq m is above 60 sq m"}));
  ok("POST", "/realty/units/" + u["id"].get<std::string>() + "/book", booking(stages({10000})));
  auto g = ok("GET", "/realty/units/" + u["id"].get<std::string>())["stages"][0]["gst"];
  EXPECT_EQ(g["treatment"], "AFFORDABLE");
  EXPECT_NE(g.value("review", "").find("Balcony"), std::string::npos) << g;

  json metro = flat({{"carpetSqftX100", 70000}, {"agreementPaise", 400'000'000}, {"affordable", true}, {"metro", true}});
  // The metro flag is the one change to the area rule here, and with no limit broken staff can
  // save the claim without a reason.
  auto m = ok("POST", "/realty/units", metro, staff);
  EXPECT_TRUE(m["affordableQualifies"].get<bool>());
  ok("POST", "/realty/units/" + m["id"].get<std::string>() + "/book", booking(stages({10000})), staff);
  auto stage = ok("GET", "/realty/units/" + m["id"].get<std::string>())["stages"][0]["id"].get<std::string>();
  auto inv = ok("GET", "/invoices/" + ok("POST", "/realty/stages/" + stage + "/bill", json::object(), staff)["invoiceId"].get<std::string>());
  EXPECT_EQ(inv["totalPaise"], 404'000'000) << "Rs 40 lakh + GST 1%";

  EXPECT_EQ(send("POST", "/realty/units", flat({{"kind", "PLOT"}, {"affordable", true}})).status, 400) << "a plot is never affordable housing";
  EXPECT_EQ(send("POST", "/realty/units", flat({{"agreementPaise", 0}})).status, 400);
  EXPECT_EQ(send("POST", "/realty/units", flat({{"siteStateCode", "2A"}})).status, 400);
  // This login is refused writes with 403, while reading the unit gives 404, the same answer as
  // for an id that does not exist.
  auto captain = cloud->login("lakshmi@annapoorna-kitchen.example");
  EXPECT_EQ(send("POST", "/realty/units", flat(), captain).status, 403);
  EXPECT_EQ(send("GET", "/realty/units/" + m["id"].get<std::string>(), {}, captain).status, 404) << "another shop's unit is not found";
  EXPECT_EQ(send("POST", "/realty/stages/" + stage + "/bill", json::object(), captain).status, 403);
}

}  // namespace
