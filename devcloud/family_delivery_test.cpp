// The delivery family over real HTTP: its day and weekday arithmetic, a round's marks kept once per
// customer and day however often a batch is sent again, refused marks with their reasons, bad input
// refused with nothing stored, and the roles.
#include "server_testkit.h"
#include "family_delivery.h"

using namespace dc;
using namespace dc_test;

namespace {

// These tests make products and subscriptions over HTTP, send batches of marks and read back the
// day sheet, the statuses and the number of saved documents. Days are given relative to the app's
// own today, so the age limits on marks hold whenever the tests run. One plain test checks the
// date and quantity functions without a server. The rest share the fixture's helpers, which act as
// the owner; requests expected to fail go to the server directly, so that their status can be
// checked.
class Delivery : public Devcloud {
 protected:
  // For requests that must succeed: a reply other than 200 or 201 is reported with its raw text,
  // and the test continues.
  static json ok(const std::string& method, const std::string& path, const json& body = json::object()) {
    auto r = cloud->call(method, path, method == "GET" ? "" : dumpJson(body), owner);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << " " << r.raw;
    return r.data();
  }
  static std::string milk() {
    return ok("POST", "/products", {{"name", "Milk"}, {"unit", "LTR"}, {"hsnCode", "0401"}, {"sellingPricePaise", 6000}})["id"];
  }
  // Fields in extra replace the defaults. The quantity is sent as "1.50" so that a later check can
  // see it come back as "1.5".
  static std::string customer(const std::string& product, json extra = json::object()) {
    json body = {{"contactId", newContact("Sharma ji")["id"]}, {"productId", product}, {"quantity", "1.50"}, {"days", {1, 2, 3, 4, 5, 6, 7}},
                 {"startOn", "2026-01-01"}, {"route", "Ward 4"}};
    body.update(extra);
    return ok("POST", "/delivery/subscriptions", body)["id"];
  }
  static size_t stored(const char* kind) { return cloud->app().listDocs(kind, "biz_ganesh").size(); }
  static std::string today() { return cloud->app().todayIst(); }
  // A negative count gives a day ahead: daysBack(-1) is tomorrow.
  static std::string daysBack(long n) { return deliveryDayText(*deliveryDayNumber(today()) - n); }
};

TEST(DeliveryArithmetic, DaysAndWeekdaysRunMondayOneToSundaySeven) {
  EXPECT_EQ(deliveryWeekday(*deliveryDayNumber("2026-12-14")), 1);  // a Monday
  EXPECT_EQ(deliveryWeekday(*deliveryDayNumber("2026-12-20")), 7);
  // The day before the Unix epoch, where a count of days from 1970 is negative and a plain
  // remainder would give the wrong weekday.
  EXPECT_EQ(deliveryWeekday(*deliveryDayNumber("1969-12-31")), 3);
  EXPECT_EQ(deliveryDayText(*deliveryDayNumber("2024-02-29") + 1), "2024-03-01");
  // No 29 February in 2026, no month 13, and the month and year must have their full number of
  // digits.
  for (auto t : {"2026-02-29", "2026-13-01", "2026-1-01", "26-01-01", ""}) EXPECT_FALSE(deliveryDayNumber(t).has_value()) << t;
  // Quantities are normalised as text: outer spaces and trailing zeros go, and the point goes too
  // when nothing is left after it.
  EXPECT_EQ(deliveryQuantity("2.500"), "2.5");
  EXPECT_EQ(deliveryQuantity(" 3.000 "), "3");
  // Refused are six digits before the point, four after it, a sign, a point without digits on both
  // sides, and letters.
  for (auto t : {"123456", "1.2345", "-1", "1.", ".5", "a"}) EXPECT_FALSE(deliveryQuantity(t).has_value()) << t;
}

TEST_F(Delivery, EachMarkIsKeptOnceWhateverTheRetriesAndTheLaterMarkOfADayWins) {
  auto p = milk();
  // The first customer takes the default 1.50 a day. The second takes 2, has cans counted and
  // starts with 3 of them.
  auto a = customer(p), b = customer(p, {{"tracksCans", true}, {"quantity", "2"}, {"openingCans", 3}});
  json batch = {{"marks", {{{"subscriptionId", a}, {"day", daysBack(1)}, {"status", "DELIVERED"}},
                           {{"subscriptionId", b}, {"day", daysBack(1)}, {"status", "CHANGED"}, {"quantity", "1.000"}, {"cansReturned", 2}},
                           {{"subscriptionId", a}, {"day", daysBack(2)}, {"status", "SKIPPED"}}}}};
  for (int i = 0; i < 3; ++i) {  // the same batch again, as after lost replies
    auto r = ok("PUT", "/delivery/marks", batch);
    // A repeated mark is reported as applied and not as rejected, while the number stored stays at
    // three.
    EXPECT_EQ(r["applied"].size(), 3u);
    EXPECT_TRUE(r["rejected"].empty());
  }
  EXPECT_EQ(stored("deliveryMarks"), 3u);
  // The day was SKIPPED in the batch. The new mark replaces that one, so the count does not grow.
  ok("PUT", "/delivery/marks", {{"marks", {{{"subscriptionId", a}, {"day", daysBack(2)}, {"status", "DELIVERED"}}}}});
  EXPECT_EQ(stored("deliveryMarks"), 3u);
  auto sheet = ok("GET", "/delivery/sheet?day=" + daysBack(1));
  ASSERT_EQ(sheet["items"].size(), 2u);
  // Rows are told apart by subscription, not by position. A DELIVERED mark without a quantity
  // takes the customer's usual one, here 1.5.
  for (auto& row : sheet["items"]) {
    if (row["subscriptionId"] == b) {
      EXPECT_EQ(row["mark"]["quantity"], "1");
      // The batch was sent three times, yet the cans move once. Counting every send would take one
      // can off each time and leave 0 instead of 2.
      EXPECT_EQ(row["cansOut"], 2);  // 3 with them, 1 delivered, 2 back
    } else EXPECT_EQ(row["mark"]["quantity"], "1.5");
  }
  // Both customers are on the same route, which is listed once.
  EXPECT_EQ(sheet["routes"], json::array({"Ward 4"}));
  // The month is taken from yesterday's date, so the request covers the marked day even on the
  // first of a month.
  auto month = ok("GET", "/delivery/subscriptions/" + a + "/month?month=" + daysBack(1).substr(0, 7));
  EXPECT_FALSE(month["calendar"].empty());
}

TEST_F(Delivery, MarksItCannotTakeAreRefusedWithAReasonAndBadBodiesStoreNothing) {
  auto a = customer(milk());
  // A mark and the exact reason it must be refused with.
  struct Case { json mark; const char* reason; };
  // The days sit just past the limits: 63 against 62, 8 against 7, and tomorrow. The reason " x "
  // is trimmed to one letter, which is too short to count. 10000 cans is one above the highest
  // number allowed.
  for (auto& k : std::vector<Case>{
           {{{"subscriptionId", a}, {"day", daysBack(-1)}, {"status", "DELIVERED"}}, "That day has not come yet"},
           {{{"subscriptionId", a}, {"day", daysBack(63)}, {"status", "DELIVERED"}}, "Too old to mark (more than 62 days ago)"},
           {{{"subscriptionId", a}, {"day", daysBack(8)}, {"status", "DELIVERED"}}, "A mark more than 7 days back needs a reason"},
           {{{"subscriptionId", a}, {"day", daysBack(8)}, {"status", "DELIVERED"}, {"backdateReason", " x "}}, "A mark more than 7 days back needs a reason"},
           {{{"subscriptionId", "dsub_nobody"}, {"day", daysBack(1)}, {"status", "DELIVERED"}}, "No such delivery customer"},
           {{{"subscriptionId", a}, {"day", "2026-02-30"}, {"status", "DELIVERED"}}, "Not a real date"},
           {{{"subscriptionId", a}, {"day", daysBack(1)}, {"status", "CHANGED"}, {"quantity", "lots"}}, "The quantity is not a number (up to 3 places)"},
           {{{"subscriptionId", a}, {"day", daysBack(1)}, {"status", "DELIVERED"}, {"cansReturned", 10000}}, "Cans taken back are 0 to 9999"},
       }) {
    // Each mark travels alone, so the single rejection must belong to it. The request itself
    // succeeds, because refusals are reported per mark.
    auto r = ok("PUT", "/delivery/marks", {{"marks", {k.mark}}});
    ASSERT_EQ(r["rejected"].size(), 1u) << k.mark.dump();
    EXPECT_EQ(r["rejected"][0]["reason"], k.reason);
  }
  EXPECT_EQ(stored("deliveryMarks"), 0u);
  // The same day that was refused above is taken once a proper reason is given, so the missing
  // reason was the only obstacle.
  auto late = ok("PUT", "/delivery/marks", {{"marks", {{{"subscriptionId", a}, {"day", daysBack(8)}, {"status", "DELIVERED"}, {"backdateReason", "phone was off"}}}}});
  EXPECT_EQ(late["applied"].size(), 1u);

  json tooMany = json::array();
  // Every mark in the list would be accepted by itself; the size of the batch is what gets it
  // refused as a whole with 400.
  for (int i = 0; i < 501; ++i) tooMany.push_back({{"subscriptionId", a}, {"day", daysBack(1)}, {"status", "DELIVERED"}});
  EXPECT_EQ(cloud->call("PUT", "/delivery/marks", dumpJson(json{{"marks", tooMany}}), owner).status, 400);
  EXPECT_EQ(cloud->call("PUT", "/delivery/marks", dumpJson(json{{"marks", "all"}}), owner).status, 400);
  // The one mark is the late one accepted above; neither refused batch added to it.
  EXPECT_EQ(stored("deliveryMarks"), 1u);

  size_t subs = stored("deliverySubscriptions");
  json good = {{"contactId", newContact("Verma")["id"]}, {"productId", milk()}, {"quantity", "1"}, {"days", {2}}};
  // Each change spoils one thing in a body that is otherwise good: a zero quantity, part of a can,
  // no weekdays, weekday 8, day 32 of a month, a position or a route name that is too long, and an
  // unknown product.
  for (json change : {json{{"quantity", "0.000"}}, json{{"quantity", "2.5"}, {"tracksCans", true}}, json{{"days", json::array()}},
                      json{{"days", {8}}}, json{{"monthDay", 32}}, json{{"routeOrder", 100000}}, json{{"route", std::string(61, 'a')}},
                      json{{"productId", "prd_nothing"}}}) {
    // Starts from a fresh copy each time so that one change does not carry over into the next
    // case.
    json body = good;
    body.update(change);
    auto r = cloud->post("/delivery/subscriptions", body, owner);
    EXPECT_TRUE(r.status == 400 || r.status == 422) << change.dump() << r.raw;
  }
  EXPECT_EQ(stored("deliverySubscriptions"), subs);
}

TEST_F(Delivery, PausesHolidaysAndStopsShapeTheSheetAndTheStatus) {
  auto p = milk();
  // The second customer takes milk on one weekday only, the one tomorrow falls on, so she is due
  // tomorrow whatever day the test runs.
  auto a = customer(p), weekly = customer(p, {{"days", {deliveryWeekday(*deliveryDayNumber(today()) + 1)}}});
  auto tomorrow = deliveryDayText(*deliveryDayNumber(today()) + 1);
  // A pause with the same first and last day covers exactly that one day.
  ok("POST", "/delivery/subscriptions/" + a + "/pause", {{"from", tomorrow}, {"until", tomorrow}});
  // The stored status changes as soon as the pause is saved, while the status shown depends on
  // today's date.
  auto s = ok("GET", "/delivery/subscriptions/" + a);
  EXPECT_EQ(s["storedStatus"], "PAUSED");
  EXPECT_EQ(s["status"], "ACTIVE");  // the holiday has not begun
  auto sheet = ok("GET", "/delivery/sheet?day=" + tomorrow);
  // The paused customer still has a place on tomorrow's sheet but is not planned, so planned must
  // be true for the weekly customer alone.
  for (auto& row : sheet["items"]) EXPECT_EQ(row["planned"], row["subscriptionId"] == weekly) << row.dump();
  // A pause cannot begin in the past.
  EXPECT_EQ(cloud->post("/delivery/subscriptions/" + a + "/pause", {{"from", daysBack(1)}}, owner).status, 400);
  ok("POST", "/delivery/subscriptions/" + a + "/resume");
  // Stopping from today takes effect at once, so the status read next is already ENDED.
  ok("POST", "/delivery/subscriptions/" + a + "/stop", {{"from", today()}, {"reason", "Moved away"}});
  EXPECT_EQ(ok("GET", "/delivery/subscriptions/" + a)["status"], "ENDED");
  EXPECT_EQ(ok("GET", "/delivery/subscriptions?status=ENDED")["items"].size(), 1u);
  // Without a filter the list leaves out ended customers but still counts them, so the weekly
  // customer is the one item left.
  auto open = ok("GET", "/delivery/subscriptions");
  EXPECT_EQ(open["items"].size(), 1u);
  EXPECT_EQ(open["counts"]["ENDED"], 1);
}

TEST_F(Delivery, OnlyMembersWithTheBillingBoxesReadOrMark) {
  auto a = customer(milk());
  {
    // Makes the staff user a viewer directly in the database. The lock is released at the end of
    // the block, before the requests below.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id=? AND shop_id='biz_ganesh'", {std::string("viewer"), std::string("usr_kiran")});
  }
  // The mark and the stop below are well formed, so it is the role that refuses them.
  auto r = cloud->call("PUT", "/delivery/marks", dumpJson(json{{"marks", {{{"subscriptionId", a}, {"day", daysBack(1)}, {"status", "DELIVERED"}}}}}), staff);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(cloud->post("/delivery/subscriptions/" + a + "/stop", {{"from", today()}}, staff).status, 403);
  EXPECT_EQ(stored("deliveryMarks"), 0u);
  EXPECT_EQ(cloud->call("GET", "/delivery/subscriptions", "").status, 401);
}

}  // namespace
