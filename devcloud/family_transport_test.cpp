// Lorry receipts: the stand-in's own freight arithmetic, the number lines of the firm and of each
// branch, the moves it refuses, and a freight bill made at the balance.
#include "family_transport.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

// The rows fix the edges of freightOf. 12345 kg is 12.345 tonnes, so 12.345 x 250000 gives 3086250
// paise. Half a paisa rounds up (0.5 kg at 1 gives 1) and 0.499 rounds down to 0, which the least
// freight then lifts to 5000. Exactly 2000000000 passes, but a least freight one paisa above it is
// refused. The largest weight at the largest rate is about 2 x 10^21 when multiplied in grams,
// more than int64_t holds, so the limit has to be enforced without that product wrapping.
TEST(LrFreight, WorksOutTheFreightExactlyWithItsRounding) {
  struct Case { const char* basis; int64_t rate; const char* weight; int64_t packages, least, paise; const char* problem; };
  const Case cases[] = {
      {"TON", 250000, "12345", 0, 0, 3086250, ""},
      {"QUINTAL", 25000, "1234.5", 0, 0, 308625, ""},
      {"QUINTAL", 1, "0.05", 0, 0, 0, ""},
      {"QUINTAL", 1, "0.05", 0, 5000, 5000, ""},
      {"KG", 1, "0.5", 0, 0, 1, ""},
      {"KG", 1, "0.499", 0, 0, 0, ""},
      {"KG", 2000000000, "1", 0, 0, 2000000000, ""},
      {"KG", 2000000000, "999999999.999", 0, 0, 0, "The freight is too large - check the rate and the weight"},
      {"KG", 100, "10", 0, 2000000001, 0, "The freight is too large - check the rate and the weight"},
      {"KG", 100, "1234567890", 0, 0, 0, "Type the weight to work out the freight from a rate"},
      {"KG", 100, "1.2345", 0, 0, 0, "Type the weight to work out the freight from a rate"},
      {"KG", 100, "0", 0, 0, 0, "Type the weight to work out the freight from a rate"},
      {"PACKAGE", 100, "50", 0, 0, 0, "Type the number of packages to work out the freight from a rate per package"},
      {"PACKAGE", 1250, "", 40, 0, 50000, ""},
      {"TRIP", 1200000, "", 0, 0, 1200000, ""},
      {"TRIP", 0, "", 0, 0, 0, "The rate must be more than 0"},
  };
  // A refused row holds 0 paise only as filler: the amount is compared just when no problem came
  // back. The expectations don't stop the loop, so one run reports all the rows that differ, and
  // the message wording is part of what is tested.
  for (auto& k : cases) {
    auto f = lr::freightOf(k.basis, k.rate, k.weight, k.packages, k.least);
    EXPECT_EQ(f.problem, k.problem) << k.basis << " " << k.rate << " " << k.weight;
    if (f.problem.empty()) {
      EXPECT_EQ(f.paise, k.paise) << k.basis << " " << k.rate << " " << k.weight;
    }
  }
  // The year part follows the financial year, April to March, so 31 March 2027 still belongs to
  // 26-27. The serial is padded to five digits but not cut to them, as 123456 shows.
  EXPECT_EQ(lr::numberOf("", "2026-12-17", 1), "LR/26-27/00001");
  EXPECT_EQ(lr::numberOf("SUR", "2027-03-31", 123456), "LR-SUR/26-27/123456");
}

// Steps may be skipped going forward, so BOOKED can go straight to DELIVERED. Staying at the same
// step gets its own message, apart from the one for going back.
TEST(LrFreight, RefusesMovesBackOrOutOfAnEnd) {
  EXPECT_EQ(lr::moveProblem("BOOKED", "DELIVERED", false, ""), std::nullopt);
  EXPECT_EQ(lr::moveProblem("IN_TRANSIT", "BOOKED", false, ""), "A lorry receipt only moves forward");
  EXPECT_EQ(lr::moveProblem("IN_TRANSIT", "IN_TRANSIT", false, ""), "The lorry receipt is already at this step");
  // A reason is given here, so the refusal can only come from the receipt being delivered already.
  EXPECT_EQ(lr::moveProblem("DELIVERED", "CANCELLED", false, "x"), "This lorry receipt is already delivered");
  EXPECT_EQ(lr::moveProblem("CANCELLED", "BOOKED", false, ""), "This lorry receipt is cancelled");
  // The reason is filled in so that the bill alone blocks the cancelling. The next case is
  // unbilled with a reason of two spaces, which counts as no reason.
  EXPECT_EQ(lr::moveProblem("BOOKED", "CANCELLED", true, "sender cancelled"), "This lorry receipt is in a freight bill. Cancel the bill first");
  EXPECT_EQ(lr::moveProblem("BOOKED", "CANCELLED", false, "  "), "Say why the lorry receipt is cancelled");
}

namespace {

class Transport : public Devcloud {
 protected:
  // For calls that must succeed, with 200 or 201. A failed call is recorded but doesn't end the
  // test, because the fatal GoogleTest checks can't be used in a function that returns a value;
  // later lines then run on whatever data came back.
  static json ok(const std::string& method, const std::string& path, const json& body = json::object(), const std::string& token = owner) {
    auto r = cloud->call(method, path, method == "GET" ? "" : dumpJson(body), token);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << " " << r.raw;
    return r.data();
  }
  // A complete booking that the server accepts as it stands. Keys in extra replace the defaults of
  // the same name, so a test names only what it is about. The date is today's, so the year in the
  // receipt number changes with the day of the run.
  static json booking(const std::string& from, const std::string& to, json extra = json::object()) {
    json b = {{"lrDate", cloud->app().todayIst()}, {"consignorContactId", from}, {"consigneeContactId", to}, {"fromPlace", "Ahmedabad"},
              {"toPlace", "Surat"}, {"goodsDescription", "Cement, 40 bags"}, {"paymentBasis", "TO_PAY"}, {"billTo", "CONSIGNEE"},
              {"gstPaidBy", "CONSIGNEE"}, {"freightPaise", 1200000}};
    b.update(extra);
    return b;
  }
  // Takes the new branch's id from the list, matching on code, not from the reply to the POST. A
  // code that isn't found fails the test and gives an empty id.
  static std::string branch(const char* name, const char* code) {
    ok("POST", "/consignment-notes/branches", {{"name", name}, {"code", code}});
    auto list = ok("GET", "/consignment-notes/branches");
    for (auto& b : list["items"]) if (b["code"] == code) return b["id"];
    ADD_FAILURE() << list.dump();
    return "";
  }
  // The serial after the last slash: "LR-SUR/26-27/00001" gives "00001".
  static std::string tail(const json& n) { auto s = n["number"].get<std::string>(); return s.substr(s.rfind('/') + 1); }
};

TEST_F(Transport, WorksOutTheFreightItselfAndKeepsTheSums) {
  auto a = newContact("Patel Cement")["id"].get<std::string>(), b = newContact("Shah Traders")["id"].get<std::string>();
  // 12.345 tonnes at Rs 2,500 a tonne, two charges and an advance; the freight sent is ignored for the worked one.
  auto n = ok("POST", "/consignment-notes", booking(a, b, {{"rateBasis", "TON"}, {"ratePaise", 250000}, {"weightKg", "12345"},
                                                       {"freightPaise", 1}, {"loadingPaise", 50000}, {"otherChargePaise", 12550},
                                                       {"advancePaise", 1000000}, {"paidAtBookingMode", "CASH"}}));
  // 3086250 of freight plus charges of 50000 + 12550 = 62550 makes 3148800; less the advance of
  // 1000000, 2148800 is left.
  EXPECT_EQ(n["freightPaise"], 3086250);
  EXPECT_EQ(n["chargesPaise"], 62550);
  EXPECT_EQ(n["totalPaise"], 3148800);
  EXPECT_EQ(n["balancePaise"], 2148800);
  EXPECT_EQ(n["status"], "BOOKED");

  // An advance of 12000 against a total of 10000 is refused.
  auto over = cloud->post("/consignment-notes", booking(a, b, {{"freightPaise", 10000}, {"advancePaise", 12000}, {"paidAtBookingMode", "CASH"}}), owner);
  EXPECT_EQ(over.status, 422) << over.raw;
  // The default freight of 1200000 covers this advance, so it isn't refused; with the basis PAID
  // it comes back as null.
  auto paid = ok("POST", "/consignment-notes", booking(a, b, {{"paymentBasis", "PAID"}, {"advancePaise", 12000}, {"paidAtBookingMode", "UPI"}}));
  EXPECT_TRUE(paid["advancePaise"].is_null());
  EXPECT_EQ(cloud->post("/consignment-notes", booking(a, b, {{"vehicleNo", "GJ1"}}), owner).status, 400);
  EXPECT_EQ(ok("POST", "/consignment-notes", booking(a, b, {{"vehicleNo", "gj-01-ab-1234"}}))["vehicleNo"], "GJ01AB1234");
}

TEST_F(Transport, EachBranchHasANumberLineThatNeverGivesANumberTwice) {
  auto a = newContact("Patel Cement")["id"].get<std::string>(), b = newContact("Shah Traders")["id"].get<std::string>();
  auto sur = branch("Surat", "SUR");
  // The order matters: a firm booking and a cancelling fall between the two Surat bookings. The
  // serial must still rise by exactly one, so the firm's line doesn't use up Surat's numbers and a
  // cancelled number isn't given out again.
  auto first = ok("POST", "/consignment-notes", booking(a, b, {{"bookingBranchId", sur}}));
  auto firm = ok("POST", "/consignment-notes", booking(a, b));
  ok("POST", "/consignment-notes/" + first["id"].get<std::string>() + "/status", {{"status", "CANCELLED"}, {"reason", "Sender cancelled"}});
  auto second = ok("POST", "/consignment-notes", booking(a, b, {{"bookingBranchId", sur}}));
  // rfind with position 0 is a prefix test. "LR/" can't match a branch number, which has a dash
  // after LR.
  EXPECT_EQ(first["number"].get<std::string>().rfind("LR-SUR/", 0), 0u) << first["number"];
  EXPECT_EQ(firm["number"].get<std::string>().rfind("LR/", 0), 0u) << firm["number"];
  EXPECT_EQ(std::stoi(tail(second)), std::stoi(tail(first)) + 1);
  // The booking branch is part of the number.
  auto other = branch("Vapi", "VAP");
  auto moved = cloud->call("PATCH", "/consignment-notes/" + second["id"].get<std::string>(), dumpJson(booking(a, b, {{"bookingBranchId", other}})), owner);
  EXPECT_EQ(moved.status, 409) << moved.raw;
  // A branch not in use takes no new LRs; codes are checked here too, and only the owner adds branches.
  ok("PATCH", "/consignment-notes/branches/" + other, {{"isActive", false}});
  EXPECT_EQ(cloud->post("/consignment-notes", booking(a, b, {{"bookingBranchId", other}}), owner).status, 422);
  EXPECT_EQ(cloud->post("/consignment-notes/branches", {{"name", "Navsari"}, {"code", "N"}}, owner).status, 400);
  // The code is a valid one here, so the refusal comes from who is asking.
  EXPECT_EQ(cloud->post("/consignment-notes/branches", {{"name", "Navsari"}, {"code", "NAV"}}, staff).status, 403);
}

TEST_F(Transport, RefusesMovesTheRulesDoNotAllowAndBillsAtTheBalance) {
  auto a = newContact("Patel Cement")["id"].get<std::string>(), b = newContact("Shah Traders")["id"].get<std::string>();
  auto n = ok("POST", "/consignment-notes", booking(a, b, {{"vehicleNo", "GJ05CD4321"}, {"advancePaise", 200000}, {"paidAtBookingMode", "CASH"}}));
  std::string path = "/consignment-notes/" + n["id"].get<std::string>();
  // Proof of delivery is refused while the receipt is still only booked.
  EXPECT_EQ(cloud->post(path + "/pod", {{"photo", "data:image/jpeg;base64,AAAA"}}, owner).status, 409);
  EXPECT_EQ(cloud->post(path + "/status", {{"status", "CANCELLED"}}, owner).status, 409);
  ok("POST", path + "/status", {{"status", "IN_TRANSIT"}, {"place", "Surat toll"}});
  EXPECT_EQ(cloud->post(path + "/status", {{"status", "BOOKED"}}, owner).status, 409);
  EXPECT_EQ(cloud->post(path + "/status", {{"status", "IN_TRANSIT"}}, owner).status, 409);
  // truck stays null unless the vehicle is listed, and the assertion then stops the test before
  // its count is read.
  json truck, sheets = ok("GET", "/consignment-notes/truck-sheets");
  for (auto& t : sheets["trucks"]) if (t["vehicleNo"] == "GJ05CD4321") truck = t;
  ASSERT_TRUE(truck.is_object());
  EXPECT_EQ(truck["count"], 1);
  // This has to run before the real delivery; afterwards the move itself would be refused and the
  // date not tested.
  EXPECT_EQ(cloud->post(path + "/status", {{"status", "DELIVERED"}, {"at", "2001-01-01"}}, owner).status, 400);
  ok("POST", path + "/status", {{"status", "DELIVERED"}, {"receiverName", "Mehul"}, {"podPhoto", "data:image/jpeg;base64,AAAA"}});
  EXPECT_EQ(cloud->post(path + "/status", {{"status", "CANCELLED"}, {"reason", "late"}}, owner).status, 409);
  auto bill = ok("POST", "/consignment-notes/freight-bill", {{"ids", {n["id"]}}});
  auto inv = ok("GET", "/invoices/" + bill["invoiceId"].get<std::string>());
  // The bill asks only for what is still due: 1200000 less the advance of 200000.
  EXPECT_EQ(inv["lines"][0]["unitPricePaise"], 1000000);
  auto after = ok("GET", path);
  EXPECT_TRUE(after["hasPod"].get<bool>());
  EXPECT_EQ(after["invoice"]["id"], bill["invoiceId"]);
  EXPECT_EQ(cloud->post("/consignment-notes/freight-bill", {{"ids", {n["id"]}}}, owner).status, 409);
  EXPECT_EQ(cloud->call("PATCH", path, dumpJson(booking(a, b)), owner).status, 409);
  // Its history: each move, newest first; the refused ones left nothing.
  auto history = ok("GET", "/trust/history/consignment_note/" + n["id"].get<std::string>());
  // A fatal check, since the next lines index both entries. The booking itself isn't among them.
  ASSERT_EQ(history["items"].size(), 2u) << history.dump();
  EXPECT_EQ(history["items"][0]["action"], "DELIVERED");
  EXPECT_EQ(history["items"][1]["action"], "IN_TRANSIT");
  EXPECT_FALSE(after.contains("history"));
}

}  // namespace
