// The restaurant over real HTTP: orders, tickets and dishes sent by the counters, the rules the
// cloud checks again, the pull that brings them back, and the floor's bookings and waiting list.
#include "restaurant_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {


// The helpers split in two: dineIn, takeaway, dish and kot build the rows a counter would send,
// while stored and pull read back what the cloud kept, the first straight from the app and the
// second over HTTP. A table holds one open order, so a test that opens a table order closes it
// before it ends; one left open would make a later order on the same table fail.
class Restaurant : public RestaurantSuite<Restaurant> {
 protected:
  static std::string id(const char* prefix) { return newId(prefix); }

  // A full new table order. The fixed openedAt lets a test tell that the counter's own time is
  // kept rather than replaced by the time of the sync.
  static json dineIn(const std::string& orderId, const char* table) {
    return {{"id", orderId}, {"orderType", "DINE_IN"}, {"tableId", table}, {"status", "OPEN"}, {"guests", 2},
            {"serviceChargeBps", 0}, {"discountBps", 0}, {"discountPaise", 0}, {"mergedIntoId", nullptr},
            {"openedAt", "2026-03-03T07:30:00.000Z"}};
  }
  // The spaces around the name are deliberate: the stored order must show it trimmed.
  static json takeaway(const std::string& orderId) {
    return {{"id", orderId}, {"orderType", "TAKEAWAY"}, {"tableId", nullptr}, {"tokenNumber", 3}, {"status", "OPEN"},
            {"customerName", "  Asha  "}, {"serviceChargeBps", 0}, {"discountBps", 0}, {"discountPaise", 0}};
  }
  // The price of 1 paisa matches no menu price, so the stored price shows whose figure was used:
  // the menu's for a captain, the sent one for the owner. The quantity travels as text, which
  // allows "1.5" and also lets a test send a bad one. Without a kotId the dish belongs to no
  // ticket.
  static json dish(const std::string& dishId, const std::string& orderId, const char* product, const char* qty, const char* status = "NEW",
                   json kotId = nullptr) {
    return {{"id", dishId}, {"orderId", orderId}, {"productId", product}, {"quantity", qty}, {"unitPricePaise", 1},
            {"note", nullptr}, {"status", status}, {"kotId", kotId}, {"stationId", nullptr}, {"voidReason", nullptr}, {"seat", nullptr}};
  }
  static json kot(const std::string& kotId, const std::string& orderId, int number) {
    return {{"id", kotId}, {"orderId", orderId}, {"kotNumber", number}, {"stationId", "ks_an_kitchen"}, {"status", "OPEN"}};
  }
  // Takes both shapes the replies use: plain id strings, as in applied and ignored, and objects
  // with an id, as on the floor. A set drops order and repeats, so its size counts distinct ids.
  static std::set<std::string> ids(const json& list) {
    std::set<std::string> out;
    for (auto& x : list) out.insert(x.is_string() ? x.get<std::string>() : x["id"].get<std::string>());
    return out;
  }
  // Gives an empty text when the entity was not rejected, so comparing with an expected reason
  // also fails when the row was wrongly accepted.
  static std::string reasonOf(const Reply& r, const std::string& entity) {
    auto data = r.data();  // kept: the loop reads into it
    for (auto& x : data["rejected"])
      if (x["id"] == entity) return x["reason"];
    return "";
  }
  // The order as the cloud keeps it.
  static json stored(const std::string& orderId) {
    // This reads the app directly and not through a request, so it has to take the app's mutex
    // itself.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    // Looks only in this one shop; an order that was refused, or that belongs to another shop,
    // comes back as a null json, which the tests check with is_null().
    return cloud->app().getShopDoc("restaurantOrders", "biz_annapoorna", orderId).value_or(json());
  }
  // Every restaurant row the pull gives this member, by stream and id (the last version of each).
  static std::map<std::string, std::map<std::string, json>> pull(const std::string& token, json* scope = nullptr) {
    std::map<std::string, std::map<std::string, json>> out;
    // Starting in 1970 with no sinceId asks for everything, so each call is a full pull and not a
    // continuation of the last one.
    json cursor = {{"since", "1970-01-01T00:00:00.000Z"}, {"sinceId", nullptr}};
    // The limit of 100 pages ends the loop if the cursor never reaches the last page; the test
    // then fails on its checks instead of hanging.
    for (int pages = 0; pages < 100; ++pages) {
      std::string q = "/sync/changes?since=" + cursor["since"].get<std::string>();
      // The cursor is a pair: the id tells apart rows that share one time. It is null on the first
      // page and is then left out of the query.
      if (cursor["sinceId"].is_string()) q += "&sinceId=" + cursor["sinceId"].get<std::string>();
      auto r = cloud->call("GET", q, "", token);
      EXPECT_EQ(r.status, 200) << r.raw;
      auto page = r.data();
      if (scope) *scope = page["scope"];
      // Pages are read in cursor order, so a row that appears again on a later page overwrites its
      // earlier version.
      for (auto& [stream, rows] : page["changes"].items())
        for (auto& row : rows) out[stream][row["id"].get<std::string>()] = row;
      cursor = page["nextCursor"];
      if (!page["hasMore"]) break;
    }
    return out;
  }
  // Closes an order as the owner, because a captain is refused this. It requires the id in
  // applied, so it fails for an order that is already billed: that row would be ignored. ASSERT
  // leaves only this helper, and the calling test goes on.
  static void bill(const std::string& orderId) {
    auto r = sync(owner, {{{"id", orderId}, {"status", "BILLED"}}});
    ASSERT_EQ(ids(r.data()["applied"]).count(orderId), 1u) << r.raw;
  }
};

}  // namespace

// A captain's new table order with its KOT and dishes is stored and comes back in the pull with
// its tickets and dishes as lists, priced from the menu whatever price the counter sent.
TEST_F(Restaurant, SyncStoresAnOrderAndThePullBringsItBack) {
  auto o = id("ord_"), k = id("kot_"), d1 = id("dish_"), d2 = id("dish_");
  // One batch carries the order, its ticket and its dishes together, though the ticket and dishes
  // need the order to exist. d1 names the ticket and is SENT; d2 has no ticket and stays NEW.
  auto r = sync(captain, {dineIn(o, "rt_an_1")}, {kot(k, o, 1)},
                {dish(d1, o, "pr_an_dosa", "2", "SENT", k), dish(d2, o, "pr_an_coffee", "1.5")});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(ids(r.data()["applied"]), (std::set<std::string>{o, k, d1, d2}));
  EXPECT_TRUE(r.data()["rejected"].empty()) << r.raw;

  json scope;
  auto rows = pull(captain, &scope);
  for (auto s : {"restaurantAreas", "restaurantTables", "restaurantStations", "restaurantOrders"})
    EXPECT_TRUE(ids(scope["streams"]).count(s)) << s;
  EXPECT_EQ(rows["restaurantTables"]["rt_an_4"]["name"], "4");
  EXPECT_EQ(rows["restaurantStations"]["ks_an_grill"]["categoryIds"], json({"cat_an_grill"}));
  EXPECT_EQ(rows["restaurantStations"]["ks_an_kitchen"]["isDefault"], true);
  EXPECT_EQ(rows["restaurantAreas"].size(), 2u);
  ASSERT_TRUE(rows["restaurantOrders"].count(o));
  auto row = rows["restaurantOrders"][o];
  EXPECT_EQ(row["status"], "OPEN");
  EXPECT_EQ(row["tableId"], "rt_an_1");
  EXPECT_EQ(row["openedAt"], "2026-03-03T07:30:00.000Z");
  EXPECT_EQ(row["source"], "STAFF");
  EXPECT_EQ(row["invoiceIds"], json::array());
  ASSERT_EQ(row["kots"].size(), 1u);
  EXPECT_EQ(row["kots"][0]["id"], k);
  EXPECT_EQ(row["kots"][0]["kotNumber"], 1);
  ASSERT_EQ(row["items"].size(), 2u);
  EXPECT_EQ(row["items"][0]["id"], d1);
  EXPECT_EQ(row["items"][0]["name"], "Masala dosa");
  EXPECT_EQ(row["items"][0]["unitPricePaise"], 9000);  // the captain's price of 1 paisa is not taken
  EXPECT_EQ(row["items"][0]["kotId"], k);
  // The counter sent no sentAt; the cloud filled it in because the dish arrived as SENT.
  EXPECT_TRUE(row["items"][0]["sentAt"].is_string());
  EXPECT_EQ(row["items"][1]["quantity"], "1.5");
  EXPECT_EQ(row["items"][1]["status"], "NEW");

  // The owner's own price is taken; a takeaway keeps no table and its texts are trimmed.
  auto t = id("ord_"), d3 = id("dish_");
  // Same 1 paisa price as the captain sent above, but from the owner, so this time it is stored as
  // it is.
  auto owned = sync(owner, {takeaway(t)}, json::array(), {dish(d3, t, "pr_an_idli", "1")});
  EXPECT_EQ(ids(owned.data()["applied"]).size(), 2u) << owned.raw;
  EXPECT_EQ(stored(t)["items"][0]["unitPricePaise"], 1);
  EXPECT_EQ(stored(t)["customerName"], "Asha");

  // Billed and cancelled orders go out with their status; the counter hides a cancelled one.
  bill(o);
  // A change may carry only the id and the fields that differ; the rest of the stored order stays
  // as it was.
  ASSERT_EQ(ids(sync(owner, {{{"id", t}, {"status", "CANCELLED"}}}).data()["applied"]).count(t), 1u);
  rows = pull(owner);
  EXPECT_EQ(rows["restaurantOrders"][o]["status"], "BILLED");
  EXPECT_TRUE(rows["restaurantOrders"][o]["billedAt"].is_string());
  EXPECT_EQ(rows["restaurantOrders"][t]["status"], "CANCELLED");
  // A cancelled order is not left out of the pull. It goes out with deletedAt set, so a counter
  // that already holds it learns that it is gone.
  EXPECT_TRUE(rows["restaurantOrders"][t]["deletedAt"].is_string());

  // A member without the counter's box is not sent the restaurant streams.
  {
    // The block lets go of the mutex before the pull. Held across an HTTP call, it would stop a
    // handler on another thread that needs it while this thread waits for the reply; being
    // recursive helps only the same thread.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    // usr_lakshmi is the member behind the captain token, so this narrows what the next pull as
    // captain may see.
    cloud->app().db().run("UPDATE members SET boxes=? WHERE user_id='usr_lakshmi'", {std::string(R"(["catalog.read"])")});
  }
  auto narrow = pull(captain, &scope);
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    // Put back before the checks below, since later calls as the captain need the restaurant
    // rights again.
    cloud->app().db().run("UPDATE members SET boxes=NULL WHERE user_id='usr_lakshmi'", {});
  }
  EXPECT_FALSE(ids(scope["streams"]).count("restaurantOrders"));
  EXPECT_FALSE(narrow.count("restaurantOrders"));
  // The pull itself still works with catalog.read, so the missing restaurant rows come from the
  // narrowed rights and not from an empty or failed reply.
  EXPECT_TRUE(narrow.count("products"));
}

// What only someone who can bill may do: refused for the captain (nothing of it stored), applied
// for the owner; the captain may still take orders and send dishes.
TEST_F(Restaurant, CaptainIsRefusedWhatOnlyABillerMayDo) {
  struct Case {
    const char* what;
    // Sends the change under test with a given token, so that each case runs twice on the same
    // order: first as the captain, then as the owner.
    std::function<Reply(const std::string& token, const std::string& order, const std::string& dish)> send;
    const char* reason;
  };
  // Builds a change to the order alone. The fields are captured by value because the returned
  // function runs long after this call has ended; the id is added at that point, when the order
  // exists.
  auto change = [](json fields) {
    return [fields](const std::string& token, const std::string& order, const std::string&) {
      json e = fields;
      e["id"] = order;
      return sync(token, {e});
    };
  };
  // Starts from the dish as the loop stored it, 3 dosas already SENT, and lays the changed fields
  // over it. So {"quantity", "1"} becomes a cut from 3 to 1 of a sent dish.
  auto dishChange = [](json fields) {
    return [fields](const std::string& token, const std::string& order, const std::string& d) {
      json e = dish(d, order, "pr_an_dosa", "3", "SENT");
      e.update(fields);
      return sync(token, json::array(), json::array(), {e});
    };
  };
  // Both dish cases give a voidReason, because a cancelled dish without one is refused for that
  // alone. With it, the sender's role is the only thing left to refuse.
  const Case cases[] = {
      {"discount", change({{"discountBps", 1000}}), "Only someone who can bill may give a discount or add a service charge"},
      {"service charge", change({{"serviceChargeBps", 500}}), "Only someone who can bill may give a discount or add a service charge"},
      {"discount reason", change({{"discountReason", "Regular"}}), "Only someone who can bill may give a discount or add a service charge"},
      {"bill", change({{"status", "BILLED"}}), "Only someone who can bill may print or close a bill"},
      {"pre-bill", change({{"status", "BILL_PRINTED"}}), "Only someone who can bill may print or close a bill"},
      {"table move", change({{"tableId", "rt_an_3"}}), "Only someone who can bill may move a table"},
      {"void sent dish", dishChange({{"status", "VOID"}, {"voidReason", "Guest left"}}),
       "Only someone who can bill may cancel a dish already sent to the kitchen"},
      {"reduce sent dish", dishChange({{"quantity", "1"}, {"voidReason", "Too much"}}),
       "Only someone who can bill may reduce a dish already sent to the kitchen"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = id("ord_"), k = id("kot_"), d = id("dish_");
    ASSERT_EQ(sync(owner, {dineIn(o, "rt_an_2")}, {kot(k, o, 7)}, {dish(d, o, "pr_an_dosa", "3", "SENT", k)}).data()["applied"].size(), 3u);
    // Kept to compare the whole order as text after the refusal, which also catches a changed
    // updatedAt or a half applied field.
    auto before = stored(o);
    auto refused = c.send(captain, o, d);
    ASSERT_EQ(refused.status, 200) << refused.raw;
    ASSERT_EQ(refused.data()["rejected"].size(), 1u) << refused.raw;
    EXPECT_EQ(refused.data()["rejected"][0]["reason"], c.reason);
    EXPECT_TRUE(refused.data()["applied"].empty());
    EXPECT_EQ(stored(o).dump(), before.dump());
    // The same change passes for the owner, which shows that the captain was refused for the role
    // and not for a fault in the row.
    auto done = c.send(owner, o, d);
    EXPECT_EQ(done.data()["applied"].size(), 1u) << done.raw;
    // The "bill" case has already closed its order, and bill() would fail on it a second time. The
    // other orders must be closed here to free rt_an_2 for the next case, and rt_an_3, where the
    // table move ends, for the merge below.
    if (stored(o)["status"] != "BILLED") bill(o);
  }

  // A merge of one table into another: refused for the captain, and for anyone into an unknown order.
  auto a = id("ord_"), b = id("ord_");
  ASSERT_EQ(sync(owner, {dineIn(a, "rt_an_2"), dineIn(b, "rt_an_3")}).data()["applied"].size(), 2u);
  json merge = {{"id", a}, {"status", "CANCELLED"}, {"mergedIntoId", b}};
  // A merge cancels the old order and names the new one. For a captain the status is what gets
  // refused; the next check leaves the status out to reach the rule about merging itself.
  EXPECT_EQ(reasonOf(sync(captain, {merge}), a), "Only someone who can bill may print or close a bill");
  EXPECT_EQ(reasonOf(sync(captain, {{{"id", a}, {"mergedIntoId", b}}}), a), "Only someone who can bill may merge tables");
  EXPECT_EQ(reasonOf(sync(owner, {{{"id", a}, {"mergedIntoId", "ord_nowhere"}}}), a), "The order it was merged into is not here yet");
  // The three refusals above left order a open, so the full merge still applies. It closes a and
  // frees rt_an_2, while b stays open on rt_an_3.
  EXPECT_EQ(sync(owner, {merge}).data()["applied"], json({a}));
  EXPECT_EQ(stored(a)["mergedIntoId"], b);

  // What a captain does every day: an open order, more dishes, a KOT, a cancelled dish not yet sent.
  auto k = id("kot_"), d1 = id("dish_"), d2 = id("dish_");
  // The order row counts as a change because guests goes from 2 to 5; with the ticket and two
  // dishes that makes 4 applied.
  auto taken = sync(captain, {{{"id", b}, {"guests", 5}, {"status", "OPEN"}}}, {kot(k, b, 8)},
                    {dish(d1, b, "pr_an_thali", "1", "SENT", k), dish(d2, b, "pr_an_biryani", "1")});
  EXPECT_EQ(taken.data()["applied"].size(), 4u) << taken.raw;
  json voided = dish(d2, b, "pr_an_biryani", "1", "VOID");
  // A reason is needed even for a dish the kitchen never got. Once it is given, the captain may
  // cancel this one because d2 is still NEW.
  EXPECT_EQ(reasonOf(sync(captain, json::array(), json::array(), {voided}), d2), "Say why this dish is cancelled");
  voided["voidReason"] = "Ordered twice";
  EXPECT_EQ(sync(captain, json::array(), json::array(), {voided}).data()["applied"], json({d2}));
  bill(b);
}

// The same batch sent again (a reply that was lost) applies nothing twice; the dish status never
// moves back and a closed order stays closed, without a refusal.
TEST_F(Restaurant, RepeatsAndLowerStatusesChangeNothing) {
  auto o = id("ord_"), k = id("kot_"), d1 = id("dish_"), d2 = id("dish_");
  // Kept in variables so that the second batch is exactly the same as the first, ids included.
  json orders = {dineIn(o, "rt_an_5")}, kots = {kot(k, o, 3)},
       items = {dish(d1, o, "pr_an_paneer_tikka", "1", "SENT", k), dish(d2, o, "pr_an_water", "2")};
  auto first = sync(captain, orders, kots, items);
  EXPECT_EQ(first.data()["applied"].size(), 4u) << first.raw;
  auto stamp = stored(o)["updatedAt"];
  auto again = sync(captain, orders, kots, items);
  EXPECT_TRUE(again.data()["applied"].empty()) << again.raw;
  EXPECT_TRUE(again.data()["rejected"].empty());
  // Repeats are reported as ignored, apart from applied and rejected, so a counter can tell that
  // the cloud has the rows already and nothing needs mending.
  EXPECT_EQ(ids(again.data()["ignored"]), (std::set<std::string>{o, k, d1, d2}));
  auto row = stored(o);
  EXPECT_EQ(row["kots"].size(), 1u);
  EXPECT_EQ(row["items"].size(), 2u);
  EXPECT_EQ(row["updatedAt"], stamp);  // not written again, so not pulled again

  // The kitchen marks the dish ready; a counter that still thinks it is sent changes nothing.
  EXPECT_EQ(sync(owner, json::array(), json::array(), {dish(d1, o, "pr_an_paneer_tikka", "1", "READY", k)}).data()["applied"], json({d1}));
  // The quantity is unchanged, so this is only an older status and not a cut of a sent dish. SENT
  // is behind READY and is ignored without a refusal.
  auto lower = sync(captain, json::array(), json::array(), {dish(d1, o, "pr_an_paneer_tikka", "1", "SENT", k)});
  EXPECT_EQ(ids(lower.data()["ignored"]), (std::set<std::string>{d1}));
  EXPECT_EQ(stored(o)["items"][0]["status"], "READY");

  // A pre-bill goes back to open when a dish is added.
  EXPECT_EQ(sync(owner, {{{"id", o}, {"status", "BILL_PRINTED"}}}).data()["applied"], json({o}));
  EXPECT_TRUE(stored(o)["billPrintedAt"].is_string());
  auto d3 = id("dish_");
  // Only a dish is sent, no order row. The cloud itself moves the order from BILL_PRINTED back to
  // OPEN, since the printed bill no longer covers everything.
  EXPECT_EQ(sync(captain, json::array(), json::array(), {dish(d3, o, "pr_an_coffee", "1")}).data()["applied"], json({d3}));
  EXPECT_EQ(stored(o)["status"], "OPEN");

  bill(o);
  // A lower status on a closed order is ignored, as a late repeat would be. New content is
  // different: the dish and the discount sent below are rejected with a reason, even the discount
  // from the owner.
  auto reopened = sync(owner, {{{"id", o}, {"status", "OPEN"}}});
  EXPECT_EQ(ids(reopened.data()["ignored"]), (std::set<std::string>{o})) << reopened.raw;
  EXPECT_EQ(stored(o)["status"], "BILLED");
  auto late = id("dish_");
  EXPECT_EQ(reasonOf(sync(captain, json::array(), json::array(), {dish(late, o, "pr_an_dosa", "1")}), late),
            "This table was already billed. Add the dish to a new order.");
  EXPECT_EQ(reasonOf(sync(owner, {{{"id", o}, {"discountPaise", 500}}}), o), "This order is already closed");

  // An order made, served and billed while the counter was offline arrives in one batch: its
  // dishes were added while it was open, so they are kept.
  auto off = id("ord_"), od = id("dish_");
  json billed = takeaway(off);
  billed["status"] = "BILLED";
  // The order comes as BILLED in the same batch as its dish. If the dish were checked against that
  // final status, it would be refused like the late dish above.
  auto offline = sync(owner, {billed}, json::array(), {dish(od, off, "pr_an_dosa", "1", "SENT")});
  EXPECT_EQ(offline.data()["applied"].size(), 2u) << offline.raw;
  EXPECT_EQ(stored(off)["items"].size(), 1u);
}

// A captain's dish is priced by the shop's rules for the table's area and the India-time hour,
// never below a tenth of the menu price; the windows are set around the moment the test runs.
TEST_F(Restaurant, CaptainsDishesArePricedByTheShopsRules) {
  // India is 330 minutes ahead of UTC. At 20:00 UTC, minute 1200, the sum is 1530, and modulo 1440
  // that is minute 90, or 01:30 in India.
  auto istMinute = static_cast<int>((std::time(nullptr) / 60 + 330) % 1440);
  // Adding 1440 first keeps the result from going below 0: at minute 30, a shift of -60 gives
  // 1410, which is 23:30 of the day before.
  auto at = [&](int shift) { return (istMinute + shift + 1440) % 1440; };
  json original;
  auto setRules = [&](json rules) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto s = cloud->app().getShopDoc("restaurantSettings", "biz_annapoorna", "biz_annapoorna").value_or(json{{"id", "biz_annapoorna"}});
    // Only the first call saves the settings, before any rule is written; later calls would save
    // the test's own rules. Where no settings are stored, the fallback object is saved, so
    // original is not null afterwards.
    if (original.is_null()) original = s;
    s["priceRules"] = rules;
    cloud->app().putDoc("restaurantSettings", "biz_annapoorna", s);
  };
  json terrace = {{"id", "pr1"}, {"name", "Terrace"}, {"areaId", "ra_an_terrace"}, {"fromMin", nullptr}, {"toMin", nullptr}, {"adjustBps", 1000}};
  // An hour on each side of now, so the window still holds if the minute changes while the cases
  // run.
  json happyHour = {{"id", "pr2"}, {"name", "Now"}, {"areaId", nullptr}, {"fromMin", at(-60)}, {"toMin", at(60)}, {"adjustBps", -5000}};
  // From an hour ago round the clock to two hours ago: a window that ends on the next day.
  json roundTheClock = {{"id", "pr3"}, {"name", "All day"}, {"areaId", nullptr}, {"fromMin", at(-60)}, {"toMin", at(-120)},
                        {"adjustBps", -9000}};
  // Starts ten hours from now, so it must not count; its -2000 would show up as a lower price in
  // the case that includes it.
  json later = {{"id", "pr4"}, {"name", "Not now"}, {"areaId", nullptr}, {"fromMin", at(600)}, {"toMin", at(660)}, {"adjustBps", -2000}};
  struct Case { const char* what; json rules; const char* table; int64_t price; };
  // The menu price is 22000 and the matching rules are added up, not applied one after another:
  // +1000 and -5000 bps make -4000, so 22000 becomes 13200, where multiplying would give 12100. In
  // the last case -5000 and -9000 make -14000, which would go below zero, so the floor of a tenth,
  // 2200, holds.
  const Case cases[] = {
      {"no rules", json::array(), "rt_an_7", 22000},
      {"terrace", {terrace}, "rt_an_7", 24200},
      {"terrace rule on the ground floor", {terrace}, "rt_an_1", 22000},
      {"terrace and now", {terrace, happyHour, later}, "rt_an_7", 13200},
      {"takeaway: only the hour", {terrace, happyHour}, nullptr, 11000},
      {"a tenth at least", {happyHour, roundTheClock}, "rt_an_1", 2200},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    setRules(k.rules);
    auto o = id("ord_"), d = id("dish_");
    // Sent as the captain on purpose: the owner's price would be stored as sent and the rules
    // would not show. A case without a table becomes a takeaway, which no area rule can match.
    auto r = sync(captain, {k.table ? dineIn(o, k.table) : takeaway(o)}, json::array(), {dish(d, o, "pr_an_paneer_tikka", "1")});
    ASSERT_EQ(r.data()["applied"].size(), 2u) << r.raw;
    EXPECT_EQ(stored(o)["items"][0]["unitPricePaise"], k.price);
    // The next cases use the same tables again, so each order is closed first.
    bill(o);
  }
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  // Puts back the settings saved by the first setRules call, so that the rules do not change the
  // prices in other tests.
  cloud->app().putDoc("restaurantSettings", "biz_annapoorna", original);
}

// A table holds one open order; dishes and tickets of an order the cloud does not have are refused.
TEST_F(Restaurant, TableClashesAndUnknownOrdersAreRefused) {
  auto a = id("ord_"), b = id("ord_"), bd = id("dish_");
  ASSERT_EQ(sync(owner, {dineIn(a, "rt_an_4")}).data()["applied"], json({a}));
  // The refusal spreads: order b is not stored, so its dish in the same batch has no order to
  // belong to. The message names the table by its name, "4", and not by its id.
  auto clash = sync(captain, {dineIn(b, "rt_an_4")}, json::array(), {dish(bd, b, "pr_an_dosa", "1")});
  EXPECT_EQ(reasonOf(clash, b), "4 already has an open order. Add the dishes to it, or bill or merge it first.");
  EXPECT_EQ(reasonOf(clash, bd), "The order for this dish is not here yet");
  EXPECT_TRUE(stored(b).is_null());

  // Moving another order onto the taken table is refused too; once it is billed the table is free.
  auto c = id("ord_");
  ASSERT_EQ(sync(owner, {dineIn(c, "rt_an_7")}).data()["applied"], json({c}));
  EXPECT_EQ(reasonOf(sync(owner, {{{"id", c}, {"tableId", "rt_an_4"}}}), c),
            "4 already has an open order. Add the dishes to it, or bill or merge it first.");
  bill(a);
  EXPECT_EQ(sync(owner, {{{"id", c}, {"tableId", "rt_an_4"}}}).data()["applied"], json({c}));
  // The move took effect: c now holds table 4, so b is still refused although a is billed.
  EXPECT_EQ(reasonOf(sync(captain, {dineIn(b, "rt_an_4")}), b), "4 already has an open order. Add the dishes to it, or bill or merge it first.");
  bill(c);
  // The same id works at last, because the earlier refusals stored nothing under it.
  EXPECT_EQ(sync(captain, {dineIn(b, "rt_an_4")}).data()["applied"], json({b}));
  bill(b);

  struct Case { const char* what; json order; const char* reason; };
  const Case cases[] = {
      {"no type", {{"id", id("ord_")}, {"status", "OPEN"}}, "A new order needs its type"},
      {"no table", {{"id", id("ord_")}, {"orderType", "DINE_IN"}, {"tableId", nullptr}}, "A table order needs its table"},
      {"unknown table", {{"id", id("ord_")}, {"orderType", "DINE_IN"}, {"tableId", "rt_gone"}}, "That table was removed"},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(reasonOf(sync(owner, {k.order}), k.order["id"]), k.reason);
  }
  auto d = id("dish_"), k = id("kot_");
  auto orphans = sync(owner, json::array(), {kot(k, "ord_unknown", 1)}, {dish(d, "ord_unknown", "pr_an_dosa", "1")});
  EXPECT_EQ(reasonOf(orphans, k), "The order for this KOT is not here yet");
  EXPECT_EQ(reasonOf(orphans, d), "The order for this dish is not here yet");
  auto t = id("ord_"), bad = id("dish_"), gone = id("dish_");
  // Rows are judged one by one: the order is good, and each dish is refused for its own reason.
  auto dishes = sync(owner, {takeaway(t)}, json::array(), {dish(bad, t, "pr_an_dosa", "two"), dish(gone, t, "pr_nowhere", "1")});
  EXPECT_EQ(reasonOf(dishes, bad), "Bad quantity \"two\"");
  EXPECT_EQ(reasonOf(dishes, gone), "That item is not on the menu any more");
  // A body of the wrong shape fails as a whole with 400, whereas a bad row in a well formed batch
  // comes back in rejected with status 200.
  EXPECT_EQ(cloud->post("/restaurant/sync", {{"orders", "all"}}, owner).status, 400);
}

// Shops keep to their own orders: another shop cannot add to them, take their ids or pull them.
TEST_F(Restaurant, AShopCannotTouchAnotherShopsOrders) {
  auto o = id("ord_"), d = id("dish_"), k = id("kot_");
  ASSERT_EQ(sync(owner, {takeaway(o)}, {kot(k, o, 1)}, {dish(d, o, "pr_an_dosa", "1", "SENT", k)}).data()["applied"].size(), 3u);
  auto before = stored(o).dump();
  // The other shop tries to cancel the order by its id and to add to it. Order ids are checked
  // across shops, so the id counts as taken; tickets and dishes look for their order within the
  // sender's own shop and do not find it.
  auto other = sync(kirana, {{{"id", o}, {"orderType", "TAKEAWAY"}, {"status", "CANCELLED"}}}, {kot(k, o, 2)},
                    {dish(d, o, "pr_ghee", "1"), dish(id("dish_"), o, "pr_ghee", "1")});
  ASSERT_EQ(other.status, 200) << other.raw;
  EXPECT_TRUE(other.data()["applied"].empty()) << other.raw;
  EXPECT_EQ(reasonOf(other, o), "That id is already in use");
  EXPECT_EQ(reasonOf(other, k), "The order for this KOT is not here yet");
  EXPECT_EQ(reasonOf(other, d), "The order for this dish is not here yet");
  EXPECT_EQ(stored(o).dump(), before);
  // Its own order with the other shop's dish id cannot take that dish over either.
  auto mine = id("ord_");
  // Here the order is the sender's own, so only the dish id can be at fault: dish ids too are
  // unique across shops.
  auto taken = sync(kirana, {takeaway(mine)}, json::array(), {dish(d, mine, "pr_ghee", "1")});
  EXPECT_EQ(reasonOf(taken, d), "That id is already in use");
  EXPECT_FALSE(pull(kirana)["restaurantOrders"].count(o));
  // Another shop's booking, and its table below, answer 404 just as if they did not exist.
  EXPECT_EQ(cloud->call("PATCH", "/restaurant/reservations/rr_an_iyer", dumpJson({{"status", "CANCELLED"}}), kirana).status, 404);
  EXPECT_EQ(cloud->post("/restaurant/reservations", {{"guestName", "Ravi"}, {"partySize", 2}, {"reservedFor", "2026-03-03T20:00:00+05:30"},
                                                     {"tableId", "rt_an_1"}}, kirana).status, 404);
}

// The floor: settings, bookings and the waiting list; entries seated, left or cancelled leave it.
TEST_F(Restaurant, FloorBookingsAndWaitingList) {
  auto floorOf = [&](const std::string& token) {
    auto r = cloud->call("GET", "/restaurant/floor", "", token);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  };
  auto floor = floorOf(captain);
  EXPECT_EQ(floor["settings"]["waitAlertMinutes"], 30);
  EXPECT_EQ(floor["settings"]["soldOutProductIds"], json::array());
  EXPECT_TRUE(floor["serverNow"].is_string());
  EXPECT_EQ(floor["billRequests"], json::array());
  ASSERT_EQ(ids(floor["reservations"]), (std::set<std::string>{"rr_an_iyer"}));
  EXPECT_EQ(floor["reservations"][0]["status"], "BOOKED");
  ASSERT_EQ(ids(floor["waiting"]), (std::set<std::string>{"rw_an_khan"}));
  EXPECT_TRUE(floor["waiting"][0]["joinedAt"].is_string());

  // A booking that passes, on which each case below changes one field, so the expected message can
  // only come from that field. The year 2099 puts it after the booking already on the floor.
  json good = {{"guestName", " Meena "}, {"phone", "9845000001"}, {"partySize", 3}, {"reservedFor", "2099-03-03T20:00:00+05:30"},
               {"tableId", "rt_an_2"}, {"note", ""}};
  struct Case { const char* what; json change; int status; const char* message; };
  const Case cases[] = {
      {"no name", {{"guestName", "  "}}, 400, "Type the guest's name"},
      {"nobody", {{"partySize", 0}}, 400, "How many people?"},
      {"too many", {{"partySize", 1000}}, 400, "How many people?"},
      {"size as text", {{"partySize", "3"}}, 400, "How many people?"},
      {"no time", {{"reservedFor", nullptr}}, 400, "Pick the date and time"},
      {"not a time", {{"reservedFor", "tomorrow 8 pm"}}, 400, "Pick the date and time"},
      {"no such day", {{"reservedFor", "2099-02-30T20:00:00+05:30"}}, 400, "Pick the date and time"},
      {"another shop's table", {{"tableId", "rt_nowhere"}}, 404, "That table is not in this shop"},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    json body = good;
    body.update(k.change);
    auto r = cloud->post("/restaurant/reservations", body, captain);
    EXPECT_EQ(r.status, k.status) << r.raw;
    EXPECT_EQ(r.body["error"], k.message);
  }
  auto made = cloud->post("/restaurant/reservations", good, captain);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto booking = made.data()["id"].get<std::string>();
  EXPECT_EQ(made.data()["guestName"], "Meena");
  // An empty note is stored as null and not as an empty text.
  EXPECT_EQ(made.data()["note"], nullptr);
  EXPECT_EQ(made.data()["status"], "BOOKED");
  auto late = cloud->post("/restaurant/reservations", {{"guestName", "Late"}, {"partySize", 2}, {"reservedFor", "2099-03-03T21:00:00Z"}}, owner);
  ASSERT_EQ(late.status, 201) << late.raw;
  auto lateId = late.data()["id"].get<std::string>();
  floor = floorOf(owner);
  ASSERT_EQ(floor["reservations"].size(), 3u);
  EXPECT_EQ(floor["reservations"][1]["id"], booking);  // by time: 14:30 UTC before 21:00 UTC

  auto patch = [&](const std::string& path, json body) { return cloud->call("PATCH", path, dumpJson(body), captain); };
  // SEATED cannot be set by a plain change; it has its own /seat path, which asks for the table
  // and the order.
  EXPECT_EQ(patch("/restaurant/reservations/" + lateId, {{"status", "SEATED"}}).status, 400);
  EXPECT_EQ(patch("/restaurant/reservations/rr_nowhere", {{"status", "CANCELLED"}}).status, 404);
  EXPECT_EQ(patch("/restaurant/reservations/" + lateId, {{"status", "NO_SHOW"}}).data()["status"], "NO_SHOW");
  EXPECT_EQ(ids(floorOf(owner)["reservations"]).count(lateId), 1u);  // not come yet is still on the floor
  EXPECT_EQ(patch("/restaurant/reservations/" + lateId, {{"status", "CANCELLED"}}).data()["status"], "CANCELLED");
  // CANCELLED is final, so a further change is a 409 conflict. NO_SHOW was not: the line above
  // could still cancel it.
  EXPECT_EQ(patch("/restaurant/reservations/" + lateId, {{"status", "NO_SHOW"}}).status, 409);

  // Seating needs a table of the shop and the order the counter made for it.
  auto o = id("ord_");
  auto seatPath = "/restaurant/reservations/" + booking + "/seat";
  // The order exists only as an id here and has not been synced, so the cloud answers 404. The
  // same body passes once the order is stored.
  EXPECT_EQ(cloud->post(seatPath, {{"tableId", "rt_an_2"}, {"orderId", o}}, captain).status, 404);
  ASSERT_EQ(sync(captain, {dineIn(o, "rt_an_2")}).data()["applied"], json({o}));
  EXPECT_EQ(cloud->post(seatPath, {{"tableId", "rt_nowhere"}, {"orderId", o}}, captain).status, 404);
  auto seated = cloud->post(seatPath, {{"tableId", "rt_an_2"}, {"orderId", o}}, captain);
  ASSERT_EQ(seated.status, 200) << seated.raw;
  EXPECT_EQ(seated.data()["status"], "SEATED");
  // Sending the same seating again is a conflict and not a silent repeat as in the sync.
  EXPECT_EQ(cloud->post(seatPath, {{"tableId", "rt_an_2"}, {"orderId", o}}, captain).status, 409);
  EXPECT_EQ(ids(floorOf(owner)["reservations"]), (std::set<std::string>{"rr_an_iyer"}));

  // The waiting list.
  EXPECT_EQ(cloud->post("/restaurant/waiting", {{"guestName", ""}, {"partySize", 2}}, captain).body["error"], "Type the guest's name");
  EXPECT_EQ(cloud->post("/restaurant/waiting", {{"guestName", "Joe"}, {"partySize", 0}}, captain).body["error"], "How many people?");
  EXPECT_EQ(cloud->post("/restaurant/waiting", {{"guestName", "Joe"}, {"partySize", 2}, {"quotedMinutes", -5}}, captain).status, 400);
  auto w1 = cloud->post("/restaurant/waiting", {{"guestName", "Joe"}, {"phone", nullptr}, {"partySize", 2}, {"quotedMinutes", 10}}, captain);
  // The quoted wait may be null, but not negative as in the request refused above.
  auto w2 = cloud->post("/restaurant/waiting", {{"guestName", "Ann"}, {"partySize", 4}, {"quotedMinutes", nullptr}}, captain);
  ASSERT_EQ(w1.status, 201) << w1.raw;
  ASSERT_EQ(w2.status, 201) << w2.raw;
  auto joe = w1.data()["id"].get<std::string>(), ann = w2.data()["id"].get<std::string>();
  EXPECT_EQ(floorOf(owner)["waiting"].size(), 3u);
  EXPECT_EQ(patch("/restaurant/waiting/" + joe, {{"status", "WAITING"}}).status, 400);
  EXPECT_EQ(patch("/restaurant/waiting/" + joe, {{"status", "LEFT"}}).data()["status"], "LEFT");
  bill(o);
  auto seatedAnn = cloud->post("/restaurant/waiting/" + ann + "/seat", {{"tableId", "rt_an_2"}, {"orderId", o}}, captain);
  EXPECT_EQ(seatedAnn.data()["status"], "SEATED") << seatedAnn.raw;
  // Joe was marked LEFT, so seating that entry is a conflict; only one still waiting can be
  // seated.
  EXPECT_EQ(cloud->post("/restaurant/waiting/" + joe + "/seat", {{"tableId", "rt_an_2"}, {"orderId", o}}, captain).status, 409);
  EXPECT_EQ(ids(floorOf(owner)["waiting"]), (std::set<std::string>{"rw_an_khan"}));

  auto apps = cloud->call("GET", "/restaurant/aggregators", "", captain).data()["items"];
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(apps[0]["platform"], "SWIGGY");
  EXPECT_EQ(apps[0]["isActive"], true);
  // The other shop gets the list too, with its own state: here the first app is not active.
  EXPECT_EQ(cloud->call("GET", "/restaurant/aggregators", "", kirana).data()["items"][0]["isActive"], false);
}

// Members who only look (viewer, the shop's accountant from outside) read the floor and change nothing.
TEST_F(Restaurant, SettingsGiveTheStaffDiscountLimit) {
  // Sets the limit, or removes the field when given no value, and leaves the other settings alone.
  // It changes a copy and writes it with putDoc, so the stored document is not altered in place.
  auto limitSet = [&](std::optional<int> bps) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto kept = cloud->app().shopDocRef("restaurantSettings", "biz_annapoorna", "biz_annapoorna");
    json s = kept ? *kept : json::object();
    s["id"] = "biz_annapoorna";
    if (bps) s["maxDiscountBps"] = *bps; else s.erase("maxDiscountBps");
    cloud->app().putDoc("restaurantSettings", "biz_annapoorna", s);
  };
  limitSet(1500);
  auto set = cloud->call("GET", "/restaurant/settings", "", captain);
  ASSERT_EQ(set.status, 200) << set.raw;
  EXPECT_EQ(set.data()["maxDiscountBps"], 1500);
  limitSet(std::nullopt);
  // With the field removed the limit reads as null, so a shop without a limit can be told from one
  // with a limit of 0.
  EXPECT_TRUE(cloud->call("GET", "/restaurant/settings", "", owner).data()["maxDiscountBps"].is_null());
  limitSet(1000);
}

TEST_F(Restaurant, LookingRolesWriteNothing) {
  for (auto role : {"viewer", "ca"}) {
    SCOPED_TRACE(role);
    {
      std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
      // Changes the role of the member behind the captain token, so the same token now acts as a
      // viewer or an accountant.
      cloud->app().db().run("UPDATE members SET role=? WHERE user_id='usr_lakshmi'", {std::string(role)});
    }
    auto o = id("ord_");
    // The whole request is refused with 403. A captain's forbidden change is different: it gets
    // status 200 with the row in rejected. The checks in this loop are EXPECT, so a failure cannot
    // leave the test before the role is put back.
    EXPECT_EQ(sync(captain, {takeaway(o)}).status, 403);
    EXPECT_TRUE(stored(o).is_null());
    EXPECT_EQ(cloud->post("/restaurant/waiting", {{"guestName", "Joe"}, {"partySize", 2}}, captain).status, 403);
    EXPECT_EQ(cloud->call("GET", "/restaurant/floor", "", captain).status, 200);
    EXPECT_TRUE(pull(captain).count("restaurantTables"));
  }
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  // Other tests use this token as a captain, so the role must be restored here.
  cloud->app().db().run("UPDATE members SET role='captain' WHERE user_id='usr_lakshmi'", {});
}
