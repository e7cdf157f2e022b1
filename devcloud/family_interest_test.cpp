// Interest on overdue bills, worked by hand: a bill of ₹400 (20 waters) due 10 days before the day
// asked owes 400 × 18 % × 10 ÷ 365 = ₹1.97 at the shop's rate; one due the day before owes 20 p; one
// due on the day is not overdue. A customer's own rate takes the shop's place; rates stop at 60 %.
#include "financials.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Runs the overdue-interest routes against the test server with real bills, payments and roles,
// and compares the replies with figures worked out by hand. The helpers issue a bill a chosen
// number of days late, fetch the report and pick one customer out of it. Each test makes its own
// customers, so bills from other tests do not disturb its figures. The shop's rate is shared by
// them all, so a test that changes it puts it back or sets what it needs.
class Interest : public Devcloud {
 protected:
  // Taken from the server's own clock, so the days late agree with what the routes count.
  static std::string asOf() { return cloud->app().todayIst(); }
  static std::string daysBefore(int n) { return dayOfNumber(dayNumber(asOf()) - n); }
  static json billDue(const std::string& contactId, int daysLate) {
    std::string due = daysBefore(daysLate);
    // The invoice date equals the due date, so a bill can be made already late.
    auto d = cloud->post("/invoices", {{"contactId", contactId}, {"invoiceDate", due}, {"dueDate", due},
                                        {"lines", {{{"productId", "pr_water"}, {"quantity", "20"}}}}}, owner);
    EXPECT_EQ(d.status, 201) << d.raw;
    auto i = cloud->post("/invoices/" + d.data()["id"].get<std::string>() + "/issue", json::object(), owner);
    EXPECT_EQ(i.status, 200) << i.raw;
    // The interest figures in these tests rest on this balance, so a change in the product's price
    // or tax stops here first.
    EXPECT_EQ(i.data()["balanceDuePaise"], 40000);
    return i.data();
  }
  static json overdue(const std::string& token = owner) {
    auto r = cloud->call("GET", "/accounting/interest-overdue?asOf=" + asOf(), "", token);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data();
  }
  static json partyOf(const json& reply, const std::string& contactId) {
    for (auto& p : reply["parties"]) if (p["contactId"] == contactId) return p;
    // A customer missing from the report comes back as null, which callers can tell from a found
    // one with is_object.
    return json();
  }
  static Reply put(const std::string& path, const json& body, const std::string& token = owner) {
    return cloud->call("PUT", path, dumpJson(body), token);
  }
};

TEST_F(Interest, SimpleInterestFromTheDayAfterDueAndNothingOnABillDueToday) {
  auto ct = newContact("Late Lalit");
  std::string cid = ct["id"];
  // One bill well past due, one just past the boundary and one exactly on it.
  auto ten = billDue(cid, 10), one = billDue(cid, 1), today = billDue(cid, 0);
  auto reply = overdue();
  EXPECT_EQ(reply["defaultRateBps"], 1800);
  auto p = partyOf(reply, cid);
  ASSERT_TRUE(p.is_object()) << reply.dump();
  EXPECT_EQ(p["partyName"], "Late Lalit");
  EXPECT_EQ(p["rateSource"], "business");
  EXPECT_EQ(p["rateBps"], 1800);
  ASSERT_EQ(p["invoices"].size(), 2u) << "the bill due today is not overdue";
  // Bills come oldest due first, so the ten-day bill is at index 0 and the one-day bill at index
  // 1.
  EXPECT_EQ(p["invoices"][0]["invoiceId"], ten["id"]);
  EXPECT_EQ(p["invoices"][0]["daysOverdue"], 10);
  EXPECT_EQ(p["invoices"][0]["interestPaise"], 197);  // 40,000 × 1,800 × 10 ÷ 3,650,000 = 197.26
  EXPECT_EQ(p["invoices"][1]["daysOverdue"], 1);
  EXPECT_EQ(p["invoices"][1]["interestPaise"], 20);   // 19.73
  // Two bills of 40,000; the one due today adds nothing to the outstanding sum.
  EXPECT_EQ(p["outstandingPaise"], 80000);
  EXPECT_EQ(p["interestPaise"], 217);

  // On the day after, the bill due today is a day late.
  auto later = cloud->call("GET", "/accounting/interest-overdue?asOf=" + dayOfNumber(dayNumber(asOf()) + 1), "", owner).data();
  // The day asked moves, not the clock: one day ahead, the bill due today has one day late and
  // joins the other two.
  EXPECT_EQ(partyOf(later, cid)["invoices"].size(), 3u);

  // The customer's own rate, then back to the shop's.
  ASSERT_EQ(put("/accounting/interest-overdue/parties/" + cid, {{"rateBps", 2400}}).status, 200);
  p = partyOf(overdue(), cid);
  EXPECT_EQ(p["rateSource"], "party");
  // 40,000 × 2,400 × 10 ÷ 3,650,000.
  EXPECT_EQ(p["invoices"][0]["interestPaise"], 263);  // 263.01
  // Null deletes the customer's rate; the next line checks that the shop's rate is back, not a
  // rate of 0.
  ASSERT_EQ(put("/accounting/interest-overdue/parties/" + cid, {{"rateBps", nullptr}}).status, 200);
  EXPECT_EQ(partyOf(overdue(), cid)["rateSource"], "business");

  // A paid bill owes no interest.
  auto pay = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", 40000}, {"contactId", cid}}, owner);
  ASSERT_EQ(pay.status, 201) << pay.raw;
  // The payment must be allocated to the bill to bring its balance to 0.
  ASSERT_EQ(cloud->post("/payments/" + pay.data()["id"].get<std::string>() + "/allocate",
                        {{"allocations", {{{"invoiceId", ten["id"]}, {"amountPaise", 40000}}}}}, owner).status, 200);
  // The ten-day bill is paid and today's is not late yet, which leaves the one-day bill.
  EXPECT_EQ(partyOf(overdue(), cid)["invoices"].size(), 1u);
}

TEST_F(Interest, RatesStopAtSixtyPercentAndOnlyTheBooksRolesSetThem) {
  auto ct = newContact("Rate Rekha");
  std::string cid = ct["id"];
  // Both rate setters share the same limits, so the same checks run on each path with its own
  // field name.
  for (auto [path, field] : {std::pair{std::string("/accounting/interest-overdue/settings"), "defaultRateBps"},
                             {"/accounting/interest-overdue/parties/" + cid, "rateBps"}}) {
    // 6,000 is the highest rate accepted and 6,001 the first refused, which pins the limit on both
    // sides.
    EXPECT_EQ(put(path, {{field, 6000}}).status, 200) << path;
    auto high = put(path, {{field, 6001}});
    EXPECT_EQ(high.status, 422) << path;
    EXPECT_EQ(high.body.value("error", ""), "The rate can be at most 60% a year.");
    EXPECT_EQ(put(path, {{field, -1}}).status, 400);
    // A number sent as text is refused, not converted.
    EXPECT_EQ(put(path, {{field, "18"}}).status, 400);
    // The rate itself is valid here, so the 403 can only come from the role.
    EXPECT_EQ(put(path, {{field, 1200}}, staff).status, 403);
  }
  // The shop must always have a rate, so null is refused here although a customer's rate accepts
  // it.
  EXPECT_EQ(put("/accounting/interest-overdue/settings", {{"defaultRateBps", nullptr}}).status, 400);
  EXPECT_EQ(put("/accounting/interest-overdue/parties/ct_nobody", {{"rateBps", 100}}).status, 404);
  // The 6,000 saved in the loop is still there, so none of the refused requests changed it.
  EXPECT_EQ(overdue()["defaultRateBps"], 6000);
  // Puts the shop's rate back, as other tests count on 1,800.
  EXPECT_EQ(put("/accounting/interest-overdue/settings", {{"defaultRateBps", 1800}}).status, 200);
  EXPECT_EQ(cloud->call("GET", "/accounting/interest-overdue", "", staff).status, 403);
  // Ten characters long like a proper day, so a check of the length alone would let it through.
  EXPECT_EQ(cloud->call("GET", "/accounting/interest-overdue?asOf=17-12-2026", "", owner).status, 400);
}

TEST_F(Interest, ABillsInterestBecomesADraftDebitNoteTaxedAtItsRate) {
  // Set here so the result does not depend on which test ran before.
  ASSERT_EQ(put("/accounting/interest-overdue/settings", {{"defaultRateBps", 1800}}).status, 200);
  auto ct = newContact("Note Naveen");
  auto bill = billDue(ct["id"], 10);
  auto made = cloud->post("/accounting/interest-overdue/debit-note", {{"invoiceId", bill["id"]}, {"asOf", asOf()}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto note = made.data();
  EXPECT_EQ(note["status"], "DRAFT");
  EXPECT_EQ(note["originalInvoiceId"], bill["id"]);
  // The whole 197 paise of interest lands on the bill's single line, before tax.
  EXPECT_EQ(note["taxableAmountPaise"], 197);
  // 9.85 paise, rounded to 10.
  EXPECT_EQ(note["totalTaxPaise"], 10);  // 5 % of 1.97
  EXPECT_EQ(note["totalPaise"], 207);
  EXPECT_NE(note["reason"].get<std::string>().find("10 days late at 18% a year"), std::string::npos) << note["reason"];
  auto read = cloud->call("GET", "/sales-debit-notes/" + note["id"].get<std::string>(), "", owner);
  EXPECT_EQ(read.status, 200);
  // Making the draft must leave the original bill's balance as it was.
  EXPECT_EQ(cloud->call("GET", "/invoices/" + bill["id"].get<std::string>(), "", owner).data()["balanceDuePaise"], 40000)
      << "a draft charges nothing";

  // Due on the day asked means 0 days late, so there is no interest and no note.
  auto notDue = billDue(ct["id"], 0);
  auto none = cloud->post("/accounting/interest-overdue/debit-note", {{"invoiceId", notDue["id"]}, {"asOf", asOf()}}, owner);
  EXPECT_EQ(none.status, 422);
  EXPECT_EQ(none.code(), "NO_INTEREST");
  EXPECT_EQ(cloud->post("/accounting/interest-overdue/debit-note", {{"invoiceId", bill["id"]}}, staff).status, 403);
}

}  // namespace
