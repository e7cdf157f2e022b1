// Warehouse lots: the bags, the loan and its interest and the rent not billed against a hand count,
// the rent bills of delivered bags and of the season, what a closed lot still allows, and the roles.
#include <ctime>

#include "family_warehouse.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// The India-time day some days before today, as the stand-in counts its days.
std::string istDayAgo(int days) {
  std::time_t t = std::time(nullptr) + 19800 - static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

json entry(const char* kind, const std::string& day, json more = json::object()) {
  json e = {{"kind", kind}, {"onDate", day}, {"voidedAt", nullptr}};
  e.update(more);
  return e;
}

TEST(WarehouseCount, DaysOfTheCalendar) {
  EXPECT_EQ(warehouse::dayNumber("1970-01-01"), 0);
  EXPECT_EQ(*warehouse::dayNumber("2028-03-01") - *warehouse::dayNumber("2028-02-28"), 2) << "a leap year";
  EXPECT_EQ(*warehouse::dayNumber("2027-03-01") - *warehouse::dayNumber("2027-02-28"), 1);
  EXPECT_EQ(*warehouse::dayNumber("2027-01-01") - *warehouse::dayNumber("2026-12-31"), 1);
  for (auto* no : {"2027-02-29", "2026-13-01", "2026-04-31", "2026-4-01", "2026-04-01T00:00", ""})
    EXPECT_FALSE(warehouse::dayNumber(no).has_value()) << no;
}

TEST(WarehouseCount, BagsLoanInterestAndRentByHand) {
  // Rent Rs 90 a bag for the season; 12% a year on the loan.
  json lot = {{"ratePerBagPaise", 9000}, {"interestBps", 1200}, {"bills", json::array()}};
  lot["entries"] = {
      entry("IN", "2026-01-01", {{"bags", 200}}),
      entry("IN", "2026-01-02", {{"bags", 50}, {"voidedAt", "2026-01-02T10:00:00Z"}}),  // voided: counts nothing
      entry("LOAN", "2026-01-01", {{"amountPaise", 1000000}}),
      entry("OUT", "2026-02-15", {{"bags", 80}}),
  };
  auto f = warehouse::figuresOf(lot, "2026-02-15");
  EXPECT_EQ(f.bagsIn, 200);
  EXPECT_EQ(f.bagsOut, 80);
  EXPECT_EQ(f.bagsBalance, 120);
  EXPECT_EQ(f.principalPaise, 1000000);
  // Rs 10,000 for 45 days at 12%: 10,00,000 x 45 x 1200 / (365 x 10000) = 14,794.5 paise, rounded up.
  EXPECT_EQ(f.interestDuePaise, 14795);
  EXPECT_EQ(f.deliveredBags, 80);
  EXPECT_EQ(f.deliveredPaise, 80 * 9000);
  EXPECT_EQ(f.seasonBags, 200);
  EXPECT_EQ(f.seasonPaise, 200 * 9000);

  // Rs 4,000 and Rs 100 of interest paid back after 20 days (entered out of date order):
  // 10,00,000 x 20 + 6,00,000 x 25 paise-days at 12% = 11,506.8 paise accrued, less 10,000 paid.
  lot["entries"].push_back(entry("REPAY", "2026-01-21", {{"amountPaise", 400000}, {"interestPaise", 10000}}));
  f = warehouse::figuresOf(lot, "2026-02-15");
  EXPECT_EQ(f.principalPaise, 600000);
  EXPECT_EQ(f.interestDuePaise, 1507);

  // The 80 delivered bags billed: nothing delivered is left to bill, the other 120 still are.
  lot["bills"] = {{{"bags", 80}}};
  f = warehouse::figuresOf(lot, "2026-02-15");
  EXPECT_EQ(f.deliveredBags, 0);
  EXPECT_EQ(f.seasonBags, 120);
  EXPECT_EQ(f.seasonPaise, 120 * 9000);

  // The loan paid off: no more interest runs, and what was paid is never owed back.
  lot["entries"].push_back(entry("REPAY", "2026-02-15", {{"amountPaise", 600000}, {"interestPaise", 5000}}));
  f = warehouse::figuresOf(lot, "2026-12-31");
  EXPECT_EQ(f.principalPaise, 0);
  EXPECT_EQ(f.interestDuePaise, 0);
}

class Warehouse : public Devcloud {
 protected:
  static json lotBody(json more = json::object()) {
    json b = {{"depositorContactId", "ct_mehta"}, {"commodity", "  Potatoes "}, {"goodsKind", "VEGETABLES"}, {"season", "2026-27"},
              {"ratePerBagPaise", 9000}, {"interestBps", 1200}, {"chamber", "C-2"}};
    b.update(more);
    return b;
  }
  static std::string newLot(json more = json::object()) { return ok("POST", "/warehouse/lots", lotBody(std::move(more)))["id"].get<std::string>(); }
};

TEST_F(Warehouse, ALotOf200BagsWith80OutIsBilledTheirRentAndThenTheRestAtSeasonEnd) {
  auto id = newLot({{"loanPerBagPaise", 10000}});
  auto path = "/warehouse/lots/" + id;
  auto lot = ok("GET", path);
  EXPECT_EQ(lot["commodity"], "Potatoes");
  EXPECT_EQ(lot["number"].get<std::string>().rfind("WHL/", 0), 0u);
  EXPECT_EQ(lot["depositorName"], "Mehta Caterers");
  EXPECT_TRUE(lot["gstExempt"].get<bool>());
  EXPECT_EQ(send("POST", path + "/bill", {{"basis", "SEASON_END"}}).code(), "NOTHING_TO_BILL") << "no bags yet";

  ok("POST", path + "/entries", {{"kind", "IN"}, {"onDate", istDayAgo(45)}, {"bags", 200}, {"vehicleNo", "GJ07AB1234"}});
  // The lending limit is Rs 100 a bag inside: Rs 20,000 on 200 bags.
  EXPECT_EQ(send("POST", path + "/entries", {{"kind", "LOAN"}, {"onDate", istDayAgo(45)}, {"amountPaise", 2000001}}).code(), "LOAN_LIMIT");
  ok("POST", path + "/entries", {{"kind", "LOAN"}, {"onDate", istDayAgo(45)}, {"amountPaise", 1000000}});
  EXPECT_EQ(send("POST", path + "/entries", {{"kind", "OUT"}, {"onDate", istDayAgo(0)}, {"bags", 201}}).code(), "TOO_MANY_BAGS");
  ok("POST", path + "/entries", {{"kind", "OUT"}, {"onDate", istDayAgo(0)}, {"bags", 80}});

  lot = ok("GET", path);
  EXPECT_EQ(lot["bagsBalance"], 120);
  EXPECT_EQ(lot["principalPaise"], 1000000);
  EXPECT_EQ(lot["interestDuePaise"], 14795) << "Rs 10,000 for 45 days at 12%";
  EXPECT_EQ(lot["rentDelivered"], json({{"paise", 720000}, {"bags", 80}}));
  EXPECT_EQ(lot["rentSeasonEnd"], json({{"paise", 1800000}, {"bags", 200}}));

  // The delivered bags' rent: 80 x Rs 90 = Rs 7,200, potatoes' storage without GST.
  auto bill = ok("POST", path + "/bill", {{"basis", "DELIVERED"}});
  auto inv = ok("GET", "/invoices/" + bill["invoiceId"].get<std::string>());
  EXPECT_EQ(inv["status"], "DRAFT");
  EXPECT_EQ(inv["contactId"], "ct_mehta");
  EXPECT_EQ(inv["totalPaise"], 720000);
  EXPECT_EQ(send("POST", path + "/bill", {{"basis", "DELIVERED"}}).code(), "NOTHING_TO_BILL") << "billed once";
  lot = ok("GET", path);
  EXPECT_EQ(lot["rentDelivered"]["bags"], 0);
  EXPECT_EQ(lot["rentSeasonEnd"], json({{"paise", 1080000}, {"bags", 120}}));
  EXPECT_EQ(ok("GET", "/warehouse/summary")["rentUnbilledPaise"], 1080000);

  ok("POST", path + "/close");
  EXPECT_EQ(send("POST", path + "/entries", {{"kind", "OUT"}, {"onDate", istDayAgo(0)}, {"bags", 1}}).code(), "LOT_CLOSED");
  EXPECT_EQ(send("PATCH", path, lotBody()).code(), "LOT_CLOSED");
  auto entryId = lot["entries"][0]["id"].get<std::string>();
  EXPECT_EQ(send("POST", "/warehouse/entries/" + entryId + "/void", {{"reason", "Wrong lot"}}).code(), "LOT_CLOSED");
  // A closed lot is still billed at season end and its statement printed.
  bill = ok("POST", path + "/bill", {{"basis", "SEASON_END"}});
  EXPECT_EQ(ok("GET", "/invoices/" + bill["invoiceId"].get<std::string>())["totalPaise"], 1080000);
  EXPECT_EQ(ok("GET", path)["rentSeasonEnd"]["bags"], 0);
  auto pdf = send("GET", path + "/statement");
  EXPECT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.rfind("%PDF", 0), 0u);
  EXPECT_NE(pdf.raw.find("GJ07AB1234"), std::string::npos);
  EXPECT_NE(pdf.raw.find("inside 120"), std::string::npos);
  EXPECT_EQ(ok("GET", "/warehouse/lots?status=CLOSED")["items"].size(), 1u);
  EXPECT_EQ(ok("GET", "/warehouse/lots?status=OPEN")["items"].size(), 0u);
}

TEST_F(Warehouse, EntriesRepaymentsAndVoidsAreCheckedOnTheServer) {
  auto id = newLot();
  auto path = "/warehouse/lots/" + id;
  struct Case { json body; const char* code; };
  const Case refused[] = {
      {{{"kind", "LOAN"}, {"onDate", istDayAgo(1)}, {"amountPaise", 0}}, "FIELD_VALUE"},             // a loan of 0 is no loan
      {{{"kind", "IN"}, {"onDate", istDayAgo(-1)}, {"bags", 5}}, "FIELD_VALUE"},                     // not after today
      {{{"kind", "IN"}, {"onDate", "2026-02-30"}, {"bags", 5}}, "FIELD_VALUE"},
      {{{"kind", "IN"}, {"onDate", istDayAgo(1)}, {"bags", 0}}, "FIELD_VALUE"},
      {{{"kind", "SOLD"}, {"onDate", istDayAgo(1)}, {"bags", 5}}, "FIELD_VALUE"},
      {{{"kind", "REPAY"}, {"onDate", istDayAgo(1)}, {"amountPaise", 0}, {"interestPaise", 0}}, "FIELD_VALUE"},
      {{{"kind", "REPAY"}, {"onDate", istDayAgo(1)}, {"amountPaise", 100}}, "MORE_THAN_LOAN"},        // nothing lent yet
  };
  for (auto& k : refused) EXPECT_EQ(send("POST", path + "/entries", k.body).code(), k.code) << k.body.dump();

  ok("POST", path + "/entries", {{"kind", "IN"}, {"onDate", istDayAgo(10)}, {"bags", 10}}, staff);
  // A repayment of interest alone is a repayment.
  ok("POST", path + "/entries", {{"kind", "REPAY"}, {"onDate", istDayAgo(1)}, {"amountPaise", 0}, {"interestPaise", 500}});
  auto lot = ok("GET", path);
  EXPECT_EQ(lot["entries"].size(), 2u);
  EXPECT_EQ(lot["rentDelivered"]["bags"], 0) << "10 bags in and none out: no delivered rent";
  EXPECT_EQ(lot["rentSeasonEnd"]["bags"], 10);
  EXPECT_EQ(send("POST", path + "/bill", {{"basis", "DELIVERED"}}).code(), "NOTHING_TO_BILL");

  ok("POST", path + "/entries", {{"kind", "OUT"}, {"onDate", istDayAgo(0)}, {"bags", 4}});
  auto inId = lot["entries"][0]["id"].get<std::string>();
  auto voidPath = "/warehouse/entries/" + inId + "/void";
  EXPECT_EQ(send("POST", voidPath, {{"reason", " ab "}}).code(), "FIELD_REQUIRED") << "two letters are no reason";
  EXPECT_EQ(send("POST", voidPath, {{"reason", "Wrong lot"}}).code(), "VOID_BREAKS") << "4 bags went out of the 10";
  auto outId = ok("GET", path)["entries"][2]["id"].get<std::string>();
  ok("POST", "/warehouse/entries/" + outId + "/void", {{"reason", "Typed twice"}});
  EXPECT_EQ(send("POST", "/warehouse/entries/" + outId + "/void", {{"reason", "Typed twice"}}).code(), "ALREADY_VOIDED");
  ok("POST", voidPath, {{"reason", "Wrong lot"}});
  lot = ok("GET", path);
  EXPECT_EQ(lot["bagsBalance"], 0);
  EXPECT_EQ(lot["entries"][0]["voidReason"], "Wrong lot");

  // Storage of other goods is taxed: flagged, and billed at 18% for the clerk to check.
  auto other = newLot({{"commodity", "Cotton bales"}, {"goodsKind", "OTHER"}});
  ok("POST", "/warehouse/lots/" + other + "/entries", {{"kind", "IN"}, {"onDate", istDayAgo(0)}, {"bags", 10}});
  auto o = ok("GET", "/warehouse/lots/" + other);
  EXPECT_TRUE(o["gstReview"].get<bool>());
  EXPECT_FALSE(o["gstExempt"].get<bool>());
  auto inv = ok("GET", "/invoices/" + ok("POST", "/warehouse/lots/" + other + "/bill", {{"basis", "SEASON_END"}})["invoiceId"].get<std::string>());
  EXPECT_EQ(inv["totalPaise"], 90000 + 16200) << "10 x Rs 90 and 18% GST";
  EXPECT_EQ(ok("GET", "/warehouse/lots?search=cotton")["items"].size(), 1u);
  EXPECT_EQ(ok("GET", "/warehouse/lots?search=c-2")["items"].size(), 2u) << "the chamber is searched";

  EXPECT_EQ(send("POST", "/warehouse/lots", lotBody({{"depositorContactId", "ct_nobody"}})).code(), "CONTACT_UNKNOWN");
  EXPECT_EQ(send("POST", "/warehouse/lots", lotBody({{"season", "  "}})).code(), "FIELD_REQUIRED");
  EXPECT_EQ(send("POST", "/warehouse/lots", lotBody({{"interestBps", 10001}})).code(), "FIELD_VALUE");
  auto captain = cloud->login("lakshmi@annapoorna-kitchen.example");
  EXPECT_EQ(send("POST", "/warehouse/lots", lotBody(), captain).status, 403);
  EXPECT_EQ(send("GET", path, {}, captain).status, 404) << "another shop's lot is not found";
}

}  // namespace
