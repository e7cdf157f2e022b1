// Job orders: the status moves as a rule table and on the wire (409 with a code), approvals,
// advances and the one bill that carries them, the lock code kept from lists, papers and viewers
// and dropped on delivery, vehicle fields and photos, and refusals that keep nothing.
#include "family_jobs.h"

#include <algorithm>
#include <cstdio>

#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Drives the job order endpoints over HTTP against a Cloud built anew for each test, so no job,
// photo or bill carries over from one to the next. SetUp logs in the owner and a staff member; the
// helpers post and read with the owner's token unless told otherwise, and most tests make a job,
// push it through moves, advances or billing, then read it back. Where the reply alone cannot
// prove what was kept, a test reads the database itself under the app's mutex. Two plain tests
// need no server: the rule table of the moves, and the date helper the vehicle test leans on.
class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud = std::make_unique<Cloud>();
    owner = cloud->login(OWNER);
    staff = cloud->login(STAFF);
  }
  std::unique_ptr<Cloud> cloud;
  std::string owner, staff;

  // An empty token stands for the owner, so a test names a token just where another member's
  // rights are the point.
  Reply post(const std::string& path, const json& body, const std::string& token = "") { return cloud->post(path, body, token.empty() ? owner : token); }
  // For reads that must succeed. The check is an EXPECT because a gtest ASSERT cannot be used in a
  // function that returns a value, so a failed read is reported and the test goes on. Reads
  // expected to be refused go through cloud->call.
  json get(const std::string& path, const std::string& token = "") {
    auto r = cloud->call("GET", path, "", token.empty() ? owner : token);
    EXPECT_EQ(r.status, 200) << path << " " << r.raw;
    return r.data();
  }
  // Makes a job from a default body laid over with extra: a key given there replaces the default,
  // so {"itemName", "Ceiling fan"} keeps the Mehta contact. The default has no lines, hence
  // nothing to bill. The result is the reply at intake, a snapshot that later moves do not change;
  // read the job again to see them.
  json job(json extra = json::object()) {
    json body = {{"contactId", "ct_mehta"}, {"itemName", "Mixer grinder"}, {"problem", "Does not start"}, {"serialNo", "MG-4411"},
                 {"accessories", "Two jars"}};
    for (auto& [k, v] : extra.items()) body[k] = v;
    auto r = post("/job-orders", body);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  // Takes just the id from the job, so a stale snapshot will do. An empty reason is left out of
  // the body, while a blank one such as "   " is sent as typed, which the cancelling test relies
  // on.
  Reply move(const json& j, const std::string& to, const std::string& reason = "") {
    json b = {{"status", to}};
    if (!reason.empty()) b["reason"] = reason;
    return post("/job-orders/" + j["id"].get<std::string>() + "/status", b);
  }
  int jobCount() {
    // The server works on the same database, so the query runs under its mutex. The guard ends
    // with the function, before the next request, so a handler wanting the mutex is not kept
    // waiting.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return static_cast<int>(cloud->app().db().oneInt("SELECT COUNT(*) FROM job_orders", {}).value_or(0));
  }
};

TEST(JobMoves, OpenJobsMoveForwardOrAreCancelledUnlessBilledAndClosedOnesMoveNowhere) {
  struct Case { const char* from; const char* to; bool billed; const char* problem; };
  // An empty problem means the move is allowed. The rows show that steps may be skipped (RECEIVED
  // to DELIVERED), that a bill stops cancelling but not moving forward, that staying at READY
  // counts as backward, and that a closed job answers with its own code whatever the target.
  const Case cases[] = {
      {"RECEIVED", "IN_PROGRESS", false, ""}, {"RECEIVED", "READY", false, ""}, {"RECEIVED", "DELIVERED", false, ""},
      {"IN_PROGRESS", "READY", true, ""}, {"READY", "DELIVERED", true, ""}, {"RECEIVED", "CANCELLED", false, ""},
      {"READY", "CANCELLED", false, ""}, {"READY", "CANCELLED", true, "JOB_HAS_BILL"}, {"IN_PROGRESS", "RECEIVED", false, "JOB_STATUS_BACKWARD"},
      {"READY", "IN_PROGRESS", false, "JOB_STATUS_BACKWARD"}, {"READY", "READY", false, "JOB_STATUS_BACKWARD"},
      {"DELIVERED", "CANCELLED", false, "JOB_DELIVERED"}, {"DELIVERED", "READY", false, "JOB_DELIVERED"},
      {"CANCELLED", "RECEIVED", false, "JOB_CANCELLED"}, {"RECEIVED", "LOST", false, "JOB_STATUS_UNKNOWN"},
  };
  for (auto& k : cases) EXPECT_EQ(jobMoveProblem(k.from, k.to, k.billed), k.problem) << k.from << " -> " << k.to << (k.billed ? " billed" : "");
  // The outer and inner blanks and the dash go and the letters are raised, so one vehicle typed in
  // different ways gives one number.
  EXPECT_EQ(vehicleNumberOf(" gj 01-ab 1234 "), "GJ01AB1234");
}

// The steps follow a real job: the advance is taken before billing, because the conversion is what
// has to find it and set it off.
TEST_F(Jobs, ARepairIsApprovedAdvancedFinishedAndBilledOnceWithTheAdvancePutAgainstTheBill) {
  // Amounts are in paise, so the estimate is 1,500.00 rupees. The lines mix two goods and one
  // service, to show that both kinds reach the bill.
  auto j = job({{"estimatePaise", 150000}, {"dueDate", "2030-01-10"},
                {"lines", {{{"productId", "pr_sugar"}, {"quantity", "2"}}, {{"productId", "pr_jeera"}, {"quantity", "1"}},
                           {{"serviceItemId", "sv_delivery"}, {"quantity", "1"}}}}});
  auto id = j["id"].get<std::string>();
  EXPECT_EQ(j["status"], "RECEIVED");
  // rfind with position 0 tests the prefix alone: "JC/" further along the number would not pass.
  EXPECT_TRUE(j["number"].get<std::string>().rfind("JC/", 0) == 0) << j["number"];
  EXPECT_EQ(j["customerName"], "Mehta Caterers");
  EXPECT_EQ(j["customerPhone"], "9898011122");
  EXPECT_EQ(j["lines"].size(), 3u);

  ASSERT_EQ(post("/job-orders/" + id + "/approvals", {{"kind", "ESTIMATE"}, {"decision", "APPROVED"}, {"how", "PHONE"}, {"by", "Mr Mehta"}}).status, 201);
  // The body lacks a description of the extra work and has nothing else amiss. The refusal must
  // leave no trace, which the count of one approval further down confirms.
  auto a = post("/job-orders/" + id + "/approvals", {{"kind", "EXTRA"}, {"decision", "APPROVED"}, {"how", "WHATSAPP"}, {"by", "Mr Mehta"}});
  EXPECT_EQ(a.status, 400) << "extra work says what it is";
  ASSERT_EQ(post("/job-orders/" + id + "/advance", {{"amountPaise", 50000}, {"source", "UPI"}}).status, 201);
  ASSERT_EQ(move(j, "IN_PROGRESS").status, 200);
  ASSERT_EQ(move(j, "READY").status, 200);

  auto r = post("/job-orders/" + id + "/convert-to-invoice", json::object());
  ASSERT_EQ(r.status, 201) << r.raw;
  auto invId = r.data()["invoiceId"].get<std::string>();
  auto inv = get("/invoices/" + invId);
  EXPECT_EQ(inv["status"], "DRAFT");
  EXPECT_EQ(inv["contactId"], "ct_mehta");
  EXPECT_EQ(inv["lines"].size(), 3u) << "the parts and the labour";
  EXPECT_EQ(inv["amountPaidPaise"], 50000) << "the advance is put against the bill";
  // The total is taken from the bill itself, so the check holds whatever the items cost: a bill of
  // 160000 with 50000 paid must leave 110000.
  EXPECT_EQ(inv["balanceDuePaise"], inv["totalPaise"].get<int64_t>() - 50000);

  // Read again, since j still shows the job as it was at intake, without bill, advance or times.
  auto v = get("/job-orders/" + id);
  EXPECT_EQ(v["invoiceId"], invId);
  EXPECT_EQ(v["lines"][0]["name"], "Sugar (loose)") << "each line named by its item";
  EXPECT_EQ(v["invoice"]["totalPaise"], inv["totalPaise"]);
  EXPECT_EQ(v["advancePaise"], 50000);
  // All 50000 went against the bill; anything left here could be set off a second time.
  EXPECT_EQ(v["advances"][0]["unappliedAmountPaise"], 0);
  EXPECT_EQ(v["estimateAnswer"], "APPROVED");
  EXPECT_EQ(v["approvals"].size(), 1u);
  EXPECT_EQ(v["toPayPaise"], inv["totalPaise"].get<int64_t>() - 50000);
  // The difference is bill less estimate, so it is positive when the bill came out dearer: 160000
  // against 150000 gives 10000.
  EXPECT_EQ(v["estimateVsBill"]["differencePaise"], inv["totalPaise"].get<int64_t>() - 150000);
  EXPECT_TRUE(v["startedAt"].is_string());
  EXPECT_TRUE(v["readyAt"].is_string());

  // Billed once; and a billed job cannot be cancelled, nor moved back.
  EXPECT_EQ(post("/job-orders/" + id + "/convert-to-invoice", json::object()).code(), "JOB_BILLED");
  // A reason is sent along, so that the refusal can come from the bill and not from a missing
  // reason.
  auto refused = move(j, "CANCELLED", "Customer changed mind");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.code(), "JOB_HAS_BILL");
  EXPECT_EQ(move(j, "IN_PROGRESS").code(), "JOB_STATUS_BACKWARD");
  // Delivery stays open to a billed job. From here on the job is closed, and both a move and an
  // advance are refused with the same code.
  ASSERT_EQ(move(j, "DELIVERED").status, 200);
  EXPECT_EQ(move(j, "READY").code(), "JOB_DELIVERED");
  EXPECT_EQ(post("/job-orders/" + id + "/advance", {{"amountPaise", 100}}).code(), "JOB_DELIVERED");
}

// Two jobs differ in one thing, a product line or a service line, and take the same advance, so a
// difference in tax can come from the kind of line alone.
TEST_F(Jobs, AnAdvanceOnAJobWithAServiceHasItsGstInsideAndOneWithPartsOnlyNone) {
  auto parts = job({{"lines", {{{"productId", "pr_sugar"}, {"quantity", "1"}}}}});
  auto labour = job({{"lines", {{{"serviceItemId", "sv_delivery"}, {"quantity", "1"}}}}});
  ASSERT_EQ(post("/job-orders/" + parts["id"].get<std::string>() + "/advance", {{"amountPaise", 11800}}).status, 201);
  ASSERT_EQ(post("/job-orders/" + labour["id"].get<std::string>() + "/advance", {{"amountPaise", 11800}}).status, 201);
  auto p = get("/job-orders/" + parts["id"].get<std::string>())["advances"][0]["voucher"];
  auto l = get("/job-orders/" + labour["id"].get<std::string>())["advances"][0]["voucher"];
  EXPECT_EQ(p["kind"], "GOODS");
  EXPECT_EQ(p["cgstPaise"].get<int64_t>() + p["sgstPaise"].get<int64_t>(), 0);
  EXPECT_EQ(l["kind"], "SERVICE");
  // The tax is worked out from within the amount: 11800 * 18 / 118 = 1800, leaving 10000 before
  // tax. The two halves are added up, so the test does not fix how they are split.
  EXPECT_EQ(l["cgstPaise"].get<int64_t>() + l["sgstPaise"].get<int64_t>(), 1800) << "18% inside 118.00";
}

// The default job has no lines, which is why converting it is refused before any cancelling.
TEST_F(Jobs, CancellingNeedsAReasonAndAJobWithNothingToBillIsNotBilled) {
  auto j = job();
  auto id = j["id"].get<std::string>();
  EXPECT_EQ(post("/job-orders/" + id + "/convert-to-invoice", json::object()).code(), "NOTHING_TO_BILL");
  // The three blanks reach the server, since move drops an empty reason only. They must count as
  // no reason, and the job must stay open for the proper cancelling below.
  auto r = move(j, "CANCELLED", "   ");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(get("/job-orders/" + id)["status"], "RECEIVED") << "nothing kept";
  ASSERT_EQ(move(j, "CANCELLED", "Customer took it back").status, 200);
  auto v = get("/job-orders/" + id);
  EXPECT_EQ(v["cancelReason"], "Customer took it back");
  EXPECT_EQ(post("/job-orders/" + id + "/convert-to-invoice", json::object()).code(), "JOB_CANCELLED");
  // The body holds the contact, item and problem a job needs, so it is the job's status that gets
  // refused. It is dumped to text because call takes a raw body.
  EXPECT_EQ(cloud->call("PATCH", "/job-orders/" + id, dumpJson({{"contactId", "ct_mehta"}, {"itemName", "X"}, {"problem", "Y"}}), owner).code(),
            "JOB_CANCELLED");
  EXPECT_EQ(post("/job-orders/" + id + "/photos", {{"imageDataUrl", "data:image/png;base64,iVBORw0KGgo="}}).code(), "JOB_CANCELLED");
}

TEST_F(Jobs, TheLockCodeIsShownOnlyOnTheJobToMembersWhoMayChangeItAndIsDroppedOnDelivery) {
  auto j = job({{"lockCode", "2580"}, {"dataWaiver", true}, {"warrantyDays", 30}});
  auto id = j["id"].get<std::string>();
  // Indexing a json by a key it lacks also yields null, so this accepts a missing code as well as
  // a null one. The list is held to the stricter contains check.
  EXPECT_TRUE(j["lockCode"].is_null()) << "the reply of a write, kept for replays, holds no code";
  EXPECT_EQ(get("/job-orders/" + id)["lockCode"], "2580");
  EXPECT_TRUE(get("/job-orders/" + id)["dataWaiverAt"].is_string());
  auto list = get("/job-orders?status=working");
  ASSERT_EQ(list["items"].size(), 1u);
  EXPECT_FALSE(list["items"][0].contains("lockCode"));
  EXPECT_EQ(list["openCounts"]["RECEIVED"], 1);
  auto pdf = cloud->call("GET", "/job-orders/" + id + "/pdf", "", owner);
  ASSERT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.find("2580"), std::string::npos) << "never printed";
  {
    // A member without the right to change jobs reads the job without the code.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    // The rights are cut down in the table first and the member logs in afterwards, so that the
    // viewer token is issued with the new rights already in place.
    cloud->app().db().run("UPDATE members SET boxes=? WHERE user_id='usr_kiran'", {std::string("[\"billing.read\"]")});
  }
  auto viewer = cloud->login(STAFF);
  EXPECT_TRUE(get("/job-orders/" + id, viewer)["lockCode"].is_null());
  EXPECT_EQ(post("/job-orders", {{"contactId", "ct_mehta"}, {"itemName", "A"}, {"problem", "B"}}, viewer).status, 403);
  // Goes straight from RECEIVED to DELIVERED, so dropping the code cannot hang on the steps
  // between.
  ASSERT_EQ(move(j, "DELIVERED").status, 200);
  auto v = get("/job-orders/" + id);
  EXPECT_TRUE(v["lockCode"].is_null());
  // The job is read over HTTP before the mutex is taken here. The stored document is then searched
  // itself, because a null in the reply could also mean that the code is merely hidden.
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  auto doc = cloud->app().db().oneText("SELECT doc FROM job_orders WHERE id=?", {id});
  EXPECT_EQ(doc->find("2580"), std::string::npos) << "not kept after hand-over";
  // The 30 days run from a hand-over made just now, so the warranty has an end date and is still
  // in force.
  EXPECT_TRUE(v["repairWarrantyTill"].is_string());
  EXPECT_EQ(v["repairUnderWarranty"], true);
}

TEST_F(Jobs, VehicleFieldsAreKeptWithTheVehicleNumberAndAtMostThirtyMarksAndEightPhotos) {
  json marks = json::array();
  for (int i = 0; i < 2; ++i) marks.push_back({{"area", "FRONT_BUMPER"}, {"kind", "SCRATCH"}, {"note", "small"}});
  auto j = job({{"regNo", "gj 01 ab 1234"}, {"kmReading", 45210}, {"fuelLevel", "HALF"}, {"insurerName", "Acme General"}, {"damageMarks", marks},
                {"warrantyKm", 1000}, {"nextAfterKm", 5000}, {"nextAfterMonths", 6}, {"claimType", "CASHLESS"}, {"vehicleYear", 2019}});
  auto id = j["id"].get<std::string>();
  EXPECT_EQ(j["regNo"], "GJ01AB1234");
  EXPECT_EQ(j["kmReading"], 45210);
  EXPECT_EQ(j["damageMarks"].size(), 2u);
  EXPECT_EQ(j["nextAfterMonths"], 6);
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    // Reads the table's own columns instead of the reply, since other families find jobs by SQL
    // and depend on these being filled. As in SQLite, bind counts from 1 and text from 0.
    auto s = cloud->app().db().prepare("SELECT reg_no,problem,status,number FROM job_orders WHERE shop_id='biz_ganesh' AND id=?");
    s.bind(1, id);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), "GJ01AB1234");
    EXPECT_EQ(s.text(1), "Does not start");
    EXPECT_EQ(s.text(2), "RECEIVED");
  }
  json many = json::array();
  // One more than the thirty allowed, each mark valid by itself, so the number of them is what
  // gets refused.
  for (int i = 0; i < 31; ++i) many.push_back({{"area", "ROOF"}, {"kind", "DENT"}});
  // Counted after the good job and before the two bad ones: the same count afterwards proves that
  // neither refusal left a row.
  int before = jobCount();
  EXPECT_EQ(post("/job-orders", {{"contactId", "ct_mehta"}, {"itemName", "Car"}, {"problem", "Noise"}, {"damageMarks", many}}).status, 400);
  EXPECT_EQ(post("/job-orders", {{"contactId", "ct_mehta"}, {"itemName", "Car"}, {"problem", "Noise"}, {"fuelLevel", "LOTS"}}).status, 400);
  EXPECT_EQ(jobCount(), before) << "refusals keep nothing";

  // Fills the job exactly to its limit. The ASSERT ends the test at the first photo refused, so
  // the PHOTOS_FULL check is reached with eight in place.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(post("/job-orders/" + id + "/photos", {{"imageDataUrl", "data:image/jpeg;base64,/9j/4AAQ"}}).status, 201);
  EXPECT_EQ(post("/job-orders/" + id + "/photos", {{"imageDataUrl", "data:image/jpeg;base64,/9j/4AAQ"}}).code(), "PHOTOS_FULL");
  EXPECT_EQ(get("/job-orders/" + id + "/photos")["items"].size(), 8u);
  // Uses a new job, because the first one is full and would be refused for that reason instead.
  EXPECT_EQ(post("/job-orders/" + job()["id"].get<std::string>() + "/photos", {{"imageDataUrl", "javascript:alert(1)"}}).status, 400);
  // Part of the number in small letters finds the job, although it was typed with blanks and is
  // kept in capitals. The second job has no number and stays out.
  EXPECT_EQ(get("/job-orders?search=gj01ab")["items"].size(), 1u);
}

// The same day of the month one month on, or that month's last day when it is shorter.
std::string oneMonthOn(const std::string& day) {
  // Cuts the fields by position, so the day must be written YYYY-MM-DD. The month is already
  // raised by one here and may be 13.
  int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)) + 1, d = std::stoi(day.substr(8, 2));
  // The year must turn before the table below is built: the leap test reads y, and m - 1 must stay
  // within 0 to 11.
  if (m == 13) { m = 1; ++y; }
  const int lengths[] = {31, (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  char buf[48];
  // 31 January 2027 asks for 31 February; min(31, 28) gives the 28th.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, std::min(d, lengths[m - 1]));
  return buf;
}

// The vehicle test runs this helper on the current day alone, so the turn of the year and the
// short months are pinned here.
TEST(JobDays, OneMonthOnKeepsTheDayOrTakesTheShorterMonthsLast) {
  EXPECT_EQ(oneMonthOn("2026-12-18"), "2027-01-18");
  EXPECT_EQ(oneMonthOn("2027-01-31"), "2027-02-28");
  EXPECT_EQ(oneMonthOn("2028-01-30"), "2028-02-29");
}

TEST_F(Jobs, AVehiclesBillCarriesItsNumberReadingAndNextServiceForTheGarageAndAPlainJobsBillNone) {
  auto car = job({{"itemName", "Hyundai Creta"}, {"regNo", "gj 01 ab 1234"}, {"vehicleMake", "Hyundai"}, {"kmReading", 45210},
                  {"nextAfterKm", 5000}, {"nextAfterMonths", 1}, {"lines", {{{"productId", "pr_sugar"}, {"quantity", "1"}}}}});
  auto id = car["id"].get<std::string>();
  // Billed while the job is still open, so the service list can be checked both before and after
  // hand-over.
  auto r = post("/job-orders/" + id + "/convert-to-invoice", json::object());
  ASSERT_EQ(r.status, 201) << r.raw;
  auto invId = r.data()["invoiceId"].get<std::string>();
  auto tf = get("/invoices/" + invId)["tradeFields"];
  std::string today;
  {
    // The day comes from the app, which dated the bill, and not from the machine's own clock. The
    // inner block lets the mutex go before the next request.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    today = cloud->app().todayIst();
  }
  EXPECT_EQ(tf["vehicleRegNo"], "GJ01AB1234");
  EXPECT_EQ(tf["jobCardNo"], car["number"]);
  EXPECT_EQ(tf["vehicleMake"], "Hyundai");
  EXPECT_EQ(tf["kmReading"], 45210);
  EXPECT_EQ(tf["nextServiceKm"], 50210) << "45,210 on the clock and 5,000 more";
  EXPECT_EQ(tf["nextServiceDate"], oneMonthOn(today));

  // In for the job the vehicle is left out of the list; handed back, it is due at the day set.
  EXPECT_EQ(get("/auto/service-due?days=60")["hiddenInJob"], 1);
  ASSERT_EQ(move(car, "DELIVERED").status, 200);
  auto due = get("/auto/service-due?days=60");
  json row;
  // The list may hold other vehicles, so the row is picked by number. If none matches, row stays
  // null and the assertion below stops the test before its fields are read.
  for (auto& i : due["items"]) if (i["regNo"] == "GJ01AB1234") row = i;
  ASSERT_TRUE(row.is_object()) << due.dump();
  EXPECT_EQ(row["invoiceId"], invId);
  EXPECT_EQ(row["dueOn"], oneMonthOn(today)) << "5,000 km at the usual pace is further off than a month";
  EXPECT_EQ(row["dueAtKm"], 50210);
  EXPECT_EQ(row["lastKm"], 45210);
  EXPECT_EQ(row["make"], "Hyundai");

  auto h = get("/auto/vehicle-history?regNo=GJ01AB1234");
  ASSERT_EQ(h["bills"].size(), 1u);
  EXPECT_EQ(h["bills"][0]["id"], invId);
  EXPECT_EQ(h["bills"][0]["jobCardNo"], car["number"]);
  EXPECT_EQ(h["bills"][0]["kmReading"], 45210);
  EXPECT_EQ(h["bills"][0]["nextServiceDate"], oneMonthOn(today));
  ASSERT_EQ(h["jobs"].size(), 1u);
  EXPECT_EQ(h["jobs"][0]["id"], id);
  EXPECT_EQ(h["jobs"][0]["status"], "DELIVERED");

  // A job with no vehicle number: its bill carries no trade fields, and the garage lists nothing new.
  auto plain = job({{"kmReading", 1200}, {"nextAfterMonths", 1}, {"lines", {{{"productId", "pr_sugar"}, {"quantity", "1"}}}}});
  // This job has a reading and a next service but no vehicle number, so the missing number alone
  // must keep the trade fields off its bill.
  auto p = post("/job-orders/" + plain["id"].get<std::string>() + "/convert-to-invoice", json::object());
  ASSERT_EQ(p.status, 201) << p.raw;
  auto plainBill = get("/invoices/" + p.data()["invoiceId"].get<std::string>());
  // Absent, null and empty all count as no trade fields.
  EXPECT_TRUE(!plainBill.contains("tradeFields") || plainBill["tradeFields"].is_null() || plainBill["tradeFields"].empty()) << plainBill["tradeFields"];
  // Compared with the earlier list and not with a fixed number, since other vehicles may be due
  // too.
  EXPECT_EQ(get("/auto/service-due?days=60")["items"].size(), due["items"].size());
}

TEST_F(Jobs, ArtworkIsAPdfOrPictureOfAtMostFiveMegabytesOpenedByItsOwnAddressOnly) {
  auto j = job({{"kind", nullptr}});
  auto id = j["id"].get<std::string>();
  // Sends the file as a multipart form and returns the status, or 0 when no reply came. The type
  // is declared as application/octet-stream for good and bad files alike, so the declared type
  // cannot be what decides.
  auto put = [&](const std::string& body, const std::string& name) {
    httplib::Client cli("127.0.0.1", cloud->port());
    httplib::MultipartFormDataItems items = {{"file", body, name, "application/octet-stream"}};
    auto r = cli.Put(("/api/v1/job-orders/" + id + "/artwork").c_str(), {{"Authorization", "Bearer " + owner}}, items);
    return r ? r->status : 0;
  };
  EXPECT_EQ(put("MZ\x90\x00 not a picture", "tool.exe"), 415);
  // Five bytes over the limit: 5 * 1024 * 1024 is 5,242,880 and the "%PDF-" start adds 5. That
  // start gives the file a PDF's look, so its size is what gets refused.
  EXPECT_EQ(put(std::string("%PDF-") + std::string(5 * 1024 * 1024, 'x'), "big.pdf"), 413);
  EXPECT_FALSE(get("/job-orders/" + id)["hasArtwork"].get<bool>()) << "refusals keep nothing";
  ASSERT_EQ(put("%PDF-1.4 brochure", "../../Brochure final.pdf"), 200);
  auto v = get("/job-orders/" + id);
  EXPECT_TRUE(v["hasArtwork"].get<bool>());
  // Both slashes of "../../" are dropped and its four dots remain.
  EXPECT_EQ(v["artworkName"], "....Brochure final.pdf") << "no path survives in the name";
  auto url = get("/job-orders/" + id + "/artwork")["url"].get<std::string>();
  // Cuts off everything up to and including "/api/v1", 7 characters, because call is given paths
  // without that prefix.
  auto at = url.find("/api/v1");
  ASSERT_NE(at, std::string::npos);
  // No token is sent: the address handed out must open the file by itself, while a guessed t gets
  // 404.
  auto file = cloud->call("GET", url.substr(at + 7));
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.raw, "%PDF-1.4 brochure");
  EXPECT_EQ(cloud->call("GET", "/job-orders/" + id + "/artwork/file?t=guess").status, 404);
  ASSERT_EQ(cloud->call("DELETE", "/job-orders/" + id + "/artwork", "", owner).status, 200);
  EXPECT_EQ(cloud->call("GET", url.substr(at + 7)).status, 404) << "the old address opens nothing";
}

TEST_F(Jobs, TheListAndBoardAreTheShopsOwnAndSearchTheTypedTextAsTextOnly) {
  auto a = job();
  job({{"itemName", "Ceiling fan"}, {"problem", "Hums"}});
  ASSERT_EQ(move(a, "READY").status, 200);
  auto list = get("/job-orders?status=working");
  // Two jobs exist and one is listed: READY is left out of the working list, yet openCounts still
  // counts it.
  EXPECT_EQ(list["items"].size(), 1u);
  EXPECT_EQ(list["openCounts"]["READY"], 1);
  EXPECT_EQ(get("/job-orders?search=ceiling")["items"].size(), 1u);
  // Decodes to ' OR 1=1 --, which would match every job if it were pasted into the SQL. No result
  // shows that it was searched for as plain text.
  EXPECT_EQ(get("/job-orders?search=%27%20OR%201%3D1%20--")["items"].size(), 0u);
  auto board = get("/job-orders/board");
  // The groups stand in the order of the statuses: the fan still at RECEIVED is in the first, the
  // finished job at READY in the third.
  EXPECT_EQ(board["groups"][0]["count"], 1);
  EXPECT_EQ(board["groups"][2]["items"][0]["id"], a["id"]);
  // Another shop sees none of them.
  auto other = cloud->login("anil@sai-stores.example");
  // Any of the three refusals will do; what counts is that the other shop does not get the job.
  auto r = cloud->call("GET", "/job-orders/" + a["id"].get<std::string>(), "", other);
  EXPECT_TRUE(r.status == 404 || r.status == 401 || r.status == 403) << r.status;
}

}  // namespace
