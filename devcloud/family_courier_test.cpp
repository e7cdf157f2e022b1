// Courier parcels: the rate by zone and weight from the chart, the status moves the server allows,
// a sender's parcels billed once as one draft, refusals that keep nothing, and roles.
#include "purchases_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Local: up to 0.5 kg Rs 40, up to 1 kg Rs 60, then Rs 25 for each started 0.5 kg.
// Mumbai: up to 0.5 kg Rs 80, up to 2 kg Rs 150, nothing above. COD fee 2%, at least Rs 30.
const json CHART = {{"zones", {{{"name", "Local"}, {"slabs", {{{"upToGrams", 1000}, {"ratePaise", 6000}}, {{"upToGrams", 500}, {"ratePaise", 4000}}}},
                                {"extraStepGrams", 500}, {"extraStepPaise", 2500}},
                               {{"name", "Mumbai"}, {"slabs", {{{"upToGrams", 500}, {"ratePaise", 8000}}, {{"upToGrams", 2000}, {"ratePaise", 15000}}}}}}},
                    {"codFeeBps", 200}, {"codFeeMinPaise", 3000}, {"commissionBps", 1000}};

class Courier : public Purchases {
 protected:
  void SetUp() override {
    cloud = std::make_unique<Cloud>();
    owner = cloud->login(OWNER);
    staff = cloud->login(STAFF);
    auto r = putChart(CHART);
    ASSERT_EQ(r.status, 200) << r.raw;
  }
  static Reply putChart(const json& chart, const std::string& token = owner) {
    return cloud->call("PUT", "/courier/settings", dumpJson({{"chart", chart}}), token);
  }
  static Reply book(const json& patch, const std::string& token = owner) {
    json b = {{"consignorName", "Ravi Traders"}, {"consigneeName", "Anil Shah"}, {"consigneePincode", "400001"}, {"zone", "Mumbai"},
              {"weightGrams", 1200}};
    b.update(patch);
    return cloud->post("/courier/consignments", b, token);
  }
  static json booked(const json& patch) {
    auto r = book(patch);
    EXPECT_EQ(r.status, 201) << r.raw;
    return get("/courier/consignments/" + r.data()["id"].get<std::string>());
  }
  static Reply move(const json& p, const json& body, const std::string& token = owner) {
    return cloud->post("/courier/consignments/" + p["id"].get<std::string>() + "/status", body, token);
  }
  static Reply bill(const std::vector<json>& parcels, const std::string& token = owner) {
    json ids = json::array();
    for (auto& p : parcels) ids.push_back(p["id"]);
    return cloud->post("/courier/bill", {{"ids", ids}}, token);
  }
  static int count(const char* kind) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return static_cast<int>(cloud->app().listDocs(kind, "biz_ganesh").size());
  }
};

TEST_F(Courier, TheRateComesFromTheZoneAndTheWeight) {
  struct Case { const char* zone; int64_t grams; int64_t cod; json freight; int64_t fee; };
  std::vector<Case> cases = {
      {"Local", 1, 0, 4000, 0},        {"Local", 500, 0, 4000, 0},     {"Local", 501, 0, 6000, 0},
      {"Local", 1000, 0, 6000, 0},     {"Local", 1001, 0, 8500, 0},    {"Local", 1500, 0, 8500, 0},
      {"local", 2000, 0, 11000, 0},    {"Local", 1000000, 0, 6000 + 1998 * 2500, 0},
      {"Mumbai", 2000, 150000, 15000, 3000}, {"Mumbai", 2000, 500000, 15000, 10000}, {"Mumbai", 2000, 500025, 15000, 10001},
      {"Mumbai", 2001, 0, nullptr, 0}, {"Delhi", 500, 0, nullptr, 0},
  };
  for (auto& k : cases) {
    auto q = get("/courier/quote?zone=" + std::string(k.zone) + "&weightGrams=" + std::to_string(k.grams) + "&codPaise=" + std::to_string(k.cod));
    EXPECT_EQ(q["freightPaise"], k.freight) << k.zone << " " << k.grams;
    EXPECT_EQ(q["codFeePaise"], k.fee) << k.zone << " " << k.cod;
    EXPECT_EQ(q["problem"].is_string(), k.freight.is_null()) << k.zone << " " << k.grams;
  }
  EXPECT_NE(get("/courier/quote?zone=Mumbai&weightGrams=2001")["problem"].get<std::string>().find("above 2 kg"), std::string::npos);
  for (auto bad : {"zone=Local&weightGrams=0", "zone=Local&weightGrams=1000001", "zone=Local&weightGrams=1.5", "zone=&weightGrams=500",
                   "zone=Local&weightGrams=500&codPaise=-1"})
    EXPECT_EQ(cloud->call("GET", std::string("/courier/quote?") + bad, "", owner).status, 400) << bad;

  // A parcel keeps the price it was booked at; the commission is the chart's share of the freight.
  auto p = booked({{"zone", "mumbai"}, {"weightGrams", 600}, {"codPaise", 150000}});
  EXPECT_EQ(p["zone"], "Mumbai") << "the chart's own spelling";
  EXPECT_EQ(p["freightPaise"], 15000);
  EXPECT_EQ(p["freightTyped"], false);
  EXPECT_EQ(p["codFeePaise"], 3000);
  EXPECT_EQ(p["commissionPaise"], 1500);
  json dearer = CHART;
  dearer["zones"][1]["slabs"][1]["ratePaise"] = 20000;
  ASSERT_EQ(putChart(dearer).status, 200);
  EXPECT_EQ(get("/courier/consignments/" + p["id"].get<std::string>())["freightPaise"], 15000);
  EXPECT_EQ(get("/courier/quote?zone=Mumbai&weightGrams=600")["freightPaise"], 20000);
}

TEST_F(Courier, AChartThatDoesNotHoldIsRefusedWhole) {
  auto zone = [](const char* name, json extra = json::object()) {
    json z = {{"name", name}, {"slabs", {{{"upToGrams", 500}, {"ratePaise", 4000}}}}};
    z.update(extra);
    return z;
  };
  struct Case { const char* what; json zones; };
  std::vector<Case> cases = {
      {"listed twice in another case", {zone("North"), zone("north")}},
      {"no name", {zone("  ")}},
      {"no slab", {zone("East", {{"slabs", json::array()}})}},
      {"a step without its price", {zone("East", {{"extraStepGrams", 500}})}},
      {"a slab past 1,000 kg", {zone("East", {{"slabs", {{{"upToGrams", 1000001}, {"ratePaise", 4000}}}}})}},
      {"two slabs at one weight", {zone("East", {{"slabs", {{{"upToGrams", 500}, {"ratePaise", 4000}}, {{"upToGrams", 500}, {"ratePaise", 5000}}}}})}},
  };
  for (auto& k : cases) EXPECT_EQ(putChart({{"zones", k.zones}}).status, 400) << k.what;
  EXPECT_EQ(get("/courier/settings")["chart"]["zones"].size(), 2u) << "the chart as it was";
  EXPECT_EQ(putChart({{"zones", json::array()}}, staff).status, 403) << "the chart is the owner's";
  ASSERT_EQ(putChart({{"zones", json::array()}}).status, 200);
  auto q = get("/courier/quote?zone=Anywhere&weightGrams=500");
  EXPECT_TRUE(q["freightPaise"].is_null());
  EXPECT_EQ(q["problem"], "The rate chart is empty.");
  EXPECT_EQ(book({{"zone", "Anywhere"}}).code(), "FREIGHT_NEEDED");
  auto typed = booked({{"zone", "Anywhere"}, {"freightPaise", 12500}});
  EXPECT_EQ(typed["freightPaise"], 12500);
  EXPECT_EQ(typed["freightTyped"], true);
}

TEST_F(Courier, StatusMovesAreCheckedOnTheServer) {
  auto prepaid = booked(json::object());
  EXPECT_EQ(prepaid["status"], "BOOKED");
  EXPECT_EQ(prepaid["number"], "CR-1");
  ASSERT_EQ(move(prepaid, {{"status", "IN_TRANSIT"}}).status, 200);
  auto refused = move(prepaid, {{"status", "CANCELLED"}, {"reason", "Sender asked"}});
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.code(), "PARCEL_STATUS_MOVE") << "a parcel on its way cannot be cancelled";
  EXPECT_EQ(move(prepaid, {{"status", "BOOKED"}}).code(), "PARCEL_STATUS_MOVE");
  ASSERT_EQ(move(prepaid, {{"status", "DELIVERED"}}).status, 200) << "a prepaid parcel needs no payer's name";
  for (auto to : {"RETURNED", "IN_TRANSIT", "CANCELLED", "DELIVERED"})
    EXPECT_EQ(move(prepaid, {{"status", to}, {"reason", "x"}, {"receiverName", "x"}}).code(), "PARCEL_STATUS_MOVE") << "delivered is the end, not " << to;
  EXPECT_EQ(move(prepaid, {{"status", "LOST"}}).status, 409);

  auto cod = booked({{"codPaise", 250000}});
  EXPECT_EQ(move(cod, {{"status", "DELIVERED"}, {"receiverName", "  "}}).code(), "RECEIVER_NEEDED");
  ASSERT_EQ(move(cod, {{"status", "DELIVERED"}, {"receiverName", " Anil Shah "}}).status, 200);
  auto got = get("/courier/consignments/" + cod["id"].get<std::string>());
  EXPECT_EQ(got["receiverName"], "Anil Shah");
  EXPECT_EQ(got["codCollectedPaise"], 250000);

  auto back = booked(json::object());
  EXPECT_EQ(move(back, {{"status", "RETURNED"}}).status, 400) << "a return needs its reason";
  ASSERT_EQ(move(back, {{"status", "RETURNED"}, {"reason", "Door locked"}}).status, 200);
  EXPECT_EQ(get("/courier/consignments/" + back["id"].get<std::string>())["returnReason"], "Door locked");

  auto billed = booked({{"consignorContactId", "ct_mehta"}});
  ASSERT_EQ(bill({billed}).status, 201);
  EXPECT_EQ(move(billed, {{"status", "CANCELLED"}, {"reason", "Sender asked"}}).code(), "PARCEL_BILLED");
  ASSERT_EQ(move(billed, {{"status", "IN_TRANSIT"}}).status, 200) << "a billed parcel still travels";

  EXPECT_EQ(get("/courier/consignments?status=open")["items"].size(), 1u);
  EXPECT_EQ(get("/courier/consignments?status=DELIVERED")["items"].size(), 2u);
  EXPECT_EQ(get("/courier/consignments?status=RETURNED")["items"].size(), 1u);
  EXPECT_EQ(get("/courier/consignments?status=unbilled")["items"].size(), 3u);
  EXPECT_EQ(get("/courier/consignments?search=cr-4")["items"].size(), 1u);
  EXPECT_EQ(get("/courier/consignments?search=400001")["items"].size(), 4u);
}

TEST_F(Courier, ASendersParcelsAreBilledOnceTogetherAtTheirZonesRates) {
  auto a = booked({{"consignorContactId", "ct_mehta"}, {"consignorName", ""}, {"zone", "Local"}, {"weightGrams", 400}});
  auto b = booked({{"consignorContactId", "ct_mehta"}, {"zone", "Local"}, {"weightGrams", 1700}, {"codPaise", 500000}});
  auto c = booked({{"consignorContactId", "ct_mehta"}, {"zone", "Mumbai"}, {"weightGrams", 1999}});
  auto walkIn = booked(json::object());
  auto other = booked({{"consignorContactId", "ct_sunita"}});
  auto gone = booked({{"consignorContactId", "ct_mehta"}});
  ASSERT_EQ(move(gone, {{"status", "CANCELLED"}, {"reason", "Sender asked"}}).status, 200);
  EXPECT_EQ(a["consignorName"], "Mehta Caterers") << "the customer's name";
  int invoices = count("invoices");

  EXPECT_EQ(bill({a, walkIn}).code(), "SENDER_NOT_CUSTOMER");
  EXPECT_EQ(bill({a, other}).code(), "MIXED_SENDERS");
  EXPECT_EQ(bill({a, gone}).code(), "PARCEL_NOT_BILLABLE");
  EXPECT_EQ(cloud->post("/courier/bill", {{"ids", {a["id"], a["id"]}}}, owner).status, 400);
  EXPECT_EQ(count("invoices"), invoices) << "a refused bill makes nothing";

  auto made = bill({c, a, b});
  ASSERT_EQ(made.status, 201) << made.raw;
  auto inv = get("/invoices/" + made.data()["invoiceId"].get<std::string>());
  EXPECT_EQ(inv["status"], "DRAFT");
  EXPECT_EQ(inv["contactId"], "ct_mehta");
  ASSERT_EQ(inv["lines"].size(), 4u) << "three parcels and one COD fee";
  EXPECT_NE(inv["lines"][0]["description"].get<std::string>().find("CR-1"), std::string::npos) << "in booking order";
  // Rs 40 + (Rs 60 + 2 steps of Rs 25) + Rs 150, and 2% of Rs 5,000 for the COD: tax included.
  EXPECT_EQ(inv["totalPaise"], 4000 + 11000 + 15000 + 10000);
  EXPECT_EQ(count("invoices"), invoices + 1);

  for (auto& p : {a, b, c}) {
    auto v = get("/courier/consignments/" + p["id"].get<std::string>());
    EXPECT_EQ(v["invoiceId"], made.data()["invoiceId"]);
    EXPECT_EQ(v["invoice"]["id"], made.data()["invoiceId"]);
    EXPECT_TRUE(v["invoice"]["invoiceNumber"].is_null()) << "a draft has no number yet";
  }
  EXPECT_EQ(bill({b}).code(), "PARCEL_BILLED") << "billed once";
  EXPECT_EQ(bill({other}).status, 201);
  EXPECT_EQ(count("invoices"), invoices + 2);
}

TEST_F(Courier, ABookingThatDoesNotHoldKeepsNothing) {
  struct Case { const char* what; json patch; int status; };
  std::vector<Case> cases = {
      {"pincode starting with 0", {{"consigneePincode", "012345"}}, 400},
      {"five-digit pincode", {{"consigneePincode", "40001"}}, 400},
      {"no weight", {{"weightGrams", 0}}, 400},
      {"past 1,000 kg", {{"weightGrams", 1000001}}, 400},
      {"no receiver", {{"consigneeName", " "}}, 400},
      {"no sender", {{"consignorName", ""}}, 400},
      {"no zone", {{"zone", ""}}, 400},
      {"a zone the chart cannot price", {{"zone", "Mumbai"}, {"weightGrams", 2500}}, 422},
      {"a supplier as sender", {{"consignorContactId", "ct_shah"}}, 422},
      {"negative COD", {{"codPaise", -1}}, 400},
      {"long phone", {{"consigneePhone", std::string(21, '9')}}, 400},
  };
  for (auto& k : cases) EXPECT_EQ(book(k.patch).status, k.status) << k.what;
  EXPECT_EQ(count("courierParcels"), 0);
  auto heavy = booked({{"weightGrams", 1000000}, {"zone", "Local"}, {"consigneePincode", ""}, {"pieces", 3}});
  EXPECT_EQ(heavy["weightGrams"], 1000000);
  EXPECT_TRUE(heavy["consigneePincode"].is_null());
  EXPECT_EQ(heavy["pieces"], 3);
  auto slip = cloud->call("GET", "/courier/consignments/" + heavy["id"].get<std::string>() + "/slip", "", owner);
  EXPECT_EQ(slip.status, 200);
  EXPECT_EQ(slip.raw.rfind("%PDF", 0), 0u);
}

TEST_F(Courier, RolesAreCheckedOnTheServer) {
  auto p = booked({{"consignorContactId", "ct_mehta"}});
  ASSERT_EQ(move(p, {{"status", "IN_TRANSIT"}}, staff).status, 200) << "the counter staff move parcels";
  staffRole("viewer");
  EXPECT_EQ(cloud->call("GET", "/courier/consignments/" + p["id"].get<std::string>(), "", staff).status, 200);
  EXPECT_EQ(book(json::object(), staff).status, 403);
  EXPECT_EQ(move(p, {{"status", "DELIVERED"}}, staff).status, 403);
  EXPECT_EQ(bill({p}, staff).status, 403);
  staffRole("staff");
  EXPECT_EQ(count("courierParcels"), 1);
  auto other = cloud->login("meera@sanjivani-medical.example");
  EXPECT_EQ(cloud->call("GET", "/courier/consignments/" + p["id"].get<std::string>(), "", other).status, 404);
  EXPECT_EQ(cloud->post("/courier/bill", {{"ids", {p["id"]}}}, other).status, 404);
}

}  // namespace
