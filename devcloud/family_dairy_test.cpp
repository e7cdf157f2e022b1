// The dairy family over real HTTP: milk priced by the rate chart to the paisa, a ten-day cycle that
// pays each farmer his milk less the dues taken back and is made once however often it is asked,
// bad input refused with nothing stored, and the roles.
#include "server_testkit.h"
#include "family_dairy.h"

using namespace dc;
using namespace dc_test;

namespace {

// Fixture for the tests below: it wraps the HTTP calls so that each test shows only the fields it
// is about. The helpers are static and work on the shared cloud, acting as the owner unless a test
// calls cloud itself.
class Dairy : public Devcloud {
 protected:
  // Sends a call that must succeed and returns its data. EXPECT_TRUE records a failure without
  // stopping, so after a refused call the test runs on with whatever data came back; calls meant
  // to be refused go through cloud directly.
  static json ok(const std::string& method, const std::string& path, const json& body = json::object()) {
    auto r = cloud->call(method, path, method == "GET" ? "" : dumpJson(body), owner);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << " " << r.raw;
    return r.data();
  }
  // The contact is made with type VENDOR, and its id is what collections and dues take as
  // farmerContactId.
  static std::string farmer(const std::string& name) {
    auto r = cloud->post("/contacts", {{"displayName", name}, {"type", "VENDOR"}, {"stateCode", "24"}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"];
  }
  // Records one collection, of cow milk by default. Fields in extra are merged last and so win:
  // {"milkType", "BUFFALO"} replaces COW, and ratePaise adds a typed rate.
  static json milk(const std::string& f, const std::string& day, const std::string& shift, int64_t ml, int64_t fat, int64_t snf, json extra = json::object()) {
    json body = {{"farmerContactId", f}, {"collectedOn", day}, {"shift", shift}, {"milkType", "COW"}, {"litresMl", ml}, {"fatTenths", fat}, {"snfTenths", snf}};
    body.update(extra);
    return ok("POST", "/dairy/collections", body);
  }
  // Counts documents in the app itself rather than through a route, so a refused request that
  // still left something behind would show. The lock is needed because the server answers HTTP
  // from the same app.
  static size_t stored(const char* kind) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return cloud->app().listDocs(kind, "biz_ganesh").size();
  }
  static std::string today() { return cloud->app().todayIst(); }
  // A price of 0 leaves that milk unpriced: the buffalo quote below answers priced false, and a
  // buffalo collection then needs a typed rate.
  static json prices() { return {{"cowFatPaise", 65000}, {"cowSnfPaise", 43000}, {"buffaloFatPaise", 0}, {"buffaloSnfPaise", 0}}; }
};

TEST(DairyArithmetic, ARateIsTheFatAndSnfOfALitreOf103KgAtTheChartsPrices) {
  // 4.5 % fat and 8.5 % SNF at Rs 650 and Rs 430 a kg: 1.03 x (0.045 x 650 + 0.085 x 430) = Rs 67.772 -> 67.77.
  EXPECT_EQ(dairyRatePaise(45, 85, 65000, 43000), 6777);
  // 1.03 x 0.010 x 100000 = 1030 paise, with no rounding and nothing from SNF.
  EXPECT_EQ(dairyRatePaise(10, 0, 100000, 0), 1030);      // 1 % fat at Rs 1,000: Rs 10.30 exactly
  EXPECT_EQ(dairyRatePaise(1, 1, 1, 1), 0);              // 0.000206 paise
  EXPECT_EQ(dairyRatePaise(150, 150, 2000000, 2000000), 618000);  // the largest chart: Rs 6,180 a litre
  // 12500 x 6777 / 1000 = 84712.5, an exact half, so this line fails if halves are cut off or
  // rounded down.
  EXPECT_EQ(dairyAmountPaise(12500, 6777), 84713);         // 12.5 litres: Rs 847.125 -> 847.13 (half up)
  EXPECT_EQ(dairyAmountPaise(1, 499), 0);
  // The product before dividing by 1000 is 1,236,000,000,000, far beyond 32 bits, so the
  // arithmetic has to stay in int64_t throughout.
  EXPECT_EQ(dairyAmountPaise(2000000, 618000), 1236000000);
}

TEST_F(Dairy, ACyclePaysEachFarmerByTheRateChartLessHisDuesAndIsMadeOnce) {
  ok("PUT", "/dairy/settings", prices());
  auto ram = farmer("Ram Bharwad"), lakhu = farmer("Lakhu Rabari");
  // The quote must give the same rate and amount as the stored collection below, since both use
  // 12.5 litres at fat 4.5 and SNF 8.5.
  auto q = ok("GET", "/dairy/quote?milkType=COW&fatTenths=45&snfTenths=85&litresMl=12500");
  EXPECT_EQ(q["priced"], true);
  EXPECT_EQ(q["ratePaise"], 6777);
  EXPECT_EQ(q["amountPaise"], 84713);
  EXPECT_EQ(ok("GET", "/dairy/quote?milkType=BUFFALO&fatTenths=65&snfTenths=90&litresMl=1000")["priced"], false);

  // Read once and used for the collections, the cycle and the paidOn check, so they all speak of
  // the same day.
  std::string day = today();
  auto a = milk(ram, day, "AM", 12500, 45, 85);
  EXPECT_EQ(a["amountPaise"], 84713);
  milk(ram, day, "PM", 10250, 41, 83);                                    // rate 1.03 x (26.65 + 35.69) = 64.2102 -> 64.21; x 10.25 = 658.1525 -> 658.15
  milk(lakhu, day, "AM", 20000, 70, 90, {{"milkType", "BUFFALO"}, {"ratePaise", 7250}});  // buffalo is not priced: his typed rate
  milk(lakhu, day, "PM", 5000, 40, 80, {{"ratePaise", 1}});              // cow is priced: a typed rate does not count
  auto voided = milk(lakhu, day, "PM", 9000, 40, 80);
  // The voided 9 litres must vanish from every sum that follows: the day counts 4 entries, and
  // 12500 + 10250 + 20000 + 5000 = 47750 ml.
  ok("POST", "/dairy/collections/" + voided["id"].get<std::string>() + "/void", {{"reason", "typed twice"}});

  auto total = ok("GET", "/dairy/day?date=" + day)["total"];
  EXPECT_EQ(total["farmers"], 2);
  EXPECT_EQ(total["entries"], 4);
  EXPECT_EQ(total["litresMl"], 47750);
  // 1.03 x (2600 + 3440) = 6221.2, so 6221 paise a litre and 31105 for 5 litres. Had the typed
  // rate of 1 counted, it would be 5 paise.
  int64_t lakhuCow = dairyAmountPaise(5000, dairyRatePaise(40, 80, 65000, 43000));
  EXPECT_EQ(total["amountPaise"], 84713 + 65815 + 145000 + lakhuCow);
  // A plain mean of the four fats would be 49, so 54 proves the weighting by litres.
  EXPECT_EQ(total["avgFatTenths"], 54);  // by the litre: (12.5x45 + 10.25x41 + 20x70 + 5x40) / 47.75 = 54.09

  ok("POST", "/dairy/entries", {{"farmerContactId", ram}, {"kind", "FEED"}, {"itemName", " Pashu aahar 50 kg "}, {"amountPaise", 120000}, {"quantity", "1"}});
  // More than his milk is worth on purpose: 145000 + 31105 = 176105 against dues of 400000, which
  // leaves 223895 for a later cycle.
  ok("POST", "/dairy/entries", {{"farmerContactId", lakhu}, {"kind", "DEDUCT"}, {"itemName", "Can repair"}, {"amountPaise", 400000}});

  // A preview stores nothing: the cycles made below still find all of this milk and these dues
  // open.
  auto preview = ok("GET", "/dairy/cycles/preview?upto=" + day)["items"];
  ASSERT_EQ(preview.size(), 2u);
  EXPECT_EQ(preview[0]["farmerName"], "Lakhu Rabari");  // by name
  EXPECT_EQ(preview[0]["milkPaise"], 145000 + lakhuCow);
  EXPECT_EQ(preview[0]["otherPaise"], 145000 + lakhuCow);  // the dues are taken back only as far as the milk pays
  EXPECT_EQ(preview[0]["netPaise"], 0);
  EXPECT_EQ(preview[0]["dueLeftPaise"], 400000 - 145000 - lakhuCow);
  EXPECT_EQ(preview[1]["milkPaise"], 84713 + 65815);
  EXPECT_EQ(preview[1]["feedPaise"], 120000);
  // Ram's milk covers his feed in full: 150528 - 120000 leaves 30528 to pay.
  EXPECT_EQ(preview[1]["netPaise"], 84713 + 65815 - 120000);

  json ask = {{"from", day}, {"to", day}};
  // Two cycles are made, one for each farmer, Lakhu's included although its net is 0.
  auto made = cloud->post("/dairy/cycles", ask, owner, {{"Idempotency-Key", "dairy-cycle-1"}});
  EXPECT_EQ(made.status, 201);
  EXPECT_EQ(made.data()["made"], 2);
  // The same request with the same key is answered as the first was; without one, none is left to make.
  EXPECT_EQ(cloud->post("/dairy/cycles", ask, owner, {{"Idempotency-Key", "dairy-cycle-1"}}).raw, made.raw);
  // Without a key the request really runs again, and makes nothing because the milk already
  // belongs to a cycle.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ok("POST", "/dairy/cycles", ask)["made"], 0);
  EXPECT_EQ(stored("dairyCycles"), 2u);
  EXPECT_TRUE(ok("GET", "/dairy/cycles/preview?upto=" + day)["items"].empty());
  EXPECT_EQ(ok("GET", "/dairy/entries?status=open")["items"].size(), 1u);  // Lakhu's, part left

  auto paidEntry = ok("GET", "/dairy/collections?date=" + day + "&status=all")["items"][0];
  EXPECT_FALSE(paidEntry["cycleId"].is_null());
  // Milk inside a cycle cannot be voided, even before the cycle is paid, or the cycle's sum would
  // no longer match its collections.
  EXPECT_EQ(cloud->post("/dairy/collections/" + a["id"].get<std::string>() + "/void", {{"reason", "wrong farmer"}}, owner).status, 409);

  auto toPay = ok("GET", "/dairy/cycles?status=MADE")["items"];
  ASSERT_EQ(toPay.size(), 2u);
  // The list's order is not relied on: the name tells which of the two cycles is Ram's.
  bool ramFirst = toPay[0]["farmerName"].get<std::string>() == "Ram Bharwad";
  std::string ramCycle = toPay[ramFirst ? 0 : 1]["id"].get<std::string>(), lakhuCycle = toPay[ramFirst ? 1 : 0]["id"].get<std::string>();
  auto paid = ok("POST", "/dairy/cycles/" + ramCycle + "/pay", {{"source", "UPI"}});
  EXPECT_EQ(paid["status"], "PAID");
  EXPECT_EQ(paid["paidOn"], day);
  // Once paid, a cycle can be neither paid again nor cancelled.
  EXPECT_EQ(cloud->post("/dairy/cycles/" + ramCycle + "/pay", {{"source", "UPI"}}, owner).status, 409);
  EXPECT_EQ(cloud->post("/dairy/cycles/" + ramCycle + "/cancel", {{"reason", "mistake"}}, owner).status, 409);

  // Cancelling gives his milk and the dues taken back to the next cycle.
  ok("POST", "/dairy/cycles/" + lakhuCycle + "/cancel", {{"reason", "wrong fat"}});
  auto again = ok("GET", "/dairy/cycles/preview?upto=" + day)["items"];
  ASSERT_EQ(again.size(), 1u);
  // The same 223895 as in the first preview. If only the milk came back and not the dues taken, it
  // would be 223895 - 176105 = 47790.
  EXPECT_EQ(again[0]["dueLeftPaise"], 400000 - 145000 - lakhuCow);

  // Both papers answer with raw PDF bytes rather than JSON, so the test looks only at the file's
  // opening mark.
  auto pdf = cloud->call("GET", "/dairy/cycles/" + ramCycle + "/statement", "", owner);
  EXPECT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.substr(0, 5), "%PDF-");
  auto sheet = cloud->call("GET", "/dairy/cycles/sheet?from=" + day + "&to=" + day, "", owner);
  EXPECT_EQ(sheet.raw.substr(0, 5), "%PDF-");
}

TEST_F(Dairy, BadInputIsRefusedWithNothingStored) {
  ok("PUT", "/dairy/settings", prices());
  auto ram = farmer("Ram Bharwad");
  auto customer = newContact("Walk-in")["id"].get<std::string>();
  // Sits on the limits: the most litres and fat allowed and the least SNF. The first two changes
  // past a limit below are just one step over.
  json good = {{"farmerContactId", ram}, {"collectedOn", today()}, {"shift", "AM"}, {"milkType", "COW"}, {"litresMl", 2000000}, {"fatTenths", 150}, {"snfTenths", 1}};
  EXPECT_EQ(cloud->post("/dairy/collections", good, owner).status, 201);  // 2000 litres and fat 15.0 pass
  std::string tomorrow = "2999-01-01";
  // Each change is laid over a fresh copy of the good body, so a refusal can come only from the
  // changed fields. The two buffalo cases fail for want of a rate: none typed, then a typed 0.
  for (json change : {json{{"litresMl", 2000001}}, json{{"litresMl", 0}}, json{{"fatTenths", 151}}, json{{"fatTenths", 0}}, json{{"snfTenths", 0}},
                      json{{"litresMl", "12.5"}}, json{{"shift", "NOON"}}, json{{"milkType", "GOAT"}}, json{{"collectedOn", "2026-02-30"}},
                      json{{"collectedOn", tomorrow}}, json{{"farmerContactId", customer}}, json{{"farmerContactId", "ct_nobody"}},
                      json{{"milkType", "BUFFALO"}}, json{{"milkType", "BUFFALO"}, {"ratePaise", 0}}, json{{"note", std::string(500, 'a')}}}) {
    json body = good;
    body.update(change);
    auto r = cloud->post("/dairy/collections", body, owner);
    EXPECT_TRUE(r.status == 400 || r.status == 422) << change.dump() << r.raw;
  }
  // The one stored is the good collection above; the fifteen bad ones added none.
  EXPECT_EQ(stored("dairyMilk"), 1u);

  json due = {{"farmerContactId", ram}, {"kind", "FEED"}, {"itemName", "Feed"}, {"amountPaise", 100}};
  // Covers an unknown kind, a name of blanks only, a zero amount, and quantities with a fourth
  // decimal or a minus sign.
  for (json change : {json{{"kind", "LOAN"}}, json{{"itemName", "  "}}, json{{"amountPaise", 0}}, json{{"quantity", "1.2345"}}, json{{"quantity", "-1"}}}) {
    json body = due;
    body.update(change);
    EXPECT_EQ(cloud->post("/dairy/entries", body, owner).status, 400) << change.dump();
  }
  EXPECT_EQ(stored("dairyDues"), 0u);

  // 2000000 is the highest price the arithmetic test uses; one paisa more is refused.
  for (json change : {json{{"cowFatPaise", 2000001}}, json{{"buffaloSnfPaise", -1}}, json{{"cowSnfPaise", "430"}}}) {
    json body = prices();
    body.update(change);
    EXPECT_EQ(cloud->call("PUT", "/dairy/settings", dumpJson(body), owner).status, 400) << change.dump();
  }
  // Reads back exactly what was first saved, so a refused PUT does not keep even its valid fields.
  EXPECT_EQ(ok("GET", "/dairy/settings"), prices());

  // A period ending in the future, one that ends before it starts, and one whose start is not a
  // date.
  for (json ask : {json{{"from", today()}, {"to", "2999-01-01"}}, json{{"from", "2026-02-11"}, {"to", "2026-02-10"}}, json{{"from", "x"}, {"to", today()}}})
    EXPECT_EQ(cloud->post("/dairy/cycles", ask, owner).status, 400) << ask.dump();
  EXPECT_EQ(stored("dairyCycles"), 0u);
  auto entry = ok("GET", "/dairy/collections?date=" + today())["items"][0]["id"].get<std::string>();
  // The reason has four characters but only two without its blanks, and is refused.
  EXPECT_EQ(cloud->post("/dairy/collections/" + entry + "/void", {{"reason", " ab "}}, owner).status, 400);
  EXPECT_EQ(ok("GET", "/dairy/collections?date=" + today())["items"].size(), 1u);
}

TEST_F(Dairy, OnlyMembersWithThePurchaseBoxesRecordOrMakeCycles) {
  auto ram = farmer("Ram Bharwad");
  // This test sets no chart prices, so the entry has to carry its own rate.
  json entry = {{"farmerContactId", ram}, {"collectedOn", today()}, {"shift", "AM"}, {"milkType", "COW"}, {"litresMl", 1000}, {"fatTenths", 40}, {"snfTenths", 80}, {"ratePaise", 5000}};
  // The counter's staff role holds no purchase boxes.
  EXPECT_EQ(cloud->post("/dairy/collections", entry, staff).status, 403);
  EXPECT_EQ(cloud->call("PUT", "/dairy/settings", dumpJson(prices()), staff).status, 403);
  EXPECT_EQ(cloud->call("GET", "/dairy/collections", "", staff).status, 403);
  // No login at all gives 401, unlike the 403 of a member who lacks the right.
  EXPECT_EQ(cloud->call("GET", "/dairy/day", "").status, 401);
  ok("POST", "/dairy/collections", entry);
  {
    // The role is changed straight in the database, under the app's lock; the viewer then logs in
    // anew for the calls below.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id=? AND shop_id='biz_ganesh'", {std::string("viewer"), std::string("usr_kiran")});
  }
  auto viewer = cloud->login(STAFF);
  EXPECT_EQ(cloud->call("GET", "/dairy/collections", "", viewer).status, 200);
  EXPECT_EQ(cloud->post("/dairy/cycles", {{"from", today()}, {"to", today()}}, viewer).status, 403);
  EXPECT_EQ(cloud->post("/dairy/collections", entry, viewer).status, 403);
  // Only the owner's own collection is there.
  EXPECT_EQ(stored("dairyMilk"), 1u);
  EXPECT_EQ(stored("dairyCycles"), 0u);
  {
    // Puts the role back, so the change does not outlast this test in the shared cloud.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id=? AND shop_id='biz_ganesh'", {std::string("staff"), std::string("usr_kiran")});
  }
}

}  // namespace
