/*
 * Runs the custom field routes and the sync feed against each other. The first test drains the
 * feed to fix a cursor, then creates, edits and deletes one field, pulling after each change and
 * expecting exactly one row. The second fills PARTY to its limit of ten and shows that ITEM is
 * counted apart. The server is shared, so both tests delete the fields they make.
 */
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Every page of changes after the cursor, the cursor moved on; the customFields rows found.
json pullFields(Cloud& cloud, json& cursor, const std::string& token) {
  json rows = json::array();
  // Fifty pages is a stop, so a feed that keeps answering hasMore cannot hang the suite.
  for (int pages = 0; pages < 50; ++pages) {
    std::string q = "/sync/changes?since=" + cursor["since"].get<std::string>();
    // The starting cursor has a null sinceId, so the parameter is sent only once a page has handed
    // back a string.
    if (cursor["sinceId"].is_string()) q += "&sinceId=" + cursor["sinceId"].get<std::string>();
    auto r = cloud.call("GET", q, "", token);
    EXPECT_EQ(r.status, 200) << r.raw;
    auto page = r.data();
    for (auto& f : page["changes"]["customFields"]) rows.push_back(f);
    // The cursor moves before the hasMore check, so the last page is also behind it and the next
    // pull returns only newer changes.
    cursor = page["nextCursor"];
    if (!page["hasMore"]) break;
  }
  return rows;
}

}  // namespace

TEST_F(Devcloud, CustomFieldsAreCheckedAndReachEveryComputerBySync) {
  json cursor = {{"since", "1970-01-01T00:00:00.000Z"}, {"sinceId", nullptr}};
  // Fields left by other tests are drained here; otherwise they would be counted in the one-row
  // checks below.
  pullFields(*cloud, cursor, owner);

  auto made = cloud->post("/custom-fields", {{"entity", "ITEM"}, {"label", "  Fabric  "}, {"printOnBill", true}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto id = made.data()["id"].get<std::string>();
  EXPECT_EQ(made.data()["label"], "Fabric");
  EXPECT_EQ(made.data()["fieldType"], "TEXT");

  for (auto& [body, status] : std::vector<std::pair<json, int>>{
           {{{"entity", "STOCK"}, {"label", "Shelf"}}, 400},
           {{{"entity", "ITEM"}, {"label", "   "}}, 400},
           {{{"entity", "ITEM"}, {"label", std::string(41, 'x')}}, 400},
           {{{"entity", "ITEM"}, {"label", "Made on"}, {"fieldType", "TIME"}}, 400}})
    EXPECT_EQ(cloud->post("/custom-fields", body, owner).status, status) << body.dump();
  EXPECT_EQ(cloud->post("/custom-fields", {{"entity", "ITEM"}, {"label", "Shelf"}}, staff).status, 403);

  // The cashier's computer gets the field, then its new name, then its removal.
  auto rows = pullFields(*cloud, cursor, staff);
  ASSERT_EQ(rows.size(), 1u) << rows.dump();
  EXPECT_EQ(rows[0]["id"], id);
  EXPECT_EQ(rows[0]["entity"], "ITEM");
  EXPECT_EQ(rows[0]["printOnBill"], true);
  ASSERT_EQ(cloud->call("PATCH", "/custom-fields/" + id, dumpJson({{"label", "Cloth"}, {"fieldType", "NUMBER"}}), owner).status, 200);
  rows = pullFields(*cloud, cursor, staff);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["label"], "Cloth");
  EXPECT_EQ(rows[0]["fieldType"], "NUMBER");
  ASSERT_EQ(cloud->call("DELETE", "/custom-fields/" + id, "", owner).status, 200);
  rows = pullFields(*cloud, cursor, staff);
  ASSERT_EQ(rows.size(), 1u);
  // A removal arrives as the same row with deletedAt set, not as a missing row.
  EXPECT_TRUE(rows[0]["deletedAt"].is_string());
  EXPECT_EQ(cloud->call("PATCH", "/custom-fields/" + id, dumpJson({{"label", "Again"}}), owner).status, 404);
}

TEST_F(Devcloud, CustomFieldsStopAtTenForEachKind) {
  // The suite shares one server: the ten are the party fields, removed again at the end.
  std::vector<std::string> made;
  for (int i = 0; i < 10; ++i) {
    auto r = cloud->post("/custom-fields", {{"entity", "PARTY"}, {"label", "Field " + std::to_string(i)}}, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
    made.push_back(r.data()["id"].get<std::string>());
  }
  EXPECT_EQ(cloud->post("/custom-fields", {{"entity", "PARTY"}, {"label", "Eleventh"}}, owner).code(), "CUSTOM_FIELD_LIMIT");
  // Items keep their own ten; a removed field frees its place.
  auto item = cloud->post("/custom-fields", {{"entity", "ITEM"}, {"label", "Shelf"}}, owner);
  ASSERT_EQ(item.status, 201) << item.raw;
  made.push_back(item.data()["id"].get<std::string>());
  ASSERT_EQ(cloud->call("DELETE", "/custom-fields/" + made[0], "", owner).status, 200);
  auto again = cloud->post("/custom-fields", {{"entity", "PARTY"}, {"label", "Route"}}, owner);
  ASSERT_EQ(again.status, 201) << again.raw;
  made.push_back(again.data()["id"].get<std::string>());
  // Starts at 1 because made[0] was deleted above and a second delete would answer 404.
  for (size_t i = 1; i < made.size(); ++i) EXPECT_EQ(cloud->call("DELETE", "/custom-fields/" + made[i], "", owner).status, 200);
}
