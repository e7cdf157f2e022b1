// Lab samples: tests priced from the test list when the sample is taken, results and flags, the
// report released only with every result in, the status moves the server allows (others 409),
// the sample billed once as a draft, refusals that keep nothing, and roles.
#include "purchases_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Drives the lab sample endpoints through the test cloud and checks the replies as well as the
// state left behind. The price list is set before each test; taken() then creates a sample and
// reads it back, and the other helpers address that sample by the id in the returned view. Helpers
// for results, moves and bills hand back the raw reply, so a test can assert a refusal as easily
// as a success. A view held by a test is a snapshot, so a test must fetch it again after a change.
class Lab : public Purchases {
 protected:
  // The entries are uneven: 30 hours for blood sugar is the longest time, which the due date check
  // relies on, and the urine test has no hours, unit or range, so the list must be accepted
  // without them.
  void SetUp() override {
    auto r = cloud->call("PUT", "/lab/settings", dumpJson({{"tests", {
        {{"name", "Haemoglobin"}, {"sample", "Blood"}, {"ratePaise", 15000}, {"hours", 6}, {"unit", "g/dL"}, {"range", "12-16"}},
        {{"name", "Blood sugar (fasting)"}, {"sample", "Blood"}, {"ratePaise", 8000}, {"hours", 30}, {"unit", "mg/dL"}, {"range", "70-100"}},
        {{"name", "Urine routine"}, {"sample", "Urine"}, {"ratePaise", 12000}}}}}), owner);
    ASSERT_EQ(r.status, 200) << r.raw;
  }
  static Reply take(const json& body, const std::string& token = owner) { return cloud->post("/lab/orders", body, token); }
  // EXPECT is used because ASSERT needs a void function; after a failed intake the run still goes
  // on to read the id from the reply.
  static json taken(const json& body) {
    auto r = take(body);
    EXPECT_EQ(r.status, 201) << r.raw;
    return get("/lab/orders/" + r.data()["id"].get<std::string>());
  }
  // The end must bring its own slash, or start of query, as it is appended unchanged.
  static std::string path(const json& s, const std::string& end = "") { return "/lab/orders/" + s["id"].get<std::string>() + end; }
  static Reply results(const json& s, const json& rs, const std::string& token = owner) { return cloud->post(path(s, "/results"), {{"results", rs}}, token); }
  // The reason is left out of the body when null, so a test can tell a missing reason from a blank
  // one.
  static Reply move(const json& s, const char* to, const char* reason = nullptr, const std::string& token = owner) {
    json b = {{"status", to}};
    if (reason) b["reason"] = reason;
    return cloud->post(path(s, "/status"), b, token);
  }
  // With the default empty body the server has to fall back on the customer stored with the
  // sample.
  static Reply bill(const json& s, const json& body = json::object(), const std::string& token = owner) {
    return cloud->post(path(s, "/bill"), body, token);
  }
  // Reads the store directly instead of through a list endpoint, and holds the app's mutex while
  // doing so. It therefore shows whether a refused request left a document behind.
  static int sampleCount() {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return static_cast<int>(cloud->app().listDocs("labSamples", "biz_ganesh").size());
  }
  // Covers three ways to name a test: a listed one in other letter case, a listed one spelt
  // exactly, and an unlisted one that must carry its own price.
  static json threeTests() {
    return {{"patientName", "Asha Patel"}, {"patientAge", "54"}, {"gender", "FEMALE"}, {"phone", "+91 98250 11111"}, {"referredBy", "Dr. Shah"},
            {"tests", {{{"name", "haemoglobin"}}, {{"name", "Blood sugar (fasting)"}}, {{"name", "Thyroid (TSH)"}, {"ratePaise", 45000}}}}};
  }
};

TEST_F(Lab, ASampleGoesFromIntakeToAReleasedReportAndIsBilledOnceAtThePricesItWasTakenAt) {
  auto s = taken(threeTests());
  EXPECT_EQ(s["status"], "COLLECTED");
  EXPECT_NE(s["sampleNo"].get<std::string>().find("LAB/"), std::string::npos);
  EXPECT_EQ(s["subtotalPaise"], 15000 + 8000 + 45000) << "two from the list (compared without case), one typed";
  EXPECT_EQ(s["tests"][0]["name"], "Haemoglobin") << "the list's own spelling";
  EXPECT_EQ(s["tests"][0]["unit"], "g/dL");
  EXPECT_EQ(s["resultsIn"], 0);
  EXPECT_TRUE(s["invoice"].is_null());
  // ISO dates compare correctly as text. Thirty hours is more than a day, so the due date is later
  // whatever the hour at which the test runs.
  EXPECT_GT(s["reportDueOn"].get<std::string>(), s["collectedOn"].get<std::string>()) << "30 hours for the slowest test";
  // A later price on the list changes no sample already taken.
  cloud->call("PUT", "/lab/settings", dumpJson({{"tests", {{{"name", "Haemoglobin"}, {"ratePaise", 99000}}}}}), owner);

  // Two of three results are sent, the second without a flag, which has to read back as null and
  // not as a default.
  ASSERT_EQ(results(s, {{{"name", "Haemoglobin"}, {"result", "11.2"}, {"flag", "LOW"}}, {{"name", "Blood sugar (fasting)"}, {"result", "92"}}}).status, 200);
  auto early = move(s, "REPORTED");
  EXPECT_EQ(early.status, 409);
  EXPECT_EQ(early.code(), "RESULTS_MISSING") << "two results of three";
  // This save names only the missing test; the count of 3 below shows that results add up over
  // several saves.
  ASSERT_EQ(results(s, {{{"name", "Thyroid (TSH)"}, {"result", "2.1"}, {"flag", "NORMAL"}}}).status, 200);
  auto v = get(path(s));
  EXPECT_EQ(v["resultsIn"], 3);
  EXPECT_EQ(v["tests"][0]["flag"], "LOW");
  EXPECT_TRUE(v["tests"][1]["flag"].is_null());
  EXPECT_EQ(cloud->call("GET", path(s, "/slip?kind=report"), "", owner).status, 409) << "no report before it is released";

  ASSERT_EQ(move(s, "REPORTED").status, 200);
  v = get(path(s));
  EXPECT_EQ(v["status"], "REPORTED");
  EXPECT_NE(v["reportNo"].get<std::string>().find("REP/"), std::string::npos);
  EXPECT_EQ(results(s, {{{"name", "Haemoglobin"}, {"result", "13"}}}).code(), "SAMPLE_NOT_OPEN") << "a released report stays as released";
  EXPECT_EQ(get("/lab/orders?status=ready")["items"].size(), 1u);
  auto slip = cloud->call("GET", path(s, "/slip?kind=report"), "", owner);
  ASSERT_EQ(slip.status, 200);
  // rfind with position 0 can match only at the start, so this tests that the body begins with the
  // PDF marker.
  EXPECT_EQ(slip.raw.rfind("%PDF", 0), 0u);
  EXPECT_NE(slip.header("Content-Disposition").find("REP-"), std::string::npos) << "slashes become -";

  ASSERT_EQ(move(s, "DELIVERED").status, 200);
  // The sample was taken with a typed patient name and no contact, so the account has to be named
  // here.
  auto b = bill(s, {{"contactId", "ct_mehta"}});
  ASSERT_EQ(b.status, 201) << b.raw;
  auto inv = get("/invoices/" + b.data()["invoiceId"].get<std::string>());
  EXPECT_EQ(inv["status"], "DRAFT");
  EXPECT_EQ(inv["contactId"], "ct_mehta");
  ASSERT_EQ(inv["lines"].size(), 3u);
  // 15000 + 8000 + 45000 = 68000. Billing haemoglobin at the changed list price of 99000 would
  // give 152000 instead.
  EXPECT_EQ(inv["totalPaise"], 68000) << "the prices the sample was taken at, exempt";
  v = get(path(s));
  EXPECT_EQ(v["invoice"]["id"], b.data()["invoiceId"]);
  EXPECT_TRUE(v["invoice"]["invoiceNumber"].is_null()) << "a draft has no number yet";
  auto again = bill(s, {{"contactId", "ct_mehta"}});
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.code(), "SAMPLE_BILLED") << "billed once";
  EXPECT_EQ(get("/lab/orders?status=unbilled")["items"].size(), 0u);
}

TEST_F(Lab, OnlyTheAllowedStatusMovesAreTaken) {
  // The moves in `before` are made in order and must all succeed; only the move to `to` is
  // expected to fail, with `code`.
  struct Case { const char* what; std::vector<const char*> before; const char* to; const char* code; };
  std::vector<Case> cases = {
      {"hand over before the report", {}, "DELIVERED", "STATUS_MOVE"},
      {"release twice", {"REPORTED"}, "REPORTED", "STATUS_MOVE"},
      {"cancel a released report", {"REPORTED"}, "CANCELLED", "STATUS_MOVE"},
      {"back from handed over", {"REPORTED", "DELIVERED"}, "REPORTED", "STATUS_MOVE"},
      {"hand over twice", {"REPORTED", "DELIVERED"}, "DELIVERED", "STATUS_MOVE"},
      {"release a cancelled sample", {"CANCELLED"}, "REPORTED", "STATUS_MOVE"},
  };
  for (auto& k : cases) {
    auto s = taken({{"patientName", "Ravi"}, {"tests", {{{"name", "Urine routine"}}}}});
    // The result is entered first so that a refused release is down to the status and not to
    // RESULTS_MISSING.
    ASSERT_EQ(results(s, {{{"name", "Urine routine"}, {"result", "Clear"}}}).status, 200);
    // Every move carries a reason, since a cancel is refused without one and would then fail for
    // the wrong cause.
    for (auto st : k.before) ASSERT_EQ(move(s, st, "Spilt").status, 200) << k.what << " " << st;
    auto before = get(path(s));
    auto r = move(s, k.to, "Spilt");
    EXPECT_EQ(r.status, 409) << k.what;
    EXPECT_EQ(r.code(), k.code) << k.what;
    EXPECT_EQ(get(path(s))["status"], before["status"]) << k.what << ": nothing moved";
  }
  auto s = taken({{"patientName", "Ravi"}, {"tests", {{{"name", "Urine routine"}}}}});
  // A status the server does not know is a bad request, 400, while a known status that is not
  // allowed from here is a 409.
  EXPECT_EQ(move(s, "OPEN").status, 400);
  EXPECT_EQ(move(s, "CANCELLED", "  ").status, 400) << "a cancel needs a reason";
  ASSERT_EQ(move(s, "CANCELLED", "Sample spilt").status, 200);
  auto v = get(path(s));
  EXPECT_EQ(v["cancelReason"], "Sample spilt");
  EXPECT_EQ(bill(v, {{"contactId", "ct_mehta"}}).code(), "SAMPLE_CANCELLED");

  // Taken for a contact without a patient name, so the name has to come from the contact.
  auto billed = taken({{"contactId", "ct_mehta"}, {"tests", {{{"name", "Urine routine"}}}}});
  EXPECT_EQ(billed["patientName"], "Mehta Caterers");
  ASSERT_EQ(bill(billed).status, 201) << "the sample's own customer";
  auto r = move(billed, "CANCELLED", "Patient left");
  EXPECT_EQ(r.code(), "SAMPLE_BILLED") << "a billed sample cannot be cancelled";
  EXPECT_EQ(get(path(billed))["status"], "COLLECTED");
}

TEST_F(Lab, ASampleThatCannotBeTakenKeepsNothing) {
  struct Case { const char* what; json body; int status; };
  // A valid test list shared by the rows that check another field, so each of them fails only for
  // the fault it names.
  json urine = {{{"name", "Urine routine"}}};
  std::vector<Case> cases = {
      {"no name", {{"patientName", " "}, {"tests", urine}}, 400},
      {"no tests", {{"patientName", "Asha"}, {"tests", json::array()}}, 400},
      {"unlisted without price", {{"patientName", "Asha"}, {"tests", {{{"name", "Vitamin D"}}}}}, 422},
      {"a test twice", {{"patientName", "Asha"}, {"tests", {{{"name", "Urine routine"}}, {{"name", "urine ROUTINE"}}}}}, 400},
      {"phone of 5 digits", {{"patientName", "Asha"}, {"phone", "98250"}, {"tests", urine}}, 400},
      {"phone with letters", {{"patientName", "Asha"}, {"phone", "98250 ABCDE"}, {"tests", urine}}, 400},
      {"gender", {{"patientName", "Asha"}, {"gender", "F"}, {"tests", urine}}, 400},
      {"a supplier", {{"contactId", "ct_shah"}, {"tests", urine}}, 422},
      {"price past the limit", {{"patientName", "Asha"}, {"tests", {{{"name", "Panel"}, {"ratePaise", 2'000'000'001}}}}}, 400},
  };
  // 400 is for a body that is wrong in itself; 422 is for a well-formed one the shop cannot use,
  // such as an unlisted test without a price or a supplier as the customer.
  for (auto& k : cases) EXPECT_EQ(take(k.body).status, k.status) << k.what;
  EXPECT_EQ(sampleCount(), 0);
  // Brackets, spaces and hyphens are accepted in a phone number and kept as typed.
  auto s = taken({{"patientName", "Asha"}, {"phone", "(079) 2656-1234"}, {"tests", urine}});
  EXPECT_EQ(s["phone"], "(079) 2656-1234");
  EXPECT_EQ(results(s, {{{"name", "Vitamin D"}, {"result", "20"}}}).code(), "TEST_UNKNOWN");
  EXPECT_EQ(results(s, {{{"name", "Urine routine"}, {"result", "Clear"}, {"flag", "RED"}}}).status, 400);
  EXPECT_TRUE(get(path(s))["tests"][0]["result"].is_null()) << "a refused save changes nothing";
  EXPECT_EQ(get("/lab/orders?search=asha")["items"].size(), 1u);
  // Search has to match a part of the sample number as well as the patient's name.
  EXPECT_EQ(get("/lab/orders?search=" + s["sampleNo"].get<std::string>().substr(0, 3))["items"].size(), 1u);
  EXPECT_EQ(get("/lab/orders?search=nobody")["items"].size(), 0u);
  EXPECT_EQ(bill(s).code(), "FIELD_REQUIRED") << "a walk-in is billed to an account picked then";
}

TEST_F(Lab, RolesAreCheckedOnTheServer) {
  auto s = taken({{"patientName", "Asha"}, {"tests", {{{"name", "Urine routine"}}}}});
  EXPECT_EQ(cloud->call("PUT", "/lab/settings", dumpJson({{"tests", json::array()}}), staff).status, 403) << "the test list is the owner's";
  ASSERT_EQ(results(s, {{{"name", "Urine routine"}, {"result", "Clear"}}}, staff).status, 200) << "the desk's staff type results";
  // As a viewer the staff login may still read the sample, but taking, moving and billing are each
  // refused with 403.
  staffRole("viewer");
  EXPECT_EQ(cloud->call("GET", path(s), "", staff).status, 200);
  EXPECT_EQ(take({{"patientName", "Bina"}, {"tests", {{{"name", "Urine routine"}}}}}, staff).status, 403);
  EXPECT_EQ(move(s, "REPORTED", nullptr, staff).status, 403);
  EXPECT_EQ(bill(s, {{"contactId", "ct_mehta"}}, staff).status, 403);
  staffRole("staff");
  // Still the one sample from the start of the test, so the refused intake stored nothing.
  EXPECT_EQ(sampleCount(), 1);
  EXPECT_EQ(get(path(s))["status"], "COLLECTED");
  // This login gets 404 and not 403, so the reply does not reveal that the sample exists.
  auto other = cloud->login("meera@sanjivani-medical.example");
  EXPECT_EQ(cloud->call("GET", path(s), "", other).status, 404);
  EXPECT_EQ(cloud->call("GET", path(s, "/slip?kind=sample"), "", other).status, 404);
}

}  // namespace
