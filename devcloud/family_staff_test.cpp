// Staff commission: the month's sheet worked from the issued bills whose lines name a person, by
// the person's own rule or the everyone rule, checked against sums done by hand below; payouts
// that settle the oldest month first and never pay a month twice; who may read and change it.
#include "family_staff.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

TEST(StaffArithmetic, RoundsToThePaisaAndLaysAPayoutOnTheOldestMonthFirst) {
  EXPECT_EQ(staffPercentPaise(9999, 1000), 1000);    // 999.9
  EXPECT_EQ(staffPercentPaise(12345, 1000), 1235);   // 1234.5, half up
  EXPECT_EQ(staffPercentPaise(12344, 1000), 1234);
  EXPECT_EQ(staffPercentPaise(-12345, 1000), -1235);
  EXPECT_EQ(staffFlatPaise(1500, 2500), 3750);       // 1.5 units at Rs 25
  EXPECT_EQ(staffFlatPaise(333, 1001), 333);         // 333.333
  EXPECT_EQ(staffFlatPaise(500, 1), 1);              // 0.5, half up
  std::map<std::string, int64_t> due = {{"2026-10", 500}, {"2026-11", 0}, {"2026-12", 3000}};
  auto parts = oldestFirst(due, 1200);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].month, "2026-10");
  EXPECT_EQ(parts[0].amountPaise, 500);
  EXPECT_EQ(parts[1].month, "2026-12");
  EXPECT_EQ(parts[1].amountPaise, 700);
  EXPECT_EQ(oldestFirst(due, 300).size(), 1u);
}

class Staff : public Devcloud {
 protected:
  static std::string month() { return cloud->app().todayIst().substr(0, 7); }
  // The last day of the month before this one.
  static std::string lastMonthDay() {
    auto m = month();
    int y = std::stoi(m.substr(0, 4)), mm = std::stoi(m.substr(5, 2)) - 1;
    if (mm == 0) { mm = 12; --y; }
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int d = days[mm - 1] + (mm == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, mm, d);
    return out;
  }
  static Reply put(const std::string& path, const json& body, const std::string& token = owner) { return cloud->call("PUT", path, dumpJson(body), token); }
  static std::string addStaff(const std::string& name) {
    auto r = put("/staff", {{"name", name}});
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data().value("id", "");
  }
  // A line before GST: quantity x price, the price typed without GST.
  static json line(const char* product, const char* qty, int64_t price, const std::string& staff) {
    return {{"productId", product}, {"quantity", qty}, {"unitPricePaise", price}, {"priceIncludesTax", false}, {"tradeFields", {{"staff", staff}}}};
  }
  static json bill(json lines, const std::string& day = "", bool issue = true) {
    json body = {{"contactId", "ct_walkin"}, {"lines", lines}};
    if (!day.empty()) body["invoiceDate"] = day;
    auto made = cloud->post("/invoices", body, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    if (!issue) return made.data();
    auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(issued.status, 200) << issued.raw;
    return issued.data();
  }
  static json sheet(const std::string& m) {
    auto r = cloud->call("GET", "/staff/commission?month=" + m, "", owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  }
  static json rowNamed(const json& s, const std::string& name) {
    for (auto& i : s["items"]) if (i["name"] == name) return i;
    return json();
  }
  static Reply pay(const std::string& id, int64_t paise, const std::string& token = owner) {
    return cloud->post("/staff/commission/settle", {{"staffId", id}, {"amountPaise", paise}}, token);
  }
};

TEST_F(Staff, WorksTheMonthFromTheBillLinesByEachPersonsRuleAndPaysAMonthOnce) {
  ASSERT_TRUE(cloud->app().getShopDoc("contacts", "biz_ganesh", "ct_walkin")) << "the walk-in customer of the demo shop";
  auto meena = addStaff("Meena"), raju = addStaff("Raju");
  ASSERT_EQ(put("/staff/rates", {{"mode", "PERCENT"}, {"rateBps", 1000}}).status, 200);                          // everyone 10 %
  ASSERT_EQ(put("/staff/rates", {{"staffId", raju}, {"mode", "FLAT"}, {"flatPaise", 2500}}).status, 200);       // Raju Rs 25 a unit

  // By hand, this month: Meena 2 x Rs 100 = Rs 200 at 10 % = Rs 20.00, and Rs 99.99 at 10 % = Rs 10.00 (999.9 paise);
  // Raju 1.5 units of Rs 123.40 (Rs 185.10) at Rs 25 a unit = Rs 37.50; Sunil is on no list and earns nothing.
  bill({line("pr_sugar", "2", 10000, "Meena"), line("pr_toor", "1.5", 12340, "  raju "), line("pr_rice", "1", 9999, "Sunil")});
  bill({line("pr_sugar", "3", 3333, "MEENA")});
  bill({line("pr_sugar", "1", 100000, "Meena")}, "", false);  // a draft earns nothing
  // Last month: Meena Rs 50 at 10 % = Rs 5.00.
  bill({line("pr_sugar", "1", 5000, "Meena")}, lastMonthDay());

  auto s = sheet(month());
  auto m = rowNamed(s, "Meena"), r = rowNamed(s, "Raju"), u = rowNamed(s, "Sunil");
  EXPECT_EQ(m["staffId"], meena);
  EXPECT_EQ(m["lines"], 2);
  EXPECT_EQ(m["salesPaise"], 20000 + 9999);
  EXPECT_EQ(m["commissionPaise"], 2000 + 1000);
  EXPECT_EQ(m["settledPaise"], 0);
  EXPECT_EQ(m["duePaise"], 3000);
  EXPECT_EQ(r["salesPaise"], 18510);
  EXPECT_EQ(r["commissionPaise"], 3750);
  EXPECT_FALSE(u.contains("staffId"));
  EXPECT_EQ(u["commissionPaise"], 0);
  EXPECT_EQ(s["unknownNames"], json::array({"Sunil"}));
  EXPECT_EQ(s["totalCommissionPaise"], 3000 + 3750);
  EXPECT_EQ(s["totalDuePaise"], 3000 + 3750);
  EXPECT_EQ(s["items"][0]["name"], "Meena");  // by name
  EXPECT_EQ(rowNamed(sheet(lastMonthDay().substr(0, 7)), "Meena")["commissionPaise"], 500);
  // A month with no named lines has no rows.
  auto empty = sheet("2020-04");
  EXPECT_TRUE(empty["items"].empty());
  EXPECT_EQ(empty["totalCommissionPaise"], 0);

  // Meena is owed Rs 35.00 in all: more is refused, the oldest month is settled first, and a month paid is not paid again.
  auto over = pay(meena, 3501);
  EXPECT_EQ(over.status, 422);
  EXPECT_EQ(over.code(), "ABOVE_DUE");
  EXPECT_EQ(over.body["error"], "Only ₹35.00 is due to Meena. Pay that or less.");
  auto paid = pay(meena, 1200);
  ASSERT_EQ(paid.status, 201) << paid.raw;
  EXPECT_EQ(rowNamed(sheet(lastMonthDay().substr(0, 7)), "Meena")["duePaise"], 0);
  EXPECT_EQ(rowNamed(sheet(month()), "Meena")["settledPaise"], 700);
  ASSERT_EQ(pay(meena, 2300).status, 201);
  auto after = rowNamed(sheet(month()), "Meena");
  EXPECT_EQ(after["settledPaise"], 3000);
  EXPECT_EQ(after["duePaise"], 0);
  auto again = pay(meena, 1);
  EXPECT_EQ(again.status, 422);
  EXPECT_EQ(again.code(), "NOTHING_DUE");
  // The same payout sent twice with one key lands once.
  httplib::Headers key = {{"Idempotency-Key", "pay-raju-1"}};
  ASSERT_EQ(cloud->post("/staff/commission/settle", {{"staffId", raju}, {"amountPaise", 3750}}, owner, key).status, 201);
  ASSERT_EQ(cloud->post("/staff/commission/settle", {{"staffId", raju}, {"amountPaise", 3750}}, owner, key).status, 201);
  auto all = sheet(month());
  EXPECT_EQ(rowNamed(all, "Raju")["settledPaise"], 3750);
  EXPECT_EQ(all["totalDuePaise"], 0);

  // The sheet as a file.
  auto csv = cloud->call("GET", "/staff/commission/export?month=" + month() + "&format=csv&view=sheet", "", owner);
  ASSERT_EQ(csv.status, 200);
  EXPECT_EQ(csv.header("Content-Disposition"), "attachment; filename=\"staff-commission-" + month() + ".csv\"");
  EXPECT_NE(csv.raw.find("\"Meena\",\"2\",\"299.99\",\"30.00\",\"30.00\",\"0.00\""), std::string::npos) << csv.raw;
  EXPECT_EQ(cloud->call("GET", "/staff/commission/export?month=" + month() + "&format=xlsx&view=sheet", "", owner).status, 501);
}

TEST_F(Staff, KeepsOneRulePerPersonAndRefusesWhatDoesNotRead) {
  auto asha = addStaff("Asha");
  EXPECT_EQ(put("/staff", {{"name", " asha "}}).status, 409);
  EXPECT_EQ(put("/staff", {{"name", "   "}}).status, 400);
  EXPECT_EQ(put("/staff", {{"name", std::string(61, 'a')}}).status, 400);
  ASSERT_EQ(put("/staff/rates", {{"staffId", asha}, {"mode", "PERCENT"}, {"rateBps", 750}}).status, 200);
  ASSERT_EQ(put("/staff/rates", {{"staffId", asha}, {"mode", "FLAT"}, {"flatPaise", 1000}}).status, 200);
  ASSERT_EQ(put("/staff/rates", {{"mode", "PERCENT"}, {"rateBps", 500}}).status, 200);
  auto rules = cloud->call("GET", "/staff/rates", "", owner).data()["items"];
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_FALSE(rules[0].contains("staffId"));  // the everyone rule first
  EXPECT_EQ(rules[1], (json{{"id", rules[1]["id"]}, {"staffId", asha}, {"mode", "FLAT"}, {"flatPaise", 1000}}));
  for (json bad : {json{{"mode", "PERCENT"}, {"rateBps", 0}}, json{{"mode", "PERCENT"}, {"rateBps", 10001}}, json{{"mode", "FLAT"}, {"flatPaise", 0}},
                   json{{"mode", "FLAT"}, {"flatPaise", 100}, {"rateBps", 100}}, json{{"mode", "SHARE"}, {"rateBps", 100}}})
    EXPECT_EQ(put("/staff/rates", bad).status, 400) << bad;
  EXPECT_EQ(put("/staff/rates", {{"staffId", "stf_gone"}, {"mode", "PERCENT"}, {"rateBps", 100}}).status, 422);
  EXPECT_EQ(cloud->call("GET", "/staff/commission?month=2026-13", "", owner).status, 400);
  EXPECT_EQ(pay("stf_gone", 100).status, 422);
  EXPECT_EQ(pay(asha, 0).status, 400);

  // A person removed keeps the rule; the names on bills then count as names not on the list.
  ASSERT_EQ(cloud->call("DELETE", "/staff/" + asha, "", owner).status, 200);
  EXPECT_EQ(cloud->call("GET", "/staff/rates", "", owner).data()["items"].size(), 2u);
  bill({line("pr_sugar", "1", 1000, "Asha")});
  auto s = sheet(month());
  EXPECT_EQ(s["unknownNames"], json::array({"Asha"}));
  EXPECT_FALSE(rowNamed(s, "Asha").contains("staffId"));
  EXPECT_EQ(cloud->call("DELETE", "/staff/" + asha, "", owner).status, 404);
}

TEST_F(Staff, LetsEveryMemberReadTheListButOnlyTheBooksRolesReadOrChangeCommission) {
  auto id = addStaff("Kavita");
  EXPECT_EQ(cloud->call("GET", "/staff", "", staff).status, 200);
  EXPECT_EQ(cloud->call("GET", "/staff/rates", "", staff).status, 403);
  EXPECT_EQ(cloud->call("GET", "/staff/commission", "", staff).status, 403);
  EXPECT_EQ(cloud->call("GET", "/staff/commission/export?format=csv", "", staff).status, 403);
  EXPECT_EQ(put("/staff", {{"name", "Ravi"}}, staff).status, 403);
  EXPECT_EQ(put("/staff/rates", {{"mode", "PERCENT"}, {"rateBps", 100}}, staff).status, 403);
  EXPECT_EQ(cloud->call("DELETE", "/staff/" + id, "", staff).status, 403);
  EXPECT_EQ(pay(id, 100, staff).status, 403);
  EXPECT_EQ(cloud->call("GET", "/staff", "").status, 401);
}
