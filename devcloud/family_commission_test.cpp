// Commission: the rate per person, the figures worked from the bills that name him, what is still
// to pay after a payout, the khata set-off and the credit limit handed to the billing rule.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

// Drives the commission routes through real requests and checks the replies. The helpers make a
// contact, make and issue a bill, and fetch one person's row from the report. Expected amounts are
// worked from the totals in the bill replies, not from fixed prices, so a change in the product's
// price does not break the tests. The steps inside each test build on one another: later checks
// compare with figures read before the payouts or with rates saved earlier.
class Commission : public Devcloud {
 protected:
  // Returns the new contact's id. EXPECT is used because the fatal ASSERT checks work only in
  // functions that return nothing.
  static std::string person(const std::string& name, const std::string& tag) {
    auto r = cloud->post("/contacts", {{"displayName", name}, {"type", "CUSTOMER"}, {"stateCode", "24"}, {"tags", {tag}}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"];
  }
  // A draft earns no commission, so the bill is issued at once and the issued form is returned,
  // whose totals the tests add up.
  static json bill(const std::string& buyer, json tradeFields, const char* qty = "2") {
    auto made = cloud->post("/invoices", {{"contactId", buyer}, {"tradeFields", tradeFields},
                                          {"lines", {{{"productId", "pr_sugar"}, {"quantity", qty}}}}}, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(issued.status, 200) << issued.raw;
    return issued.data();
  }
  static Reply put(const json& body, const std::string& token = owner) { return cloud->call("PUT", "/auto/mechanic-rates", dumpJson(body), token); }
  static json figures() {
    auto r = cloud->call("GET", "/auto/commission", "", owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  }
  // Gives null when the person has no row, so a comparison on a missing person fails instead of
  // matching.
  static json rowOf(const json& f, const std::string& id) {
    for (auto& i : f["items"]) if (i["contactId"] == id) return i;
    return json();
  }
};

// Follows one mechanic and one mason from their bills through the report to the settlements.
TEST_F(Commission, IsWorkedFromTheBillsThatNameThePersonAndWhatWasPaidOrSetOff) {
  auto raju = person("Raju Mechanic", "mechanic"), asha = person("Asha Mason", "mason");
  auto buyer = newContact("Walk-in Buyer")["id"].get<std::string>();
  ASSERT_EQ(put({{"contactId", raju}, {"rateBps", 250}}).status, 200);
  ASSERT_EQ(put({{"contactId", asha}, {"rateBps", 1000}}).status, 200);
  auto one = bill(buyer, {{"mechanicContactId", raju}});
  // The second bill has another quantity, so the sum cannot come out right by counting one bill
  // twice.
  auto two = bill(buyer, {{"mechanicContactId", raju}}, "3");
  auto three = bill(buyer, {{"masonContactId", asha}}, "1");
  bill(buyer, json::object());  // names nobody
  // Raju also buys for himself, on credit.
  auto own = bill(raju, json::object());

  auto f = figures();
  int64_t rajuSales = one["totalPaise"].get<int64_t>() - one["totalTaxPaise"].get<int64_t>() + two["totalPaise"].get<int64_t>() -
                      two["totalTaxPaise"].get<int64_t>();
  int64_t ashaSales = three["totalPaise"].get<int64_t>() - three["totalTaxPaise"].get<int64_t>();
  auto r = rowOf(f, raju), a = rowOf(f, asha);
  EXPECT_EQ(r["salesPaise"], rajuSales);
  EXPECT_EQ(r["returnsPaise"], 0);
  // The same rounding as the server's for amounts that are not negative: half the divisor is added
  // before the division.
  EXPECT_EQ(r["commissionPaise"], (rajuSales * 250 + 5000) / 10000);
  // Nothing is settled yet and every bill lies in the default range, so due and earned must agree.
  EXPECT_EQ(r["duePaise"], r["commissionPaise"]);
  // His own bill names no mechanic: it counts as a debt of his and adds nothing to his sales.
  EXPECT_EQ(r["owesPaise"], own["balanceDuePaise"]);
  EXPECT_EQ(a["commissionPaise"], (ashaSales * 1000 + 5000) / 10000);
  // The total covers each person with a rate, so this holds only while these two are the only
  // ones.
  EXPECT_EQ(f["totalCommissionPaise"], r["commissionPaise"].get<int64_t>() + a["commissionPaise"].get<int64_t>());
  // Items in name order; the board by sales after returns, before GST.
  EXPECT_EQ(f["items"][0]["name"], "Asha Mason");
  // The buyer is on every other bill but brought none of them, so he must not appear here.
  ASSERT_EQ(f["leaderboard"].size(), 2u);
  EXPECT_EQ(f["leaderboard"][0]["contactId"], rajuSales > ashaSales ? raju : asha);
  EXPECT_EQ(r["rank"], rajuSales > ashaSales ? 1 : 2);
  // A range without the bills earns nothing in it, while what is due stays.
  auto old = cloud->call("GET", "/auto/commission?from=2020-04-01&to=2020-04-30", "", owner).data();
  EXPECT_EQ(rowOf(old, raju)["commissionPaise"], 0);
  // What is due ignores the range and must not move with it.
  EXPECT_EQ(rowOf(old, raju)["duePaise"], r["duePaise"]);
  EXPECT_TRUE(old["leaderboard"].empty());

  // A payout lowers what is due; a set-off in his khata lowers both what is due and what he owes.
  ASSERT_EQ(cloud->post("/auto/commission/settle", {{"contactId", raju}, {"amountPaise", 100}, {"mode", "PAID"}, {"paymentSource", "UPI"}}, owner).status, 201);
  // This refused request must store nothing; the 150 checked below is 100 plus 50, so a stray
  // second 50 would show.
  EXPECT_EQ(cloud->post("/auto/commission/settle", {{"contactId", raju}, {"amountPaise", 50}, {"mode", "ADJUSTED"}, {"paymentSource", "CASH"}}, owner).status, 400);
  ASSERT_EQ(cloud->post("/auto/commission/settle", {{"contactId", raju}, {"amountPaise", 50}, {"mode", "ADJUSTED"}}, owner).status, 201);
  auto after = rowOf(figures(), raju);
  EXPECT_EQ(after["duePaise"], r["duePaise"].get<int64_t>() - 150);
  EXPECT_EQ(after["owesPaise"], r["owesPaise"].get<int64_t>() - 50);
  // One wrong field in each: an amount of 0, an unknown mode, an unknown payment source.
  for (json bad : {json{{"contactId", raju}, {"amountPaise", 0}, {"mode", "PAID"}}, json{{"contactId", raju}, {"amountPaise", 10}, {"mode", "GIFT"}},
                   json{{"contactId", raju}, {"amountPaise", 10}, {"mode", "PAID"}, {"paymentSource", "CHEQUE"}}})
    EXPECT_EQ(cloud->post("/auto/commission/settle", bad, owner).status, 400) << bad;
}

// Saves the same person's rate several times, then tries wrong values, a role without the right,
// and removal.
TEST_F(Commission, RatesAreOnePerPersonWithALimitTheBillingRuleReadsAndOnlyForThoseWhoMayChangeMoney) {
  auto raju = person("Ravi Garage", "mechanic");
  // Filters by person, so rates belonging to others do not disturb the count.
  auto mine = [&] {
    json out = json::array(), all = cloud->call("GET", "/auto/mechanic-rates", "", owner).data();
    for (auto& r : all["items"]) if (r["contactId"] == raju) out.push_back(r);
    return out;
  };
  ASSERT_EQ(put({{"contactId", raju}, {"rateBps", 250}, {"creditLimitPaise", 500000}}).status, 200);
  ASSERT_EQ(put({{"contactId", raju}, {"rateBps", 300}}).status, 200);  // the limit stays
  auto rates = mine();
  ASSERT_EQ(rates.size(), 1u);
  EXPECT_EQ(rates[0]["rateBps"], 300);
  EXPECT_EQ(rates[0]["creditLimitPaise"], 500000);
  // Read from the contact and not from the rate, to prove that the limit was copied over.
  EXPECT_EQ(cloud->call("GET", "/contacts/" + raju, "", owner).data()["creditLimitPaise"], 500000);
  ASSERT_EQ(put({{"contactId", raju}, {"rateBps", 300}, {"creditLimitPaise", nullptr}}).status, 200);
  EXPECT_TRUE(cloud->call("GET", "/contacts/" + raju, "", owner).data()["creditLimitPaise"].is_null());

  // The contact is a good one in each case, so the refusal must come from the rate or the limit:
  // just over the highest rate, a limit of 0, and a rate sent as text.
  for (json bad : {json{{"contactId", raju}, {"rateBps", 10001}}, json{{"contactId", raju}, {"rateBps", 100}, {"creditLimitPaise", 0}},
                   json{{"contactId", raju}, {"rateBps", "2.5"}}})
    EXPECT_EQ(put(bad).status, 400) << bad;
  // An unknown person gives 422, not 400: the body is well formed but names no customer.
  EXPECT_EQ(put({{"contactId", "ct_nobody"}, {"rateBps", 100}}).status, 422);

  EXPECT_EQ(put({{"contactId", raju}, {"rateBps", 100}}, staff).status, 403);
  EXPECT_EQ(cloud->call("GET", "/auto/commission", "", staff).status, 403);
  EXPECT_EQ(cloud->post("/auto/commission/settle", {{"contactId", raju}, {"amountPaise", 10}, {"mode", "PAID"}}, staff).status, 403);
  // The id read before the later save still works, because saving again keeps the same document.
  std::string id = rates[0]["id"];
  EXPECT_EQ(cloud->call("DELETE", "/auto/mechanic-rates/" + id, "", staff).status, 403);
  EXPECT_EQ(cloud->call("DELETE", "/auto/mechanic-rates/" + id, "", owner).status, 200);
  EXPECT_TRUE(mine().empty());
}
