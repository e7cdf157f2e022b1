// Card and UPI settlements over real HTTP: the preview of unmatched payments, a match with the
// machine charge or extra money, undo, the checks of the days and amounts, and who may match.
// Each test works on its own past day, so the suite shares one cloud.
#include "restaurant_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {


class Settlements : public RestaurantSuite<Settlements> {
 protected:
  // India's date n days before the cloud's today.
  static std::string daysAgo(int n) { return dayBefore(cloud->app().todayIst(), n); }
  static std::string pay(const char* source, int64_t paise, const std::string& day, const std::string& token = owner,
                         json extra = json::object()) {
    json body = {{"source", source}, {"amountPaise", paise}, {"receivedAt", day}};
    body.update(extra);
    auto r = cloud->post("/payments", body, token);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data().value("id", "");
  }
  static Reply preview(const std::string& mode, const std::string& from, const std::string& to, const std::string& token = owner) {
    return cloud->call("GET", "/restaurant/settlements/preview?mode=" + mode + "&from=" + from + "&to=" + to, "", token);
  }
  static Reply match(const std::string& day, json received, const std::string& token = owner, const char* mode = "CARD") {
    return cloud->post("/restaurant/settlements", {{"mode", mode}, {"from", day}, {"to", day}, {"receivedPaise", received}}, token);
  }
  static json listed() {
    auto r = cloud->call("GET", "/restaurant/settlements", "", owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data()["items"];
  }
  static json listedOn(const std::string& day) {
    json out = json::array(), all = listed();
    for (auto& s : all)
      if (s["from"] == day) out.push_back(s);
    return out;
  }
};

}  // namespace

// Rs 10,000 of card payments on a day paid as Rs 9,800: a charge of Rs 200, 2%. Only that day's
// card payments of this shop count; once matched they leave the preview, and undo brings them back.
TEST_F(Settlements, MatchWithAChargeThenUndo) {
  auto day = daysAgo(1);
  auto a = pay("CARD", 600000, day, owner, {{"reference", "RRN 4411"}});
  auto b = pay("CARD", 400000, day, owner, {{"payerName", "Meera"}});
  pay("UPI", 150000, day);
  pay("CASH", 50000, day);
  pay("CARD", 70000, daysAgo(2));
  pay("CARD", 999900, day, kirana);  // another shop's machine
  auto cancelled = pay("CARD", 12300, day);
  ASSERT_EQ(cloud->post("/payments/" + cancelled + "/cancel", json::object(), owner).status, 200);

  auto p = preview("CARD", day, day);
  ASSERT_EQ(p.status, 200) << p.raw;
  EXPECT_EQ(p.data()["count"], 2);
  EXPECT_EQ(p.data()["expectedPaise"], 1000000);
  std::map<std::string, json> byId;
  auto shown = p.data();  // kept: the loop reads into it
  for (auto& x : shown["payments"]) byId[x["id"].get<std::string>()] = x;
  ASSERT_EQ(byId.size(), 2u);
  EXPECT_EQ(byId[a]["reference"], "RRN 4411");
  EXPECT_EQ(byId[a]["amountPaise"], 600000);
  EXPECT_EQ(byId[b]["payerName"], "Meera");
  EXPECT_EQ(byId[b]["invoiceNumbers"], json::array());
  EXPECT_EQ(preview("CARD", daysAgo(2), day).data()["count"], 3);

  auto m = cloud->post("/restaurant/settlements", {{"mode", "CARD"}, {"from", day}, {"to", day}, {"receivedPaise", 980000},
                                                   {"reference", "  NEFT 88  "}}, owner);
  ASSERT_EQ(m.status, 201) << m.raw;
  EXPECT_EQ(m.data()["kind"], "FEE");
  EXPECT_EQ(m.data()["feePaise"], 20000);
  EXPECT_EQ(m.data()["feeBps"], 200);
  EXPECT_EQ(m.data()["check"], false);
  EXPECT_EQ(preview("CARD", day, day).data()["count"], 0);
  EXPECT_EQ(preview("UPI", day, day).data()["count"], 1);
  EXPECT_EQ(match(day, 1).code(), "NOTHING_TO_MATCH");

  auto mine = listedOn(day);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["id"], m.data()["id"]);
  EXPECT_EQ(mine[0]["to"], day);
  EXPECT_EQ(mine[0]["mode"], "CARD");
  EXPECT_EQ(mine[0]["expectedPaise"], 1000000);
  EXPECT_EQ(mine[0]["receivedPaise"], 980000);
  EXPECT_EQ(mine[0]["reference"], "NEFT 88");
  // The other shop sees none of it.
  EXPECT_EQ(cloud->call("GET", "/restaurant/settlements", "", kirana).data()["items"], json::array());
  EXPECT_EQ(preview("CARD", day, day, kirana).data()["expectedPaise"], 999900);

  std::string id = m.data()["id"];
  EXPECT_EQ(cloud->call("DELETE", "/restaurant/settlements/" + id, "", kirana).status, 404);
  ASSERT_EQ(cloud->call("DELETE", "/restaurant/settlements/" + id, "", owner).status, 200);
  EXPECT_EQ(listedOn(day), json::array());
  EXPECT_EQ(preview("CARD", day, day).data()["expectedPaise"], 1000000);
  EXPECT_EQ(cloud->call("DELETE", "/restaurant/settlements/" + id, "", owner).status, 404);
}

// More than the bills (tips on the machine) is MORE with a negative fee and asks to be checked;
// exactly the bills is EXACT. A card payment set against a bill is named by the bill's number.
TEST_F(Settlements, MoreAndExactAndBillNumbers) {
  auto day = daysAgo(3);
  pay("UPI", 1000000, day);
  auto more = match(day, 1015000, owner, "UPI");
  ASSERT_EQ(more.status, 201) << more.raw;
  EXPECT_EQ(more.data()["kind"], "MORE");
  EXPECT_EQ(more.data()["feePaise"], -15000);
  EXPECT_EQ(more.data()["check"], true);

  json d = {{"contactId", "ct_an_walkin"}, {"lines", {{{"productId", "pr_an_thali"}, {"quantity", "1"}}}}};
  auto made = cloud->post("/invoices", d, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string inv = made.data()["id"];
  auto issued = cloud->post("/invoices/" + inv + "/issue", json::object(), owner).data();
  int64_t total = issued["totalPaise"];
  auto pid = pay("CARD", total, day, owner, {{"contactId", "ct_an_walkin"}});
  ASSERT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", inv}, {"amountPaise", total}}}}}, owner).status, 200);
  auto p = preview("CARD", day, day).data();
  ASSERT_EQ(p["count"], 1);
  EXPECT_EQ(p["payments"][0]["invoiceNumbers"], json::array({issued["invoiceNumber"]}));

  auto exact = match(day, total);
  ASSERT_EQ(exact.status, 201) << exact.raw;
  EXPECT_EQ(exact.data()["kind"], "EXACT");
  EXPECT_EQ(exact.data()["feePaise"], 0);
  EXPECT_EQ(exact.data()["feeBps"], 0);
  EXPECT_EQ(listedOn(day).size(), 2u);
}

// Every bad ask is refused with 400 and a message, and nothing is matched.
TEST_F(Settlements, BadAsksAreRefused) {
  auto day = daysAgo(4);
  pay("CARD", 10000, day);
  auto tomorrow = daysAgo(-1);
  struct Case { const char* what; json body; const char* field; };
  std::vector<Case> cases = {
      {"another mode", {{"mode", "CASH"}, {"from", day}, {"to", day}, {"receivedPaise", 1}}, "mode"},
      {"no mode", {{"from", day}, {"to", day}, {"receivedPaise", 1}}, "mode"},
      {"not a date", {{"mode", "CARD"}, {"from", "3/3/2026"}, {"to", day}, {"receivedPaise", 1}}, "from"},
      {"no such day", {{"mode", "CARD"}, {"from", day}, {"to", "2026-02-30"}, {"receivedPaise", 1}}, "to"},
      {"a later day", {{"mode", "CARD"}, {"from", day}, {"to", tomorrow}, {"receivedPaise", 1}}, "to"},
      {"first after last", {{"mode", "CARD"}, {"from", day}, {"to", daysAgo(5)}, {"receivedPaise", 1}}, "from"},
      {"below 0", {{"mode", "CARD"}, {"from", day}, {"to", day}, {"receivedPaise", -1}}, "receivedPaise"},
      {"not whole", {{"mode", "CARD"}, {"from", day}, {"to", day}, {"receivedPaise", 10.5}}, "receivedPaise"},
      {"a text", {{"mode", "CARD"}, {"from", day}, {"to", day}, {"receivedPaise", "100"}}, "receivedPaise"},
      {"missing", {{"mode", "CARD"}, {"from", day}, {"to", day}}, "receivedPaise"},
  };
  for (auto& k : cases) {
    auto r = cloud->post("/restaurant/settlements", k.body, owner);
    EXPECT_EQ(r.status, 400) << k.what << ": " << r.raw;
    EXPECT_FALSE(r.body.value("error", "").empty()) << k.what;
    EXPECT_EQ(r.body["details"].value("field", ""), k.field) << k.what;
  }
  EXPECT_EQ(preview("CARD", day, tomorrow).status, 400);
  EXPECT_EQ(preview("BANK", day, day).status, 400);
  EXPECT_EQ(preview("CARD", day, daysAgo(5)).status, 400);
  EXPECT_EQ(preview("CARD", day, day).data()["count"], 1);
  EXPECT_EQ(listedOn(day), json::array());
}

// A captain may see the preview and the list, but neither match nor undo.
TEST_F(Settlements, ACaptainMayNotMatchOrUndo) {
  auto day = daysAgo(6);
  pay("CARD", 50000, day);
  EXPECT_EQ(preview("CARD", day, day, captain).data()["count"], 1);
  auto refused = match(day, 49000, captain);
  EXPECT_EQ(refused.status, 403) << refused.raw;
  EXPECT_EQ(refused.code(), "FORBIDDEN_ROLE");
  EXPECT_EQ(preview("CARD", day, day).data()["count"], 1);

  auto m = match(day, 49000);
  ASSERT_EQ(m.status, 201) << m.raw;
  std::string id = m.data()["id"];
  EXPECT_EQ(cloud->call("DELETE", "/restaurant/settlements/" + id, "", captain).status, 403);
  EXPECT_EQ(listedOn(day).size(), 1u);
  EXPECT_EQ(cloud->call("GET", "/restaurant/settlements", "", captain).status, 200);
}
