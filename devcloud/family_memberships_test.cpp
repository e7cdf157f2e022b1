// The memberships family over real HTTP: its month, instalment and concession arithmetic; the first
// bill a draft the cloud makes; a freeze moving a pack's end and the instalments still to bill; plan
// moves; concessions and upgrades on later bills; renewals and fees due by the shop's day; drafts
// issued in bulk once each however often they are sent; bad input refused with nothing stored; roles.
#include "server_testkit.h"
#include "family_delivery.h"
#include "family_memberships.h"

using namespace dc;
using namespace dc_test;

namespace {

// Takes only well-formed dates. The parsed result is dereferenced unchecked, so it suits the
// literals of these cases and not input that may fail to parse.
long day(const char* t) { return *deliveryDayNumber(t); }
// Turns a day number back into a date, so a failed comparison prints two readable dates rather
// than two counts.
std::string text(long n) { return deliveryDayText(n); }

// Calls the arithmetic directly, without the fixture, so no shop, plan or bill has to exist for
// it.
TEST(MembershipArithmetic, MonthsInstalmentsConcessionsAndWeekdays) {
  EXPECT_EQ(text(memberAddMonths(day("2026-01-31"), 1)), "2026-02-28");
  EXPECT_EQ(text(memberAddMonths(day("2024-01-31"), 1)), "2024-02-29");
  // Crossing the year end: November and three months is month 14, which is February of the next
  // year.
  EXPECT_EQ(text(memberAddMonths(day("2026-11-15"), 3)), "2027-02-15");
  // A negative count goes back, and the day is held inside the shorter month in the same way: 31
  // March less one month is 28 February.
  EXPECT_EQ(text(memberAddMonths(day("2026-03-31"), -1)), "2026-02-28");
  EXPECT_EQ(memberCycleMonths("QUARTERLY"), 3);
  EXPECT_EQ(memberCycleMonths("ONE_TIME"), 0);
  // 4,999.99 in three: whole rupees each, the odd paise on the first.
  auto split = memberInstalments(499999, 3, 1, day("2026-01-31"));
  // An ASSERT, not an EXPECT, because the lines below index the result and must not run on a
  // shorter list.
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[0].amountPaise + split[1].amountPaise + split[2].amountPaise, 499999);
  // A third of 499999 is 166666 paise, cut down to the whole rupee: 166600. The first instalment
  // then takes what the other two leave, 499999 - 2 x 166600 = 166799.
  EXPECT_EQ(split[1].amountPaise, 166600);
  EXPECT_EQ(split[0].amountPaise, 166799);
  EXPECT_EQ(text(split[1].dueOn), "2026-02-28");
  // Each due day is counted from the start day, not from the instalment before it. Stepping on
  // from 28 February would give 28 March and lose the month end.
  EXPECT_EQ(text(split[2].dueOn), "2026-03-31");
  // 1250 basis points are 12.5 %: 18750 off 150000 leaves 131250.
  EXPECT_EQ(memberFeeAfterConcession(150000, 1250, 0), 131250);
  EXPECT_EQ(memberFeeAfterConcession(99999, 5000, 0), 49999);  // half of 999.99 rounds to 500.00 off
  // The share alone already takes the whole fee, so the further 5000 paise would make it negative.
  // The result stops at 0.
  EXPECT_EQ(memberFeeAfterConcession(100000, 10000, 5000), 0);
  // 30 of 90 days are left, so the credit is a third of the fee: 300000 x 30 / 90 = 100000.
  EXPECT_EQ(memberUnusedCredit(300000, 90, 30), 100000);
  EXPECT_EQ(memberUnusedCredit(300000, 90, 0), 0);
  // More days left than the pack is long, as after a freeze, must not be worth more than was
  // charged. 120 days of a 90-day pack give the full fee and no more.
  EXPECT_EQ(memberUnusedCredit(300000, 90, 120), 300000);
  // The desk's week runs 0 (Monday) to 6 (Sunday), one less than the delivery round's.
  EXPECT_EQ(memberWeekday(day("2026-12-14")), 0);
  EXPECT_EQ(memberWeekday(day("2026-12-20")), 6);
  EXPECT_EQ(memberWeekday(day("2026-12-20")), deliveryWeekday(day("2026-12-20")) - 1);
}

// Drives the family through HTTP as the owner of biz_ganesh unless another token is given. The
// helpers create what a case needs through the same routes that the cases check, and go to the
// store directly only for cleaning up and counting.
class Memberships : public Devcloud {
 protected:
  // For calls that must succeed; a call expected to be refused goes through cloud->post or
  // cloud->call, so its status can be checked. An empty token means the owner's.
  static json ok(const std::string& method, const std::string& path, const json& body = json::object(), const std::string& token = "") {
    auto r = cloud->call(method, path, method == "GET" ? "" : dumpJson(body), token.empty() ? owner : token);
    // A failed EXPECT does not stop the case, so the data of a refused call is still returned and
    // later checks may fail as a result. The first failure printed, with its raw answer, is the
    // one to read.
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << " " << r.raw;
    return r.data();
  }
  // Sets the day the memberships family takes as today, so the expected dates do not depend on
  // when the tests run. The ASSERT leaves only this helper; the calling case carries on.
  static void setToday(const std::string& d) {
    auto r = cloud->control({{"action", "membershipsToday"}, {"shopId", "biz_ganesh"}, {"day", d}});
    ASSERT_EQ(r.status, 200) << r.raw;
  }
  // Each case starts with no plans, enrolments or classes, on 1 June 2026.
  void SetUp() override {
    {
      // The store is reached from the test's own thread here, so the app's lock is held. The block
      // ends before setToday makes its request: the lock can be taken again only by the thread
      // holding it, and a handler needing it elsewhere would wait.
      std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
      // Clearing memberNumbers makes each case count its gym members from GYM-0001 again.
      // Invoices, contacts and member roles are not cleared, so a case must not rely on their
      // totals and must put back a role it changes.
      for (auto kind : {"feePlans", "enrolments", "enrolmentClasses", "memberNumbers"})
        for (auto& d : cloud->app().listDocs(kind, "biz_ganesh")) cloud->app().deleteDoc(kind, "biz_ganesh", d["id"]);
    }
    setToday("2026-06-01");
  }
  // Makes a new service item on each call. Its price of 100000 differs from the plans' prices, so
  // a bill line of 150000 or 900000 shows that the fee came from the plan.
  static std::string service() {
    return ok("POST", "/service-items", {{"name", "Gym fee"}, {"sacCode", "999723"}, {"sellingPricePaise", 100000}, {"defaultGstRateBps", 1800}})["id"];
  }
  // The default is a 90-day pack of 300000 paise, the figures most of the worked dates and amounts
  // below rest on.
  static std::string plan(json extra = json::object()) {
    json body = {{"name", "3-month pack"}, {"section", "gym"}, {"serviceItemId", service()}, {"pricePaise", 300000},
                 {"cycle", "QUARTERLY"}, {"durationDays", 90}};
    // Keys in extra replace the defaults. Leaving a key out keeps its default, so a plan without a
    // length has to pass durationDays as null.
    body.update(extra);
    return ok("POST", "/fee-plans", body)["id"];
  }
  // The start stays 1 June 2026 whatever setToday was given; a case needing another start passes
  // startOn in extra.
  static std::string enrol(const std::string& planId, json extra = json::object(), const std::string& name = "Asha Patel") {
    json body = {{"contactId", newContact(name)["id"]}, {"feePlanId", planId}, {"startOn", "2026-06-01"}};
    body.update(extra);
    return ok("POST", "/enrolments", body)["id"];
  }
  static json invoice(const std::string& id) { return ok("GET", "/invoices/" + id); }
  // Counts the stored documents themselves rather than asking a route, so a refused request that
  // had still saved something would show up.
  static size_t stored(const char* kind) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return cloud->app().listDocs(kind, "biz_ganesh").size();
  }
  // The first due day equals the default start of enrol, and the amounts must add up to the plan's
  // price. The refusal case further down breaks these rules one at a time.
  static json instalments(int64_t a, int64_t b, int64_t c) {
    return {{{"dueOn", "2026-06-01"}, {"amountPaise", a}}, {{"dueOn", "2026-07-01"}, {"amountPaise", b}}, {{"dueOn", "2026-08-01"}, {"amountPaise", c}}};
  }
};

TEST_F(Memberships, TheFirstBillIsADraftOfThePackAndTheJoiningFeeAndGymMembersAreNumbered) {
  auto joining = service();
  // The joining fee has a service item of its own, so it makes a separate line on the first bill.
  auto p = plan({{"joiningServiceItemId", joining}, {"joiningFeePaise", 50000}});
  auto a = ok("GET", "/enrolments/" + enrol(p));
  EXPECT_EQ(a["status"], "ACTIVE");
  EXPECT_EQ(a["billingMode"], "pack");
  // The first day counts as one of the 90: 30 in June, 31 in July and 29 in August.
  EXPECT_EQ(a["validTill"], "2026-08-29");  // 90 days from 1 June
  EXPECT_EQ(a["tradeFields"]["memberNo"], "GYM-0001");
  ASSERT_EQ(a["bills"].size(), 1u);
  EXPECT_EQ(a["bills"][0]["kind"], "JOIN");
  EXPECT_EQ(a["bills"][0]["status"], "DRAFT");
  // A draft holds no invoice number; it has one once it is issued, as the bulk issue case shows.
  EXPECT_TRUE(a["bills"][0]["invoiceNumber"].is_null());
  auto inv = invoice(a["bills"][0]["id"]);
  EXPECT_EQ(inv["status"], "DRAFT");
  // The pack and the joining fee share one bill, one line each.
  EXPECT_EQ(inv["lines"].size(), 2u);
  auto b = ok("GET", "/enrolments/" + enrol(p, json::object(), "Ravi Shah"));
  EXPECT_EQ(b["tradeFields"]["memberNo"], "GYM-0002");
  auto plans = ok("GET", "/fee-plans?page=1&limit=100");
  EXPECT_EQ(plans["items"][0]["enrolled"], 2);
  EXPECT_EQ(plans["items"][0]["billingMode"], "pack");
}

TEST_F(Memberships, ASecondEnrolmentOfThePayerOnThePlanIsAskedAboutFirst) {
  auto p = plan();
  auto contact = newContact("Asha Patel")["id"];
  json body = {{"contactId", contact}, {"feePlanId", p}, {"startOn", "2026-06-01"}};
  ok("POST", "/enrolments", body);
  // The same body is sent again unchanged. The 409 carries a code that tells this question apart
  // from other conflicts, and nothing is stored until the answer comes back as confirmDuplicate.
  auto again = cloud->post("/enrolments", body, owner);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.body["details"]["code"], "ALREADY_ENROLLED");
  EXPECT_EQ(stored("enrolments"), 1u);
  body["confirmDuplicate"] = true;
  ok("POST", "/enrolments", body);
  EXPECT_EQ(stored("enrolments"), 2u);
}

TEST_F(Memberships, AFreezeAddsItsDaysToAPackAndMovesTheInstalmentsNotYetBilled) {
  auto p = plan();
  auto id = enrol(p, {{"instalments", instalments(100000, 100000, 100000)}});
  auto list = ok("GET", "/enrolments/" + id + "/instalments");
  EXPECT_EQ(list["count"], 3);
  EXPECT_EQ(list["items"][0]["state"], "BILLED");
  EXPECT_EQ(list["billedPaise"], 100000);
  // With instalments agreed, the first bill asks for the first instalment only, not for the pack's
  // 300000.
  EXPECT_EQ(invoice(ok("GET", "/enrolments/" + id)["bills"][0]["id"])["lines"][0]["unitPricePaise"], 100000);

  setToday("2026-06-10");
  EXPECT_EQ(cloud->post("/enrolments/" + id + "/pause", {{"until", "2026-06-10"}}, owner).status, 400);  // not after today
  // A freeze from 10 to 20 June is worth 10 days: the end moves from 29 August to 8 September, and
  // the unbilled instalments from 1 July and 1 August to the 11th of each month.
  ok("POST", "/enrolments/" + id + "/pause", {{"until", "2026-06-20"}, {"reason", "Knee surgery"}});
  auto paused = ok("GET", "/enrolments/" + id);
  EXPECT_EQ(paused["status"], "PAUSED");
  EXPECT_EQ(paused["pausedOn"], "2026-06-10");
  // A frozen membership cannot be renewed; it has to be running again first.
  EXPECT_EQ(cloud->post("/enrolments/" + id + "/renew", json::object(), owner).status, 409);
  setToday("2026-06-20");  // the freeze ends by itself on its day
  auto back = ok("GET", "/enrolments/" + id);
  EXPECT_EQ(back["status"], "ACTIVE");
  EXPECT_EQ(back["validTill"], "2026-09-08");
  auto moved = ok("GET", "/enrolments/" + id + "/instalments");
  EXPECT_EQ(moved["items"][1]["dueOn"], "2026-07-11");
  EXPECT_EQ(moved["items"][2]["dueOn"], "2026-08-11");

  // Resumed by hand after 5 days: 5 more.
  ok("POST", "/enrolments/" + id + "/pause", json::object());
  // This second freeze was given no end day, so it lasts until the resume. From 20 to 25 June is 5
  // days, added to the end already moved: 8 September becomes 13 September.
  setToday("2026-06-25");
  ok("POST", "/enrolments/" + id + "/resume");
  EXPECT_EQ(ok("GET", "/enrolments/" + id)["validTill"], "2026-09-13");

  // Instalments are billed in order only.
  EXPECT_EQ(cloud->post("/enrolments/" + id + "/instalments/3/bill", json::object(), owner).status, 409);
  // An instalment may be billed ahead of its due day: it is 25 June, and this one falls due in
  // July.
  ok("POST", "/enrolments/" + id + "/instalments/2/bill");
  auto after = ok("GET", "/enrolments/" + id + "/instalments");
  EXPECT_EQ(after["items"][1]["state"], "BILLED");
  EXPECT_EQ(after["items"][2]["state"], "UPCOMING");
  EXPECT_EQ(ok("GET", "/enrolments/" + id)["bills"][1]["kind"], "INSTALMENT");
}

TEST_F(Memberships, InstalmentsThatDoNotAddUpOrRunOutOfOrderAreRefusedAndNothingIsStored) {
  auto p = plan();
  auto contact = newContact("Asha Patel")["id"];
  // Each plan breaks one rule: the amounts come to 290000 instead of 300000; the first is due a
  // day after the start; the second is due before the first; and a single instalment is no split
  // at all.
  for (auto plan_ : {instalments(100000, 100000, 90000),
                     json{{{"dueOn", "2026-06-02"}, {"amountPaise", 150000}}, {{"dueOn", "2026-07-01"}, {"amountPaise", 150000}}},
                     json{{{"dueOn", "2026-06-01"}, {"amountPaise", 150000}}, {{"dueOn", "2026-05-01"}, {"amountPaise", 150000}}},
                     json{{{"dueOn", "2026-06-01"}, {"amountPaise", 300000}}}}) {
    auto r = cloud->post("/enrolments", {{"contactId", contact}, {"feePlanId", p}, {"startOn", "2026-06-01"}, {"instalments", plan_}}, owner);
    EXPECT_TRUE(r.status == 400 || r.status == 422) << r.raw;
  }
  EXPECT_EQ(stored("enrolments"), 0u);
  // The preview works out a split without storing one. From 31 January the second instalment lands
  // on 28 February, the same month-end rule as in the arithmetic case.
  auto preview = ok("GET", "/fee-plans/" + p + "/instalments/preview?count=3&gapMonths=1&startOn=2026-01-31");
  EXPECT_EQ(preview["totalPaise"], 300000);
  EXPECT_EQ(preview["items"][1]["dueOn"], "2026-02-28");
}

TEST_F(Memberships, RenewingAPackStartsTheDayAfterItEndsOrTodayOnceItHasRunOut) {
  auto id = enrol(plan());
  setToday("2026-08-29");  // the renewal day
  auto due = ok("GET", "/enrolments/due?days=7");
  ASSERT_EQ(due["items"].size(), 1u);
  // 0 days left is the last valid day, not yet expired.
  EXPECT_EQ(due["items"][0]["daysLeft"], 0);
  // Renewed while still valid, the new 90 days begin on 30 August: 2 in August, 30 in September,
  // 31 in October and 27 in November. No paid day is lost by renewing early.
  EXPECT_EQ(ok("POST", "/enrolments/" + id + "/renew")["validTill"], "2026-11-27");
  EXPECT_TRUE(ok("GET", "/enrolments/due?days=7")["items"].empty());
  setToday("2027-01-10");
  auto gone = ok("GET", "/enrolments/" + id);
  EXPECT_EQ(gone["status"], "EXPIRED");
  // Days since the end are given as a negative number: 27 November to 10 January is 3 + 31 + 10 =
  // 44. An ended pack stays on the due list for a while so that it can be followed up.
  EXPECT_EQ(ok("GET", "/enrolments/due?days=7")["items"][0]["daysLeft"], -44);
  EXPECT_EQ(cloud->post("/enrolments/" + id + "/pause", json::object(), owner).status, 409);
  // Once the pack has run out, the new one begins today, so the 44 days of the gap are not
  // charged. 90 days from 10 January end on 9 April.
  EXPECT_EQ(ok("POST", "/enrolments/" + id + "/renew")["validTill"], "2027-04-09");
  setToday("2027-06-10");  // more than 60 days after it ended
  EXPECT_TRUE(ok("GET", "/enrolments/due?days=30")["items"].empty());
  // The window is not a free number: 7 and 30 are accepted above, 10 is refused.
  EXPECT_EQ(cloud->call("GET", "/enrolments/due?days=10", "", owner).status, 400);
}

TEST_F(Memberships, APlanChangeWaitsForItsDayAndAConcessionPricesLaterBills) {
  // A null durationDays takes away the 90 days of the default plan, which makes this a recurring
  // fee with a next due day instead of a pack with an end.
  auto monthly = plan({{"name", "Monthly"}, {"cycle", "MONTHLY"}, {"durationDays", nullptr}, {"pricePaise", 150000}});
  auto bigger = plan({{"name", "Monthly plus"}, {"cycle", "MONTHLY"}, {"durationDays", nullptr}, {"pricePaise", 200000}});
  auto id = enrol(monthly);
  auto e = ok("GET", "/enrolments/" + id);
  EXPECT_EQ(e["billingMode"], "recurring");
  EXPECT_EQ(e["nextDueOn"], "2026-07-01");
  EXPECT_EQ(cloud->post("/enrolments/" + id + "/change-plan", {{"feePlanId", bigger}, {"effectiveOn", "2026-05-01"}}, owner).status, 400);
  ok("POST", "/enrolments/" + id + "/change-plan", {{"feePlanId", bigger}, {"effectiveOn", "2026-08-01"}});
  // Until its day comes, the new plan is only noted as pending, and bills go on using the old one.
  EXPECT_EQ(ok("GET", "/enrolments/" + id)["pendingPlanName"], "Monthly plus");
  ok("POST", "/enrolments/" + id + "/concession", {{"kind", "SCHOLAR"}, {"bps", 1000}, {"paise", 0}});
  // In turn: a concession that takes nothing off, a share above 10000 basis points, which is more
  // than the whole fee, and a kind that is not known.
  for (auto bad : {json{{"kind", "SCHOLAR"}, {"bps", 0}, {"paise", 0}}, json{{"kind", "SCHOLAR"}, {"bps", 10050}}, json{{"kind", "GIFT"}, {"bps", 100}}})
    EXPECT_EQ(cloud->post("/enrolments/" + id + "/concession", bad, owner).status, 400) << bad.dump();
  ok("POST", "/enrolments/" + id + "/renew");  // July, still the old plan, 10 % off
  // Today is still 1 June. What decides the plan is the period being billed, not the day of
  // billing: this bill is for 1 August, the day the change takes effect.
  ok("POST", "/enrolments/" + id + "/renew");  // August, the new plan
  auto after = ok("GET", "/enrolments/" + id);
  ASSERT_EQ(after["bills"].size(), 3u);
  EXPECT_EQ(invoice(after["bills"][0]["id"])["lines"][0]["unitPricePaise"], 150000);  // made before the concession
  // 10 % off each plan's own price: 150000 becomes 135000 for July, and 200000 becomes 180000 for
  // August.
  EXPECT_EQ(invoice(after["bills"][1]["id"])["lines"][0]["unitPricePaise"], 135000);
  EXPECT_EQ(invoice(after["bills"][2]["id"])["lines"][0]["unitPricePaise"], 180000);
  EXPECT_EQ(after["feePlanId"], bigger);
  // Billing the first period of the new plan completes the move, so nothing may stay pending or
  // the change would be announced again.
  EXPECT_TRUE(after["pendingPlanId"].is_null());
  EXPECT_EQ(after["nextDueOn"], "2026-09-01");
  // An empty body removes the concession.
  ok("POST", "/enrolments/" + id + "/concession", json::object());
  EXPECT_TRUE(ok("GET", "/enrolments/" + id)["concession"].is_null());
}

TEST_F(Memberships, AnUpgradeTakesTheUnusedDaysOffTheNewPacksBill) {
  auto small = plan();
  auto big = plan({{"name", "Year pack"}, {"cycle", "YEARLY"}, {"durationDays", 360}, {"pricePaise", 1000000}});
  auto id = enrol(small);
  // The pack ends on 29 August and today counts as unused, so 1 day of July and 29 of August are
  // left. The credit is 300000 x 30 / 90 = 100000.
  setToday("2026-07-31");  // 30 of 90 days left
  EXPECT_EQ(ok("POST", "/enrolments/" + id + "/upgrade", {{"feePlanId", big}})["creditPaise"], 100000);
  auto e = ok("GET", "/enrolments/" + id);
  // The new pack starts today and not after the old one's end, since the old days have been
  // credited. 360 days counting 31 July end on 25 July 2027.
  EXPECT_EQ(e["validTill"], "2027-07-25");
  // The credit lowers the price on the bill line itself: 1000000 - 100000 = 900000.
  EXPECT_EQ(invoice(e["bills"][1]["id"])["lines"][0]["unitPricePaise"], 900000);
  EXPECT_EQ(cloud->post("/enrolments/" + id + "/upgrade", {{"feePlanId", big}}, owner).status, 422);  // the plan it is on
}

TEST_F(Memberships, DraftsAreIssuedInBulkOnceEachWhateverTheRetries) {
  auto p = plan();
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) enrol(p, json::object(), "Member " + std::to_string(i));
  auto fees = ok("GET", "/enrolments/fees-due");
  ASSERT_EQ(fees["drafts"].size(), 3u);
  json batch = json::array();
  for (auto& d : fees["drafts"]) batch.push_back(d["invoiceId"]);
  // An id the shop does not have must fail by itself and not hold back the three good drafts in
  // the same request.
  batch.push_back("in_not_ours");
  // Taken as a starting count because invoices of earlier cases are still in the store. Issuing
  // must change drafts in place and add no invoice.
  size_t bills = stored("invoices");
  auto first = ok("POST", "/enrolments/issue-drafts", {{"invoiceIds", batch}});
  EXPECT_EQ(first["issued"], 3);
  ASSERT_EQ(first["failed"].size(), 1u);
  EXPECT_EQ(first["failed"][0]["invoiceId"], "in_not_ours");
  // Sending the same batch again stands for a retry after a lost answer. Drafts already issued are
  // reported as such and keep their invoices.
  auto again = ok("POST", "/enrolments/issue-drafts", {{"invoiceIds", batch}});
  EXPECT_EQ(again["issued"], 0);
  EXPECT_EQ(again["alreadyIssued"], 3);
  EXPECT_EQ(stored("invoices"), bills);
  std::set<std::string> numbers;
  // A set drops repeats, so three entries prove three different numbers. The unknown id is left
  // out because fetching it would fail.
  for (auto& id : batch) if (id != "in_not_ours") numbers.insert(invoice(id)["invoiceNumber"].get<std::string>());
  EXPECT_EQ(numbers.size(), 3u);
  auto now = ok("GET", "/enrolments/fees-due");
  // Once issued, a bill leaves the drafts and is listed among the fees owed instead.
  EXPECT_TRUE(now["drafts"].empty());
  EXPECT_EQ(now["items"].size(), 3u);
  EXPECT_EQ(now["byClass"][0]["count"], 3);
  json tooMany = json::array();
  for (int i = 0; i < 26; ++i) tooMany.push_back("x" + std::to_string(i));
  EXPECT_EQ(cloud->post("/enrolments/issue-drafts", {{"invoiceIds", tooMany}}, owner).status, 400);
}

TEST_F(Memberships, PlansClassesAndAreasAreCheckedAsTheFormChecksThem) {
  auto svc = service();
  json base = {{"name", "Term 1"}, {"section", "coaching"}, {"serviceItemId", svc}, {"pricePaise", 500000}, {"cycle", "ONE_TIME"}};
  auto onlyEnd = base;
  // A term needs both its ends; a last day without a first is refused.
  onlyEnd["termTill"] = "2026-09-30";
  EXPECT_EQ(cloud->post("/fee-plans", onlyEnd, owner).status, 400);
  auto monthlySessions = base;
  // Counted sessions are refused on a monthly gym fee, while the pack in the sessions case takes
  // them.
  monthlySessions.update({{"section", "gym"}, {"cycle", "MONTHLY"}, {"sessions", 10}});
  EXPECT_EQ(cloud->post("/fee-plans", monthlySessions, owner).status, 400);
  auto joiningNoFee = base;
  // A joining item without a joining fee leaves nothing to charge for it.
  joiningNoFee["joiningServiceItemId"] = svc;
  EXPECT_EQ(cloud->post("/fee-plans", joiningNoFee, owner).status, 400);
  EXPECT_EQ(stored("feePlans"), 0u);
  auto term = base;
  // When a plan has term dates they decide its length, so the 30 days sent along are dropped and
  // read back as null.
  term.update({{"termFrom", "2026-06-01"}, {"termTill", "2026-09-30"}, {"durationDays", 30}});
  auto id = ok("POST", "/fee-plans", term)["id"].get<std::string>();
  auto got = ok("GET", "/fee-plans")["items"][0];
  EXPECT_TRUE(got["durationDays"].is_null());
  EXPECT_EQ(got["billingMode"], "once");
  setToday("2026-10-05");
  // The term ended on 30 September, so nobody can join it from 5 October. The next enrolment is
  // accepted, as its start of 1 July lies within the term, though it reads as expired at once.
  EXPECT_EQ(cloud->post("/enrolments", {{"contactId", newContact("Late")["id"]}, {"feePlanId", id}, {"startOn", "2026-10-05"}}, owner).status, 422);
  auto e = ok("GET", "/enrolments/" + enrol(id, {{"startOn", "2026-07-01"}, {"tradeFields", {{"classBatch", "Std 12 Sci"}}}}));
  EXPECT_EQ(e["validTill"], "2026-09-30");
  EXPECT_EQ(e["status"], "EXPIRED");

  auto k = ok("POST", "/enrolment-classes", {{"name", " Std 12 Sci "}});
  // Class names are matched without regard to outer spaces or capitals, so this gives back the
  // class already there instead of a second one.
  EXPECT_EQ(ok("POST", "/enrolment-classes", {{"name", "std 12 sci"}})["id"], k["id"]);
  ok("POST", "/enrolment-classes", {{"name", "Ward 4"}, {"section", "subscription"}});
  auto classes = ok("GET", "/enrolment-classes");
  // Ward 4 belongs to the subscription section and shows only when that section is asked for.
  ASSERT_EQ(classes["items"].size(), 1u);
  // The student was enrolled before the class was created, so the count comes from matching the
  // enrolment's classBatch text with the class name.
  EXPECT_EQ(classes["items"][0]["students"], 1);
  ok("PATCH", "/enrolment-classes/" + k["id"].get<std::string>(), {{"isActive", false}});
  EXPECT_TRUE(ok("GET", "/enrolment-classes?activeOnly=true")["items"].empty());
  EXPECT_EQ(ok("GET", "/enrolment-classes?section=subscription")["items"][0]["name"], "Ward 4");
}

TEST_F(Memberships, TheLedgerAndFeeCertificateCountIssuedBillsAndTheirPayments) {
  auto id = enrol(plan());
  auto bill = ok("GET", "/enrolments/" + id)["bills"][0]["id"].get<std::string>();
  auto draftLedger = ok("GET", "/enrolments/" + id + "/ledger");
  // A draft is not owed yet: it appears as a row marked draft but adds nothing to the billed sum.
  EXPECT_EQ(draftLedger["billedPaise"], 0);
  EXPECT_TRUE(draftLedger["rows"][0]["draft"].get<bool>());
  ok("POST", "/enrolments/issue-drafts", {{"invoiceIds", {bill}}});
  auto inv = invoice(bill);
  auto contact = inv["contactId"];
  auto pay = ok("POST", "/payments", {{"contactId", contact}, {"amountPaise", 100000}, {"source", "UPI"}});
  // Recording a payment does not tie it to a bill here; the allocation does that, and the ledger's
  // paid sum is checked only after it.
  ok("POST", "/payments/" + pay["id"].get<std::string>() + "/allocate", {{"allocations", {{{"invoiceId", bill}, {"amountPaise", 100000}}}}});
  auto ledger = ok("GET", "/enrolments/" + id + "/ledger");
  EXPECT_EQ(ledger["billedPaise"], inv["totalPaise"]);
  EXPECT_EQ(ledger["paidPaise"], 100000);
  EXPECT_EQ(ledger["duePaise"], inv["totalPaise"].get<int64_t>() - 100000);
  auto today = cloud->app().todayIst();
  // The payment was sent without a date, so the range is wide enough to hold whichever day it was
  // recorded on. The later range of 2020 to 2021 shows that the dates do filter.
  auto cert = ok("GET", "/enrolments/" + id + "/fee-certificate?from=2026-04-01&to=2099-03-31");
  ASSERT_EQ(cert["payments"].size(), 1u);
  EXPECT_EQ(cert["payments"][0]["billNumber"], inv["invoiceNumber"]);
  EXPECT_EQ(cert["totalPaidPaise"], 100000);
  EXPECT_EQ(cert["stillOwedPaise"], ledger["duePaise"]);
  EXPECT_TRUE(ok("GET", "/enrolments/" + id + "/fee-certificate?from=2020-04-01&to=2021-03-31")["payments"].empty());
  (void)today;
}

TEST_F(Memberships, OnlyMembersWithTheBillingBoxesChangeEnrolmentsAndCancellingNeedsAReason) {
  auto id = enrol(plan());
  // Spaces alone do not count as a reason.
  EXPECT_EQ(cloud->post("/enrolments/" + id + "/cancel", {{"reason", "  "}}, owner).status, 400);
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    // The role is written straight to the members table, under the app's lock, before the login
    // below, so that session belongs to a viewer.
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id=? AND shop_id='biz_ganesh'", {std::string("viewer"), std::string("usr_kiran")});
  }
  auto viewer = cloud->login(STAFF);
  EXPECT_EQ(cloud->call("GET", "/enrolments/" + id, "", viewer).status, 200);
  EXPECT_EQ(cloud->post("/enrolments/" + id + "/cancel", {{"reason", "Moved away"}}, viewer).status, 403);
  EXPECT_EQ(cloud->post("/enrolments/issue-drafts", {{"invoiceIds", {"x"}}}, viewer).status, 403);
  EXPECT_EQ(cloud->post("/fee-plans", {{"name", "x"}}, viewer).status, 403);
  // Without a token the answer is 401, not the 403 given to a member who is known but lacks the
  // right.
  EXPECT_EQ(cloud->call("GET", "/enrolments", "").status, 401);
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    // SetUp does not reset members, so the staff role is put back here; otherwise later cases
    // would find this user still a viewer.
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id=? AND shop_id='biz_ganesh'", {std::string("staff"), std::string("usr_kiran")});
  }
  ok("POST", "/enrolments/" + id + "/cancel", {{"reason", "Moved away"}});
  auto e = ok("GET", "/enrolments/" + id);
  EXPECT_EQ(e["status"], "CANCELLED");
  EXPECT_EQ(cloud->post("/enrolments/" + id + "/renew", json::object(), owner).status, 409);
  // A cancelled enrolment is still counted but is left out of the list unless asked for.
  EXPECT_EQ(ok("GET", "/enrolments")["counts"]["CANCELLED"], 1);
  EXPECT_TRUE(ok("GET", "/enrolments")["items"].empty());
}

TEST_F(Memberships, SessionsAreTickedOnceADayUnlessAskedAndAttendanceIsKeptOncePerDay) {
  auto id = enrol(plan({{"sessions", 2}}));
  EXPECT_EQ(ok("GET", "/enrolments/" + id)["sessionsLeft"], 2);
  ok("POST", "/enrolments/" + id + "/sessions", {{"note", "Legs"}});
  auto twice = cloud->post("/enrolments/" + id + "/sessions", json::object(), owner);
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(twice.body["details"]["code"], "SESSION_ALREADY_TODAY");
  ok("POST", "/enrolments/" + id + "/sessions", {{"confirmDuplicate", true}});
  // confirmDuplicate answers only the question about a second session on one day; it does not get
  // past a used-up count.
  EXPECT_EQ(cloud->post("/enrolments/" + id + "/sessions", {{"confirmDuplicate", true}}, owner).status, 409);  // none left
  auto e = ok("GET", "/enrolments/" + id);
  EXPECT_EQ(e["sessionsLeft"], 0);
  // Undoing a tick gives its session back, so 0 left becomes 1.
  ok("POST", "/enrolments/" + id + "/sessions/" + e["sessions"][0]["id"].get<std::string>() + "/undo");
  EXPECT_EQ(ok("GET", "/enrolments/" + id)["sessionsLeft"], 1);
  // Marking the same day twice keeps one record. With 30 May added below the count is 2, and the
  // newest day is listed first.
  for (int i = 0; i < 2; ++i) ok("POST", "/enrolments/" + id + "/attendance");
  ok("POST", "/enrolments/" + id + "/attendance", {{"day", "2026-05-30"}});
  // Attendance may be entered for a past day but not for tomorrow.
  EXPECT_EQ(cloud->post("/enrolments/" + id + "/attendance", {{"day", "2026-06-02"}}, owner).status, 400);
  auto seen = ok("GET", "/enrolments/" + id + "/attendance");
  EXPECT_EQ(seen["count"], 2);
  EXPECT_EQ(seen["items"][0]["day"], "2026-06-01");
  // A photo has to be an image data URL; text of another scheme is refused, while the PNG below is
  // stored and read back unchanged.
  EXPECT_EQ(cloud->call("PUT", "/enrolments/" + id + "/photo", dumpJson(json{{"imageDataUrl", "javascript:alert(1)"}}), owner).status, 400);
  ok("PUT", "/enrolments/" + id + "/photo", {{"imageDataUrl", "data:image/png;base64,iVBORw0KGgo="}});
  EXPECT_EQ(ok("GET", "/enrolments/" + id)["photo"], "data:image/png;base64,iVBORw0KGgo=");
}

}  // namespace
