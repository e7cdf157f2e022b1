// Suppliers' payables over real HTTP, worked out from the shop's own bills: what each supplier is
// owed with its ageing (due date, else credit days, else the bill date), the statement's history
// and due calendar, and the micro and small suppliers' bills near or past their limit.
#include "money.h"
#include "purchases_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Suppliers and bills are made through the API with dates counted from the server's own today, and
// the reports are then compared with sums worked out by hand. The helpers build on one another:
// vendor gives the id that billOf puts on a bill and payablesRow looks for. The first test runs
// one supplier through both the payables and the statement, so the two must agree; the second
// checks the legal limits and which roles may read.
class SupplierPayables : public Purchases {
 protected:
  // Taken from the app under test, so that both sides count days from the same clock.
  static std::string today() { return cloud->app().todayIst(); }
  static std::string daysAgo(int n) { return dayPlus(today(), -n); }
  // EXPECT is used because the fatal ASSERT macros cannot stand in a function that returns a
  // value.
  static std::string vendor(json body) {
    body["type"] = "VENDOR";
    auto r = cloud->post("/contacts", body, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"];
  }
  // A bill of one line of sugar at no GST, so its total is its value.
  static json billOf(const std::string& contact, const std::string& day, int64_t paise, const char* qty = "1", json extra = json::object()) {
    json b = {{"billDate", day}, {"vendorName", "ignored"}, {"lines", {line("pr_sugar", qty, paise, 0)}}};
    if (!contact.empty()) b["contactId"] = contact;
    // Merged last, so a test can replace any default, such as the supplier's name or the due date.
    b.update(extra);
    return saved(b);
  }
  // Gives null when the supplier has no row; callers check for an object before reading fields.
  static json payablesRow(const std::string& contactId) {
    auto rows = get("/purchases/suppliers/payables")["items"];
    for (auto& r : rows)
      if (r["contactId"] == contactId) return r;
    return json();
  }
};

TEST_F(SupplierPayables, WhatEachSupplierIsOwedByWhenItFallsDueAndItsStatement) {
  auto id = vendor({{"displayName", "Anand Packaging"}, {"paymentTermsDays", 30}, {"openingBalancePaise", -50000},
                    {"openingBalanceDate", daysAgo(60)}});
  auto a = billOf(id, daysAgo(50), 10000);                                           // due on day 30: 20 days ago
  // Leaves 6000 of the bill unpaid, which is already past due.
  ASSERT_EQ(pay(a["id"], {{"amountPaise", 4000}, {"mode", "CASH"}, {"paidAt", daysAgo(45)}}).status, 201);
  auto b = billOf(id, daysAgo(10), 20000, "1", {{"dueDate", dayPlus(today(), 3)}});  // due in 3 days
  auto c = billOf(id, daysAgo(5), 10000, "3");                                       // due in 25 days, 1 of 3 sent back
  ASSERT_EQ(receive(c["id"]).status, 200);
  // One of three at 10000 each goes back, so the bill of 30000 owes 20000.
  auto note = cloud->post("/debit-notes", {{"originalPurchaseBillId", c["id"]}, {"purchaseBillLineId", "ln_1"}, {"quantity", "1"},
                                           {"reason", "Torn bags"}, {"debitNoteDate", daysAgo(4)}}, owner).data();
  // The note must be issued as well as made, since the statement reads only issued notes.
  ASSERT_EQ(cloud->post("/debit-notes/" + note["id"].get<std::string>() + "/issue", json::object(), owner).status, 200);
  auto d = billOf(id, today(), 40000, "1", {{"dueDate", dayPlus(today(), 60)}});    // due later
  // Deleting withdraws the bill, so its 70000 must appear in no sum below.
  auto gone = billOf(id, daysAgo(3), 70000);
  ASSERT_EQ(cloud->call("DELETE", "/purchases/bills/" + gone["id"].get<std::string>(), "", owner).status, 200);
  billOf("", daysAgo(2), 5000, "1", {{"vendorName", "Roadside Carter"}});

  // Opening 500 and bills owing 60, 200, 200 and 400: 560 past due, 200 this week, 200 this month, 400 later.
  auto row = payablesRow(id);
  ASSERT_TRUE(row.is_object());
  EXPECT_EQ(row["vendorName"], "Anand Packaging");
  // 50000 opening + 6000 + 20000 + 20000 + 40000.
  EXPECT_EQ(row["payablePaise"], 136000);
  EXPECT_EQ(row["overduePaise"], 56000);
  EXPECT_EQ(row["paymentTermsDays"], 30);
  EXPECT_EQ(row["buckets"], (json{{"overdue", 56000}, {"week", 20000}, {"month", 20000}, {"later", 40000}}));
  EXPECT_EQ(row["billCount"], 4) << "the withdrawn bill counts nowhere";
  bool byName = false;
  auto rows = get("/purchases/suppliers/payables")["items"];
  for (auto& r : rows)
    byName = byName || (r["contactId"].is_null() && r["vendorName"] == "Roadside Carter" && r["payablePaise"] == 5000);
  EXPECT_TRUE(byName) << "a bill typed with only a name has a row of its own";

  auto s = get("/purchases/suppliers/" + id + "/statement");
  // Billed is 10000 + 20000 + 30000 + 40000: full bill totals, before the payment and the return
  // and without the opening balance.
  EXPECT_EQ(s["totals"], (json{{"payablePaise", 136000}, {"overduePayablePaise", 56000}, {"dueSoonPayablePaise", 20000},
                               {"billedPaise", 100000}, {"paidPaise", 4000}}));
  EXPECT_EQ(s["creditDays"], 30);
  EXPECT_EQ(s["dueCalendar"]["buckets"], row["buckets"]);
  json calendar = json::array();
  for (auto& day : s["dueCalendar"]["days"]) calendar.push_back({day["daysFromToday"], day["totalPaise"]});
  // The first day holds 6000, not 56000, because the opening balance is kept out of the calendar.
  // The third falls 25 days ahead: 30 credit days less the 5 gone by.
  EXPECT_EQ(calendar, json::parse("[[-20,6000],[3,20000],[25,20000],[60,40000]]"));
  json history = json::array();
  for (auto& l : s["lines"]) history.push_back({l["kind"], l["billedPaise"], l["settledPaise"], l["balancePaise"]});
  // The last running balance comes to the same 136000 as the payable, reached by adding bills and
  // taking off settlements.
  EXPECT_EQ(history, json::parse(R"([["opening",50000,0,50000],["bill",10000,0,60000],["payment",0,4000,56000],["bill",20000,0,76000],
    ["bill",30000,0,106000],["return",0,10000,96000],["bill",40000,0,136000]])"));
  ASSERT_EQ(s["bills"].size(), 4u);
  EXPECT_EQ(s["bills"][0]["dueDate"], daysAgo(20)) << "the bill date and the credit days";
  EXPECT_EQ(s["bills"][2]["payablePaise"], 20000);

  EXPECT_EQ(cloud->call("GET", "/purchases/suppliers/ct_mehta/statement", "", owner).status, 404) << "a customer has no supplier statement";
  auto meera = cloud->login("meera@sanjivani-medical.example");
  // For a login outside this shop the supplier does not exist, and its own list is empty.
  EXPECT_EQ(cloud->call("GET", "/purchases/suppliers/" + id + "/statement", "", meera).status, 404);
  EXPECT_TRUE(cloud->call("GET", "/purchases/suppliers/payables", "", meera).data()["items"].empty());
}

// A micro or small supplier is paid within the agreed days up to 45, or 15 when none were agreed:
// bills within a week of that day, or past it, are listed, the latest first.
TEST_F(SupplierPayables, SmallSuppliersBillsNearOrPastTheirLimit) {
  auto micro = vendor({{"displayName", "Kutch Salt Works"}, {"msmeType", "MICRO"}, {"paymentTermsDays", 60}});
  auto small = vendor({{"displayName", "Bhavnagar Twine"}, {"msmeType", "SMALL"}});
  auto medium = vendor({{"displayName", "Gujarat Poly"}, {"msmeType", "MEDIUM"}});
  // Held to 45 days, these two have -5 and 5 days left.
  auto late = billOf(micro, daysAgo(50), 10000), soon = billOf(micro, daysAgo(40), 20000);
  // 35 days remain, more than the week of warning, so this one must stay off the list.
  billOf(micro, daysAgo(10), 30000);
  // Old enough to be late, but paid in full, which takes it off the list.
  auto paid = billOf(micro, daysAgo(50), 40000);
  ASSERT_EQ(pay(paid["id"], {{"amountPaise", 40000}, {"mode", "UPI"}}).status, 201);
  auto unagreed = billOf(small, daysAgo(22), 50000);
  // Far past either limit, yet a medium supplier is not covered.
  billOf(medium, daysAgo(90), 60000);

  auto due = get("/purchases/suppliers/msme-due");
  EXPECT_EQ(due["count"], 3);
  ASSERT_EQ(due["items"].size(), 3u);
  // First because -7 is below -5. The whole row is compared, with 22 days used of 15 and the last
  // day a week ago.
  EXPECT_EQ(due["items"][0], (json{{"id", unagreed["id"]}, {"contactId", small}, {"supplierName", "Bhavnagar Twine"}, {"billNumber", nullptr},
                                   {"payablePaise", 50000}, {"level", "late"}, {"daysLeft", -7}, {"daysUsed", 22}, {"limitDays", 15},
                                   {"lastDay", daysAgo(7)}}));
  EXPECT_EQ(due["items"][1]["id"], late["id"]);
  EXPECT_EQ(due["items"][1]["limitDays"], 45) << "60 agreed days are held to 45";
  EXPECT_EQ(due["items"][1]["daysLeft"], -5);
  EXPECT_EQ(due["items"][2]["id"], soon["id"]);
  EXPECT_EQ(due["items"][2]["level"], "soon");
  EXPECT_EQ(due["items"][2]["daysLeft"], 5);

  // The two roles that read get 200 on both lists; the other two must be refused, not given empty
  // lists.
  for (auto role : {"viewer", "ca", "staff", "captain"}) {
    SCOPED_TRACE(role);
    staffRole(role);
    bool reads = std::string(role) == "viewer" || std::string(role) == "ca";
    for (auto path : {"/purchases/suppliers/msme-due", "/purchases/suppliers/payables"})
      EXPECT_EQ(cloud->call("GET", path, "", staff).status, reads ? 200 : 403) << path;
  }
  // The loop ends with the captain role in force, so the staff role is put back.
  staffRole("staff");
}

}  // namespace
