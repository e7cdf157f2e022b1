// The rooms family over real HTTP: nights priced by the weekend and season prices, the one checkout
// bill holding the nights, the extras and the restaurant's dishes, the advance set against it, a
// second checkout that makes no second bill, a room never booked twice for one night, and the roles.
#include "restaurant_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Fixture whose helpers talk to the one shared cloud as the owner unless another token is given. A
// test builds a room with room(), which makes its own tariff, books it with stayBody(), and moves
// the stay through its status, advance and billing routes. The cloud outlives each test, so
// TearDown sends a null day to end the one set by today().
class Rooms : public RestaurantSuite<Rooms> {
 protected:
  void TearDown() override { cloud->control({{"action", "roomsToday"}, {"day", nullptr}}); }
  // ASSERT_EQ returns only from this helper, so a refused day is reported as a failure but the
  // calling test carries on.
  static void today(const std::string& day) { ASSERT_EQ(cloud->control({{"action", "roomsToday"}, {"day", day}}).status, 200); }
  // The body is dropped for GET and sent as JSON text otherwise, an empty object when none is
  // given.
  static Reply send(const std::string& method, const std::string& path, const json& body = json::object(), const std::string& token = owner) {
    return cloud->call(method, path, method == "GET" ? "" : dumpJson(body), token);
  }
  // Uses EXPECT because ASSERT cannot return from a function with a value. A refusal is reported
  // with its raw reply and the data is still handed back, so a caller reading an id from it can
  // fail a second time.
  static json ok(const std::string& method, const std::string& path, const json& body = json::object()) {
    auto r = send(method, path, body);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << " " << r.raw;
    return r.data();
  }
  // Each call adds a new service item, so rooms never share a tariff. The rate of 500 basis points
  // is 5% GST, added on top of the price.
  static std::string tariff(int64_t paise) {
    return ok("POST", "/service-items", {{"name", "Deluxe room - per night"}, {"sacCode", "996311"}, {"sellingPricePaise", paise}, {"defaultGstRateBps", 500}})["id"];
  }
  // A room at Rs 2,000 a night, Rs 2,500 on Friday and Saturday nights.
  static std::string room(const std::string& number, json extra = json::object()) {
    json body = {{"number", number}, {"serviceItemId", tariff(200000)}, {"maxGuests", 2},
                 {"ratePlans", {{{"label", "Weekend"}, {"kind", "WEEKEND"}, {"ratePaise", 250000}}}}};
    // update() replaces whole top-level keys. A caller passing its own ratePlans loses the default
    // weekend plan and must list it again if it is still wanted.
    body.update(extra);
    return ok("POST", "/rooms", body)["id"];
  }
  // The check-out date is not a night: in on the 10th and out on the 13th is three nights. The
  // default of 2 guests just fits the default room, so a plain booking raises no capacity warning.
  static json stayBody(const std::string& roomId, const std::string& in, const std::string& out, json extra = json::object()) {
    json b = {{"contactId", "ct_an_walkin"}, {"roomId", roomId}, {"guests", 2}, {"checkInOn", in}, {"checkOutOn", out},
              {"idProofType", "AADHAAR"}, {"idProofLast4", "1234"}};
    b.update(extra);
    return b;
  }
  // Makes a takeaway order with one kitchen ticket and one sent dish, tied together by fresh ids
  // so that repeated calls stay separate orders. The order id returned is what the charge-to-room
  // route takes.
  static std::string dish(const char* product, const char* qty) {
    auto o = newId("ord_");
    auto kot = newId("kot_");
    synced(owner, {{{"id", o}, {"orderType", "TAKEAWAY"}, {"tableId", nullptr}, {"status", "OPEN"}, {"tokenNumber", 3}}},
           {{{"id", kot}, {"orderId", o}, {"kotNumber", 1}, {"stationId", "ks_an_kitchen"}, {"status", "OPEN"}}},
           {{{"id", newId("dish_")}, {"orderId", o}, {"productId", product}, {"quantity", qty}, {"status", "SENT"}, {"kotId", kot}}});
    return o;
  }
  // Reads the store directly instead of over HTTP, so it must take the app's lock itself. It
  // counts every invoice of the shop, which is why the caller compares a before and an after.
  static size_t bills() {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return cloud->app().listDocs("invoices", RESTAURANT_SHOP).size();
  }
};

// Thursday 10 to Sunday 13 December 2026: Thursday's night at the tariff, Friday's and Saturday's at the weekend price.
TEST_F(Rooms, NightsAcrossAWeekendDishesAndAnAdvanceMakeOneBill) {
  auto r = room("101");
  // The day is set to the arrival date because an earlier check-in is refused unless confirmEarly
  // is sent.
  today("2026-12-10");
  auto stay = ok("POST", "/room-stays", stayBody(r, "2026-12-10", "2026-12-13"))["id"].get<std::string>();
  auto booked = ok("GET", "/room-stays/" + stay);
  EXPECT_EQ(booked["nights"]["count"], 3);
  EXPECT_EQ(booked["nights"]["rates"], json::parse(R"([{"day":"2026-12-10","paise":200000},{"day":"2026-12-11","paise":250000},{"day":"2026-12-12","paise":250000}])"));
  ok("POST", "/room-stays/" + stay + "/advance", {{"amountPaise", 100000}, {"source", "UPI"}});
  ok("POST", "/room-stays/" + stay + "/status", {{"status", "CHECKED_IN"}});
  // Two dishes from the restaurant, charged to the room.
  for (auto [p, q] : {std::pair{"pr_an_dosa", "2"}, std::pair{"pr_an_coffee", "1"}})
    ASSERT_EQ(cloud->post("/restaurant/orders/" + dish(p, q) + "/charge-to-room", {{"stayId", stay}}, owner).status, 200);
  auto in = ok("GET", "/room-stays/" + stay);
  ASSERT_EQ(in["restaurantOrders"].size(), 2u);
  EXPECT_EQ(in["restaurantOrders"][0]["menuValuePaise"], 17143);  // Rs 180 with 5% inside
  EXPECT_EQ(in["advancePaise"], 100000);
  EXPECT_EQ(in["vouchers"][0]["gstRateBps"], 500);
  // The stay is still CHECKED_IN here, and a bill is made only after the guest has left.
  EXPECT_EQ(send("POST", "/room-stays/" + stay + "/convert-to-invoice").code(), "NOT_CHECKED_OUT");

  // The day moves to the planned departure. The 13th itself adds no night, so the bill below still
  // holds three night lines.
  today("2026-12-13");
  ok("POST", "/room-stays/" + stay + "/status", {{"status", "CHECKED_OUT"}});
  // Counted before the first conversion, so the rise of one covers both conversion calls together.
  auto before = bills();
  auto made = ok("POST", "/room-stays/" + stay + "/convert-to-invoice")["invoiceId"].get<std::string>();
  EXPECT_EQ(ok("POST", "/room-stays/" + stay + "/convert-to-invoice")["invoiceId"], made) << "a second checkout makes no second bill";
  EXPECT_EQ(bills(), before + 1);
  auto inv = ok("GET", "/invoices/" + made);
  EXPECT_EQ(inv["status"], "DRAFT");
  std::vector<int64_t> prices;
  for (auto& l : inv["lines"]) prices.push_back(l["unitPricePaise"]);
  // Nights come first in date order, then the dishes in the order they were charged. These are
  // prices for one unit: two dosas at 9000 and one coffee at 3500 make the 21500 in the total.
  EXPECT_EQ(prices, (std::vector<int64_t>{200000, 250000, 250000, 9000, 3500}));
  // Nights 7,000 at 5% (7,350) and dishes 215 with their GST inside.
  EXPECT_EQ(inv["totalPaise"], 735000 + 21500);
  // The bill is still a draft, and an advance can be set against it only once it is issued.
  EXPECT_EQ(send("POST", "/room-stays/" + stay + "/apply-advance").code(), "BILL_NOT_ISSUED");
  ASSERT_EQ(cloud->post("/invoices/" + made + "/issue", json::object(), owner).status, 200);
  EXPECT_EQ(ok("POST", "/room-stays/" + stay + "/apply-advance")["appliedPaise"], 100000);
  // A repeat succeeds with 0 instead of failing, so a caller may send it again without taking the
  // advance twice.
  EXPECT_EQ(ok("POST", "/room-stays/" + stay + "/apply-advance")["appliedPaise"], 0) << "applied once";
  auto after = ok("GET", "/room-stays/" + stay);
  // 756500 less the advance of 100000 leaves 656500 to pay.
  EXPECT_EQ(after["invoice"]["balanceDuePaise"], 735000 + 21500 - 100000);
  EXPECT_EQ(after["advances"][0]["unappliedAmountPaise"], 0);
  EXPECT_EQ(send("POST", "/room-stays/" + stay + "/advance", {{"amountPaise", 100}, {"source", "CASH"}}).code(), "STAY_CLOSED");
  // The room is left dirty, and shows on the audit of the day the guest left.
  auto audit = ok("GET", "/rooms/night-audit?day=2026-12-13");
  // These exact results hold only while no other stay in the shop departs on this day and no other
  // room is dirty.
  EXPECT_EQ(audit["departed"].size(), 1u);
  EXPECT_EQ(audit["dirtyRooms"], json::array({"101"}));
}

TEST_F(Rooms, ASeasonHoldsItsNightsAndMealsAndExtraGuestsAdd) {
  // The weekend plan is listed again because these ratePlans replace the default ones. The season
  // starts and ends on the 12th, so it covers that single night.
  auto r = room("102", {{"mealCpPaise", 20000}, {"includedGuests", 2}, {"extraPersonPaise", 50000}, {"maxGuests", 4},
                        {"ratePlans", {{{"label", "Weekend"}, {"kind", "WEEKEND"}, {"ratePaise", 250000}},
                                       {{"label", "Diwali"}, {"kind", "SEASON"}, {"ratePaise", 400000}, {"from", "2026-12-12"}, {"to", "2026-12-12"}}}}});
  today("2026-12-10");
  // Three guests stay under the maximum of 4, so no capacity confirmation is needed, yet they pass
  // the 2 included and bring the extra-person charge.
  auto s = ok("POST", "/room-stays", stayBody(r, "2026-12-11", "2026-12-13", {{"guests", 3}, {"mealPlan", "CP"}}))["id"].get<std::string>();
  auto rates = ok("GET", "/room-stays/" + s)["nights"]["rates"];
  // Friday at the weekend price, Saturday in the season; breakfast for 3, one guest above the 2 included.
  EXPECT_EQ(rates[0]["paise"], 250000 + 3 * 20000 + 50000);
  // Saturday falls under both plans, and the season price replaces the weekend price instead of
  // adding to it: 400000 + 60000 + 50000 = 510000.
  EXPECT_EQ(rates[1]["paise"], 400000 + 3 * 20000 + 50000);
  // The room has a price for CP only, so AP is refused. The dates are free, which keeps ROOM_TAKEN
  // out of the answer.
  EXPECT_EQ(send("POST", "/room-stays", stayBody(r, "2026-12-20", "2026-12-21", {{"mealPlan", "AP"}})).code(), "MEAL_PLAN_NOT_SOLD");
}

TEST_F(Rooms, ARoomIsNeverBookedTwiceForOneNight) {
  auto r = room("103");
  today("2026-12-10");
  auto first = ok("POST", "/room-stays", stayBody(r, "2026-12-10", "2026-12-13"))["id"].get<std::string>();
  struct Case { const char* in; const char* out; bool taken; };
  // The first stay holds the nights of the 10th, 11th and 12th. The taken cases share at least one
  // of them; the last two only touch its ends, arriving on the day it leaves or leaving on the day
  // it arrives.
  for (auto& k : std::vector<Case>{{"2026-12-11", "2026-12-12", true}, {"2026-12-08", "2026-12-11", true}, {"2026-12-12", "2026-12-15", true},
                                   {"2026-12-13", "2026-12-14", false}, {"2026-12-07", "2026-12-10", false}}) {
    auto reply = send("POST", "/room-stays", stayBody(r, k.in, k.out));
    EXPECT_EQ(reply.code() == "ROOM_TAKEN", k.taken) << k.in << " " << reply.raw;
    // Each accepted booking is cancelled at once, so the next case is measured against the first
    // stay alone.
    if (!k.taken) ok("POST", "/room-stays/" + reply.data()["id"].get<std::string>() + "/status", {{"status", "CANCELLED"}, {"reason", "test"}});
  }
  // Moving a second stay onto the first one's nights is refused too; a cancelled booking frees them.
  auto other = ok("POST", "/room-stays", stayBody(r, "2026-12-20", "2026-12-21"))["id"].get<std::string>();
  // The new dates share only the night of the 12th with the first stay, and that is enough to
  // refuse the move.
  EXPECT_EQ(send("PATCH", "/room-stays/" + other, stayBody(r, "2026-12-12", "2026-12-14")).code(), "ROOM_TAKEN");
  // A cancellation without a reason is refused, so the first stay still holds its nights until the
  // next call.
  EXPECT_EQ(send("POST", "/room-stays/" + first + "/status", {{"status", "CANCELLED"}}).code(), "VALIDATION");
  ok("POST", "/room-stays/" + first + "/status", {{"status", "CANCELLED"}, {"reason", "Plans changed"}});
  // The same move that was refused above now passes, which shows that the cancelled stay let its
  // nights go.
  ok("PATCH", "/room-stays/" + other, stayBody(r, "2026-12-12", "2026-12-14"));
  // A dormitory of 4 beds takes stays up to its beds a night.
  auto dorm = room("D1", {{"beds", 4}, {"maxGuests", 4}});
  ok("POST", "/room-stays", stayBody(dorm, "2026-12-10", "2026-12-12", {{"beds", 3}, {"guests", 3}}));
  // On the night of the 11th the beds taken become 3 + 1 = 4, the whole dormitory, so the next
  // single bed is refused.
  ok("POST", "/room-stays", stayBody(dorm, "2026-12-11", "2026-12-12", {{"beds", 1}, {"guests", 1}}));
  EXPECT_EQ(send("POST", "/room-stays", stayBody(dorm, "2026-12-11", "2026-12-12", {{"beds", 1}, {"guests", 1}})).code(), "ROOM_TAKEN");
  auto board = ok("GET", "/rooms/board?day=2026-12-11");
  for (auto& item : board["items"])
    if (item["room"]["number"] == "D1") {
      // The board is asked for the 11th, the one night both stays share: 4 beds less 3 and 1
      // leaves none.
      EXPECT_EQ(item["bedsFree"], 0);
      EXPECT_EQ(item["dormStays"].size(), 2u);
    }
}

TEST_F(Rooms, BookingsAreCheckedAndStatusMovesFollowTheRules) {
  auto r = room("104");
  today("2026-12-10");
  // Each case overrides one field of a valid booking, so the error code comes from that field.
  // Refused bookings hold no nights, which lets all cases use the same dates.
  struct Case { const char* what; json extra; const char* code; };
  for (auto& k : std::vector<Case>{
           {"out before in", {{"checkOutOn", "2026-12-09"}}, "VALIDATION"},
           {"not a date", {{"checkInOn", "2026-02-30"}}, "VALIDATION"},
           {"too many guests unconfirmed", {{"guests", 3}}, "OVER_CAPACITY"},
           {"an ID without its last 4", {{"idProofLast4", "12"}}, "VALIDATION"},
           {"an agent without a name", {{"source", "AGENT"}}, "VALIDATION"},
           {"an unknown guest", {{"contactId", "ct_nobody"}}, "CONTACT_UNKNOWN"},
       }) {
    auto reply = send("POST", "/room-stays", stayBody(r, "2026-12-10", "2026-12-11", k.extra));
    EXPECT_EQ(reply.code(), k.code) << k.what << " " << reply.raw;
  }
  auto over = ok("POST", "/room-stays", stayBody(r, "2026-12-12", "2026-12-13", {{"guests", 3}, {"confirmWarnings", true}}))["id"].get<std::string>();
  // Two days early: refused without confirmEarly, and over capacity without confirmWarnings.
  EXPECT_EQ(send("POST", "/room-stays/" + over + "/status", {{"status", "CHECKED_IN"}}).code(), "STATUS_MOVE");
  // Earliness is checked before capacity, so this warning shows only once confirmEarly is given.
  // The confirmWarnings sent at booking does not carry over to check-in.
  EXPECT_EQ(send("POST", "/room-stays/" + over + "/status", {{"status", "CHECKED_IN"}, {"confirmEarly", true}}).code(), "STAY_WARNINGS");
  ok("POST", "/room-stays/" + over + "/status", {{"status", "CHECKED_IN"}, {"confirmEarly", true}, {"confirmWarnings", true}});
  // One night, the 12th, was booked. Arriving on the 10th adds the 10th and 11th.
  EXPECT_EQ(ok("GET", "/room-stays/" + over)["nights"]["count"], 3) << "the early nights are billed";
  // It passes without the confirm flags because the stay is already checked in.
  ok("POST", "/room-stays/" + over + "/status", {{"status", "CHECKED_IN"}});  // a repeat changes nothing
  EXPECT_EQ(send("POST", "/room-stays/" + over + "/status", {{"status", "NO_SHOW"}}).code(), "STATUS_MOVE");
  auto stays = ok("GET", "/room-stays?status=OPEN&search=st-");
  EXPECT_FALSE(stays["items"].empty());
}

TEST_F(Rooms, RolesAreCheckedByTheCloud) {
  auto r = room("105");
  today("2026-12-10");
  // A valid room tariff, so the captain's refusals below come from the role and not from the body.
  auto svc = tariff(150000);
  // Only the owner or an admin sets up rooms and their tariffs; a captain books nothing.
  EXPECT_EQ(send("POST", "/rooms", {{"number", "106"}, {"serviceItemId", svc}}, captain).status, 403);
  EXPECT_EQ(send("PATCH", "/rooms/" + r, {{"number", "105"}, {"serviceItemId", svc}}, captain).status, 403);
  EXPECT_EQ(send("POST", "/room-stays", stayBody(r, "2026-12-10", "2026-12-11"), captain).status, 403);
  // Another shop sees none of these rooms.
  EXPECT_EQ(send("POST", "/rooms/" + r + "/housekeeping", {{"status", "DIRTY"}}, kirana).status, 404);
  auto theirs = send("GET", "/rooms", json::object(), kirana);
  EXPECT_TRUE(theirs.data()["items"].empty()) << theirs.raw;
  // A tariff must be a room service.
  auto laundry = ok("POST", "/service-items", {{"name", "Laundry"}, {"sacCode", "998311"}, {"sellingPricePaise", 5000}, {"defaultGstRateBps", 1800}})["id"];
  // The number 107 is unused, so only the tariff can be at fault.
  EXPECT_EQ(send("POST", "/rooms", {{"number", "107"}, {"serviceItemId", laundry}}).code(), "NOT_ROOM_TARIFF");
  EXPECT_EQ(send("POST", "/rooms", {{"number", "105"}, {"serviceItemId", svc}}).code(), "ROOM_NUMBER_TAKEN");
  // The season ends eleven days before it starts, and no room is made from it.
  EXPECT_EQ(send("POST", "/rooms", {{"number", "108"}, {"serviceItemId", svc}, {"ratePlans", {{{"label", "Puja"}, {"kind", "SEASON"}, {"ratePaise", 1},
                                                                                                {"from", "2026-12-31"}, {"to", "2026-12-20"}}}}}).code(), "VALIDATION");
}

}  // namespace
