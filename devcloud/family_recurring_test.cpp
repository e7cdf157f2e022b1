// Recurring plans: each run makes one DRAFT bill when it is due, asked by the daily pass or by a
// clerk; the plan moves on by its cycle; paused and cancelled plans make nothing.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// The helpers are static and work through the shared cloud as the owner. Each plan made here gets
// its own new contact, and tests look only at their own plan's results.
class Recurring : public Devcloud {
 protected:
  // Without lines the plan sells two of pr_tea. The template also carries notes, which should
  // reach the bill, and deliverySlot, a key the plan code does not know and must keep.
  static json plan(const std::string& customer, const std::string& cycle, const std::string& nextRunAt, json lines = nullptr) {
    std::string cid = newContact(customer)["id"];
    if (lines.is_null()) lines = {{{"productId", "pr_tea"}, {"quantity", "2"}}};
    auto r = cloud->post("/recurring/plans", {{"contactId", cid}, {"name", customer + " supply"}, {"cycle", cycle}, {"nextRunAt", nextRunAt},
                                              {"invoiceTemplate", {{"lines", lines}, {"notes", "Monthly milk"}, {"deliverySlot", "morning"}}}}, owner);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  static json getPlan(const std::string& id) { return cloud->call("GET", "/recurring/plans/" + id, "", owner).data(); }
  // The daily pass for a day: what it made and what failed, for this plan only.
  static std::pair<json, json> pass(const std::string& day, const std::string& planId) {
    // The pass covers the whole shop, where other plans may be due on the same day, so both lists
    // are filtered by planId.
    auto r = cloud->control({{"action", "recurringRun"}, {"day", day}, {"shopId", "biz_ganesh"}});
    EXPECT_EQ(r.status, 200) << r.raw;
    json made = json::array(), failed = json::array();
    const json data = r.data();  // kept: a loop over a member of the temporary would read freed rows
    for (auto& m : data["made"]) if (m["planId"] == planId) made.push_back(m);
    for (auto& f : data["failed"]) if (f["planId"] == planId) failed.push_back(f);
    return {made, failed};
  }
  // Gives an empty string when no run is open.
  static std::string openRunOf(const json& p) {
    for (auto& r : p["runs"]) if (r["status"] == "SCHEDULED" || r["status"] == "RETRY_SCHEDULED") return r["id"];
    return "";
  }
};

// Starts on the 31st so that the following months test both the cut to a short month and the
// return to the 31st.
TEST_F(Recurring, ADueRunMakesOneDraftBillAndThePlanMovesOn) {
  auto p = plan("Recurring Radha", "MONTHLY", "2026-01-31");
  std::string pid = p["id"];
  ASSERT_EQ(p["runs"].size(), 1u);
  EXPECT_EQ(p["runs"][0]["status"], "SCHEDULED");
  EXPECT_EQ(p["runs"][0]["scheduledFor"], "2026-01-31");

  EXPECT_EQ(pass("2026-01-30", pid).first.size(), 0u) << "not due yet";
  auto made = pass("2026-01-31", pid).first;
  ASSERT_EQ(made.size(), 1u);
  std::string invoiceId = made[0]["invoiceId"];
  auto bill = cloud->call("GET", "/invoices/" + invoiceId, "", owner).data();
  EXPECT_EQ(bill["status"], "DRAFT");
  EXPECT_EQ(bill["contactId"], p["contactId"]);
  // The bill takes the earlier of the due day and today, so this holds once the app's today has
  // reached 2026-01-31.
  EXPECT_EQ(bill["invoiceDate"], "2026-01-31");
  EXPECT_EQ(bill["notes"], "Monthly milk");
  ASSERT_EQ(bill["lines"].size(), 1u);
  EXPECT_EQ(bill["lines"][0]["quantity"], "2");

  // The run now open is due 2026-02-28, so a second pass for January finds nothing.
  EXPECT_EQ(pass("2026-01-31", pid).first.size(), 0u) << "the same day again makes none";
  p = getPlan(pid);
  EXPECT_EQ(p["nextRunAt"], "2026-02-28");
  ASSERT_EQ(p["runs"].size(), 2u);
  // Runs are listed latest day first: the new run is at 0 and the billed one at 1.
  EXPECT_EQ(p["runs"][0]["scheduledFor"], "2026-02-28");
  EXPECT_EQ(p["runs"][1]["status"], "DRAFT_CREATED");
  EXPECT_EQ(p["runs"][1]["invoiceId"], invoiceId);

  // Asking for a made run's bill answers the same bill, never a second.
  std::string doneRun = p["runs"][1]["id"];
  auto again = cloud->post("/recurring/runs/" + doneRun + "/generate-draft", json::object(), owner);
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.data()["invoiceId"], invoiceId);
  EXPECT_EQ(getPlan(pid)["runs"].size(), 2u);

  // A clerk makes the next run now; the plan keeps its day of the month after a short month.
  auto now = cloud->post("/recurring/runs/" + openRunOf(p) + "/generate-draft", json::object(), owner);
  ASSERT_EQ(now.status, 200) << now.raw;
  // The open run is billed without waiting for its day, and its bill is a new one.
  EXPECT_NE(now.data()["invoiceId"], invoiceId);
  // Counted from 2026-02-28 with anchor 31; without the stored anchor this would be 2026-03-28.
  EXPECT_EQ(getPlan(pid)["nextRunAt"], "2026-03-31");
  // The clerk has already billed the February run, so the pass for its day has nothing left to
  // make.
  EXPECT_EQ(pass("2026-02-28", pid).first.size(), 0u);

  // A plan far behind catches up run by run, one bill each.
  auto weekly = plan("Recurring Ravi", "WEEKLY", "2026-03-01");
  // Runs for 1, 8 and 15 March are due by the 15th, each scheduled by the bill before it.
  EXPECT_EQ(pass("2026-03-15", weekly["id"]).first.size(), 3u);
  EXPECT_EQ(getPlan(weekly["id"])["nextRunAt"], "2026-03-22");
}

TEST_F(Recurring, EachCycleSetsTheNextRun) {
  struct Case { const char* cycle; const char* day; const char* next; };
  // The days are picked for their edges: a week over the year's end, 14 days over a 28-day
  // February, the 31st into April, 30 November into February, and a leap day into a common year.
  const Case cases[] = {
      {"WEEKLY", "2026-12-28", "2027-01-04"},     {"FORTNIGHTLY", "2026-02-20", "2026-03-06"}, {"MONTHLY", "2026-03-31", "2026-04-30"},
      {"QUARTERLY", "2026-11-30", "2027-02-28"},  {"YEARLY", "2028-02-29", "2029-02-28"},
  };
  int i = 0;
  for (auto& k : cases) {
    auto p = plan("Cycle " + std::to_string(++i), k.cycle, k.day);
    // Asking for the draft directly avoids a daily pass, so the days may lie in the future.
    auto r = cloud->post("/recurring/runs/" + openRunOf(p) + "/generate-draft", json::object(), owner);
    ASSERT_EQ(r.status, 200) << k.cycle << " " << r.raw;
    EXPECT_EQ(getPlan(p["id"])["nextRunAt"], k.next) << k.cycle;
  }
  auto bad = cloud->post("/recurring/plans", {{"contactId", "ct_mehta"}, {"name", "x"}, {"cycle", "DAILY"}, {"nextRunAt", "2026-01-01"},
                                              {"invoiceTemplate", {{"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}}}}}}, owner);
  EXPECT_EQ(bad.code(), "FIELD_VALUE");
  // 30 February has the right shape and digits; only the round trip through the day number refuses
  // it.
  auto noDay = cloud->post("/recurring/plans", {{"contactId", "ct_mehta"}, {"name", "x"}, {"cycle", "MONTHLY"}, {"nextRunAt", "2026-02-30"},
                                                {"invoiceTemplate", {{"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}}}}}}, owner);
  EXPECT_EQ(noDay.code(), "FIELD_VALUE");
  // No cycle is sent, which is allowed and means MONTHLY, so the refusal comes from the empty
  // lines.
  auto noLines = cloud->post("/recurring/plans", {{"contactId", "ct_mehta"}, {"name", "x"}, {"nextRunAt", "2026-02-03"},
                                                  {"invoiceTemplate", {{"lines", json::array()}}}}, owner);
  EXPECT_EQ(noLines.code(), "FIELD_VALUE");
  // The contact is checked before the other fields, and its own code comes back.
  auto stranger = cloud->post("/recurring/plans", {{"contactId", "ct_nobody"}, {"name", "x"}, {"nextRunAt", "2026-02-03"},
                                                   {"invoiceTemplate", {{"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}}}}}}, owner);
  EXPECT_EQ(stranger.code(), "CONTACT_UNKNOWN");
}

TEST_F(Recurring, PausedAndCancelledPlansMakeNothing) {
  auto p = plan("Recurring Rekha", "MONTHLY", "2026-04-10");
  std::string pid = p["id"];
  auto act = [&](const std::string& a) { return cloud->call("POST", "/recurring/plans/" + pid + "/" + a, "", owner); };
  ASSERT_EQ(act("pause").status, 200);
  // Pausing twice is refused, since only an active plan can be paused.
  EXPECT_EQ(act("pause").code(), "PLAN_STATE");
  // The run is still open and due, but the pass skips the plan because it is paused.
  EXPECT_EQ(pass("2026-04-10", pid).first.size(), 0u);
  auto resumed = act("resume");
  ASSERT_EQ(resumed.status, 200);
  EXPECT_EQ(resumed.data()["isActive"], true);
  // The newest event comes first; the plan's state is read from that order.
  EXPECT_EQ(resumed.data()["events"][0]["type"], "RESUMED");
  EXPECT_EQ(resumed.data()["events"][1]["type"], "PAUSED");

  // An edit keeps the keys the form does not know, moves the open run, and never the customer.
  auto edited = cloud->call("PATCH", "/recurring/plans/" + pid,
                            dumpJson({{"name", " Rekha rent "}, {"nextRunAt", "2026-04-12"},
                                      {"invoiceTemplate", {{"lines", {{{"productId", "pr_sugar"}, {"quantity", "1"}}}}, {"deliverySlot", "evening"}}}}), owner);
  ASSERT_EQ(edited.status, 200) << edited.raw;
  // The name was sent with spaces around it and is stored trimmed.
  EXPECT_EQ(edited.data()["name"], "Rekha rent");
  EXPECT_EQ(edited.data()["invoiceTemplate"]["deliverySlot"], "evening");
  // The plan has one run, still open, so the new day shows on the run as well as on the plan.
  EXPECT_EQ(edited.data()["runs"][0]["scheduledFor"], "2026-04-12");
  EXPECT_EQ(cloud->call("PATCH", "/recurring/plans/" + pid, R"({"contactId":"ct_mehta"})", owner).code(), "CONTACT_FIXED");

  ASSERT_EQ(act("cancel").status, 200);
  p = getPlan(pid);
  EXPECT_EQ(p["isActive"], false);
  // The run had no bill, so cancelling the plan closed it too.
  EXPECT_EQ(p["runs"][0]["status"], "CANCELLED");
  EXPECT_EQ(pass("2026-04-30", pid).first.size(), 0u);
  // A cancelled run stays closed to a clerk as well, not just to the daily pass.
  EXPECT_EQ(cloud->post("/recurring/runs/" + p["runs"][0]["id"].get<std::string>() + "/generate-draft", json::object(), owner).code(), "RUN_STATUS");
  EXPECT_EQ(act("resume").code(), "PLAN_STATE");
  EXPECT_EQ(cloud->call("PATCH", "/recurring/plans/" + pid, R"({"name":"x"})", owner).code(), "PLAN_STATE");
}

// The plan is accepted with a product that does not exist, because creation checks only that there
// are lines; the fault shows when the bill is made.
TEST_F(Recurring, AFailedRunIsRetriedOnceItsPlanIsMended) {
  auto p = plan("Recurring Rohan", "MONTHLY", "2026-05-05", {{{"productId", "pr_gone"}, {"quantity", "1"}}});
  std::string pid = p["id"];
  auto [made, failed] = pass("2026-05-05", pid);
  EXPECT_EQ(made.size(), 0u);
  ASSERT_EQ(failed.size(), 1u);
  std::string runId = failed[0]["runId"];
  auto run = getPlan(pid)["runs"][0];
  EXPECT_EQ(run["status"], "FAILED");
  EXPECT_FALSE(run["failureReason"].get<std::string>().empty());
  // second is the failed list: the run is no longer open, so it is neither tried nor reported
  // again.
  EXPECT_EQ(pass("2026-05-06", pid).second.size(), 0u) << "a failed run waits for its retry";

  // The template is read from the plan when the bill is made, so mending the plan is enough and
  // the run itself needs no edit.
  ASSERT_EQ(cloud->call("PATCH", "/recurring/plans/" + pid, dumpJson({{"invoiceTemplate", {{"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}}}}}}), owner).status, 200);
  auto retried = cloud->call("POST", "/recurring/runs/" + runId + "/retry", "", owner);
  ASSERT_EQ(retried.status, 200) << retried.raw;
  EXPECT_EQ(retried.data()["status"], "RETRY_SCHEDULED");
  // The run is now RETRY_SCHEDULED, and only a FAILED one can be retried.
  EXPECT_EQ(cloud->call("POST", "/recurring/runs/" + runId + "/retry", "", owner).code(), "RUN_STATUS");
  // The retry set the run's retry day to today, so a pass for a day in May 2026 would come before
  // it and leave the run waiting.
  const std::string today = cloud->app().todayIst();
  made = pass(today, pid).first;
  // The number of bills depends on the date the test runs, so only the first is certain.
  ASSERT_GE(made.size(), 1u);
  EXPECT_EQ(made[0]["runId"], runId);
  // The retried run first; then the plan, months behind, catches up run by run to today.
  if (made.size() > 1) { EXPECT_EQ(cloud->call("GET", "/invoices/" + made[1]["invoiceId"].get<std::string>(), "", owner).data()["invoiceDate"], "2026-06-05"); }
  // The pass stops once the plan's open run lies after the given day, so the next day must be
  // later than today.
  EXPECT_GT(getPlan(pid)["nextRunAt"].get<std::string>(), today);
}

}  // namespace
