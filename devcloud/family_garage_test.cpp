// The garage: vehicles due for service by the day a bill set or by the km pace of the vehicle's
// readings, the follow-up marks, the vehicles in for a job left out, one vehicle's history of
// bills and jobs, the service packages, and the roles.
#include "family_garage.h"
#include "family_jobs.h"
#include "money.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class Garage : public Devcloud {
 protected:
  static std::string today() {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return cloud->app().todayIst();
  }
  static std::string dayFrom(int64_t n) { return dayTextOf(dayNumberOf(today()) + n); }
  static json bill(const std::string& contact, json tradeFields, int64_t dayOffset = 0, bool issue = true) {
    auto made = cloud->post("/invoices", {{"contactId", contact}, {"invoiceDate", dayFrom(dayOffset)}, {"tradeFields", tradeFields},
                                          {"lines", {{{"productId", "pr_sugar"}, {"quantity", "2"}}}}}, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    if (!issue) return made.data();
    auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(issued.status, 200) << issued.raw;
    return issued.data();
  }
  static json due(int days) {
    auto r = cloud->call("GET", "/auto/service-due?days=" + std::to_string(days), "", owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  }
  static json rowOf(const json& reply, const std::string& regNo) {
    for (auto& i : reply["items"]) if (i["regNo"] == regNo) return i;
    return json();
  }
  static Reply mark(const json& body, const std::string& token = owner) {
    return cloud->call("PUT", "/auto/service-due/mark", dumpJson(body), token);
  }
  static void jobTable() { ensureJobTables(cloud->app()); }
  // A job row as the job desk keeps it, with only what the garage reads filled in.
  static void job(const std::string& id, const std::string& regNo, const std::string& status, const std::string& at) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("INSERT INTO job_orders (id, shop_id, number, reg_no, received_at, problem, delivered_at, status, search, doc) "
                          "VALUES (?,?,?,?,?,?,?,?,?,?)",
                          {id, std::string("biz_ganesh"), "JO-" + id, regNo, at, std::string("Brakes squeak"), nullptr, status,
                           std::string(""), std::string("{}")});
  }
};

TEST(GarageDays, DueByTheDaySetOrTheDayTheKmPaceReachesTheDueKmWhicheverComesFirst) {
  struct Case { const char* what; std::string nextDay; std::optional<int64_t> nextKm, lastKm; std::string lastDay; int64_t pace;
                std::string dueOn; bool byKm, overdue; std::optional<int64_t> kmLeft; };
  const std::string today = "2026-03-10";
  const Case cases[] = {
      {"a day only", "2026-03-15", std::nullopt, std::nullopt, "", 30, "2026-03-15", false, false, std::nullopt},
      {"a day passed", "2026-03-01", std::nullopt, 40000, "2026-01-01", 30, "2026-03-01", false, true, std::nullopt},
      {"km reached first: 1000 km at 100 a day", "2026-06-01", 42000, 41000, "2026-03-05", 100, "2026-03-15", true, false, 1000},
      {"km left rounds up to a whole day", "", 41001, 41000, "2026-03-05", 100, "2026-03-06", true, true, 1},
      {"the day comes before the km", "2026-03-12", 50000, 41000, "2026-03-05", 100, "2026-03-12", false, false, 9000},
      {"past the due km: due days back, overdue", "", 41000, 41250, "2026-03-09", 100, "2026-03-07", true, true, -250},
      {"exactly at the due km", "2026-09-01", 41000, 41000, "2026-03-10", 100, "2026-03-10", true, true, 0},
      {"a leap day crossed", "", 30000, 29000, "2028-02-27", 500, "2028-02-29", true, false, 1000},
  };
  for (auto& k : cases) {
    auto d = garageDueOf(k.nextDay, k.nextKm, k.lastKm, k.lastDay, k.pace, today);
    EXPECT_EQ(d.dueOn, k.dueOn) << k.what;
    EXPECT_EQ(d.byKm, k.byKm) << k.what;
    EXPECT_EQ(d.overdue, k.overdue) << k.what;
    EXPECT_EQ(d.kmLeft, k.kmLeft) << k.what;
  }
  EXPECT_EQ(garageKmADay(40000, "2026-01-01", 41000, "2026-01-11"), 100);
  EXPECT_EQ(garageKmADay(40000, "2026-01-01", 40000, "2026-01-11"), GARAGE_KM_A_DAY) << "no rise: the assumed pace";
  EXPECT_EQ(garageKmADay(40000, "2026-01-01", 41000, "2026-01-01"), GARAGE_KM_A_DAY) << "one day: no pace";
  EXPECT_EQ(garageKmADay(40000, "2026-01-01", 40001, "2026-03-01"), 1) << "never below 1 km a day";
}

TEST_F(Garage, ListsTheVehiclesDueByDayInTheWindowChosenWithTheirCustomerAndBill) {
  auto c = newContact("Harpreet Kaur");
  ASSERT_EQ(cloud->call("PATCH", "/contacts/" + c["id"].get<std::string>(), dumpJson({{"phone", "9825012345"}}), owner).status, 200);
  std::string id = c["id"];
  auto soon = bill(id, {{"vehicleRegNo", "gj 01 ab 1234"}, {"vehicleMake", "Maruti"}, {"vehicleModel", "Swift"}, {"nextServiceDate", dayFrom(5)}});
  bill(id, {{"vehicleRegNo", "GJ05CD0001"}, {"nextServiceDate", dayFrom(20)}});
  bill(id, {{"vehicleRegNo", "GJ05CD0002"}, {"nextServiceDate", dayFrom(-3)}}, -30);
  bill(id, {{"vehicleRegNo", "GJ05CD0003"}, {"nextServiceDate", dayFrom(50)}});
  bill(id, {{"vehicleRegNo", "GJ05CD0004"}});  // no next service: never listed
  auto cancelled = bill(id, {{"vehicleRegNo", "GJ05CD0005"}, {"nextServiceDate", dayFrom(2)}});
  ASSERT_EQ(cloud->post("/invoices/" + cancelled["id"].get<std::string>() + "/cancel", {{"reason", "Wrong vehicle"}}, owner).status, 200);

  auto week = due(7);
  EXPECT_EQ(week["today"], today());
  EXPECT_EQ(week["hiddenInJob"], 0);
  ASSERT_EQ(week["items"].size(), 2u) << week.dump();
  EXPECT_EQ(week["items"][0]["regNo"], "GJ05CD0002") << "the overdue one first";
  EXPECT_EQ(week["items"][0]["overdue"], true);
  auto r = week["items"][1];
  EXPECT_EQ(r["regNo"], "GJ01AB1234") << "letters and digits only, in capitals";
  EXPECT_EQ(r["make"], "Maruti");
  EXPECT_EQ(r["model"], "Swift");
  EXPECT_EQ(r["customerName"], "Harpreet Kaur");
  EXPECT_EQ(r["customerPhone"], "9825012345");
  EXPECT_EQ(r["dueOn"], dayFrom(5));
  EXPECT_EQ(r["dueBy"], "date");
  EXPECT_EQ(r["kmEstimated"], false);
  EXPECT_EQ(r["overdue"], false);
  EXPECT_EQ(r["invoiceId"], soon["id"]);
  EXPECT_EQ(r["invoiceNumber"], soon["invoiceNumber"]);
  EXPECT_EQ(r["lastVisit"], today());
  EXPECT_FALSE(r.contains("mark"));
  EXPECT_EQ(due(30)["items"].size(), 3u);
  EXPECT_EQ(due(60)["items"].size(), 4u);
  EXPECT_EQ(cloud->call("GET", "/auto/service-due?days=14", "", owner).status, 400);

  // A draft sets the next service too, and has no number yet.
  bill(id, {{"vehicleRegNo", "MH12XY9999"}, {"nextServiceDate", dayFrom(1)}}, 0, false);
  auto draftRow = rowOf(due(7), "MH12XY9999");
  ASSERT_TRUE(draftRow.is_object());
  EXPECT_TRUE(draftRow["invoiceNumber"].is_null());
}

TEST_F(Garage, DueByKmIsEstimatedFromTheVehiclesOwnPaceAndAnOdometerReadingMovesIt) {
  std::string id = newContact("Kohli Motors")["id"];
  // 40,000 km twenty days ago, 41,000 ten days ago: 100 km a day; the next service at 42,000 km.
  bill(id, {{"vehicleRegNo", "DL3CAB1234"}, {"kmReading", 40000}}, -20);
  auto last = bill(id, {{"vehicleRegNo", "DL3CAB1234"}, {"kmReading", 41000}, {"nextServiceKm", 42000}, {"nextServiceDate", dayFrom(90)}}, -10);
  auto r = rowOf(due(7), "DL3CAB1234");
  ASSERT_TRUE(r.is_object());
  EXPECT_EQ(r["dueBy"], "km");
  EXPECT_EQ(r["kmEstimated"], true);
  EXPECT_EQ(r["dueOn"], today()) << "1,000 km at 100 a day from ten days ago";
  EXPECT_EQ(r["dueAtKm"], 42000);
  EXPECT_EQ(r["lastKm"], 41000);
  EXPECT_EQ(r["lastKmDay"], dayFrom(-10));
  EXPECT_EQ(r["kmLeft"], 1000);
  EXPECT_EQ(r["overdue"], false);
  EXPECT_EQ(r["lastVisit"], dayFrom(-10));

  // Reminded with the odometer at 42,300 km today: past the due reading, so overdue.
  ASSERT_EQ(mark({{"regNo", "DL 3C AB 1234"}, {"invoiceId", last["id"]}, {"status", "REMINDED"}, {"kmNow", 42300}}).status, 200);
  r = rowOf(due(7), "DL3CAB1234");
  EXPECT_EQ(r["lastKm"], 42300);
  EXPECT_EQ(r["lastKmDay"], today());
  EXPECT_EQ(r["kmLeft"], -300);
  EXPECT_EQ(r["overdue"], true);
  EXPECT_LT(r["dueOn"].get<std::string>(), today());
  EXPECT_EQ(r["mark"]["status"], "REMINDED");
  EXPECT_EQ(r["mark"]["remindCount"], 1);

  // A due km with no reading at all gives no day, and no row.
  bill(id, {{"vehicleRegNo", "DL3CAB7777"}, {"nextServiceKm", 5000}});
  EXPECT_FALSE(rowOf(due(60), "DL3CAB7777").is_object());
}

TEST_F(Garage, MarksCountRemindersBookADayAndClearAndRefuseWhatDoesNotFit) {
  std::string id = newContact("Walk-in Rider")["id"];
  auto b = bill(id, {{"vehicleRegNo", "GJ01KK4321"}, {"nextServiceDate", dayFrom(3)}});
  json base = {{"regNo", "GJ01KK4321"}, {"invoiceId", b["id"]}};
  auto with = [&](json extra) { json m = base; m.update(extra); return m; };
  ASSERT_EQ(mark(with({{"status", "REMINDED"}})).status, 200);
  ASSERT_EQ(mark(with({{"status", "REMINDED"}})).status, 200);
  EXPECT_EQ(rowOf(due(7), "GJ01KK4321")["mark"]["remindCount"], 2);

  struct Refused { const char* what; json body; int status; };
  const Refused refused[] = {
      {"booked without a day", with({{"status", "BOOKED"}}), 400},
      {"booked before today", with({{"status", "BOOKED"}, {"bookedOn", dayFrom(-1)}}), 400},
      {"cleared with a km reading", with({{"status", "CLEARED"}, {"kmNow", 1000}}), 400},
      {"a km reading that is not whole", with({{"status", "REMINDED"}, {"kmNow", 10.5}}), 400},
      {"an unknown status", with({{"status", "CALLED"}}), 400},
      {"a bill of another vehicle", json{{"regNo", "GJ01ZZ0000"}, {"invoiceId", b["id"]}, {"status", "REMINDED"}}, 404},
  };
  for (auto& k : refused) EXPECT_EQ(mark(k.body).status, k.status) << k.what;
  EXPECT_EQ(rowOf(due(7), "GJ01KK4321")["mark"]["remindCount"], 2) << "nothing refused was kept";

  ASSERT_EQ(mark(with({{"status", "BOOKED"}, {"bookedOn", dayFrom(2)}})).status, 200);
  auto m = rowOf(due(7), "GJ01KK4321")["mark"];
  EXPECT_EQ(m["status"], "BOOKED");
  EXPECT_EQ(m["bookedOn"], dayFrom(2));
  ASSERT_EQ(mark(with({{"status", "CLEARED"}})).status, 200);
  EXPECT_FALSE(rowOf(due(7), "GJ01KK4321").contains("mark"));

  // A newer bill that sets the next service again starts without the old mark.
  ASSERT_EQ(mark(with({{"status", "REMINDED"}})).status, 200);
  bill(id, {{"vehicleRegNo", "GJ01KK4321"}, {"nextServiceDate", dayFrom(4)}});
  EXPECT_FALSE(rowOf(due(7), "GJ01KK4321").contains("mark"));
}

TEST_F(Garage, LeavesOutTheVehiclesInForAJobAndListsBillsAndJobsInTheHistory) {
  std::string id = newContact("Sandhu Transport")["id"];
  auto first = bill(id, {{"vehicleRegNo", "PB10AA1111"}, {"vehicleMake", "Tata"}, {"kmReading", 88000}, {"jobCardNo", "JC-7"}}, -40);
  auto second = bill(id, {{"vehicleRegNo", "pb-10-aa-1111"}, {"vehicleModel", "Ace"}, {"kmReading", 90000}, {"nextServiceDate", dayFrom(2)}});
  bill(id, {{"vehicleRegNo", "PB10BB2222"}, {"nextServiceDate", dayFrom(2)}});
  // Without the job table every due vehicle is listed, and a history has no jobs.
  EXPECT_EQ(due(7)["items"].size(), 2u);

  jobTable();
  job("j1", "PB-10-AA-1111", "DELIVERED", "2026-01-05T10:00:00+05:30");
  job("j2", "PB10AA1111", "IN_PROGRESS", "2026-02-01T09:30:00+05:30");
  job("j3", "PB10CC3333", "RECEIVED", "2026-02-02T09:30:00+05:30");
  auto d = due(7);
  EXPECT_EQ(d["hiddenInJob"], 1);
  ASSERT_EQ(d["items"].size(), 1u);
  EXPECT_EQ(d["items"][0]["regNo"], "PB10BB2222");

  auto r = cloud->call("GET", "/auto/vehicle-history?regNo=pb%2010%20aa%201111", "", owner);
  ASSERT_EQ(r.status, 200) << r.raw;
  auto h = r.data();
  EXPECT_EQ(h["regNo"], "PB10AA1111");
  EXPECT_EQ(h["make"], "Tata");
  EXPECT_EQ(h["model"], "Ace");
  ASSERT_EQ(h["bills"].size(), 2u);
  EXPECT_EQ(h["bills"][0]["id"], second["id"]) << "newest first";
  EXPECT_EQ(h["bills"][0]["kmReading"], 90000);
  EXPECT_EQ(h["bills"][0]["nextServiceDate"], dayFrom(2));
  EXPECT_EQ(h["bills"][1]["jobCardNo"], "JC-7");
  EXPECT_EQ(h["bills"][1]["invoiceNumber"], first["invoiceNumber"]);
  EXPECT_EQ(h["bills"][1]["totalPaise"], first["totalPaise"]);
  EXPECT_EQ(h["bills"][1]["balanceDuePaise"], first["balanceDuePaise"]);
  ASSERT_EQ(h["bills"][1]["lines"].size(), 1u);
  EXPECT_FALSE(h["bills"][1]["lines"][0]["description"].get<std::string>().empty());
  EXPECT_EQ(h["bills"][1]["lines"][0]["quantity"], first["lines"][0]["quantity"]);
  ASSERT_EQ(h["jobs"].size(), 2u);
  EXPECT_EQ(h["jobs"][0]["id"], "j2") << "newest first";
  EXPECT_EQ(h["jobs"][0]["status"], "IN_PROGRESS");
  EXPECT_EQ(h["jobs"][1]["number"], "JO-j1");
  EXPECT_EQ(h["jobs"][1]["problem"], "Brakes squeak");

  auto none = cloud->call("GET", "/auto/vehicle-history?regNo=KA01ZZ0000", "", owner).data();
  EXPECT_TRUE(none["bills"].empty());
  EXPECT_TRUE(none["make"].is_null());
  EXPECT_EQ(cloud->call("GET", "/auto/vehicle-history?regNo=GJ1", "", owner).status, 400) << "three letters and digits";
  EXPECT_EQ(cloud->call("GET", "/auto/vehicle-history?regNo=GJ%2001", "", owner).status, 200) << "four with a blank";
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().exec("DELETE FROM job_orders WHERE id IN ('j1','j2','j3')");
  }
}

TEST_F(Garage, PackagesAreSavedListedAndRemoved) {
  json lines = {{{"description", "Engine oil 5W-30"}, {"quantity", "3.5"}, {"unit", "LTR"}, {"unitPricePaise", 45000}},
                {{"description", "Labour: periodic service"}, {"quantity", "1"}, {"unitPricePaise", 80000}}};
  auto made = cloud->post("/job-orders/packages", {{"name", "  10,000 km service "}, {"lines", lines}, {"afterKm", 10000}, {"afterMonths", 6}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(made.data()["name"], "10,000 km service");
  auto list = cloud->call("GET", "/job-orders/packages", "", staff).data()["items"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["lines"], lines);
  EXPECT_EQ(list[0]["afterKm"], 10000);
  EXPECT_EQ(list[0]["afterMonths"], 6);
  auto plain = cloud->post("/job-orders/packages", {{"name", "Wash"}, {"lines", {lines[1]}}}, owner).data();
  EXPECT_TRUE(plain["afterKm"].is_null());

  struct Refused { const char* what; json body; };
  const Refused refused[] = {
      {"no name", {{"name", "  "}, {"lines", lines}}},
      {"a name of 81 letters", {{"name", std::string(81, 'a')}, {"lines", lines}}},
      {"no lines", {{"name", "Empty"}, {"lines", json::array()}}},
      {"a line that is not an object", {{"name", "Odd"}, {"lines", {"oil"}}}},
      {"next service past 60 months", {{"name", "Long"}, {"lines", lines}, {"afterMonths", 61}}},
  };
  for (auto& k : refused) EXPECT_EQ(cloud->post("/job-orders/packages", k.body, owner).status, 400) << k.what;

  auto pid = made.data()["id"].get<std::string>();
  EXPECT_EQ(cloud->call("DELETE", "/job-orders/packages/" + pid, "", owner).status, 200);
  EXPECT_EQ(cloud->call("DELETE", "/job-orders/packages/" + pid, "", owner).status, 404);
  EXPECT_EQ(cloud->call("GET", "/job-orders/packages", "", owner).data()["items"].size(), 1u);
}

TEST_F(Garage, AViewerReadsButNeitherMarksNorChangesPackagesAndOtherShopsSeeNothing) {
  std::string id = newContact("Harjit")["id"];
  auto b = bill(id, {{"vehicleRegNo", "HR26AB0001"}, {"nextServiceDate", dayFrom(1)}});
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id=? AND shop_id='biz_ganesh'", {std::string("viewer"), std::string("usr_kiran")});
  }
  auto viewer = cloud->login(STAFF);
  EXPECT_EQ(cloud->call("GET", "/auto/service-due?days=7", "", viewer).status, 200);
  EXPECT_EQ(cloud->call("GET", "/auto/vehicle-history?regNo=HR26AB0001", "", viewer).status, 200);
  EXPECT_EQ(mark({{"regNo", "HR26AB0001"}, {"invoiceId", b["id"]}, {"status", "REMINDED"}}, viewer).status, 403);
  EXPECT_EQ(cloud->post("/job-orders/packages", {{"name", "X"}, {"lines", {{{"description", "Oil"}}}}}, viewer).status, 403);
  EXPECT_EQ(cloud->call("GET", "/auto/service-due?days=7", "").status, 401);
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    cloud->app().db().run("UPDATE members SET role=? WHERE user_id=? AND shop_id='biz_ganesh'", {std::string("staff"), std::string("usr_kiran")});
  }
  auto other = cloud->login("gurpreet@singh-auto.example");
  auto seen = cloud->call("GET", "/auto/service-due?days=60", "", other).data();
  EXPECT_FALSE(rowOf(seen, "HR26AB0001").is_object());
  EXPECT_EQ(mark({{"regNo", "HR26AB0001"}, {"invoiceId", b["id"]}, {"status", "REMINDED"}}, other).status, 404);
}

}  // namespace
