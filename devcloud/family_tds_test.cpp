// Tax at source as the stand-in adds it up: TDS on payments in, TCS on bills, the quarter's TCS
// return and the Form 16A certificates set against the books.
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Its own cloud, so records of other suites are not in its sums.
struct TaxCloud : Devcloud {
  // Makes and issues a bill of one line taxed at 0% GST, so the amount TCS is counted on is just
  // the price given. At 100 basis points a price of 1000000 paise carries 10000 of TCS. The checks
  // are EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
  static std::string billWithTcs(const std::string& contact, const char* day, int64_t pricePaise) {
    auto body = draft(contact, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", pricePaise}, {"gstRateBps", 0}}});
    body["invoiceDate"] = day;
    body["tcsRateBps"] = 100;
    body["tcsSection"] = "206C(1)";
    auto made = cloud->post("/invoices", body, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    std::string id = made.data()["id"];
    EXPECT_EQ(cloud->post("/invoices/" + id + "/issue", json::object(), owner).status, 200);
    return id;
  }
  // Expects a 200 and hands back the data part, so the refusals tested below go through
  // cloud->call instead, where the status can be read.
  static json get(const std::string& path, const std::string& token = owner) {
    auto r = cloud->call("GET", path, "", token);
    EXPECT_EQ(r.status, 200) << path << " " << r.raw;
    return r.data();
  }
};

// Gives null when the section is not in the reply; the caller tests is_object() first, so a
// missing section fails with the whole reply printed.
json sectionOf(const json& reply, const std::string& code) {
  for (auto& s : reply["sections"]) if (s["section"] == code) return s;
  return nullptr;
}

}  // namespace

TEST_F(TaxCloud, TdsOnPaymentsInIsCountedBySectionAndACancelledPaymentDropsOut) {
  std::string cid = newContact("Kothari Exports")["id"];
  // Every payment made here has the same contact and section, so the ones counted must fall
  // together into one party row under 194J.
  auto pay = [&](int64_t amount, int64_t tds, const char* day) {
    auto r = cloud->post("/payments", {{"source", "BANK"}, {"amountPaise", amount}, {"contactId", cid}, {"tdsPaise", tds}, {"tdsSection", "194J"},
                                       {"receivedAt", day}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"].get<std::string>();
  };
  pay(100000, 10000, "2026-10-10");
  pay(50000, 5000, "2026-11-02");
  // This payment lies inside the dates asked, so only its cancelling can keep it out. Were it
  // still counted, the TDS would be 22000 and the gross 220000.
  std::string dropped = pay(70000, 7000, "2026-11-03");
  ASSERT_EQ(cloud->post("/payments/" + dropped + "/cancel", {{"reason", "Entered twice"}}, owner).status, 200);
  pay(30000, 3000, "2026-06-01");  // before the dates asked

  auto r = get("/accounting/tds?direction=receivable&from=2026-10-01&to=2026-12-31");
  auto s = sectionOf(r, "194J");
  ASSERT_TRUE(s.is_object()) << r.dump();
  // 10000 of October and 5000 of November; the gross is 100000 + 50000 in the same way.
  EXPECT_EQ(s["tdsPaise"], 15000);
  EXPECT_EQ(s["grossPaise"], 150000);
  ASSERT_EQ(s["parties"].size(), 1u);
  EXPECT_EQ(s["parties"][0]["partyName"], "Kothari Exports");
  EXPECT_EQ(s["parties"][0]["count"], 2);
  EXPECT_EQ(s["parties"][0]["contactId"], cid);
  EXPECT_EQ(r["available"], true);

  // Three refusals: a role that may not read the books gets 403, while a direction that does not
  // exist and a month 13 are both 400.
  EXPECT_EQ(cloud->call("GET", "/accounting/tds?direction=receivable", "", staff).status, 403);
  EXPECT_EQ(cloud->call("GET", "/accounting/tds?direction=sideways", "", owner).status, 400);
  EXPECT_EQ(cloud->call("GET", "/accounting/tds?direction=receivable&from=2026-13-01", "", owner).status, 400);
  EXPECT_TRUE(get("/accounting/tds?direction=payable&from=2026-10-01&to=2026-12-31")["declarations"].is_array());
}

TEST_F(TaxCloud, TheTcsReturnOfAQuarterListsEachBillWithThePanAndTheDaysToPayAndFileBy) {
  // The PAN is the third to twelfth characters of a GSTIN: 24 AACFS7712J 1Z6 holds AACFS7712J. The
  // return is expected to take it from there, as no PAN is sent.
  auto withGstin = cloud->post("/contacts", {{"displayName", "Sharma Metals"}, {"type", "CUSTOMER"}, {"gstin", "24AACFS7712J1Z6"}}, owner).data();
  std::string noPan = newContact("Walk Steel")["id"];
  billWithTcs(withGstin["id"], "2026-10-05", 1000000);
  billWithTcs(noPan, "2026-11-20", 2000000);
  billWithTcs(noPan, "2026-07-20", 500000);  // the quarter before

  // Q3 is October to December, counted from April, so the bills of 5 October and 20 November are
  // in and the one of 20 July is out.
  auto r = get("/accounting/tcs-return?period=2026-Q3");
  ASSERT_EQ(r["rows"].size(), 2u) << r.dump();
  auto first = r["rows"][0];
  EXPECT_EQ(first["date"], "2026-10-05");
  EXPECT_EQ(first["partyName"], "Sharma Metals");
  EXPECT_EQ(first["pan"], "AACFS7712J");
  EXPECT_EQ(first["section"], "206C(1)");
  EXPECT_EQ(first["grossPaise"], 1000000);
  EXPECT_EQ(first["tcsPaise"], 10000);
  // TCS is due on the 7th of the month after the bill: October's on 7 November, November's on 7
  // December.
  EXPECT_EQ(first["depositDueOn"], "2026-11-07");
  EXPECT_TRUE(first["reference"].is_string());
  EXPECT_TRUE(r["rows"][1]["pan"].is_null());
  EXPECT_EQ(r["rows"][1]["depositDueOn"], "2026-12-07");
  // 1000000 + 2000000 gross at 1% gives 30000; withoutPan counts the one row whose contact has no
  // GSTIN to read a PAN from.
  EXPECT_EQ(r["totals"], json({{"grossPaise", 3000000}, {"tcsPaise", 30000}, {"withoutPan", 1}}));
  EXPECT_EQ(r["filingDueOn"], "2027-01-15");
  // December has no bill and so no entry, which leaves two months for a quarter of three.
  ASSERT_EQ(r["months"].size(), 2u);
  EXPECT_EQ(r["months"][1], json({{"month", "2026-11"}, {"depositDueOn", "2026-12-07"}, {"tcsPaise", 20000}}));
  // The last quarter is filed by 15 May, not by the 15th of the month after the quarter as Q3 is
  // on 15 January.
  EXPECT_EQ(get("/accounting/tcs-return?period=2026-Q4")["filingDueOn"], "2027-05-15");
  EXPECT_EQ(cloud->call("GET", "/accounting/tcs-return?period=2026-Q5", "", owner).status, 400);

  auto collected = get("/accounting/tcs?direction=collected&from=2026-10-01&to=2026-12-31");
  // The TCS reply carries its sums under the same totalTds names as the TDS one.
  EXPECT_EQ(collected["totalTdsPaise"], 30000);
  EXPECT_EQ(collected["totalGrossPaise"], 3000000);
  EXPECT_EQ(get("/accounting/tcs?direction=paid&from=2026-10-01&to=2026-12-31")["totalTdsPaise"], 0);
}

TEST_F(TaxCloud, ACertificateIsSetAgainstTheBooksOfItsQuarterAndOnlyBookKeepersChangeIt) {
  std::string cid = newContact("Rathod Infra")["id"];
  // 10 August lies in July to September, which is why the line below is expected in quarter 2.
  ASSERT_EQ(cloud->post("/payments", {{"source", "BANK"}, {"amountPaise", 200000}, {"contactId", cid}, {"tdsPaise", 4000}, {"tdsSection", "194C"},
                                      {"receivedAt", "2026-08-10"}}, owner).status, 201);
  // A line is found by its key, the contact's id. When there is none the null json reads as null
  // for any key, so the comparison fails instead of the test crashing.
  auto lineOf = [&](const json& reply) {
    for (auto& l : reply["lines"]) if (l["key"] == cid) return l;
    return json();
  };
  auto before = lineOf(get("/accounting/tds-certificates?fyStart=2026"));
  EXPECT_EQ(before["bookedPaise"], 4000);
  EXPECT_EQ(before["quarter"], 2);
  EXPECT_EQ(before["status"], "No Form 16A kept yet.");

  // The TAN is sent in small letters on purpose: the reply must give it back in capitals.
  json body = {{"contactId", cid}, {"deductorName", "Rathod Infra"}, {"fyStart", 2026}, {"quarter", 2}, {"deductorTan", "ahmr12345b"},
               {"certificateNo", "ABC123"}, {"certPaise", 4000}};
  EXPECT_EQ(cloud->post("/accounting/tds-certificates", body, staff).status, 403);
  auto made = cloud->post("/accounting/tds-certificates", body, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(made.data()["deductorTan"], "AHMR12345B");
  // The same body a second time must be refused as a conflict, not kept as a second certificate.
  EXPECT_EQ(cloud->post("/accounting/tds-certificates", body, owner).status, 409);
  std::string id = made.data()["id"];

  auto kept = get("/accounting/tds-certificates?fyStart=2026");
  EXPECT_EQ(lineOf(kept)["status"], "Matches your books. Add the 26AS figure.");
  EXPECT_EQ(lineOf(kept)["certificateNo"], "ABC123");
  // The books and the Form 16A both say 4000, so a 26AS figure of 3500 is the only one that
  // differs, and the status must name it.
  ASSERT_EQ(cloud->call("PATCH", "/accounting/tds-certificates/" + id, dumpJson({{"as26Paise", 3500}}), owner).status, 200);
  EXPECT_EQ(lineOf(get("/accounting/tds-certificates?fyStart=2026"))["status"], "26AS does not match the Form 16A.");
  EXPECT_EQ(cloud->call("PATCH", "/accounting/tds-certificates/" + id, dumpJson({{"certPaise", -1}}), owner).status, 400);
  EXPECT_EQ(cloud->call("DELETE", "/accounting/tds-certificates/" + id, "", staff).status, 403);
  EXPECT_EQ(cloud->call("DELETE", "/accounting/tds-certificates/" + id, "", owner).status, 200);
  // The second delete finds nothing, which shows the first one really removed the record; the line
  // then falls back to its first status.
  EXPECT_EQ(cloud->call("DELETE", "/accounting/tds-certificates/" + id, "", owner).status, 404);
  EXPECT_EQ(lineOf(get("/accounting/tds-certificates?fyStart=2026"))["status"], "No Form 16A kept yet.");
  // The payment is of the year starting 2026, so the next year has no line at all.
  EXPECT_EQ(get("/accounting/tds-certificates?fyStart=2027")["lines"].size(), 0u);
}

TEST_F(TaxCloud, CollectionActivityShowsPaymentsReceivedNewestFirst) {
  std::string cid = newContact("Bhatt Stores")["id"];
  ASSERT_EQ(cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 25000}, {"contactId", cid}}, owner).status, 201);
  auto events = get("/billing-reports/activity")["events"];
  // Stops the test before events[0] is read from an empty list.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0]["kind"], "PAYMENT_RECEIVED");
  EXPECT_EQ(events[0]["partyName"], "Bhatt Stores");
  EXPECT_EQ(events[0]["amountPaise"], 25000);
  EXPECT_EQ(cloud->call("GET", "/billing-reports/activity", "", staff).status, 403);
}
