// Calls the built screens make that the stand-in keeps little or nothing for still answer in their
// shapes: a named path beats an {id} in its place, an item without a picture has a null one, a shop
// without counter settings has none, and no integration is connected.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

TEST_F(Devcloud, CallsOfTheBuiltScreensAnswerInTheirShapes) {
  auto team = cloud->call("GET", "/businesses/team-members", "", owner);
  ASSERT_EQ(team.status, 200) << team.raw;
  ASSERT_TRUE(team.data().is_array());
  EXPECT_FALSE(team.data().empty());
  EXPECT_TRUE(team.data()[0].contains("userId"));
  EXPECT_EQ(cloud->call("GET", "/businesses/biz_ganesh", "", owner).status, 200);  // the {id} route still answers its own

  auto integrations = cloud->call("GET", "/integrations", "", owner);
  ASSERT_EQ(integrations.status, 200);
  EXPECT_EQ(integrations.data()["items"], json::array());

  auto image = cloud->call("GET", "/products/pr_tea/image", "", owner);
  ASSERT_EQ(image.status, 200) << image.raw;
  EXPECT_TRUE(image.data()["imageUrl"].is_null());
  EXPECT_EQ(cloud->call("GET", "/products/pr_none/image", "", owner).status, 404);

  auto tea = cloud->call("GET", "/gst/rates/lookup?code=09021010", "", owner);
  ASSERT_EQ(tea.status, 200) << tea.raw;
  EXPECT_EQ(tea.data()["rateBps"], 500);
  EXPECT_EQ(cloud->call("GET", "/gst/rates/resolve?code=0902&kind=HSN").data()["matchedPrefix"], "0902");
}
