// The job work register: holdings and wastage after material goes out, comes back and is handed
// back; late and over-a-year flags; closing with material held; paying labour; the worker ledger;
// the CSV; bad input refused with nothing kept; roles.
#include "purchases_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class JobWork : public Purchases {
 protected:
  // Each case starts from the seed, so numbers and counts hold in any order.
  void SetUp() override {
    cloud = std::make_unique<Cloud>();
    owner = cloud->login(OWNER);
    staff = cloud->login(STAFF);
  }
  static Reply start(const json& body, const std::string& token = owner) { return cloud->post("/job-work", body, token); }
  static json started(const char* title, const char* qty, const char* unit = "mtr", const char* worker = "ct_shah") {
    json body = {{"contactId", worker}, {"kind", "JOB_WORK"}, {"title", title}};
    if (qty) body["issues"] = {{{"itemName", "Georgette"}, {"unit", unit}, {"qty", qty}}};
    auto r = start(body);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  static Reply act(const json& job, const char* what, const json& body, const std::string& token = owner) {
    return cloud->post("/job-work/" + job["id"].get<std::string>() + "/" + what, body, token);
  }
  static json read(const json& job) { return get("/job-work/" + job["id"].get<std::string>()); }
  static int jobCount() {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return static_cast<int>(cloud->app().listDocs("jobWork", "biz_ganesh").size());
  }
  // Moves every issue of a job back to a day, as if the material went out then.
  static void issuedOn(const json& job, const std::string& day) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto doc = cloud->app().getShopDoc("jobWork", "biz_ganesh", job["id"]);
    for (auto& i : (*doc)["issues"]) i["issuedOn"] = day;
    cloud->app().putDoc("jobWork", "biz_ganesh", *doc);
  }
  static std::string daysAgo(int days) {
    std::time_t t = static_cast<std::time_t>(cloud->app().nowSec() + 330 * 60 - int64_t(days) * 86400);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
  }
};

TEST_F(JobWork, HoldingsAndWastageFollowIssueReceiveAndReturn) {
  auto job = started("30 shirts", "30");
  EXPECT_EQ(job["number"], "JW-1");
  EXPECT_EQ(job["workerName"], "Shah Wholesale Traders");
  EXPECT_EQ(job["status"], "OPEN");
  EXPECT_EQ(job["units"][0], json({{"unit", "MTR"}, {"issued", "30"}, {"used", "0"}, {"wastage", "0"}, {"returned", "0"},
                                   {"pending", "30"}, {"wastageBps", 0}}));

  auto more = act(job, "issue", {{"lines", {{{"itemName", "Lining"}, {"unit", "Mtr"}, {"qty", "2.25"}}, {{"itemName", "Buttons"}, {"unit", ""}, {"qty", "120"}}}}});
  ASSERT_EQ(more.status, 200) << more.raw;

  auto back = act(job, "receive", {{"unit", "mtr"}, {"finishedName", "Shirts"}, {"finishedPieces", 28}, {"used", "27.5"},
                                   {"wastage", "1.125"}, {"returned", "0.5"}, {"labourPaise", 84000}});
  ASSERT_EQ(back.status, 200) << back.raw;
  auto v = read(job);
  // 32.25 given; 27.5 + 1.125 + 0.5 back, 3.125 still held; wastage 1.125 / 32.25 = 348.8 bps.
  EXPECT_EQ(v["units"][0], json({{"unit", "MTR"}, {"issued", "32.25"}, {"used", "27.5"}, {"wastage", "1.125"}, {"returned", "0.5"},
                                 {"pending", "3.125"}, {"wastageBps", 349}}));
  EXPECT_EQ(v["units"][1]["unit"], "NOS") << "a blank unit is NOS";
  EXPECT_EQ(v["units"][1]["pending"], "120");
  EXPECT_EQ(v["pieces"], 28);
  EXPECT_EQ(v["labourPaise"], 84000);
  EXPECT_EQ(v["duePaise"], 84000);
  ASSERT_EQ(v["receipts"].size(), 1u);
  EXPECT_EQ(v["receipts"][0]["finishedName"], "Shirts");
  EXPECT_FALSE(v["overdue"]);

  auto rest = act(job, "receive", {{"unit", "MTR"}, {"returned", "3.125"}});
  ASSERT_EQ(rest.status, 200) << rest.raw;
  EXPECT_EQ(read(job)["units"][0]["pending"], "0");

  auto tooMuch = act(job, "receive", {{"unit", "NOS"}, {"used", "120.001"}});
  EXPECT_EQ(tooMuch.status, 422);
  EXPECT_EQ(tooMuch.code(), "MORE_THAN_HELD");
  auto otherUnit = act(job, "receive", {{"unit", "KG"}, {"used", "1"}});
  EXPECT_EQ(otherUnit.code(), "UNIT_NOT_GIVEN");
  EXPECT_EQ(read(job)["receipts"].size(), 2u) << "refused receipts keep nothing";

  auto list = get("/job-work?status=OPEN");
  ASSERT_EQ(list["items"].size(), 1u);
  EXPECT_EQ(list["items"][0]["id"], job["id"]);
  EXPECT_TRUE(get("/job-work?status=CLOSED")["items"].empty());
}

TEST_F(JobWork, LateAndOverAYearFollowTheOldestMaterialStillHeld) {
  auto job = started("Embroidery", "10");
  issuedOn(job, daysAgo(400));
  act(job, "issue", {{"lines", {{{"itemName", "Silk"}, {"unit", "MTR"}, {"qty", "5"}}}}});
  auto v = read(job);
  EXPECT_TRUE(v["overdue"]);
  EXPECT_TRUE(v["overOneYear"]);
  // The 10 given long ago come back first; the 5 given today are what is held.
  ASSERT_EQ(act(job, "receive", {{"unit", "MTR"}, {"used", "10"}}).status, 200);
  v = read(job);
  EXPECT_FALSE(v["overOneYear"]);
  EXPECT_FALSE(v["overdue"]);

  auto late = started("Hemming", "4");
  issuedOn(late, daysAgo(31));
  v = read(late);
  EXPECT_TRUE(v["overdue"]);
  EXPECT_FALSE(v["overOneYear"]);
  auto recent = started("Buttons", "4");
  issuedOn(recent, daysAgo(30));
  EXPECT_FALSE(read(recent)["overdue"]) << "30 days is not yet late";
}

TEST_F(JobWork, ClosingWithMaterialHeldNeedsANote) {
  auto job = started("30 shirts", "30");
  for (auto note : {json(nullptr), json(""), json("   ")}) {
    auto r = act(job, "close", note.is_null() ? json::object() : json{{"note", note}});
    EXPECT_EQ(r.status, 422) << note;
    EXPECT_EQ(r.code(), "NOTE_NEEDED");
  }
  EXPECT_EQ(read(job)["status"], "OPEN");
  auto closed = act(job, "close", {{"note", "Worker keeps the offcuts"}});
  ASSERT_EQ(closed.status, 200) << closed.raw;
  auto v = read(job);
  EXPECT_EQ(v["status"], "CLOSED");
  EXPECT_EQ(v["closeNote"], "Worker keeps the offcuts");
  EXPECT_EQ(act(job, "receive", {{"unit", "MTR"}, {"returned", "1"}}).code(), "JOB_NOT_OPEN");
  EXPECT_EQ(act(job, "close", {{"note", "again"}}).status, 409);

  auto done = started("Plain job", nullptr);
  EXPECT_EQ(act(done, "close", json::object()).status, 200) << "nothing held needs no note";
}

TEST_F(JobWork, LabourIsPaidUpToWhatIsDue) {
  auto job = started("30 shirts", "30");
  EXPECT_EQ(act(job, "pay", {{"amountPaise", 100}}).code(), "MORE_THAN_DUE") << "nothing due yet";
  act(job, "receive", {{"unit", "MTR"}, {"finishedPieces", 10}, {"used", "10"}, {"labourPaise", 50000}});
  for (int64_t bad : {int64_t(0), int64_t(-5)}) EXPECT_EQ(act(job, "pay", {{"amountPaise", bad}}).status, 400) << bad;
  auto over = act(job, "pay", {{"amountPaise", 50001}});
  EXPECT_EQ(over.status, 422);
  EXPECT_EQ(over.body["details"]["duePaise"], 50000);
  ASSERT_EQ(act(job, "pay", {{"amountPaise", 30000}}).status, 200);
  act(job, "close", {{"note", "rest later"}});
  ASSERT_EQ(act(job, "pay", {{"amountPaise", 20000}}).status, 200) << "a closed job's labour can still be paid";
  auto v = read(job);
  EXPECT_EQ(v["paidPaise"], 50000);
  EXPECT_EQ(v["duePaise"], 0);
}

TEST_F(JobWork, TheLedgerAddsUpEachWorkersJobs) {
  auto a = started("Shirts", "30");
  auto b = started("Kurtas", "12.5");
  started("Sacks", "100", "nos", "ct_deccan");
  act(a, "receive", {{"unit", "MTR"}, {"used", "20"}, {"labourPaise", 40000}});
  act(b, "receive", {{"unit", "MTR"}, {"used", "12.5"}, {"labourPaise", 15050}});
  act(b, "close", json::object());
  act(a, "pay", {{"amountPaise", 10000}});
  auto rows = get("/job-work/ledger")["items"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["workerName"], "Deccan Foods Pvt Ltd");
  auto shah = rows[1];
  EXPECT_EQ(shah["jobs"], 2);
  EXPECT_EQ(shah["openJobs"], 1);
  EXPECT_EQ(shah["holding"], json::array({{{"qty", "10"}, {"unit", "MTR"}}}));
  EXPECT_EQ(shah["labourPaise"], 55050);
  EXPECT_EQ(shah["paidPaise"], 10000);
  EXPECT_EQ(shah["duePaise"], 45050);

  auto csv = cloud->call("GET", "/job-work/export?format=csv", "", owner);
  ASSERT_EQ(csv.status, 200);
  EXPECT_NE(csv.header("Content-Type").find("text/csv"), std::string::npos);
  EXPECT_NE(csv.raw.find("\"JW-1\",\"Shah Wholesale Traders\",\"JOB_WORK\",\"Shirts\",\"OPEN\""), std::string::npos) << csv.raw;
  EXPECT_NE(csv.raw.find("\"10 MTR\",0,400.00,100.00,300.00"), std::string::npos) << csv.raw;
  for (auto f : {"xlsx", "pdf"}) {
    auto r = cloud->call("GET", std::string("/job-work/export?format=") + f, "", owner);
    EXPECT_EQ(r.status, 501) << f;
    EXPECT_EQ(r.code(), "NOT_MADE_HERE");
  }
  EXPECT_EQ(cloud->call("GET", "/job-work/export?format=doc", "", owner).status, 400);
}

TEST_F(JobWork, ACsvCellThatLooksLikeAFormulaStaysText) {
  started("=HYPERLINK(\"x\")", "1");
  auto csv = cloud->call("GET", "/job-work/export?format=csv", "", owner);
  EXPECT_NE(csv.raw.find("\"'=HYPERLINK(\"\"x\"\")\""), std::string::npos) << csv.raw;
}

TEST_F(JobWork, BadInputIsRefusedWithNothingKept) {
  auto good = [](json patch) {
    json b = {{"contactId", "ct_shah"}, {"kind", "JOB_WORK"}, {"title", "Shirts"}, {"issues", {{{"itemName", "Cloth"}, {"unit", "MTR"}, {"qty", "3"}}}}};
    b.update(patch);
    return b;
  };
  struct Case { const char* what; json body; int status; };
  std::vector<Case> cases = {
      {"no worker", good({{"contactId", ""}}), 400},
      {"a customer", good({{"contactId", "ct_mehta"}}), 422},
      {"unknown worker", good({{"contactId", "ct_nobody"}}), 422},
      {"kind", good({{"kind", "OTHER"}}), 400},
      {"blank job", good({{"title", "  "}}), 400},
      {"four decimals", good({{"issues", {{{"itemName", "Cloth"}, {"unit", "MTR"}, {"qty", "1.0005"}}}}}), 400},
      {"ten digits", good({{"issues", {{{"itemName", "Cloth"}, {"unit", "MTR"}, {"qty", "1234567890"}}}}}), 400},
      {"zero", good({{"issues", {{{"itemName", "Cloth"}, {"unit", "MTR"}, {"qty", "0"}}}}}), 400},
      {"negative", good({{"issues", {{{"itemName", "Cloth"}, {"unit", "MTR"}, {"qty", "-2"}}}}}), 400},
      {"no material name", good({{"issues", {{{"itemName", ""}, {"unit", "MTR"}, {"qty", "2"}}}}}), 400},
      {"empty issues", good({{"issues", json::array()}}), 400},
  };
  for (auto& k : cases) EXPECT_EQ(start(k.body).status, k.status) << k.what;
  EXPECT_EQ(jobCount(), 0);

  auto job = started("Shirts", "30");
  struct Act { const char* what; const char* path; json body; };
  std::vector<Act> acts = {
      {"issue nothing", "issue", {{"lines", json::array()}}},
      {"issue bad qty", "issue", {{"lines", {{{"itemName", "Silk"}, {"unit", "MTR"}, {"qty", "abc"}}}}}},
      {"receive nothing", "receive", {{"unit", "MTR"}}},
      {"receive bad qty", "receive", {{"unit", "MTR"}, {"used", "1.2345"}}},
      {"negative pieces", "receive", {{"unit", "MTR"}, {"finishedPieces", -1}}},
      {"negative labour", "receive", {{"unit", "MTR"}, {"labourPaise", -100}}},
      {"labour as text", "receive", {{"unit", "MTR"}, {"labourPaise", "100"}}},
  };
  for (auto& a : acts) EXPECT_EQ(act(job, a.path, a.body).status, 400) << a.what;
  auto v = read(job);
  EXPECT_EQ(v["units"].size(), 1u);
  EXPECT_EQ(v["units"][0]["issued"], "30");
  EXPECT_TRUE(v["receipts"].empty());
  EXPECT_EQ(cloud->call("GET", "/job-work/jw_nope", "", owner).status, 404);
  EXPECT_EQ(get("/job-work?status=")["items"].size(), 1u) << "empty status is all";
  EXPECT_EQ(cloud->call("GET", "/job-work?status=LOST", "", owner).status, 400);
}

TEST_F(JobWork, RolesAreCheckedOnTheServer) {
  auto job = started("Shirts", "30");
  EXPECT_EQ(cloud->call("GET", "/job-work", "", staff).status, 403) << "counter staff do not see the register";
  EXPECT_EQ(start({{"contactId", "ct_shah"}, {"kind", "JOB_WORK"}, {"title", "x"}}, staff).status, 403);
  staffRole("viewer");
  EXPECT_EQ(cloud->call("GET", "/job-work/" + job["id"].get<std::string>(), "", staff).status, 200) << "a viewer reads";
  for (auto [path, body] : std::vector<std::pair<const char*, json>>{
           {"issue", {{"lines", {{{"itemName", "Silk"}, {"unit", "MTR"}, {"qty", "1"}}}}}},
           {"receive", {{"unit", "MTR"}, {"used", "1"}}}, {"close", {{"note", "x"}}}, {"pay", {{"amountPaise", 1}}}})
    EXPECT_EQ(act(job, path, body, staff).status, 403) << path;
  staffRole("staff");
  EXPECT_EQ(read(job)["units"][0]["pending"], "30");
  auto other = cloud->login("meera@sanjivani-medical.example");
  EXPECT_EQ(cloud->call("GET", "/job-work/" + job["id"].get<std::string>(), "", other).status, 404) << "another shop's job";
}

}  // namespace
