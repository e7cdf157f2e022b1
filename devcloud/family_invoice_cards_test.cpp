// The cards beside one bill: its order's advance, the payment link, the instalment plan and the
// eye-test visits.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {
// Creates the bill as a draft and issues it in a second call, then hands back its id. A null
// tradeFields is left out of the body altogether, so the bill is one that never had the key. The
// checks are EXPECT because gtest's ASSERT macros return void and cannot stand in a function that
// returns a value.
std::string issuedBill(Cloud& cloud, const std::string& token, json tradeFields = nullptr, const std::string& quantity = "2") {
  json body = {{"contactId", "ct_mehta"}, {"lines", {{{"productId", "pr_sugar"}, {"quantity", quantity}}}}};
  if (!tradeFields.is_null()) body["tradeFields"] = tradeFields;
  auto made = cloud.post("/invoices", body, token);
  EXPECT_EQ(made.status, 201) << made.raw;
  std::string id = made.data()["id"];
  EXPECT_EQ(cloud.post("/invoices/" + id + "/issue", json::object(), token).status, 200);
  return id;
}
// Returns the data part of a reply that must be 200. The path goes into the failure text, since
// many tests read through this one helper.
json get(Cloud& cloud, const std::string& path, const std::string& token) {
  auto r = cloud.call("GET", path, "", token);
  EXPECT_EQ(r.status, 200) << path << " " << r.raw;
  return r.data();
}
// Records a cash payment and sets all of it against one bill, then reads the bill again, so the
// balance returned is the one the server holds and not one worked out here.
int64_t pay(Cloud& cloud, const std::string& token, const std::string& invoiceId, int64_t amount) {
  auto p = cloud.post("/payments", {{"source", "CASH"}, {"amountPaise", amount}, {"contactId", "ct_mehta"}}, token);
  EXPECT_EQ(p.status, 201) << p.raw;
  auto a = cloud.post("/payments/" + p.data()["id"].get<std::string>() + "/allocate",
                      {{"allocations", {{{"invoiceId", invoiceId}, {"amountPaise", amount}}}}}, token);
  EXPECT_EQ(a.status, 200) << a.raw;
  return get(cloud, "/invoices/" + invoiceId, token)["balanceDuePaise"].get<int64_t>();
}
}  // namespace

TEST_F(Devcloud, ABillShowsTheAdvanceItsOrderStillHoldsUntilItIsPutAgainstTheBill) {
  auto ct = newContact("Order Customer")["id"].get<std::string>();
  // The price includes tax, so a unit of tea adds exactly its 14000 paise to the total and the
  // sums below need no GST worked in.
  json order = {{"kind", "SALE_ORDER"}, {"contactId", ct},
                {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}, {"priceIncludesTax", true}}}}};
  std::string so = cloud->post("/sales-orders", order, owner).data()["id"];
  // The advance of 60000 is far above the one-unit order of 14000, so a part is still held after
  // the order becomes a bill.
  ASSERT_EQ(cloud->post("/sales-orders/" + so + "/advance", {{"amountPaise", 60000}, {"source", "CASH"}}, owner).status, 201);
  std::string inv = cloud->post("/sales-orders/" + so + "/convert-to-invoice", json::object(), owner).data()["invoiceId"];
  // The ₹140 draft took ₹140; the clerk adds to the bill, so ₹460 held can now go against it.
  auto edit = cloud->call("PATCH", "/invoices/" + inv,
                          dumpJson({{"lines", {{{"productId", "pr_tea"}, {"quantity", "5"}, {"priceIncludesTax", true}}}}}), owner);
  ASSERT_EQ(edit.status, 200) << edit.raw;
  ASSERT_EQ(cloud->post("/invoices/" + inv + "/issue", json::object(), owner).status, 200);

  auto advance = get(*cloud, "/invoices/" + inv + "/advance", owner)["advance"];
  ASSERT_TRUE(advance.is_object()) << advance;
  EXPECT_EQ(advance["sourceType"], "SALES_ORDER");
  EXPECT_EQ(advance["sourceId"], so);
  // 60000 taken less the 14000 the draft used at conversion.
  EXPECT_EQ(advance["heldPaise"], 46000);

  ASSERT_EQ(cloud->post("/sales-orders/" + so + "/apply-advance", json::object(), owner).status, 200);
  // Five units come to 70000. The conversion paid 14000 and this call the other 46000, which
  // leaves 10000 due.
  EXPECT_EQ(get(*cloud, "/invoices/" + inv, owner)["balanceDuePaise"], 70000 - 14000 - 46000);
  EXPECT_TRUE(get(*cloud, "/invoices/" + inv + "/advance", owner)["advance"].is_null());
  // A bill made without an order has none to show.
  EXPECT_TRUE(get(*cloud, "/invoices/" + issuedBill(*cloud, owner) + "/advance", owner)["advance"].is_null());
}

TEST_F(Devcloud, APaymentLinkIsRecordedOnLoopbackOneLiveAtATimeAndTurnsPaidWithTheBill) {
  std::string id = issuedBill(*cloud, owner);
  EXPECT_TRUE(get(*cloud, "/payment-links/invoices/" + id, owner)["link"].is_null());
  // Read from the server, so the test does not depend on the price or GST rate of the seeded item.
  int64_t balance = get(*cloud, "/invoices/" + id, owner)["balanceDuePaise"];

  auto first = cloud->post("/payment-links/invoices/" + id, json::object(), owner);
  ASSERT_EQ(first.status, 201) << first.raw;
  // A link asked for without an amount is for the whole balance.
  EXPECT_EQ(first.data()["amountPaise"], balance);
  EXPECT_EQ(first.data()["status"], "ACTIVE");
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
  // port open.
  EXPECT_EQ(first.data()["url"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u) << first.data()["url"];

  // Refused: more than is due, nothing, and a draft bill.
  EXPECT_EQ(cloud->post("/payment-links/invoices/" + id, {{"amountPaise", balance + 1}}, owner).code(), "FIELD_VALUE");
  EXPECT_EQ(cloud->post("/payment-links/invoices/" + id, {{"amountPaise", 0}}, owner).code(), "FIELD_VALUE");
  std::string draft = cloud->post("/invoices", {{"contactId", "ct_mehta"}, {"lines", {{{"productId", "pr_sugar"}, {"quantity", "1"}}}}}, owner)
                          .data()["id"];
  EXPECT_EQ(cloud->post("/payment-links/invoices/" + draft, json::object(), owner).code(), "INVOICE_NOT_ISSUED");

  // A second link stops the first; the bill shows the new one.
  auto second = cloud->post("/payment-links/invoices/" + id, {{"amountPaise", 1000}}, owner).data();
  // Refresh is used to read the first link's state after the second was made.
  EXPECT_EQ(cloud->post("/payment-links/" + first.data()["id"].get<std::string>() + "/refresh", json::object(), owner).data()["status"],
            "CANCELLED");
  EXPECT_EQ(get(*cloud, "/payment-links/invoices/" + id, owner)["link"]["id"], second["id"]);

  // The bill is settled in cash and the live link was for 1000 paise only, so the PAID that
  // follows comes from the bill's balance reaching zero.
  ASSERT_EQ(pay(*cloud, owner, id, balance), 0);
  std::string sid = second["id"];
  EXPECT_EQ(cloud->post("/payment-links/" + sid + "/refresh", json::object(), owner).data()["status"], "PAID");
  // Once paid, a link can no longer be cancelled, and a bill with nothing due gets no new one.
  EXPECT_EQ(cloud->post("/payment-links/" + sid + "/cancel", json::object(), owner).code(), "LINK_PAID");
  EXPECT_EQ(cloud->post("/payment-links/invoices/" + id, json::object(), owner).code(), "NOTHING_DUE");
}

TEST_F(Devcloud, ABillsInstalmentPlanSplitsItsTotalMonthByMonthAndFillsWhatWasPaidInOrder) {
  // No plan, and plans the trade field does not allow, give no rows.
  for (json tf : {json(nullptr), json{{"instalments", "1"}}, json{{"instalments", "x"}}, json{{"instalments", 30}}}) {
    // The helper still expects 201 and 200 here: a plan value that cannot be used does not stop
    // the bill from being made and issued.
    auto id = issuedBill(*cloud, owner, tf);
    EXPECT_TRUE(get(*cloud, "/instalments/invoice/" + id, owner)["items"].empty()) << tf;
  }
  // The far-off year keeps the unpaid rows from falling overdue. Starting on the 31st tests short
  // months: February gives the 28th and March returns to the 31st, so a due day is counted from
  // the first date and not from the row before it.
  auto id = issuedBill(*cloud, owner, {{"instalments", "3"}, {"firstInstalmentOn", "2099-01-31"}}, "7");
  auto bill = get(*cloud, "/invoices/" + id, owner);
  int64_t total = bill["totalPaise"];
  // Whole paise only. What the division leaves over belongs to the last row: a total of 1000 would
  // split into 333, 333 and 334.
  int64_t part = total / 3;
  // One paisa more than the first instalment, so a single payment produces a paid, a part-paid and
  // an untouched row.
  pay(*cloud, owner, id, part + 1);
  auto plan = get(*cloud, "/instalments/invoice/" + id, owner);
  ASSERT_EQ(plan["items"].size(), 3u);
  const struct { const char* due; int64_t amount, paid; const char* status; } rows[] = {
      {"2099-01-31", part, part, "PAID"}, {"2099-02-28", part, 1, "PART_PAID"}, {"2099-03-31", total - 2 * part, 0, "DUE"}};
  for (size_t i = 0; i < 3; ++i) {
    auto& r = plan["items"][i];
    EXPECT_EQ(r["seq"], i + 1);
    EXPECT_EQ(r["dueOn"], std::string(rows[i].due));
    EXPECT_EQ(r["amountPaise"], rows[i].amount);
    EXPECT_EQ(r["paidPaise"], rows[i].paid);
    EXPECT_EQ(r["status"], std::string(rows[i].status));
  }
}

TEST_F(Devcloud, AnEyeTestVisitLinksToOneBillAndIsListedForItsCustomer) {
  std::string bill = issuedBill(*cloud, owner);
  EXPECT_TRUE(get(*cloud, "/optical/visits/invoice/" + bill, owner)["visit"].is_null());
  json rx = {{"rxRightSph", "-1.25"}, {"rxLeftSph", "-1.00"}};
  // An empty prescription is refused even for a customer who exists, while an unknown customer
  // gives 404 with a good one.
  EXPECT_EQ(cloud->post("/optical/visits/customer/ct_mehta", {{"rx", json::object()}}, owner).code(), "FIELD_VALUE");
  EXPECT_EQ(cloud->post("/optical/visits/customer/ct_nobody", {{"rx", rx}}, owner).status, 404);
  auto a = cloud->post("/optical/visits/customer/ct_mehta", {{"visitedOn", "2026-12-01"}, {"rx", rx}, {"testedBy", " Dr Shah "}}, owner);
  ASSERT_EQ(a.status, 201) << a.raw;
  // Blanks around the tester's name are trimmed before it is stored. The next visit leaves the
  // name out, which is allowed.
  EXPECT_EQ(a.data()["testedBy"], "Dr Shah");
  std::string b = cloud->post("/optical/visits/customer/ct_mehta", {{"visitedOn", "2026-12-05"}, {"rx", rx}}, owner).data()["id"];
  auto list = get(*cloud, "/optical/visits/customer/ct_mehta", owner)["items"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], b);  // newest first

  std::string aid = a.data()["id"];
  // The bill id is taken as json so that a test can pass nullptr, which is sent as a JSON null and
  // unlinks the visit.
  auto put = [&](const std::string& visit, json invoiceId) {
    return cloud->call("PUT", "/optical/visits/" + visit + "/invoice", dumpJson({{"invoiceId", invoiceId}}), owner);
  };
  ASSERT_EQ(put(aid, bill).status, 200);
  auto linked = get(*cloud, "/optical/visits/invoice/" + bill, owner)["visit"];
  EXPECT_EQ(linked["id"], aid);
  // The visit carries the number of its bill as well as the link.
  EXPECT_EQ(linked["invoiceNumber"], get(*cloud, "/invoices/" + bill, owner)["invoiceNumber"]);
  // Linking the other visit lets go of the first; unlinking leaves the bill with none.
  ASSERT_EQ(put(b, bill).status, 200);
  EXPECT_EQ(get(*cloud, "/optical/visits/invoice/" + bill, owner)["visit"]["id"], b);
  ASSERT_EQ(put(b, nullptr).status, 200);
  EXPECT_TRUE(get(*cloud, "/optical/visits/invoice/" + bill, owner)["visit"].is_null());
  EXPECT_EQ(put(aid, "inv_nobody").status, 404);

  EXPECT_EQ(cloud->call("DELETE", "/optical/visits/" + aid, "", owner).status, 200);
  // Two visits were recorded and one deleted, so the other must still be listed.
  EXPECT_EQ(get(*cloud, "/optical/visits/customer/ct_mehta", owner)["items"].size(), 1u);
}
