// An item's trade details over real HTTP: a spare part's numbers, fitments and warranty kept on its
// record and read back, shapes the bill's fitment match could not read refused, the medicine and
// garment columns held to their lists, a shirt article's 3 sizes by 4 colours made in one press at
// the article's price, the limit of one press, and the role that may only look.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

class ItemTrade : public Devcloud {
 protected:
  // Uses EXPECT, not ASSERT, because a fatal gtest assertion can only stand in a function
  // returning void. After a failed create the test goes on with whatever data the reply holds.
  static json made(const json& body) {
    auto r = cloud->post("/products", body, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  static Reply edit(const std::string& id, const json& body) { return cloud->call("PATCH", "/products/" + id, dumpJson(body), owner); }
};

TEST_F(ItemTrade, ASparePartKeepsItsFitmentsAndIsReadBack) {
  // The four fits cover an open end, an open start, a closed span and the "*" that stands alone.
  json part = {{"partNo", "BP-77"}, {"oemNo", "55810-M68"}, {"rack", "R4"}, {"otherNos", {"BP77", "bp-77x"}},
               {"fits", {"maruti/swift@2018-", "maruti/dzire@-2016", "hyundai/i20@2014-2020", "*"}}, {"warrantyMonths", 12}};
  auto pad = made({{"name", "Brake pad front"}, {"hsnCode", "8708"}, {"sellingPricePaise", 145000}, {"autoPart", part}});
  auto back = cloud->call("GET", "/products/" + pad["id"].get<std::string>(), "", owner);
  // Fatal, so a failed read stops here with the raw reply rather than going on to compare a
  // missing block.
  ASSERT_EQ(back.status, 200) << back.raw;
  // Compares the whole block, so a dropped key, an added one or a changed list order would fail.
  EXPECT_EQ(back.data()["autoPart"], part);
  // An emptied block clears the part.
  auto cleared = edit(pad["id"], {{"autoPart", nullptr}});
  ASSERT_EQ(cleared.status, 200) << cleared.raw;
  EXPECT_TRUE(cleared.data()["autoPart"].is_null());
}

TEST_F(ItemTrade, ShapesTheFitmentMatchCannotReadAreRefused) {
  auto pad = made({{"name", "Brake shoe"}, {"autoPart", {{"partNo", "BS-1"}}}});
  std::string id = pad["id"];
  // Each row breaks one rule. Among the year cases, "@2018" has no dash, "@18-20" has years of two
  // digits and "@2020-2018" runs backwards. A wrong JSON type expects FIELD_TYPE, a bad value
  // FIELD_VALUE.
  const std::pair<json, const char*> bad[] = {
      {{{"fits", {"Maruti/Swift"}}}, "FIELD_VALUE"}, {{{"fits", {"maruti"}}}, "FIELD_VALUE"},
      {{{"fits", {"maruti/swift@2018"}}}, "FIELD_VALUE"}, {{{"fits", {"maruti/swift@18-20"}}}, "FIELD_VALUE"},
      {{{"fits", {"maruti/swift@2020-2018"}}}, "FIELD_VALUE"}, {{{"fits", {"maruti/swift", "maruti/swift"}}}, "FIELD_VALUE"},
      {{{"fits", "maruti/swift"}}, "FIELD_TYPE"}, {{{"warrantyMonths", 0}}, "FIELD_VALUE"}, {{{"warrantyMonths", 121}}, "FIELD_VALUE"},
      {{{"warrantyMonths", "12"}}, "FIELD_TYPE"}, {{{"otherNos", {"A", "A"}}}, "FIELD_VALUE"}, {{{"partNo", 7}}, "FIELD_TYPE"},
  };
  // The same item takes each bad edit in turn, and the block is printed on failure to tell which
  // row it was. The last check of the test can then read that item once for all of them.
  for (auto& [b, code] : bad) EXPECT_EQ(edit(id, {{"autoPart", b}}).code(), code) << b;
  json many = json::array();
  // N0 to N20 are 21 different numbers, one above the limit of 20, so the count is refused here
  // and not a repeat.
  for (int i = 0; i < 21; ++i) many.push_back("N" + std::to_string(i));
  EXPECT_EQ(edit(id, {{"autoPart", {{"otherNos", many}}}}).code(), "FIELD_VALUE");
  EXPECT_EQ(edit(id, {{"autoPart", "BS-1"}}).code(), "FIELD_TYPE");
  // Nothing refused was kept.
  EXPECT_EQ(cloud->call("GET", "/products/" + id, "", owner).data()["autoPart"], json({{"partNo", "BS-1"}}));
}

TEST_F(ItemTrade, MedicineAndGarmentColumnsHoldToTheirLists) {
  auto tab = made({{"name", "Alprazolam 0.25"}, {"saltComposition", "Alprazolam 0.25mg"}, {"drugSchedule", "X"}});
  EXPECT_EQ(tab["drugSchedule"], "X");
  EXPECT_EQ(edit(tab["id"], {{"drugSchedule", "Z"}}).code(), "FIELD_VALUE");
  // Null is how an edit takes a schedule off again, so it has to pass where the unknown "Z" did
  // not.
  EXPECT_EQ(edit(tab["id"], {{"drugSchedule", nullptr}}).status, 200);
  auto kurta = made({{"name", "Kurta"}, {"articleNo", "K-12"}, {"season", "Summer 2026"}, {"gender", "Kids"}});
  EXPECT_EQ(kurta["gender"], "Kids");
  EXPECT_EQ(edit(kurta["id"], {{"gender", "kids"}}).code(), "FIELD_VALUE");
  // 41 characters is one more than articleNo may have.
  EXPECT_EQ(cloud->post("/products", {{"name", "Kurta 2"}, {"articleNo", std::string(41, 'A')}}, owner).code(), "FIELD_TOO_LONG");
}

TEST_F(ItemTrade, AShirtArticleGetsTwelveVariantsInOnePressAtItsPrice) {
  auto shirt = made({{"name", "Oxford shirt"}, {"hsnCode", "6205"}, {"sellingPricePaise", 129900}, {"mrpPaise", 149900},
                     {"defaultGstRateBps", 500}, {"articleNo", "OX-9"}, {"brand", "Libas"}});
  std::string id = shirt["id"];
  auto grid = cloud->post("/products/" + id + "/variants/grid", {{"sizes", {"S", "M", "L"}}, {"colours", {"White", "Navy", "Black", "Olive"}}}, owner);
  ASSERT_EQ(grid.status, 201) << grid.raw;
  EXPECT_EQ(grid.data()["created"], 12);
  // The list is asked for by parent, so the shirt itself is not among the twelve.
  auto list = cloud->call("GET", "/products?variantsOf=" + id + "&isActive=true&limit=100", "", owner).data()["items"];
  ASSERT_EQ(list.size(), 12u);
  std::set<std::string> names;
  for (auto& v : list) {
    names.insert(v["name"].get<std::string>());
    EXPECT_EQ(v["sellingPricePaise"], 129900);
    EXPECT_EQ(v["mrpPaise"], 149900);
    EXPECT_EQ(v["articleNo"], "OX-9");
    EXPECT_EQ(v["parentProductId"], id);
  }
  // Twelve different names show that no pair of size and colour was made twice.
  EXPECT_EQ(names.size(), 12u);
  // The escaped bytes are the UTF-8 middle dot that variantName puts between the parts.
  EXPECT_TRUE(names.count("Oxford shirt \xC2\xB7 M \xC2\xB7 Navy"));
  // Over the limit of one press nothing is made.
  std::vector<std::string> sizes, colours;
  // 11 sizes by 10 colours is 110, above 100, while each list stays within its own limit of 20. So
  // it is the product of the two that is refused.
  for (int i = 0; i < 11; ++i) sizes.push_back("S" + std::to_string(i));
  for (int i = 0; i < 10; ++i) colours.push_back("C" + std::to_string(i));
  EXPECT_EQ(cloud->post("/products/" + id + "/variants/grid", {{"sizes", sizes}, {"colours", colours}}, owner).status, 400);
  EXPECT_EQ(cloud->call("GET", "/products?variantsOf=" + id + "&isActive=true&limit=100", "", owner).data()["items"].size(), 12u);
  // A size of a size is refused.
  EXPECT_EQ(cloud->post("/products/" + list[0]["id"].get<std::string>() + "/variants/grid", {{"sizes", {"XL"}}}, owner).code(), "VARIANT_DEPTH");
}

// Staff may read the fitments, but a change or a grid gives 403. The last read, by the owner,
// shows the refused edit left the fits as they were.
TEST_F(ItemTrade, CounterStaffMayReadItemsButNotMakeOrChangeThem) {
  auto pad = made({{"name", "Clutch plate"}, {"autoPart", {{"partNo", "CP-3"}, {"fits", {"hero/splendor-plus"}}}}});
  std::string id = pad["id"];
  EXPECT_EQ(cloud->call("GET", "/products/" + id, "", staff).data()["autoPart"]["fits"], json({"hero/splendor-plus"}));
  EXPECT_EQ(cloud->call("PATCH", "/products/" + id, dumpJson({{"autoPart", {{"fits", {"*"}}}}}), staff).status, 403);
  EXPECT_EQ(cloud->post("/products/" + id + "/variants/grid", {{"sizes", {"S"}}}, staff).status, 403);
  EXPECT_EQ(cloud->call("GET", "/products/" + id, "", owner).data()["autoPart"]["fits"], json({"hero/splendor-plus"}));
}

}  // namespace
