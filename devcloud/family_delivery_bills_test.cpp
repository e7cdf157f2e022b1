// The month's end of a delivery round over real HTTP: bills equal the kept marks times the price in
// force on each day, a month is billed and issued once however often it is asked, advances go
// against the issued bill, bad input stores nothing, and the roles and routes hold.
#include "server_testkit.h"
#include "family_delivery.h"

using namespace dc;
using namespace dc_test;

namespace {

// Each test builds its own products, contacts and subscriptions through HTTP with the small
// helpers here, then sends delivery marks and checks the bills, wallets, prices and route
// assignments that follow. Month tests work on the month before the current one, because a month
// that is not over is refused. The helpers reach past HTTP into the app's store for two things:
// counting saved documents, and planting a price change dated in the past. The order within the
// billing test matters: marks first, then bills, then an advance, then issuing, since each step
// relies on what the one before it stored.
class DeliveryBills : public Devcloud {
 protected:
  // Sends the request as the owner unless another user is given, and returns the data part of the
  // reply. A GET goes out with an empty body. The status check is non-fatal, so after a failure
  // the test runs on and the raw reply is in the log.
  static json ok(const std::string& method, const std::string& path, const json& body = json::object(), const std::string& who = "") {
    auto r = cloud->call(method, path, method == "GET" ? "" : dumpJson(body), who.empty() ? owner : who);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << " " << r.raw;
    return r.data();
  }
  // Fields in extra replace the defaults of the same name. Passing any extra also replaces the
  // default argument, so such a product is no longer sent as GST exempt unless the caller says so.
  static std::string product(const std::string& name, int64_t paise, json extra = {{"isGstExempt", true}}) {
    json body = {{"name", name}, {"unit", "LTR"}, {"hsnCode", "0401"}, {"sellingPricePaise", paise}};
    body.update(extra);
    return ok("POST", "/products", body)["id"];
  }
  struct Sub { std::string id, contactId; };
  // Makes the contact first, because the subscription needs its id. All seven weekdays are set, so
  // every day from the start date is a delivery day and the expected sums need no calendar.
  static Sub customer(const std::string& name, const std::string& productId, const std::string& qty, const std::string& route, const std::string& start) {
    auto contact = newContact(name)["id"].get<std::string>();
    json body = {{"contactId", contact}, {"productId", productId}, {"quantity", qty}, {"days", {1, 2, 3, 4, 5, 6, 7}}, {"startOn", start}, {"route", route}};
    return {ok("POST", "/delivery/subscriptions", body)["id"], contact};
  }
  // Counts the test shop's saved documents of one kind. Comparing the count before and after a
  // refused request shows that nothing was written.
  static size_t stored(const char* kind) { return cloud->app().listDocs(kind, "biz_ganesh").size(); }
  // Uses the app's own idea of today, so the test and the server agree on the date whatever the
  // time zone of the machine.
  static long today() { return *deliveryDayNumber(cloud->app().todayIst()); }
  // The month before this one, its first day and its length.
  static std::string lastMonth() { return deliveryDayText(*deliveryDayNumber(cloud->app().todayIst().substr(0, 8) + "01") - 1).substr(0, 7); }
  // Writes a price straight into the store, since the rates route refuses a first day that has
  // already passed. The app's mutex is held because the server shares the same store.
  static void rateFrom(const std::string& productId, const std::string& day, int64_t paise) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    json r = {{"id", "drt_" + productId + "_" + day}, {"productId", productId}, {"productName", "x"}, {"unit", "LTR"}, {"fromDay", day}, {"ratePaise", paise}, {"note", nullptr}};
    cloud->app().putDoc("deliveryRates", "biz_ganesh", r);
  }
  // Builds one mark for each day of the month for which the callback gives one. The callback gets
  // the day counted from 1; a null answer leaves that day with no mark at all, which is different
  // from a SKIPPED mark. The reason is put on every mark because days of last month can lie more
  // than 7 days back, where a mark without one is refused.
  static json marks(const std::string& sub, const std::string& month, const std::function<json(int)>& each) {
    json list = json::array();
    long first = *deliveryDayNumber(month + "-01");
    // Runs until the text of the day leaves the month, so months of 28 to 31 days need no table of
    // lengths.
    for (long d = first; deliveryDayText(d).substr(0, 7) == month; ++d) {
      json m = each(static_cast<int>(d - first + 1));
      if (m.is_null()) continue;
      m["subscriptionId"] = sub;
      m["day"] = deliveryDayText(d);
      m["backdateReason"] = "month marked late";
      list.push_back(m);
    }
    return list;
  }
  // Finds a customer's row by contact, as the order of the rows is not relied on. Null means the
  // customer has no row.
  static json rowOf(const json& bills, const std::string& contactId) {
    for (auto& r : bills["items"]) if (r["contactId"] == contactId) return r;
    return nullptr;
  }
};

TEST_F(DeliveryBills, BillsAreTheMarksTimesThePriceOfEachDayAndAreMadeAndIssuedOnce) {
  std::string month = lastMonth();
  long first = *deliveryDayNumber(month + "-01");
  // Milk is exempt from GST and curd carries 500 basis points, which is 5%, so one of the bills
  // below mixes an exempt and a taxed item.
  auto milk = product("Toned milk", 6000), curd = product("Curd", 4000, {{"hsnCode", "0403"}, {"defaultGstRateBps", 500}});
  auto a = customer("Asha Mehta", milk, "1.5", "Ward 4", month + "-01");
  auto b = customer("Bhavesh Rao", milk, "1", "Ward 4", month + "-01");
  // A second subscription for the same contact. It must land on the same bill as his milk, which
  // is why two bills are expected later and not three.
  auto bCurd = ok("POST", "/delivery/subscriptions", {{"contactId", b.contactId}, {"productId", curd}, {"quantity", "0.5"}, {"days", {1, 2, 3, 4, 5, 6, 7}},
                                                       {"startOn", month + "-01"}, {"route", "Ward 4"}})["id"].get<std::string>();
  // Days 1 to 15 have no stored price change and fall back to the product's own 6000 paise; from
  // the 16th the stored 6500 applies.
  rateFrom(milk, month + "-16", 6500);  // the milk price rises mid-month
  // Asha takes her usual every day; Bhavesh skips the 3rd and takes 2.25 on the 20th; curd on 10 days.
  json all = marks(a.id, month, [](int) { return json{{"status", "DELIVERED"}}; });
  for (auto& m : marks(b.id, month, [](int d) {
         return d == 3 ? json{{"status", "SKIPPED"}} : d == 20 ? json{{"status", "CHANGED"}, {"quantity", "2.250"}} : json{{"status", "DELIVERED"}};
       })) all.push_back(m);
  for (auto& m : marks(bCurd, month, [](int d) { return d <= 10 ? json{{"status", "DELIVERED"}} : json(); })) all.push_back(m);
  // All marks go in one request. Refusals come back inside a successful reply, so the rejected
  // list has to be checked as well as the status.
  auto put = ok("PUT", "/delivery/marks", {{"marks", all}});
  ASSERT_TRUE(put["rejected"].empty()) << put["rejected"].dump();

  // Asking before any bill exists gives a preview: the lines are already worked out, but the
  // bill's state is still none.
  auto bills = ok("GET", "/delivery/month-bills?month=" + month);
  EXPECT_FALSE(bills.contains("billableProblem"));
  EXPECT_EQ(bills["counts"]["toBill"], 2);
  const std::string billDate = bills["billDate"];
  // The bill is dated on the last day of the month, so the day part of the date is also the
  // month's length. For a bill dated 2026-02-28, days is 28 and late is 13. The next check
  // confirms this against the first day's number.
  long days = std::stol(billDate.substr(8, 2));
  EXPECT_EQ(*deliveryDayNumber(billDate), first + days - 1);
  long late = days - 15;  // days at the new price
  auto asha = rowOf(bills, a.contactId);
  ASSERT_EQ(asha["lines"].size(), 2u);
  // 15 days at 1.5 litres make 22.5. The price change splits her single subscription into two
  // lines, the older price first.
  EXPECT_EQ(asha["lines"][0]["quantity"], "22.5");
  EXPECT_EQ(asha["lines"][0]["days"], 15);
  EXPECT_EQ(asha["lines"][0]["ratePaise"], 6000);
  EXPECT_EQ(asha["lines"][1]["ratePaise"], 6500);
  EXPECT_EQ(asha["lines"][1]["days"], late);
  EXPECT_EQ(asha["bill"]["state"], "none");

  auto made = ok("POST", "/delivery/month-bills", {{"month", month}});
  ASSERT_EQ(made["made"].size(), 2u) << made.dump();
  EXPECT_TRUE(made["skipped"].empty());
  size_t invoices = stored("invoices");
  // Worked out here in thousandths, by item and price: Asha 1.5 a day; Bhavesh 1 a day but none on
  // the 3rd and 2.25 on the 20th, with 0.5 of curd on the first 10 days.
  using Key = std::pair<std::string, int64_t>;
  // The expected quantity for each pair of product and unit price on one customer's invoice. Whole
  // thousandths keep the comparison exact.
  struct Want { std::string contact; std::map<Key, int64_t> millis; };
  // In a 30-day month late is 15. Asha then has 22500 thousandths at each price. Bhavesh has 14000
  // at the old price, as the 3rd is skipped, then 14 × 1000 + 2250 = 16250 at the new one, and
  // 5000 of curd.
  for (auto& w : std::vector<Want>{{a.contactId, {{{milk, 6000}, 15 * 1500}, {{milk, 6500}, late * 1500}}},
                                   {b.contactId, {{{milk, 6000}, 14 * 1000}, {{milk, 6500}, (late - 1) * 1000 + 2250}, {{curd, 4000}, 10 * 500}}}}) {
    auto row = rowOf(ok("GET", "/delivery/month-bills?month=" + month), w.contact);
    ASSERT_EQ(row["bill"]["state"], "draft");
    auto inv = ok("GET", "/invoices/" + row["bill"]["invoiceId"].get<std::string>());
    EXPECT_EQ(inv["invoiceDate"], billDate);
    // The number of lines is compared first, and each line must then be one of the expected pairs,
    // so a line at a wrong price or for an extra item fails.
    ASSERT_EQ(inv["lines"].size(), w.millis.size()) << inv["lines"].dump();
    int64_t billed = 0, want = 0;
    for (auto& l : inv["lines"]) {
      Key k{l["productId"].get<std::string>(), l["unitPricePaise"].get<int64_t>()};
      ASSERT_TRUE(w.millis.count(k)) << l.dump();
      // Turns the quantity text into thousandths without floating point. "22.5" gives 22 and "5",
      // padded to "500", so 22500. "14" has no point: the whole text is the integer part and the
      // padded fraction is "000".
      std::string q = l["quantity"];
      auto dot = q.find('.');
      std::string frac = dot == std::string::npos ? "" : q.substr(dot + 1);
      frac.resize(3, '0');
      EXPECT_EQ(std::stoll(q.substr(0, dot)) * 1000 + std::stoll(frac), w.millis[k]) << q;
      billed += l["lineTotalPaise"].get<int64_t>();  // the items are priced with their GST in
      // Thousandths times paise, divided by 1000: 22500 × 6000 / 1000 = 135000 paise. The
      // quantities and prices used here divide without a remainder, so no rounding rule affects
      // the result.
      want += w.millis[k] * k.second / 1000;
    }
    EXPECT_EQ(billed, want);
    // The total in the month's list is compared with the invoice's own total, so the two views of
    // one bill must agree.
    EXPECT_EQ(row["bill"]["totalPaise"], inv["totalPaise"]);
  }

  // A second run, and a retried one, make nothing more; a billed month takes no more marks.
  for (int i = 0; i < 2; ++i) {
    // Customers who already have a bill are listed as skipped and the request still succeeds, so a
    // client may repeat it after a lost reply.
    auto again = ok("POST", "/delivery/month-bills", {{"month", month}});
    EXPECT_TRUE(again["made"].empty());
    EXPECT_EQ(again["skipped"].size(), 2u);
  }
  EXPECT_EQ(stored("invoices"), invoices);
  EXPECT_EQ(ok("GET", "/delivery/month-bills?month=" + month)["counts"]["toBill"], 0);
  // A reason is included so that the age of the day cannot be what refuses the mark; the bill must
  // be.
  auto lateMark = ok("PUT", "/delivery/marks", {{"marks", {{{"subscriptionId", a.id}, {"day", month + "-02"}, {"status", "SKIPPED"}, {"backdateReason", "late"}}}}});
  ASSERT_EQ(lateMark["rejected"].size(), 1u);
  EXPECT_EQ(lateMark["rejected"][0]["reason"], "This month is already billed");

  // Asha paid 500.00 ahead: issuing puts it against her bill by itself.
  auto wallet = ok("POST", "/delivery/wallets/top-up", {{"contactId", a.contactId}, {"amountPaise", 50000}, {"source", "UPI"}});
  EXPECT_EQ(wallet["walletPaise"], 50000);
  EXPECT_EQ(ok("GET", "/delivery/wallets")["totalPaise"], 50000);
  // Even in a 28-day month Asha's milk comes to 135000 + 13 × 9750 = 261750 paise, well above the
  // 50000 advance. The whole advance is therefore used, her wallet falls to 0 and the rest stays
  // due.
  auto issued = ok("POST", "/delivery/month-bills/issue", {{"month", month}});
  EXPECT_EQ(issued["issued"].size(), 2u) << issued.dump();
  // Issuing again finds no draft left, so the list is empty and the advance cannot be counted a
  // second time.
  EXPECT_TRUE(ok("POST", "/delivery/month-bills/issue", {{"month", month}})["issued"].empty());
  auto after = rowOf(ok("GET", "/delivery/month-bills?month=" + month), a.contactId);
  EXPECT_EQ(after["bill"]["state"], "issued");
  EXPECT_EQ(after["bill"]["balanceDuePaise"].get<int64_t>(), after["bill"]["totalPaise"].get<int64_t>() - 50000);
  EXPECT_EQ(after["walletPaise"], 0);
  // Applying wallets by hand after issuing finds nothing left to apply, since issuing has already
  // used the advance.
  EXPECT_EQ(ok("POST", "/delivery/wallets/apply", {{"month", month}})["applied"], 0);

  // Asha's part payment leaves a balance, so she still counts among the unpaid. The total due must
  // be the sum of the two balances shown in the month's list.
  auto due = ok("GET", "/delivery/collection");
  EXPECT_EQ(due["unpaid"], 2);
  EXPECT_EQ(due["areas"][0]["area"], "Ward 4");
  EXPECT_EQ(due["dueTotalPaise"].get<int64_t>(), after["bill"]["balanceDuePaise"].get<int64_t>() + rowOf(ok("GET", "/delivery/month-bills?month=" + month), b.contactId)["bill"]["balanceDuePaise"].get<int64_t>());
}

TEST_F(DeliveryBills, BadInputIsRefusedAndStoresNothing) {
  auto milk = product("Cow milk", 5800);
  auto a = customer("Chitra", milk, "1", "Ward 9", deliveryDayText(today() - 3));
  std::string month = cloud->app().todayIst().substr(0, 7);
  auto cur = ok("GET", "/delivery/month-bills?month=" + month);
  EXPECT_TRUE(cur["billableProblem"].is_string());  // this month is not over
  // Counted after the setup, so a later difference can come only from the refused requests.
  size_t invoices = stored("invoices"), rates = stored("deliveryRates"), payments = stored("payments");
  // One request and the status it must get. A null body is sent as an empty one, as the GET case
  // needs.
  struct Case { const char* method; std::string path; json body; int status; };
  std::string past = lastMonth();
  // Values that are wrong in themselves get 400: month 13, a bill date outside the month, a price
  // starting yesterday, a negative price, a top-up of 0, an unknown source. Well-formed requests
  // that cannot be carried out get 422: a month not yet over, or an unknown product, contact or
  // route.
  for (auto& k : std::vector<Case>{
           {"POST", "/delivery/month-bills", {{"month", month}}, 422},
           {"POST", "/delivery/month-bills", {{"month", "2026-13"}}, 400},
           {"POST", "/delivery/month-bills", {{"month", past}, {"billDate", month + "-01"}}, 400},
           {"GET", "/delivery/month-bills?month=26-01", json(), 400},
           {"POST", "/delivery/rates", {{"productId", milk}, {"fromDay", deliveryDayText(today() - 1)}, {"ratePaise", 6000}}, 400},
           {"POST", "/delivery/rates", {{"productId", milk}, {"fromDay", deliveryDayText(today() + 1)}, {"ratePaise", -1}}, 400},
           {"POST", "/delivery/rates", {{"productId", "prd_none"}, {"fromDay", deliveryDayText(today() + 1)}, {"ratePaise", 6000}}, 422},
           {"POST", "/delivery/wallets/top-up", {{"contactId", a.contactId}, {"amountPaise", 0}, {"source", "CASH"}}, 400},
           {"POST", "/delivery/wallets/top-up", {{"contactId", a.contactId}, {"amountPaise", 100}, {"source", "GOLD"}}, 400},
           {"POST", "/delivery/wallets/top-up", {{"contactId", "ct_none"}, {"amountPaise", 100}, {"source", "CASH"}}, 422},
           {"PUT", "/delivery/assignments", {{"route", "Nowhere"}, {"userId", "usr_kiran"}}, 422},
       }) {
    auto r = cloud->call(k.method, k.path, k.body.is_null() ? "" : dumpJson(k.body), owner);
    EXPECT_EQ(r.status, k.status) << k.path << " " << k.body.dump() << r.raw;
  }
  EXPECT_EQ(stored("invoices"), invoices);
  EXPECT_EQ(stored("deliveryRates"), rates);
  EXPECT_EQ(stored("payments"), payments);
  EXPECT_EQ(stored("deliveryAssignments"), 0u);

  // A price of 0 from tomorrow is taken and can be taken back; one already started cannot.
  ok("POST", "/delivery/rates", {{"productId", milk}, {"fromDay", deliveryDayText(today() + 1)}, {"ratePaise", 0}, {"note", " Free week "}});
  // Today is the earliest first day accepted here; yesterday was refused above.
  ok("POST", "/delivery/rates", {{"productId", milk}, {"fromDay", deliveryDayText(today())}, {"ratePaise", 6100}});
  // The latest first day comes first, so index 0 is tomorrow's price and index 1 is the one that
  // started today.
  auto list = ok("GET", "/delivery/rates")["items"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["state"], "upcoming");
  EXPECT_EQ(list[0]["note"], "Free week");
  EXPECT_EQ(list[1]["state"], "current");
  EXPECT_EQ(cloud->call("DELETE", "/delivery/rates/" + list[1]["id"].get<std::string>(), "", owner).status, 409);
  ok("DELETE", "/delivery/rates/" + list[0]["id"].get<std::string>());
  // Two prices were added and the upcoming one was deleted, so one more than before remains.
  EXPECT_EQ(stored("deliveryRates"), rates + 1);
}

TEST_F(DeliveryBills, OnlyTheRightRolesBillOrGiveRoutesAndADeliveryBoySeesOnlyHisRoutes) {
  auto milk = product("Buffalo milk", 7000);
  auto mine = customer("Dev", milk, "1", "Ward 1", deliveryDayText(today() - 2));
  auto other = customer("Esha", milk, "1", "Ward 2", deliveryDayText(today() - 2));
  // Collects the ids of a list so that a test can ask whether one is present without relying on
  // order or on the number of items.
  auto ids = [](const json& list) { std::set<std::string> out; for (auto& i : list["items"]) out.insert(i["id"]); return out; };
  // Staff may not give routes, not even to himself.
  EXPECT_EQ(cloud->call("PUT", "/delivery/assignments", dumpJson(json{{"route", "Ward 1"}, {"userId", "usr_kiran"}}), staff).status, 403);
  // Sent in lower case but looked for below as "Ward 1": the route is matched without regard to
  // case and kept in the customers' spelling.
  ok("PUT", "/delivery/assignments", {{"route", "ward 1"}, {"userId", "usr_kiran"}});
  auto given = ok("GET", "/delivery/assignments");
  bool found = false;
  for (auto& i : given["items"]) found = found || (i["route"] == "Ward 1" && i["userId"] == "usr_kiran");
  EXPECT_TRUE(found) << given.dump();
  EXPECT_FALSE(given["members"].empty());

  // With Ward 1 given to him, the staff user gets Dev's subscription but not Esha's on Ward 2, and
  // the list of routes is narrowed in the same way.
  auto seen = ok("GET", "/delivery/subscriptions", {}, staff);
  ASSERT_EQ(seen["items"].size(), 1u);
  EXPECT_EQ(seen["items"][0]["id"], mine.id);
  EXPECT_EQ(seen["routes"], json::array({"Ward 1"}));
  // One mark on his own route and one on another. The batch is judged mark by mark, so the first
  // is kept although the second is refused.
  auto r = ok("PUT", "/delivery/marks", {{"marks", {{{"subscriptionId", mine.id}, {"day", deliveryDayText(today() - 1)}, {"status", "DELIVERED"}},
                                                    {{"subscriptionId", other.id}, {"day", deliveryDayText(today() - 1)}, {"status", "DELIVERED"}}}}}, staff);
  EXPECT_EQ(r["applied"].size(), 1u);
  ASSERT_EQ(r["rejected"].size(), 1u);
  EXPECT_EQ(r["rejected"][0]["reason"], "This route is given to someone else");
  EXPECT_TRUE(ids(ok("GET", "/delivery/subscriptions")).count(other.id));  // the owner sees every route
  // A null user takes the route back. Holding no route, the staff user sees Ward 2 as well, so the
  // narrowing applies while he has a route of his own.
  ok("PUT", "/delivery/assignments", {{"route", "Ward 1"}, {"userId", nullptr}});
  EXPECT_TRUE(ids(ok("GET", "/delivery/subscriptions", {}, staff)).count(other.id));

  {
    // The role is changed directly in the database under the app's mutex. The block ends before
    // the next request so that the lock is free if the server's handler needs it.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id=? AND shop_id='biz_ganesh'", {std::string("viewer"), std::string("usr_kiran")});
  }
  std::string past = lastMonth();
  size_t invoices = stored("invoices"), payments = stored("payments");
  // The bodies from here on are well formed, so the 403 comes from the role and not from the
  // input.
  EXPECT_EQ(cloud->call("POST", "/delivery/month-bills", dumpJson(json{{"month", past}}), staff).status, 403);
  EXPECT_EQ(cloud->call("POST", "/delivery/month-bills/issue", dumpJson(json{{"month", past}}), staff).status, 403);
  EXPECT_EQ(cloud->call("POST", "/delivery/wallets/top-up", dumpJson(json{{"contactId", mine.contactId}, {"amountPaise", 100}, {"source", "CASH"}}), staff).status, 403);
  EXPECT_EQ(cloud->call("POST", "/delivery/rates", dumpJson(json{{"productId", milk}, {"fromDay", deliveryDayText(today())}, {"ratePaise", 1}}), staff).status, 403);
  // No user is given here, so the answer is 401 for an unknown caller and not 403 for a known one
  // without the right.
  EXPECT_EQ(cloud->call("GET", "/delivery/month-bills?month=" + past, "").status, 401);
  EXPECT_EQ(stored("invoices"), invoices);
  EXPECT_EQ(stored("payments"), payments);
}

}  // namespace
