// Care plans: visits priced from the procedure list when planned, recorded done or skipped, the
// visits done billed once as one draft; visit days on the calendar; refusals keep nothing; roles.
#include "purchases_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Each test gets its own Cloud with the owner and the staff member logged in and a dental price
// list of two procedures. The helpers go through the routes, so the checks see what a client sees;
// only planCount looks into the store.
class Care : public Purchases {
 protected:
  void SetUp() override {
    cloud = std::make_unique<Cloud>();
    owner = cloud->login(OWNER);
    staff = cloud->login(STAFF);
    // The prices checked below rest on this list, so setup stops if it is refused. Scaling has no
    // sac, which shows that a name and a price are enough.
    auto r = cloud->call("PUT", "/care/settings/dental", dumpJson({{"procedures", {{{"name", "Root canal"}, {"ratePaise", 350000}, {"sac", "999312"}},
                                                                               {{"name", "Scaling"}, {"ratePaise", 80000}}}}}), owner);
    ASSERT_EQ(r.status, 200) << r.raw;
  }
  // Hands back the raw reply, so a test can check refusals too. The default token is read at each
  // call, so it is the owner of the current test.
  static Reply plan(const json& body, const std::string& token = owner) { return cloud->post("/care/plans", body, token); }
  // Reads the plan back by its id, so the checks run on what the GET route serves and not on the
  // reply to the POST. Pass only a body that should be accepted.
  static json planned(const json& body) {
    auto r = plan(body);
    EXPECT_EQ(r.status, 201) << r.raw;
    return get("/care/plans/" + r.data()["id"].get<std::string>());
  }
  // Without a rate the key is left out altogether, and the server has to take the price from the
  // section's list.
  static json visit(const char* day, const char* procedure, json rate = nullptr) {
    json v = {{"plannedOn", day}, {"procedure", procedure}};
    if (!rate.is_null()) v["ratePaise"] = rate;
    return v;
  }
  // v must come from a plan read back from the server, since its id goes into the path. The same
  // route records DONE and SKIPPED.
  static Reply record(const json& v, const json& body, const std::string& token = owner) {
    return cloud->post("/care/visits/" + v["id"].get<std::string>() + "/complete", body, token);
  }
  // Counts under the app's lock and straight from the store, so neither the filters nor the paging
  // of the list route can hide a plan.
  static int planCount() {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return static_cast<int>(cloud->app().listDocs("carePlans", "biz_ganesh").size());
  }
};

TEST_F(Care, TheVisitsDoneAreBilledOnceAsOneDraftAtThePricesTheyWerePlannedAt) {
  // No patientName is sent, so the name has to come from the contact. "root canal" must find "Root
  // canal" on the list, while "Crown fitting" is not listed and brings its own price.
  auto p = planned({{"section", "dental"}, {"contactId", "ct_mehta"}, {"phone", "98250 11111"}, {"diagnosis", "Decay, lower left"},
                    {"visits", {visit("2026-01-05", "root canal"), visit("2026-01-12", "Root canal"), visit("2026-01-19", "Crown fitting", 600000),
                                visit("2026-01-26", "Scaling")}}});
  EXPECT_EQ(p["number"], "CP-1");
  EXPECT_EQ(p["patientName"], "Mehta Caterers") << "the customer's name";
  EXPECT_EQ(p["planned"], 4);
  EXPECT_EQ(p["nextVisitOn"], "2026-01-05");
  EXPECT_EQ(p["visits"][0]["ratePaise"], 350000) << "listed, compared without case";
  EXPECT_EQ(p["visits"][2]["ratePaise"], 600000);
  // A later price on the list changes no visit already planned.
  cloud->call("PUT", "/care/settings/dental", dumpJson({{"procedures", {{{"name", "Root canal"}, {"ratePaise", 400000}}}}}), owner);

  ASSERT_EQ(record(p["visits"][0], {{"status", "DONE"}, {"doneOn", "2026-01-05"}, {"toothNo", "36"}, {"note", "Opened and cleaned"}}).status, 200);
  ASSERT_EQ(record(p["visits"][1], {{"status", "DONE"}, {"doneOn", "2026-01-13"}}).status, 200);
  // Even the same body is refused the second time, so recording a visit is not repeatable.
  EXPECT_EQ(record(p["visits"][1], {{"status", "DONE"}, {"doneOn", "2026-01-13"}}).code(), "VISIT_RECORDED");
  auto v = get("/care/plans/" + p["id"].get<std::string>());
  EXPECT_EQ(v["done"], 2);
  EXPECT_EQ(v["unbilled"], 2);
  // The visits of 5 and 12 January are done, so the first one still planned is that of 19 January.
  EXPECT_EQ(v["nextVisitOn"], "2026-01-19");
  EXPECT_EQ(get("/care/plans?section=dental&status=unbilled")["items"].size(), 1u);

  // Visit 2 is still planned, and a visit has to be done before it can be billed.
  auto undone = cloud->post("/care/plans/" + p["id"].get<std::string>() + "/bill", {{"visitIds", {p["visits"][2]["id"]}}}, owner);
  EXPECT_EQ(undone.code(), "VISIT_NOT_BILLABLE");
  auto bill = cloud->post("/care/plans/" + p["id"].get<std::string>() + "/bill", {{"visitIds", {p["visits"][0]["id"], p["visits"][1]["id"]}}}, owner);
  ASSERT_EQ(bill.status, 201) << bill.raw;
  auto inv = get("/invoices/" + bill.data()["invoiceId"].get<std::string>());
  EXPECT_EQ(inv["status"], "DRAFT");
  EXPECT_EQ(inv["contactId"], "ct_mehta");
  ASSERT_EQ(inv["lines"].size(), 2u);
  // 2 x 350000 = 700000. The new list price of 400000 would give 800000, and any tax on top would
  // change the total too.
  EXPECT_EQ(inv["totalPaise"], 700000) << "two root canals at the price they were planned at, exempt";
  // The tooth number was given when the visit was recorded, and it has to reach the text of the
  // invoice line.
  EXPECT_NE(inv["lines"][0]["description"].get<std::string>().find("(tooth 36)"), std::string::npos);

  v = get("/care/plans/" + p["id"].get<std::string>());
  EXPECT_EQ(v["unbilled"], 0);
  ASSERT_EQ(v["invoices"].size(), 1u);
  EXPECT_TRUE(v["invoices"][0]["invoiceNumber"].is_null()) << "a draft has no number yet";
  // Visit 0 is already on the draft, and a draft is enough to block a second bill.
  EXPECT_EQ(cloud->post("/care/plans/" + p["id"].get<std::string>() + "/bill", {{"visitIds", {p["visits"][0]["id"]}}}, owner).code(),
            "VISIT_NOT_BILLABLE") << "billed once";
}

TEST_F(Care, VisitDaysFollowTheCalendarAndTheLimitsHold) {
  auto p = planned({{"section", "physio"}, {"patientName", "Asha Patel"}, {"ageText", "54"}});
  EXPECT_TRUE(p["visits"].empty()) << "a plan without a procedure has no visits";
  auto path = "/care/plans/" + p["id"].get<std::string>() + "/repeat";
  // Starts from a body the server accepts and lays the patch over it, so each case below differs
  // in one field. An empty patch sends the accepted body itself.
  auto more = [&](json patch) {
    json b = {{"startOn", "2026-01-30"}, {"everyDays", 2}, {"times", 3}, {"procedure", "Traction"}, {"ratePaise", 50000}};
    b.update(patch);
    return cloud->post(path, b, owner);
  };
  ASSERT_EQ(more(json::object()).status, 200);
  auto v = get("/care/plans/" + p["id"].get<std::string>());
  std::vector<std::string> days;
  for (auto& x : v["visits"]) days.push_back(x["plannedOn"]);
  // Two days after 30 January is 1 February, and two more make 3 February, so the steps cross the
  // month end.
  EXPECT_EQ(days, (std::vector<std::string>{"2026-01-30", "2026-02-01", "2026-02-03"}));
  for (auto [what, patch] : std::vector<std::pair<const char*, json>>{
           {"41 visits", {{"times", 41}}}, {"every 366 days", {{"everyDays", 366}}}, {"no procedure", {{"procedure", " "}}},
           {"bad day", {{"startOn", "2026-02-30"}}}}) EXPECT_EQ(more(patch).status, 400) << what;
  // A null price counts as none given, and Traction is on no price list set up here.
  auto unlisted = more({{"ratePaise", nullptr}});
  EXPECT_EQ(unlisted.code(), "PRICE_NEEDED");
  EXPECT_EQ(get("/care/plans/" + p["id"].get<std::string>())["visits"].size(), 3u) << "refusals plan nothing";

  // This refusal leaves visit 2 planned, which the check after closing relies on.
  auto future = record(v["visits"][2], {{"status", "DONE"}, {"doneOn", "2999-01-01"}});
  EXPECT_EQ(future.status, 400);
  ASSERT_EQ(record(v["visits"][0], {{"status", "SKIPPED"}, {"note", "Patient unwell"}}).status, 200);
  v = get("/care/plans/" + p["id"].get<std::string>());
  EXPECT_EQ(v["visits"][0]["status"], "SKIPPED");
  EXPECT_EQ(v["visits"][0]["note"], "Patient unwell");
  // The plan was started with a name only, so a contact is sent along and the refusal can only be
  // about the skipped visit.
  auto skipped = cloud->post("/care/plans/" + p["id"].get<std::string>() + "/bill", {{"visitIds", {v["visits"][0]["id"]}}, {"contactId", "ct_mehta"}}, owner);
  EXPECT_EQ(skipped.code(), "VISIT_NOT_BILLABLE");

  ASSERT_EQ(cloud->post("/care/plans/" + p["id"].get<std::string>() + "/close", json::object(), owner).status, 200);
  v = get("/care/plans/" + p["id"].get<std::string>());
  EXPECT_EQ(v["status"], "CLOSED");
  EXPECT_EQ(v["visits"][2]["status"], "SKIPPED") << "closing skips the planned visits";
  // The same body was accepted while the plan was open.
  EXPECT_EQ(more(json::object()).status, 409);
}

TEST_F(Care, APlanThatCannotBeStartedKeepsNothing) {
  struct Case { const char* what; json body; int status; };
  // Each body breaks one rule. A malformed or missing field gives 400, while 422 is for a
  // well-formed body the shop's data cannot support: a procedure without a price, or a contact who
  // is a supplier.
  std::vector<Case> cases = {
      {"no name", {{"section", "dental"}, {"patientName", "  "}}, 400},
      {"section", {{"section", "eye"}, {"patientName", "Asha"}}, 400},
      {"vet without kind", {{"section", "vet"}, {"patientName", "Ravi"}, {"animalName", "Moti"}}, 400},
      {"vet without animal", {{"section", "vet"}, {"patientName", "Ravi"}, {"species", "DOG"}}, 400},
      {"unlisted without price", {{"section", "dental"}, {"patientName", "Asha"}, {"visits", {visit("2026-01-05", "Braces")}}}, 422},
      {"41 visits", {{"section", "dental"}, {"patientName", "Asha"}, {"visits", json(std::vector<json>(41, visit("2026-01-05", "Scaling")))}}, 400},
      {"a supplier", {{"section", "dental"}, {"contactId", "ct_shah"}}, 422},
      {"long phone", {{"section", "dental"}, {"patientName", "Asha"}, {"phone", std::string(21, '9')}}, 400},
  };
  for (auto& k : cases) EXPECT_EQ(plan(k.body).status, k.status) << k.what;
  // None of the eight refusals may leave a plan behind, not even those that fail on a visit.
  EXPECT_EQ(planCount(), 0);
  auto vet = planned({{"section", "vet"}, {"patientName", "Ravi Desai"}, {"animalName", "Moti"}, {"species", "DOG"}, {"breed", "Labrador"}});
  EXPECT_EQ(vet["species"], "DOG");
  // The search ignores case and also looks at the animal's name.
  EXPECT_EQ(get("/care/plans?search=moti")["items"].size(), 1u);
  EXPECT_EQ(get("/care/plans?section=dental")["items"].size(), 0u);
}

TEST_F(Care, RolesAreCheckedOnTheServer) {
  auto p = planned({{"section", "dental"}, {"patientName", "Asha"}, {"visits", {visit("2026-01-05", "Scaling")}}});
  auto bare = cloud->call("PUT", "/care/settings/dental", dumpJson({{"procedures", json::array()}}), staff);
  EXPECT_EQ(bare.status, 403) << "the procedure list is the owner's";
  ASSERT_EQ(record(p["visits"][0], {{"status", "DONE"}, {"doneOn", "2026-01-05"}}, staff).status, 200) << "the desk's staff record visits";
  staffRole("viewer");
  EXPECT_EQ(cloud->call("GET", "/care/plans/" + p["id"].get<std::string>(), "", staff).status, 200);
  EXPECT_EQ(plan({{"section", "dental"}, {"patientName", "Bina"}}, staff).status, 403);
  // The visit is done and a contact is given, so only the viewer role stands in the way.
  EXPECT_EQ(cloud->post("/care/plans/" + p["id"].get<std::string>() + "/bill", {{"visitIds", {p["visits"][0]["id"]}}, {"contactId", "ct_mehta"}}, staff).status, 403);
  staffRole("staff");
  // Still the one plan from the top of the test, so the viewer's refused plan was not kept.
  EXPECT_EQ(planCount(), 1);
  // A user of another shop gets 404, not 403, so the reply does not tell that the plan exists.
  auto other = cloud->login("meera@sanjivani-medical.example");
  EXPECT_EQ(cloud->call("GET", "/care/plans/" + p["id"].get<std::string>(), "", other).status, 404);
}

}  // namespace
