/*
 * Checks contract projects on two levels. Plain tests call the arithmetic functions with figures
 * worked by hand, and fixture tests send requests through the shared `cloud` and read the replies
 * back. The path runs from an accepted offer or a new project, through the bill of quantities,
 * signed measurement sheets and variations, to RA bills, their invoices, advances and retention.
 * Each step uses ids returned by the one before, so order inside a test matters. Records outlive
 * the test that made them, so totals over the whole shop are compared with a count taken first.
 */
#include "family_projects.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

// Shared base for the request tests. The helper returns a plain value, and gtest allows fatal
// ASSERT checks only in functions returning void, so it uses EXPECT: a failed step is reported and
// the test still goes on with whatever id it has.
class Projects : public Devcloud {
 protected:
  // A quotation, estimate or proforma of Mehta Caterers, moved along the given steps.
  static std::string makeOffer(const std::string& kind, const std::vector<const char*>& moves, const json& lines) {
    auto r = cloud->post("/estimates", {{"kind", kind}, {"contactId", "ct_mehta"}, {"estimateDate", "2026-03-10"}, {"lines", lines}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    std::string id = r.data()["id"];
    // The moves are posted in the order given, each on the state left by the one before. An empty
    // list leaves the offer as it was created.
    for (auto m : moves) EXPECT_EQ(cloud->post("/estimates/" + id + "/" + m, json::object(), owner).status, 200) << m;
    return id;
  }
};

// Converts an accepted estimate, then reads the project through its own route, so what is checked
// is the stored record and not just the reply to the conversion.
TEST_F(Projects, AnAcceptedEstimateBecomesOneProjectWithItsLinesAsTheBillOfQuantities) {
  json lines = {{{"productId", "pr_tea"}, {"quantity", "3"}}, {{"productId", "pr_sugar"}, {"quantity", "1.25"}}};
  std::string id = makeOffer("ESTIMATE", {"send", "accept"}, lines);
  // The saved estimate is the yardstick, because the request named only products and quantities;
  // the unit prices were filled in by the server.
  auto est = cloud->call("GET", "/estimates/" + id, "", owner).data();

  auto made = cloud->post("/contract-projects/from-quotation/" + id, json::object(), owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string pid = made.data()["projectId"];

  auto p = cloud->call("GET", "/contract-projects/" + pid, "", owner);
  ASSERT_EQ(p.status, 200) << p.raw;
  json project = p.data();
  EXPECT_EQ(project["contactId"], "ct_mehta");
  EXPECT_EQ(project["clientName"], "Mehta Caterers");
  EXPECT_EQ(project["status"], "ACTIVE");
  ASSERT_EQ(project["boq"].size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(project["boq"][i]["contractQty"], est["lines"][i]["quantity"]) << i;
    EXPECT_EQ(project["boq"][i]["ratePaise"], est["lines"][i]["unitPricePaise"]) << i;
    // Line numbers start at 1 while the index starts at 0.
    EXPECT_EQ(project["boq"][i]["lineNo"], i + 1);
  }
  // A fixed value beside the comparison above: the quantity must come through as the text 1.25,
  // with no padding zeros.
  EXPECT_EQ(project["boq"][1]["contractQty"], "1.25");

  // One estimate gives one project. Repeating the request is a conflict and does not return the
  // first project again.
  auto twice = cloud->post("/contract-projects/from-quotation/" + id, json::object(), owner);
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(twice.code(), "PROJECT_ALREADY_MADE");
}

// Runs each kind and state of offer through the same conversion. A proforma is refused for its
// kind even after being accepted, with a code of its own, while quotations and estimates are
// refused for their status.
TEST_F(Projects, OnlyAnAcceptedQuotationOrEstimateMakesAProject) {
  json lines = {{{"productId", "pr_tea"}, {"quantity", "1"}}};
  struct Case { const char* kind; std::vector<const char*> moves; int status; const char* code; };
  // The successful case carries an empty code, so the same pair of checks in the loop serves both
  // outcomes.
  const Case cases[] = {{"QUOTATION", {"send", "accept"}, 201, ""},
                        {"QUOTATION", {}, 409, "ESTIMATE_STATUS"},
                        {"ESTIMATE", {"send"}, 409, "ESTIMATE_STATUS"},
                        {"ESTIMATE", {"send", "decline"}, 409, "ESTIMATE_STATUS"},
                        {"PROFORMA", {"send", "accept"}, 409, "PROJECT_FROM_PROFORMA"}};
  for (auto& k : cases) {
    std::string id = makeOffer(k.kind, k.moves, lines);
    auto r = cloud->post("/contract-projects/from-quotation/" + id, json::object(), owner);
    // The number of moves is printed with the kind, since QUOTATION and ESTIMATE each appear more
    // than once in the table.
    EXPECT_EQ(r.status, k.status) << k.kind << " " << k.moves.size() << " " << r.raw;
    EXPECT_EQ(r.code(), k.code) << k.kind;
  }
  // Unknown ids give 404 on both routes, not the 409 used for an offer in the wrong state.
  EXPECT_EQ(cloud->post("/contract-projects/from-quotation/es_none", json::object(), owner).status, 404);
  EXPECT_EQ(cloud->call("GET", "/contract-projects/cp_none", "", owner).status, 404);
}

TEST_F(Projects, ProjectListIsTheShopsOwnFilteredByStatusAndSearch) {
  // Projects made by the tests before stay in the suite's cloud: counts are taken against them.
  auto page = [&](const std::string& q) { return cloud->call("GET", "/contract-projects?page=1&limit=50" + q, "", owner).data(); };
  auto total = [&](const std::string& q) { return page(q)["pagination"]["total"].get<int>(); };
  // Counts before anything is added. The search word is sent in lower case with a space on each
  // side, so the checks further down also need matching that ignores case and outer blanks.
  const int all = total(""), open = total("&status=open"), closed = total("&status=CLOSED"), mehta = total("&search=%20mehta%20");
  json lines = {{{"productId", "pr_tea"}, {"quantity", "1"}}};
  std::vector<std::string> ids, numbers;
  for (int i = 0; i < 3; ++i) {
    std::string est = makeOffer("QUOTATION", {"send", "accept"}, lines);
    // The estimate number is kept because the list must also find a project by the offer it came
    // from.
    numbers.push_back(cloud->call("GET", "/estimates/" + est, "", owner).data()["estimateNumber"]);
    auto r = cloud->post("/contract-projects/from-quotation/" + est, json::object(), owner);
    ASSERT_EQ(r.status, 201) << r.raw;
    ids.push_back(r.data()["projectId"]);
  }
  {  // one project closed, one of another shop: neither is an open project here
    // The store is reached directly here, not through a request, so the test takes the app's lock
    // itself and holds it over the read and both writes.
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto p = *cloud->app().getShopDoc("contract_projects", "biz_ganesh", ids[2]);
    // Writing the status straight into the record skips the allowed steps; through the status
    // route an ACTIVE project cannot go directly to CLOSED.
    p["status"] = "CLOSED";
    cloud->app().putDoc("contract_projects", "biz_ganesh", p);
    // Belongs to biz_other, and its name holds the word "else", so the search for that word below
    // gives 0 only if the list keeps to the caller's shop.
    json other = {{"id", "cp_other"}, {"code", "PRJ-90"}, {"name", "Someone else's site"}, {"status", "ACTIVE"}};
    cloud->app().putDoc("contract_projects", "biz_other", other);
  }
  EXPECT_EQ(total(""), all + 3);
  // Three were made and one of them closed, so the open count rises by 2; the other shop's ACTIVE
  // project must not make it 3.
  EXPECT_EQ(total("&status=open"), open + 2);
  EXPECT_EQ(total("&status=CLOSED"), closed + 1);
  EXPECT_EQ(total("&search=%20mehta%20"), mehta + 3);
  EXPECT_EQ(total("&search=else"), 0);
  json found = page("&search=" + numbers[0])["items"];
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["id"], ids[0]);
  // A list row leaves the bill of quantities out and gives raBills as a number, whereas reading
  // one project gives raBills as an array.
  EXPECT_FALSE(found[0].contains("boq"));
  EXPECT_EQ(found[0]["raBills"], 0);
  // Another shop's project answers as if it did not exist.
  EXPECT_EQ(cloud->call("GET", "/contract-projects/cp_other", "", owner).status, 404);
}

// ---- projects made on the desk, the measurement book and RA bills ----

class ProjectDesk : public Projects {
 protected:
  // Creates a project worth Rs 5,00,000 with retention at 5 % (500 basis points) unless told
  // otherwise. The base GROSS means retention is taken on the bill with its tax, which the
  // hand-worked RA figures below depend on.
  static json newProject(const std::string& code, int64_t retentionBps = 500) {
    json body = {{"contactId", "ct_mehta"}, {"name", "Gopi Park block B"}, {"contractValuePaise", 50'000'000}, {"startOn", "2026-01-05"},
                 {"retentionBps", retentionBps}, {"retentionBase", "GROSS"}, {"retentionSlabs", json::array()}, {"emdPaise", 0},
                 {"securityDepositPaise", 0}, {"bankGuaranteePaise", 0}};
    // An empty code is left out of the request altogether, so callers that do not care about it
    // cannot collide on one.
    if (!code.empty()) body["code"] = code;
    auto r = cloud->post("/contract-projects", body, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }

  // Brick masonry 100 cu m at Rs 5,400 and plaster 500 sq m at Rs 250.50, both of the works contract (18 %).
  static json withBoq(const std::string& id) {
    // These lines come to 5,40,000 + 1,25,250 = Rs 6,65,250, which is not the contract value of Rs
    // 5,00,000. Saving them must leave the contract value alone; the variation test counts on
    // that.
    json lines = {{{"description", "Brick masonry 230 mm"}, {"unit", "CUM"}, {"contractQty", "100"}, {"ratePaise", 540000}},
                  {{"description", "Plaster 12 mm"}, {"unit", "SQM"}, {"contractQty", "500"}, {"ratePaise", 25050}}};
    auto r = cloud->call("PUT", "/contract-projects/" + id + "/boq", json{{"lines", lines}}.dump(), owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    // Callers take the line ids from this reply, since measurement rows, RA bills and variations
    // all refer to a line by its id.
    return r.data();
  }

  // Builds one measurement row. Only the factors passed in are written, so an absent one is
  // missing from the request and does not multiply as zero.
  static json row(const std::string& line, const char* what, std::initializer_list<std::pair<const char*, const char*>> f) {
    json r = {{"boqLineId", line}, {"particulars", what}};
    for (auto& [k, v] : f) r[k] = v;
    return r;
  }

};

// Covers the rounding, the limits on reading a factor and the size limit. For example 1.333 x
// 1.333 = 1.776889 gives 1777, and the same with a minus gives -1777, so a deduction cancels the
// matching addition exactly.
TEST(ProjectArithmetic, RowQuantitiesAreExactProductsRoundedHalfAwayFromZero) {
  struct Case { std::vector<std::string> f; std::optional<int64_t> want; };
  // A filled "0" gives the quantity 0, which differs from no quantity at all. Four decimals or
  // nine digits are refused, not cut short. The row of three 99999999 and 0.001 checks that a
  // product far beyond 64 bits is refused and does not wrap into a plausible number.
  const Case cases[] = {{{"2", "3.5", "0.23", ""}, 1610},       {{"", "1.333", "1.333", ""}, 1777},  {{"", "-1.333", "1.333", ""}, -1777},
                        {{"-2", "", "", ""}, -2000},            {{"0", "", "", ""}, 0},              {{"1.2345", "", "", ""}, std::nullopt},
                        {{"123456789", "", "", ""}, std::nullopt}, {{"99999999", "99999999", "", ""}, std::nullopt},
                        {{" ", "", "", ""}, std::nullopt},      {{"12.5", "3.333", "", ""}, 41663},  {{"99999999", "99999999", "99999999", "0.001"}, std::nullopt},
                        {{"-0", "4", "", ""}, 0}};
  // Every case must list at least three factors, because the failure message reads the first three
  // by index.
  for (auto& k : cases) EXPECT_EQ(projectRowMillis(k.f), k.want) << k.f[0] << " " << k.f[1] << " " << k.f[2];
  EXPECT_EQ(projectQtyText(-1777), "-1.777");
  // Trailing zeros are dropped: 41600 thousandths prints as 41.6, not 41.600.
  EXPECT_EQ(projectQtyText(41600), "41.6");
  EXPECT_EQ(projectLineAmount(41663, 25050), 1043658);  // Rs 10,436.5815 to the paisa
}

// Walks one project through its states and back, then through changes to its bill of quantities.
// The steps build on each other: the closed state is needed for one refusal, and the project must
// be reopened before lines can be saved.
TEST_F(ProjectDesk, AProjectMovesOnlyAlongItsStepsAndItsBilledLinesStay) {
  json p = newProject("p/01");
  // Codes are stored in capitals, so P/01 further down collides with the p/01 sent here.
  EXPECT_EQ(p["code"], "P/01");
  EXPECT_EQ(p["status"], "ACTIVE");
  std::string id = p["id"];
  EXPECT_EQ(cloud->post("/contract-projects", {{"contactId", "ct_mehta"}, {"name", "x"}, {"contractValuePaise", 1}, {"startOn", "2026-01-05"}, {"code", "-A"}}, owner).status, 400);
  EXPECT_EQ(cloud->post("/contract-projects", {{"contactId", "ct_mehta"}, {"name", "x"}, {"contractValuePaise", 1}, {"startOn", "2026-01-05"}, {"code", "P/01"}}, owner).code(), "CODE_TAKEN");
  // The client is a customer-side party: a supplier only is refused in words the form can offer to fix.
  auto vendor = cloud->post("/contract-projects", {{"contactId", "ct_shah"}, {"name", "x"}, {"contractValuePaise", 1}, {"startOn", "2026-01-05"}}, owner);
  EXPECT_EQ(vendor.code(), "CONTACT_NOT_CUSTOMER");
  EXPECT_NE(vendor.raw.find("Vendor-only contacts"), std::string::npos);
  auto slabs = [&](json s) {
    return cloud->post("/contract-projects", {{"contactId", "ct_mehta"}, {"name", "x"}, {"contractValuePaise", 1}, {"startOn", "2026-01-05"}, {"retentionSlabs", s}}, owner).status;
  };
  // The limits fall from 5000 to 4000; slabs have to be given in rising order.
  EXPECT_EQ(slabs({{{"uptoBps", 5000}, {"retentionBps", 1000}}, {{"uptoBps", 4000}, {"retentionBps", 500}}}), 400);
  // 2001 basis points is 20.01 % retention, which is too much for a slab.
  EXPECT_EQ(slabs({{{"uptoBps", 5000}, {"retentionBps", 2001}}}), 400);
  // This succeeds without retentionBps or retentionBase in the request, so both are optional on
  // creation.
  EXPECT_EQ(slabs({{{"uptoBps", 1}, {"retentionBps", 1000}}}), 201);

  // The note is left out of the request when not given, so one helper can test both a missing
  // reason and a given one.
  auto move = [&](const char* to, const char* note = nullptr) {
    json b = {{"status", to}};
    if (note) b["note"] = note;
    return cloud->post("/contract-projects/" + id + "/status", b, owner);
  };
  // An ACTIVE project has to be completed before it can be closed.
  EXPECT_EQ(move("CLOSED").code(), "PROJECT_STEP");
  EXPECT_EQ(move("ON_HOLD").status, 400);  // a hold needs its reason
  EXPECT_EQ(move("ON_HOLD", "Client has not released the site").data()["statusNote"], "Client has not released the site");
  EXPECT_EQ(move("COMPLETED").status, 200);
  EXPECT_EQ(move("CLOSED").status, 200);
  EXPECT_EQ(cloud->call("PUT", "/contract-projects/" + id + "/boq", R"({"lines":[]})", owner).code(), "PROJECT_CLOSED");
  // Going back from CLOSED needs a note, as going on hold does, while completing, closing and
  // returning to ACTIVE below pass without one.
  EXPECT_EQ(move("COMPLETED").status, 400);
  EXPECT_EQ(move("COMPLETED", "Retention is still to be collected").status, 200);
  EXPECT_EQ(move("ACTIVE").status, 200);

  json boq = withBoq(id)["boq"];
  ASSERT_EQ(boq.size(), 2u);
  EXPECT_EQ(boq[1]["lineNo"], 2);
  EXPECT_EQ(boq[1]["contractQty"], "500");
  json bad = {{"lines", {{{"description", "Plaster"}, {"unit", "BAG"}, {"contractQty", "1"}, {"ratePaise", 1}}}}};
  EXPECT_EQ(cloud->call("PUT", "/contract-projects/" + id + "/boq", bad.dump(), owner).status, 400);
  // The unit is put right before the quantity is spoilt, so that each of the two refusals has a
  // single cause.
  bad["lines"][0]["unit"] = "SQM";
  bad["lines"][0]["contractQty"] = "1.2345";
  EXPECT_EQ(cloud->call("PUT", "/contract-projects/" + id + "/boq", bad.dump(), owner).status, 400);

  // Once billed, line 1 keeps its rate and cannot be dropped; its quantity may still change.
  auto ra = cloud->post("/contract-projects/" + id + "/ra-bills", {{"measuredOn", "2026-02-01"}, {"lines", {{{"boqLineId", boq[0]["id"]}, {"cumulativeQty", "10"}}}}}, owner);
  ASSERT_EQ(ra.status, 201) << ra.raw;
  // The id ties this row to the billed line. Quantity and rate both change here, and only the rate
  // is put back before the second try, so the pair of requests shows that the rate alone was the
  // obstacle.
  json kept = {{"lines", {{{"id", boq[0]["id"]}, {"description", "Brick masonry 230 mm"}, {"unit", "CUM"}, {"contractQty", "120"}, {"ratePaise", 550000}}}}};
  EXPECT_EQ(cloud->call("PUT", "/contract-projects/" + id + "/boq", kept.dump(), owner).code(), "BOQ_LINE_LOCKED");
  kept["lines"][0]["ratePaise"] = 540000;
  auto saved = cloud->call("PUT", "/contract-projects/" + id + "/boq", kept.dump(), owner);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.data()["boq"][0]["contractQty"], "120");
  EXPECT_EQ(saved.data()["boq"][0]["locked"], true);
  // The 10 comes from an RA bill that has no invoice yet: making the RA bill is enough to count
  // its quantity as billed and lock the line.
  EXPECT_EQ(saved.data()["boq"][0]["billedQty"], "10");
}

// Follows one project from measurement to a second RA bill, with every amount worked by hand. The
// order is fixed: sheets are signed before their totals are read, the advance is received before
// it is recovered, and the invoice is made before the locks are tested.
TEST_F(ProjectDesk, SignedSheetsAreLockedAndRaBillOneIsPricedByHandBilledOnceAndNotBilledTwice) {
  std::string id = newProject("")["id"];
  json boq = withBoq(id)["boq"];
  std::string brick = boq[0]["id"], plaster = boq[1]["id"];
  const std::string png = "data:image/png;base64,iVBORw0KGgo=";

  // Sheet 1: 2 x 10 x 0.23 x 3 = 13.8 cu m of brickwork; 12.5 x 3.333 = 41.6625, kept as 41.663 sq m of plaster.
  auto s1 = cloud->post("/contract-projects/" + id + "/measurements",
                        {{"measuredOn", "2026-02-10"}, {"rows", {row(brick, "Ground floor walls", {{"nos", "2"}, {"length", "10"}, {"breadth", "0.23"}, {"height", "3"}}),
                                                                  row(plaster, "Hall", {{"length", "12.5"}, {"breadth", "3.333"}})}}}, owner);
  ASSERT_EQ(s1.status, 201) << s1.raw;
  EXPECT_EQ(s1.data()["rows"][0]["qty"], "13.8");
  EXPECT_EQ(s1.data()["rows"][1]["qty"], "41.663");
  // Sheet 2: 5 x 0.23 x 3 = 3.45, less a door of 1 x 0.23 x 2.1 = 0.483.
  auto s2 = cloud->post("/contract-projects/" + id + "/measurements",
                        {{"measuredOn", "2026-02-12"}, {"rows", {row(brick, "Parapet", {{"length", "5"}, {"breadth", "0.23"}, {"height", "3"}}),
                                                                  row(brick, "Door", {{"nos", "-1"}, {"length", "1"}, {"breadth", "0.23"}, {"height", "2.1"}})}}}, owner);
  ASSERT_EQ(s2.status, 201) << s2.raw;
  // The abstract adds up the rows of one line, so an opening entered with nos -1 is deducted: 3.45
  // - 0.483 = 2.967.
  EXPECT_EQ(s2.data()["abstract"][0]["qty"], "2.967");
  // A product of zero is a valid result for the arithmetic function, but a sheet may not hold such
  // a row.
  EXPECT_EQ(cloud->post("/contract-projects/" + id + "/measurements", {{"measuredOn", "2026-02-12"}, {"rows", {row(brick, "Zero", {{"nos", "0"}})}}}, owner).status, 400);
  for (auto& s : {s1.data(), s2.data()}) {
    std::string sid = s["id"];
    EXPECT_EQ(cloud->post("/contract-projects/measurements/" + sid + "/sign", {{"signedByName", ""}, {"signatureImage", png}}, owner).status, 400);
    // The name is filled in here, so the refusal can only come from the signature not being an
    // image.
    EXPECT_EQ(cloud->post("/contract-projects/measurements/" + sid + "/sign", {{"signedByName", "R. Shah"}, {"signatureImage", "data:text/html,x"}}, owner).status, 400);
    auto signedSheet = cloud->post("/contract-projects/measurements/" + sid + "/sign", {{"signedByName", "R. Shah"}, {"signedByRole", "Executive Engineer"}, {"signatureImage", png}}, owner);
    ASSERT_EQ(signedSheet.status, 200) << signedSheet.raw;
    EXPECT_EQ(signedSheet.data()["editable"], false);
    // Tries to replace the rows of a signed sheet with one acceptable row, so the signature is the
    // reason it fails.
    auto change = cloud->call("PUT", "/contract-projects/measurements/" + sid, json{{"measuredOn", "2026-02-10"}, {"rows", {row(brick, "More", {{"nos", "9"}})}}}.dump(), owner);
    EXPECT_EQ(change.code(), "SHEET_LOCKED");
  }
  auto sheetPdf = cloud->call("GET", "/contract-projects/measurements/" + s1.data()["id"].get<std::string>() + "/pdf", "", owner);
  EXPECT_EQ(sheetPdf.status, 200);
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // reply begins with the PDF marker.
  EXPECT_EQ(sheetPdf.raw.rfind("%PDF", 0), 0u);
  auto book = cloud->call("GET", "/contract-projects/" + id + "/measurements", "", owner).data();
  // Signed totals run over both sheets: 13.8 + 2.967 = 16.767.
  EXPECT_EQ(book["signedTotals"][0]["signedQty"], "16.767");
  EXPECT_EQ(book["signedTotals"][1]["signedQty"], "41.663");

  // A mobilisation advance of Rs 2,00,000; Rs 50,000 of it recovered on RA bill 1.
  ASSERT_EQ(cloud->post("/contract-projects/" + id + "/advance", {{"amountPaise", 20'000'000}, {"source", "BANK"}}, owner).status, 201);
  // cumulativeQty is the total measured to date, not the addition since the last bill; the server
  // works out the quantity of this bill itself.
  json body = {{"measuredOn", "2026-02-14"}, {"advanceRecoveredPaise", 5'000'000},
               {"lines", {{{"boqLineId", brick}, {"cumulativeQty", "16.767"}}, {{"boqLineId", plaster}, {"cumulativeQty", "41.663"}}}}};
  // By hand: 16.767 x 5,400 = 90,541.80; 41.663 x 250.50 = 10,436.58; GST 18 % 16,297.52 + 1,878.58;
  // bill 1,19,154.48; retention 5 % 5,957.72; less the advance 50,000: 63,196.76.
  const int64_t work = 9'054'180 + 1'043'658, tax = 1'629'752 + 187'858, gross = work + tax, retention = 595'772;
  const int64_t net = gross - retention - 5'000'000;
  // Checks the constants against the sum in the comment above before they are used to judge the
  // server.
  ASSERT_EQ(net, 6'319'676);
  auto preview = cloud->post("/contract-projects/" + id + "/ra-bills/preview", body, owner);
  ASSERT_EQ(preview.status, 200) << preview.raw;
  EXPECT_EQ(preview.data()["problems"].size(), 0u) << preview.raw;
  EXPECT_EQ(preview.data()["figures"]["netPayablePaise"], net);
  // The advance left is the balance before this bill, so the Rs 50,000 being recovered is not yet
  // taken off.
  EXPECT_EQ(preview.data()["advanceLeftPaise"], 20'000'000);
  json ask = body;
  ask.erase("advanceRecoveredPaise");
  ask["advancePercentBps"] = 1000;
  // The suggestion is 10 % of the bill less retention: 11,319,676 / 10 = 1,131,967.6. Adding 5
  // before the whole-number division rounds it half up to 1,131,968.
  EXPECT_EQ(cloud->post("/contract-projects/" + id + "/ra-bills/preview", ask, owner).data()["suggestedAdvancePaise"], (gross - retention + 5) / 10);

  auto made = cloud->post("/contract-projects/" + id + "/ra-bills", body, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string ra = made.data()["id"];
  json f = made.data()["draft"]["figures"];
  EXPECT_EQ(f["workDonePaise"], work);
  EXPECT_EQ(f["grossPaise"], gross);
  EXPECT_EQ(f["retentionPaise"], retention);
  EXPECT_EQ(f["advanceRecoveredPaise"], 5'000'000);
  EXPECT_EQ(f["netPayablePaise"], net);
  EXPECT_EQ(made.data()["lines"][0]["thisQty"], "16.767");
  EXPECT_EQ(made.data()["editable"], true);

  // Tried while the bill can still be changed, so the 403 comes from the staff role. The owner's
  // attempt after invoicing is refused for the lock instead.
  EXPECT_EQ(cloud->post("/contract-ra-bills/" + ra + "/cancel", {{"reason", "x"}}, staff).status, 403);
  auto billed = cloud->post("/contract-ra-bills/" + ra + "/invoice", json::object(), owner);
  ASSERT_EQ(billed.status, 201) << billed.raw;
  std::string inv = billed.data()["invoiceId"];
  auto invoice = cloud->call("GET", "/invoices/" + inv, "", owner).data();
  EXPECT_EQ(invoice["status"], "DRAFT");
  // Accepts either field name for the amount before tax. If neither is there, the default is a
  // null value and the comparison fails with the invoice printed, instead of throwing.
  EXPECT_EQ(invoice["subtotalPaise"].is_null() ? invoice.value("taxableAmountPaise", json()) : invoice["subtotalPaise"], work) << invoice.dump();
  EXPECT_EQ(cloud->post("/contract-ra-bills/" + ra + "/invoice", json::object(), owner).code(), "RA_BILLED");
  auto page = cloud->call("GET", "/contract-ra-bills/" + ra, "", owner).data();
  EXPECT_EQ(page["editable"], false);
  EXPECT_EQ(page["lockedBecause"], "HAS_BILL");
  // The bill rounds Rs 1,19,154.48 to Rs 1,19,154: the RA bill's total and net follow the bill.
  EXPECT_EQ(invoice["totalPaise"], 11'915'400);
  EXPECT_EQ(page["figures"]["grossPaise"], 11'915'400);
  // Retention stays as first worked out. Taking 5 % of the rounded total again would give 595,770,
  // so only the total and the net move, by 48 paise.
  EXPECT_EQ(page["figures"]["retentionPaise"], retention);
  EXPECT_EQ(page["figures"]["netPayablePaise"], net - 48);
  EXPECT_EQ(page["invoice"]["id"], inv);
  EXPECT_EQ(cloud->call("PATCH", "/contract-ra-bills/" + ra, body.dump(), owner).code(), "RA_LOCKED");
  EXPECT_EQ(cloud->post("/contract-ra-bills/" + ra + "/cancel", {{"reason", "x"}}, owner).code(), "RA_LOCKED");

  // RA bill 2 on the same signed quantities measures nothing new and is refused; a little more is fine.
  json again = body;
  again.erase("advanceRecoveredPaise");
  again["measuredOn"] = "2026-02-20";
  auto twice = cloud->post("/contract-projects/" + id + "/ra-bills", again, owner);
  // With both cumulative quantities equal to what is billed, every line of the new bill would be
  // 0, and an RA bill needs some new work.
  EXPECT_EQ(twice.status, 422) << twice.raw;
  EXPECT_EQ(twice.code(), "RA_PROBLEM");
  again["lines"][0]["cumulativeQty"] = "16";
  EXPECT_EQ(cloud->post("/contract-projects/" + id + "/ra-bills", again, owner).status, 422);  // below what is billed
  again["lines"][0]["cumulativeQty"] = "20";
  // Only a preview, so the project still has a single RA bill when it is counted at the end.
  auto second = cloud->post("/contract-projects/" + id + "/ra-bills/preview", again, owner).data();
  EXPECT_EQ(second["lines"][0]["previousQty"], "16.767");
  EXPECT_EQ(second["lines"][0]["thisQty"], "3.233");
  // A line with nothing new is accepted here, since the brickwork does move: 20 - 16.767 = 3.233.
  EXPECT_EQ(second["lines"][1]["thisQty"], "0");
  // 20 is more than the 16.767 signed for. This is a warning and does not stop a bill: other tests
  // make RA bills of 10 with no sheet signed at all.
  EXPECT_EQ(second["warnings"][0]["code"], "RA_ABOVE_SIGNED");
  EXPECT_EQ(second["advanceLeftPaise"], 15'000'000);

  auto project = cloud->call("GET", "/contract-projects/" + id, "", owner).data();
  EXPECT_EQ(project["figures"]["workBilledPaise"], work);
  EXPECT_EQ(project["figures"]["retentionHeldPaise"], retention);
  EXPECT_EQ(project["abstract"][0]["billedToDate"], "16.767");
  // Balance is the contract quantity less what is billed: 100 - 16.767.
  EXPECT_EQ(project["abstract"][0]["balanceQty"], "83.233");
  // The two refused requests and the previews must have stored nothing.
  EXPECT_EQ(project["raBills"].size(), 1u);
}

// A variation has its effect when it is approved, and it can be decided once. The test approves
// one order, then rejects an identical one to show that the decision, not the order, moves the
// figures.
TEST_F(ProjectDesk, AnApprovedVariationJoinsTheBoqAndMovesTheContractValueOnce) {
  std::string id = newProject("")["id"];
  json boq = withBoq(id)["boq"];
  std::string brick = boq[0]["id"];
  // 20 more cu m of brickwork at Rs 5,400 (Rs 1,08,000) and an extra 12.5 running m of railing at Rs 1,250.40 (Rs 15,630).
  json order = {{"orderedOn", "2026-02-01"}, {"title", "Extra floor"},
                {"lines", {{{"kind", "CHANGE"}, {"boqLineId", brick}, {"qty", "20"}},
                           {{"kind", "ADD"}, {"description", "MS railing"}, {"unit", "RMT"}, {"qty", "12.5"}, {"ratePaise", 125040}}}}};
  auto made = cloud->post("/contract-projects/" + id + "/variations", order, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  // The CHANGE line sends no rate and is priced at the rate of its BOQ line; the ADD line brings
  // its own. 20 x 540,000 = 10,800,000 and 12.5 x 125,040 = 1,563,000 paise.
  EXPECT_EQ(made.data()["valuePaise"], 10'800'000 + 1'563'000);
  json zero = order;
  // "-0" reads as a number but changes nothing, so the order is refused.
  zero["lines"][0]["qty"] = "-0";
  EXPECT_EQ(cloud->post("/contract-projects/" + id + "/variations", zero, owner).status, 400);
  std::string vo = made.data()["id"];
  EXPECT_EQ(cloud->post("/contract-projects/variations/" + vo + "/decide", {{"decision", "APPROVED"}, {"decidedByName", ""}}, owner).status, 400);
  auto ok = cloud->post("/contract-projects/variations/" + vo + "/decide", {{"decision", "APPROVED"}, {"decidedByName", "R. Shah"}}, owner);
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(cloud->post("/contract-projects/variations/" + vo + "/decide", {{"decision", "REJECTED"}, {"decidedByName", "R. Shah"}}, owner).code(), "VARIATION_DECIDED");
  // After the decision the order can be neither decided the other way nor edited, so the value it
  // added stays traceable to its lines.
  EXPECT_EQ(cloud->call("PUT", "/contract-projects/variations/" + vo, order.dump(), owner).code(), "VARIATION_DECIDED");

  auto p = cloud->call("GET", "/contract-projects/" + id, "", owner).data();
  EXPECT_EQ(p["contractValuePaise"], 50'000'000 + 12'363'000);
  EXPECT_EQ(p["figures"]["originalContractValuePaise"], 50'000'000);
  // The quantity of a CHANGE line is a difference, not a new total: 100 + 20 = 120.
  EXPECT_EQ(p["boq"][0]["contractQty"], "120");
  ASSERT_EQ(p["boq"].size(), 3u);
  EXPECT_EQ(p["boq"][2]["description"], "MS railing");
  EXPECT_EQ(p["boq"][2]["lineNo"], 3);
  auto list = cloud->call("GET", "/contract-projects/" + id + "/variations", "", owner).data();
  EXPECT_EQ(list["variationPaise"], 12'363'000);
  EXPECT_EQ(list["items"][0]["status"], "APPROVED");

  // A refused order leaves both alone.
  auto refused = cloud->post("/contract-projects/" + id + "/variations", order, owner).data();
  ASSERT_EQ(cloud->post("/contract-projects/variations/" + refused["id"].get<std::string>() + "/decide", {{"decision", "REJECTED"}, {"decidedByName", "R. Shah"}}, owner).status, 200);
  EXPECT_EQ(cloud->call("GET", "/contract-projects/" + id, "", owner).data()["contractValuePaise"], 62'363'000);
}

// Starts from one formula that is accepted and spoils copies of it, so each refusal can be traced
// to the field that was changed.
TEST_F(ProjectDesk, TheEscalationFormulaIsCheckedAsTheDeskChecksIt) {
  std::string id = newProject("")["id"];
  auto put = [&](json f) { return cloud->call("PUT", "/contract-projects/" + id + "/escalation", json{{"formula", f}}.dump(), owner); };
  // The fixed share and the parts must make up the whole: 1500 + 5000 + 3500 = 10,000 basis
  // points.
  json good = {{"kind", "INDEX"}, {"fixedBps", 1500}, {"parts", {{{"name", "Labour"}, {"shareBps", 5000}, {"baseIndex", "120.5"}}, {{"name", "Steel"}, {"shareBps", 3500}, {"baseIndex", "98"}}}}};
  ASSERT_EQ(put(good).status, 200);
  EXPECT_EQ(cloud->call("GET", "/contract-projects/" + id, "", owner).data()["escalationFormula"]["parts"][0]["baseIndex"], "120.5");
  json shortOf = good;
  // The total is now 9,500 basis points, which leaves part of the work without a rule.
  shortOf["parts"][1]["shareBps"] = 3000;
  EXPECT_EQ(put(shortOf).status, 400);
  json twice = good;
  // Names are compared without regard to case, which also lets an RA bill give "steel" for
  // "Steel".
  twice["parts"][1]["name"] = "labour";
  EXPECT_EQ(put(twice).status, 400);
  json fixed = good;
  fixed["fixedBps"] = 9001;
  EXPECT_EQ(put(fixed).status, 400);
  EXPECT_EQ(put(json{{"kind", "MATERIAL"}, {"parts", {{{"name", "Cement"}, {"baseRatePaise", 0}}}}}).status, 400);
  // Sending null removes the formula, and the project then shows null in its place.
  EXPECT_EQ(put(nullptr).status, 200);
  EXPECT_TRUE(cloud->call("GET", "/contract-projects/" + id, "", owner).data()["escalationFormula"].is_null());
}

// Indices are passed in thousandths, the base before the current one, so 120.5 is 120'500. Falls
// come back negative here; leaving them off a bill is decided elsewhere.
TEST(ProjectArithmetic, EscalationMovesEachPartByItsOwnRiseRoundedHalfAwayFromZero) {
  // Rs 1,00,000 of work, half of it on labour whose index went from 120.5 to 132.55 (10 %): Rs 5,000.
  EXPECT_EQ(projectIndexEscalation(10'000'000, 5000, 120'500, 132'550), 500'000);
  // Rs 90,541.80 of work, 35 % on steel from 98 to 101.5: 90,541.80 x 0.35 x 3.5 / 98 = 1,131.7725.
  EXPECT_EQ(projectIndexEscalation(9'054'180, 3500, 98'000, 101'500), 113'177);
  // Steel down to 95: -970.0907.
  EXPECT_EQ(projectIndexEscalation(9'054'180, 3500, 98'000, 95'000), -97'009);
  // An unchanged index must give exactly 0.
  EXPECT_EQ(projectIndexEscalation(9'054'180, 3500, 98'000, 98'000), 0);
  // 2.5 tonne of steel whose rate rose from Rs 52,000 to Rs 55,600.50 a tonne: Rs 9,001.25.
  EXPECT_EQ(projectMaterialEscalation(2'500, 5'200'000, 5'560'050), 900'125);
  EXPECT_EQ(projectMaterialEscalation(500, 100, 101), 1);    // half a paisa, away from zero
  EXPECT_EQ(projectMaterialEscalation(500, 101, 100), -1);
  // 1.333 x 1 paisa is below a paisa and a half, so it rounds to 1.
  EXPECT_EQ(projectMaterialEscalation(1'333, 100, 101), 1);
}

// Takes the same work through falling prices, rising prices and bad input by preview, then makes
// the bill and carries it to an invoice. Previews store nothing, so all of them can start from the
// same body.
TEST_F(ProjectDesk, AnRaBillAddsThePriceEscalationAsALineOnlyWhenPricesRose) {
  std::string id = newProject("")["id"];
  json boq = withBoq(id)["boq"];
  std::string brick = boq[0]["id"];
  json formula = {{"kind", "INDEX"}, {"fixedBps", 1500},
                  {"parts", {{{"name", "Labour"}, {"shareBps", 5000}, {"baseIndex", "120.5"}}, {{"name", "Steel"}, {"shareBps", 3500}, {"baseIndex", "98"}}}}};
  ASSERT_EQ(cloud->call("PUT", "/contract-projects/" + id + "/escalation", json{{"formula", formula}}.dump(), owner).status, 200);
  json body = {{"measuredOn", "2026-02-14"}, {"lines", {{{"boqLineId", brick}, {"cumulativeQty", "10"}}}}};
  auto preview = [&](json esc) {
    // Works on a copy, so the escalation of one preview does not carry over into the next.
    json b = body;
    b["escalation"] = esc;
    auto r = cloud->post("/contract-projects/" + id + "/ra-bills/preview", b, owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  };

  // Prices fell: a row is shown, nothing is added.
  json fell = preview({{{"name", "steel"}, {"currentIndex", "95"}}});
  // The fall is still reported in paise for the reader, while the bill's own figure stays 0 and
  // its total is work plus tax alone.
  EXPECT_EQ(fell["escalation"]["billed"], false);
  EXPECT_EQ(fell["escalation"]["paise"], -57'857);  // 54,000 x 0.35 x -3 / 98 = -578.5714
  EXPECT_EQ(fell["figures"]["escalationPaise"], 0);
  EXPECT_EQ(fell["figures"]["grossPaise"], 5'400'000 + 972'000);

  // By hand: 10 cu m at Rs 5,400 is Rs 54,000; labour 54,000 x 0.5 x 12.05 / 120.5 = 2,700; steel
  // -578.57; escalation Rs 2,121.43; GST 18 % 9,720 + 381.8574; bill Rs 66,223.29; retention 5 % 3,311.1645.
  json esc = {{{"name", "Labour"}, {"currentIndex", "132.55"}}, {{"name", "Steel"}, {"currentIndex", "95"}}};
  // The sign is judged on the sum of the parts: steel's fall is set against labour's rise, leaving
  // 212,143 paise to bill. GST on that is 38,185.74, rounded to 38,186. Retention is 5 % of the
  // whole 6,622,329, escalation and its tax included.
  const int64_t rise = 270'000 - 57'857, gross = 5'400'000 + rise + 972'000 + 38'186, retention = 331'116;
  json rose = preview(esc);
  EXPECT_EQ(rose["problems"].size(), 0u) << rose.dump();
  EXPECT_EQ(rose["escalation"]["billed"], true);
  EXPECT_EQ(rose["escalation"]["rows"].size(), 2u);
  EXPECT_EQ(rose["figures"]["escalationPaise"], rise);
  EXPECT_EQ(rose["totals"]["totalTaxPaise"], 972'000 + 38'186);
  EXPECT_EQ(rose["figures"]["grossPaise"], gross);
  EXPECT_EQ(rose["figures"]["retentionPaise"], retention);
  EXPECT_EQ(rose["figures"]["netPayablePaise"], gross - retention);

  // A part the formula does not have, or an index of 0, is a problem.
  EXPECT_EQ(preview({{{"name", "Cement"}, {"currentIndex", "100"}}})["problems"].size(), 1u);
  EXPECT_EQ(preview({{{"name", "Labour"}, {"currentIndex", "0"}}})["problems"].size(), 1u);

  json b = body;
  b["escalation"] = esc;
  auto made = cloud->post("/contract-projects/" + id + "/ra-bills", b, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  // The formula changed later: the bill being changed keeps the one it was measured with.
  formula["parts"][0]["baseIndex"] = "100";
  ASSERT_EQ(cloud->call("PUT", "/contract-projects/" + id + "/escalation", json{{"formula", formula}}.dump(), owner).status, 200);
  auto changed = cloud->call("PATCH", "/contract-ra-bills/" + made.data()["id"].get<std::string>(), b.dump(), owner);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  // With the new base of 100, labour alone would give 54,000 x 0.5 x 32.55 / 100 = Rs 8,788.50, so
  // an unchanged figure shows that the earlier formula was used.
  EXPECT_EQ(changed.data()["draft"]["figures"]["escalationPaise"], rise);

  auto billed = cloud->post("/contract-ra-bills/" + made.data()["id"].get<std::string>() + "/invoice", json::object(), owner);
  ASSERT_EQ(billed.status, 201) << billed.raw;
  auto invoice = cloud->call("GET", "/invoices/" + billed.data()["invoiceId"].get<std::string>(), "", owner).data();
  // One line is the brickwork and the other the escalation, billed as a line whose unit price is
  // the full amount.
  ASSERT_EQ(invoice["lines"].size(), 2u);
  EXPECT_EQ(invoice["lines"][1]["unitPricePaise"], rise);
  EXPECT_EQ(invoice["subtotalPaise"].is_null() ? invoice.value("taxableAmountPaise", json()) : invoice["subtotalPaise"], 5'400'000 + rise);
}

// The amount already contains the tax, so the divisor is 10,000 plus the rate, 11,800 at 18 %. The
// tax is rounded first and then split, so CGST and SGST add up to it exactly.
TEST(ProjectArithmetic, TheGstInsideAnAdvanceIsSplitWithTheOddPaisaToCgst) {
  // Rs 2,00,000 with 18 % inside: 2,00,000 x 18 / 118 = 30,508.4746, so Rs 30,508.47; CGST 15,254.24, SGST 15,254.23.
  auto t = projectTaxInside(20'000'000, 1800, false);
  EXPECT_EQ(t.taxPaise, 3'050'847);
  EXPECT_EQ(t.cgstPaise, 1'525'424);
  EXPECT_EQ(t.sgstPaise, 1'525'423);
  EXPECT_EQ(t.igstPaise, 0);
  auto across = projectTaxInside(1'180'000, 1800, true);  // Rs 11,800: Rs 1,800 of IGST
  EXPECT_EQ(across.igstPaise, 180'000);
  // Across states the whole tax is IGST, and the other two stay at 0.
  EXPECT_EQ(across.cgstPaise + across.sgstPaise, 0);
  EXPECT_EQ(projectTaxInside(1'000, 1200, false).taxPaise, 107);  // 10 x 12 / 112 = 1.0714
  EXPECT_EQ(projectTaxInside(0, 1800, false).taxPaise, 0);
}

// Follows the money after billing. Each route is tried too early first and then at the right
// moment, so the sequence of RA bill, draft invoice, issued invoice, advance applied and retention
// released must be kept.
TEST_F(ProjectDesk, AdvancesCarryTheirGstAndRetentionIsReleasedOnlyUpToWhatIssuedBillsHold) {
  std::string id = newProject("")["id"];
  json boq = withBoq(id)["boq"];
  auto advance = [&](json b) { return cloud->post("/contract-projects/" + id + "/advance", b, owner); };
  auto here = advance({{"amountPaise", 20'000'000}, {"source", "BANK"}, {"instrumentNo", "UTR881"}});
  ASSERT_EQ(here.status, 201) << here.raw;
  EXPECT_EQ(here.data()["voucher"]["taxPaise"], 3'050'847);
  EXPECT_EQ(here.data()["voucher"]["cgstPaise"], 1'525'424);
  // The site's state code turns this voucher's tax into IGST, where the one before was split into
  // CGST and SGST.
  auto away = advance({{"amountPaise", 1'180'000}, {"source", "CASH"}, {"siteStateCode", "27"}, {"instrumentNo", "ignored for cash"}});
  ASSERT_EQ(away.status, 201) << away.raw;
  EXPECT_EQ(away.data()["voucher"]["igstPaise"], 180'000);
  EXPECT_NE(away.data()["voucher"]["number"], here.data()["voucher"]["number"]);
  // A cash receipt has no instrument, so the number sent with it is dropped without an error.
  EXPECT_EQ(away.data()["instrumentNo"], "");
  EXPECT_EQ(advance({{"amountPaise", 100}, {"source", "BANK"}, {"receivedOn", "2999-01-01"}}).status, 400);
  auto pdf = cloud->call("GET", "/contract-projects/advance-vouchers/" + here.data()["voucher"]["id"].get<std::string>() + "/pdf", "", owner);
  EXPECT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.rfind("%PDF", 0), 0u);
  auto held = cloud->call("GET", "/billing-reports/advances-held", "", owner).data();
  int64_t ofProject = 0;
  // The report covers the whole shop, and advances from other tests may be in it, so only this
  // project's items are added up: 20,000,000 + 1,180,000.
  for (auto& a : held["items"]) if (a["sourceId"] == id) ofProject += a["heldPaise"].get<int64_t>();
  EXPECT_EQ(ofProject, 21'180'000);

  // RA bill 1: 10 cu m at Rs 5,400 is Rs 54,000; GST Rs 9,720; bill Rs 63,720; retention 5 % Rs 3,186;
  // Rs 10,000 of the advance recovered: net Rs 50,534.
  json body = {{"measuredOn", "2026-02-14"}, {"advanceRecoveredPaise", 1'000'000}, {"lines", {{{"boqLineId", boq[0]["id"]}, {"cumulativeQty", "10"}}}}};
  auto ra = cloud->post("/contract-projects/" + id + "/ra-bills", body, owner);
  ASSERT_EQ(ra.status, 201) << ra.raw;
  std::string raId = ra.data()["id"];
  // Making the RA bill only sets the recovery aside. It counts as recovered after apply-advance
  // has run on the issued invoice.
  EXPECT_EQ(cloud->call("GET", "/contract-projects/" + id, "", owner).data()["figures"]["advanceSetAsidePaise"], 1'000'000);
  EXPECT_EQ(cloud->post("/contract-ra-bills/" + raId + "/apply-advance", json::object(), owner).code(), "ADVANCE_NO_BILL");
  std::string inv = cloud->post("/contract-ra-bills/" + raId + "/invoice", json::object(), owner).data()["invoiceId"];
  // The invoice exists now but is still a draft, hence a different code from the one above.
  EXPECT_EQ(cloud->post("/contract-ra-bills/" + raId + "/apply-advance", json::object(), owner).code(), "ADVANCE_NOT_ISSUED");
  auto release = [&](json b) { return cloud->post("/contract-projects/" + id + "/retention-release", b, owner); };
  EXPECT_EQ(release({{"amountPaise", 100}, {"source", "BANK"}}).code(), "NO_RETENTION_HELD");  // the bill is a draft still
  ASSERT_EQ(cloud->post("/invoices/" + inv + "/issue", json::object(), owner).status, 200);
  int64_t total = cloud->call("GET", "/invoices/" + inv, "", owner).data()["totalPaise"];
  // 54,000 + 9,720 is Rs 63,720 exactly, so rounding the bill to whole rupees changes nothing in
  // this test.
  EXPECT_EQ(total, 6'372'000);

  auto applied = cloud->post("/contract-ra-bills/" + raId + "/apply-advance", json::object(), owner);
  ASSERT_EQ(applied.status, 200) << applied.raw;
  EXPECT_EQ(applied.data()["appliedPaise"], 1'000'000);
  EXPECT_EQ(applied.data()["raBill"]["advanceBlockedBecause"], "ALREADY_APPLIED");
  EXPECT_EQ(cloud->post("/contract-ra-bills/" + raId + "/apply-advance", json::object(), owner).code(), "ADVANCE_ALREADY_APPLIED");
  // Applying the advance pays off part of the invoice; the invoice total itself stays the same.
  EXPECT_EQ(cloud->call("GET", "/invoices/" + inv, "", owner).data()["balanceDuePaise"], total - 1'000'000);
  auto p = cloud->call("GET", "/contract-projects/" + id, "", owner).data();
  EXPECT_EQ(p["figures"]["advanceRecoveredPaise"], 1'000'000);
  EXPECT_EQ(p["figures"]["advanceLeftPaise"], 21'180'000 - 1'000'000);
  EXPECT_EQ(p["figures"]["advanceTaxPaise"], 3'050'847 + 180'000);
  // What is payable now leaves the retention out: the bill's net.
  EXPECT_EQ(p["figures"]["payableNowPaise"], 5'053'400);
  // Only the sum is checked, so the result does not depend on whether the bill is past due on the
  // day the test runs.
  EXPECT_EQ(p["figures"]["payableOverduePaise"].get<int64_t>() + p["figures"]["payableNotDuePaise"].get<int64_t>(), 5'053'400);

  // One paisa more than the 318,600 held.
  EXPECT_EQ(release({{"amountPaise", 318'601}, {"source", "BANK"}}).code(), "RETENTION_ABOVE_HELD");
  EXPECT_EQ(release({{"amountPaise", 100}, {"source", "BANK"}, {"raBillId", "ra_other"}}).code(), "RA_UNKNOWN");
  auto first = release({{"amountPaise", 200'000}, {"source", "CHEQUE"}, {"instrumentNo", "004512"}, {"raBillId", raId}});
  ASSERT_EQ(first.status, 201) << first.raw;
  EXPECT_EQ(first.data()["bills"][0]["ra"], "RA-1");
  // A release is money received against the invoice, so it brings the balance down just as the
  // advance did.
  EXPECT_EQ(cloud->call("GET", "/invoices/" + inv, "", owner).data()["balanceDuePaise"], total - 1'000'000 - 200'000);
  // The first release of 200,000 leaves 118,600, and the limit follows what is left, not what was
  // first held.
  EXPECT_EQ(release({{"amountPaise", 118'601}, {"source", "BANK"}}).code(), "RETENTION_ABOVE_HELD");
  // Names no RA bill, and the exact remainder is accepted.
  ASSERT_EQ(release({{"amountPaise", 118'600}, {"source", "UPI"}}).status, 201);
  p = cloud->call("GET", "/contract-projects/" + id, "", owner).data();
  EXPECT_EQ(p["figures"]["retentionHeldPaise"], 0);
  EXPECT_EQ(p["figures"]["retentionReleasedPaise"], 318'600);
  EXPECT_EQ(p["retentionDue"], "NONE");
  ASSERT_EQ(p["retentionReleases"].size(), 2u);
  // The bill that held the retention must show it gone as well, not just the project's total.
  EXPECT_EQ(p["raBills"][0]["retentionHeldPaise"], 0);
  auto note = cloud->call("GET", "/contract-projects/retention-releases/" + first.data()["id"].get<std::string>() + "/pdf", "", owner);
  EXPECT_EQ(note.status, 200);
  EXPECT_EQ(cloud->call("GET", "/contract-projects/retention-releases/rr_none/pdf", "", owner).status, 404);
}
