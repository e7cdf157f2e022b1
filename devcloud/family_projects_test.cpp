#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

class Projects : public Devcloud {
 protected:
  // A quotation, estimate or proforma of Mehta Caterers, moved along the given steps.
  static std::string makeOffer(const std::string& kind, const std::vector<const char*>& moves, const json& lines) {
    auto r = cloud->post("/estimates", {{"kind", kind}, {"contactId", "ct_mehta"}, {"estimateDate", "2026-03-10"}, {"lines", lines}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    std::string id = r.data()["id"];
    for (auto m : moves) EXPECT_EQ(cloud->post("/estimates/" + id + "/" + m, json::object(), owner).status, 200) << m;
    return id;
  }
};

TEST_F(Projects, AnAcceptedEstimateBecomesOneProjectWithItsLinesAsTheBillOfQuantities) {
  json lines = {{{"productId", "pr_tea"}, {"quantity", "3"}}, {{"productId", "pr_sugar"}, {"quantity", "1.25"}}};
  std::string id = makeOffer("ESTIMATE", {"send", "accept"}, lines);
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
    EXPECT_EQ(project["boq"][i]["lineNo"], i + 1);
  }
  EXPECT_EQ(project["boq"][1]["contractQty"], "1.25");

  auto twice = cloud->post("/contract-projects/from-quotation/" + id, json::object(), owner);
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(twice.code(), "PROJECT_ALREADY_MADE");
}

TEST_F(Projects, OnlyAnAcceptedQuotationOrEstimateMakesAProject) {
  json lines = {{{"productId", "pr_tea"}, {"quantity", "1"}}};
  struct Case { const char* kind; std::vector<const char*> moves; int status; const char* code; };
  const Case cases[] = {{"QUOTATION", {"send", "accept"}, 201, ""},
                        {"QUOTATION", {}, 409, "ESTIMATE_STATUS"},
                        {"ESTIMATE", {"send"}, 409, "ESTIMATE_STATUS"},
                        {"ESTIMATE", {"send", "decline"}, 409, "ESTIMATE_STATUS"},
                        {"PROFORMA", {"send", "accept"}, 409, "PROJECT_FROM_PROFORMA"}};
  for (auto& k : cases) {
    std::string id = makeOffer(k.kind, k.moves, lines);
    auto r = cloud->post("/contract-projects/from-quotation/" + id, json::object(), owner);
    EXPECT_EQ(r.status, k.status) << k.kind << " " << k.moves.size() << " " << r.raw;
    EXPECT_EQ(r.code(), k.code) << k.kind;
  }
  EXPECT_EQ(cloud->post("/contract-projects/from-quotation/es_none", json::object(), owner).status, 404);
  EXPECT_EQ(cloud->call("GET", "/contract-projects/cp_none", "", owner).status, 404);
}

TEST_F(Projects, ProjectListIsTheShopsOwnFilteredByStatusAndSearch) {
  // Projects made by the tests before stay in the suite's cloud: counts are taken against them.
  auto page = [&](const std::string& q) { return cloud->call("GET", "/contract-projects?page=1&limit=50" + q, "", owner).data(); };
  auto total = [&](const std::string& q) { return page(q)["pagination"]["total"].get<int>(); };
  const int all = total(""), open = total("&status=open"), closed = total("&status=CLOSED"), mehta = total("&search=%20mehta%20");
  json lines = {{{"productId", "pr_tea"}, {"quantity", "1"}}};
  std::vector<std::string> ids, numbers;
  for (int i = 0; i < 3; ++i) {
    std::string est = makeOffer("QUOTATION", {"send", "accept"}, lines);
    numbers.push_back(cloud->call("GET", "/estimates/" + est, "", owner).data()["estimateNumber"]);
    auto r = cloud->post("/contract-projects/from-quotation/" + est, json::object(), owner);
    ASSERT_EQ(r.status, 201) << r.raw;
    ids.push_back(r.data()["projectId"]);
  }
  {  // one project closed, one of another shop: neither is an open project here
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto p = *cloud->app().getShopDoc("contract_projects", "biz_ganesh", ids[2]);
    p["status"] = "CLOSED";
    cloud->app().putDoc("contract_projects", "biz_ganesh", p);
    json other = {{"id", "cp_other"}, {"code", "PRJ-90"}, {"name", "Someone else's site"}, {"status", "ACTIVE"}};
    cloud->app().putDoc("contract_projects", "biz_other", other);
  }
  EXPECT_EQ(total(""), all + 3);
  EXPECT_EQ(total("&status=open"), open + 2);
  EXPECT_EQ(total("&status=CLOSED"), closed + 1);
  EXPECT_EQ(total("&search=%20mehta%20"), mehta + 3);
  EXPECT_EQ(total("&search=else"), 0);
  json found = page("&search=" + numbers[0])["items"];
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["id"], ids[0]);
  EXPECT_FALSE(found[0].contains("boq"));
  EXPECT_EQ(found[0]["raBills"], 0);
  EXPECT_EQ(cloud->call("GET", "/contract-projects/cp_other", "", owner).status, 404);
}
