// The restaurant's suites: one cloud each, signed in as the restaurant's owner, its captain and
// a kirana's owner (another shop), and the sync every order the tests make goes through.
#pragma once
#include "server_testkit.h"

#include <ctime>

namespace dc_test {

inline const char* const RESTAURANT_SHOP = "biz_annapoorna";
inline const char* const RESTAURANT_OWNER = "prakash@annapoorna-kitchen.example";
inline const char* const CAPTAIN = "lakshmi@annapoorna-kitchen.example";

// A day n days before `day` (YYYY-MM-DD); n below 0 goes forward.
inline std::string dayBefore(const std::string& day, int n) {
  std::tm tm{};
  tm.tm_year = std::stoi(day.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(day.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(day.substr(8, 2)) - n;
  tm.tm_hour = 12;
  std::time_t t = timegm(&tm);
  gmtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// Templated on the suite so each keeps its own cloud and tokens.
template <class Suite>
class RestaurantSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cloud = std::make_unique<Cloud>();
    owner = cloud->login(RESTAURANT_OWNER);
    captain = cloud->login(CAPTAIN);
    kirana = cloud->login(OWNER);
  }
  static void TearDownTestSuite() { cloud.reset(); }
  inline static std::unique_ptr<Cloud> cloud;
  inline static std::string owner, captain, kirana;

  static Reply sync(const std::string& token, json orders, json kots = json::array(), json items = json::array()) {
    return cloud->post("/restaurant/sync", {{"orders", orders}, {"kots", kots}, {"items", items}}, token);
  }
  // A sync the cloud must take whole.
  static Reply synced(const std::string& token, json orders, json kots = json::array(), json items = json::array()) {
    auto r = sync(token, std::move(orders), std::move(kots), std::move(items));
    EXPECT_EQ(r.status, 200) << r.raw;
    EXPECT_TRUE(r.data()["rejected"].empty()) << r.raw;
    return r;
  }
};

}  // namespace dc_test
