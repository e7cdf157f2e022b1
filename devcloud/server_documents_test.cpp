// The stand-in cloud over real HTTP: e-invoices, restaurant records, sale orders, price lists, challans,
// serials, credit notes and estimates.
#include "server_testkit.h"
#include <chrono>
#include <ctime>

using namespace dc;
using namespace dc_test;

// E-invoice and e-way bill in sample mode. Bills here are one tea line at a given price and no GST.
namespace {
// Makes a draft, issues it and returns the issued invoice. With quantity 1 and no GST the total
// equals pricePaise, so 6'000'000 is a bill of ₹60,000 and the tests can aim at a limit directly.
// It uses EXPECT because the ASSERT macros cannot be used in a function that returns a value.
json issuedBill(Cloud& cloud, const std::string& contact, int64_t pricePaise, const std::string& token) {
  json line = {{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", pricePaise}, {"gstRateBps", 0}};
  auto d = cloud.post("/invoices", {{"contactId", contact}, {"lines", {line}}}, token);
  EXPECT_EQ(d.status, 201) << d.raw;
  auto r = cloud.post("/invoices/" + d.data()["id"].get<std::string>() + "/issue", json::object(), token);
  EXPECT_EQ(r.status, 200) << r.raw;
  return r.data();
}
// Finds one invoice's entry in the e-invoice overview. An unknown id gives JSON null; reading a
// field of that gives null again, so a comparison in the test fails instead of crashing.
json rowFor(Cloud& cloud, const std::string& invoiceId, const std::string& token) {
  auto overview = cloud.call("GET", "/e-invoice", "", token).data();
  for (auto& r : overview["invoices"])
    if (r["invoiceId"] == invoiceId) return r;
  return nullptr;
}
// A valid road request that the tests copy and then spoil one field at a time. The vehicle number
// is in small letters with spaces on purpose, so a successful call also shows that it is
// normalised.
const json ROAD = {{"distanceKm", 120}, {"transportMode", "ROAD"}, {"vehicleNumber", "gj 01 ab 1234"}};
}  // namespace

TEST_F(Devcloud, SampleIrnOncePerB2bBillFromItsSellerNumberAndYear) {
  // Both bills have the same amount, so the different IRN status further down comes from the
  // customer and not from the value.
  auto b2b = issuedBill(*cloud, "ct_mehta", 6'000'000, owner);
  auto b2c = issuedBill(*cloud, "ct_walkin", 6'000'000, owner);
  auto overview = cloud->call("GET", "/e-invoice", "", owner);
  ASSERT_EQ(overview.status, 200) << overview.raw;
  EXPECT_EQ(overview.data()["mode"], "sample");
  EXPECT_TRUE(overview.data()["eInvoiceMandatory"].is_null());
  auto row = rowFor(*cloud, b2b["id"], owner);
  EXPECT_EQ(row["irnStatus"], "pending");
  EXPECT_EQ(row["irpWindow"]["applies"], true);
  EXPECT_EQ(row["irpWindow"]["state"], "open");
  // ₹60,000 is above the ₹50,000 limit that the next test probes to the rupee.
  EXPECT_EQ(row["ewayRequired"], true);
  EXPECT_EQ(rowFor(*cloud, b2c["id"], owner)["irnStatus"], "not_applicable");

  auto made = cloud->post("/e-invoice/" + b2b["id"].get<std::string>() + "/generate", json::object(), owner);
  ASSERT_EQ(made.status, 200) << made.raw;
  std::string irn = made.data()["irn"];
  // The number can be worked out again outside the server: SHA-256 over seller GSTIN, "INV",
  // invoice number and fiscal year, joined by bars. The 32 bytes written as hex give the 64
  // characters checked next.
  EXPECT_EQ(irn, hex(sha256("24AAKFG5310M1ZE|INV|" + b2b["invoiceNumber"].get<std::string>() + "|" + b2b["fiscalYear"].get<std::string>())));
  EXPECT_EQ(irn.size(), 64u);
  EXPECT_EQ(made.data()["irnStatus"], "generated");
  EXPECT_EQ(made.data()["ackNumber"].get<std::string>().size(), 15u);
  EXPECT_FALSE(made.data()["cancellableUntil"].is_null());
  auto qr = made.data()["signedQr"].get<std::string>();
  // The signed QR text has three parts separated by dots, as a JWT has. This check comes first
  // because the cut below relies on two dots being there.
  ASSERT_EQ(std::count(qr.begin(), qr.end(), '.'), 2) << qr;
  // Cuts out the middle part. In "aa.bbb.cc" the dots are at 2 and 6, so the cut starts at 3 and
  // takes 6 - 2 - 1 = 3 characters.
  auto payload = json::parse(*unbase64url(qr.substr(qr.find('.') + 1, qr.rfind('.') - qr.find('.') - 1)));
  EXPECT_EQ(payload["Irn"], irn);
  EXPECT_EQ(payload["BuyerGstin"], "24ABCPM4821E1Z4");

  EXPECT_EQ(cloud->post("/e-invoice/" + b2b["id"].get<std::string>() + "/generate", json::object(), owner).code(), "IRN_EXISTS");
  EXPECT_EQ(cloud->post("/e-invoice/" + b2c["id"].get<std::string>() + "/generate", json::object(), owner).code(), "IRN_NOT_APPLICABLE");
  // One bill already has its IRN and the other cannot have one. Two failures show that the bulk
  // call goes on after the first refusal and reports counts instead of failing as a whole.
  auto bulk = cloud->post("/e-invoice/bulk-generate", {{"invoiceIds", {b2b["id"], b2c["id"]}}}, owner);
  EXPECT_EQ(bulk.data()["generated"], 0);
  EXPECT_EQ(bulk.data()["failed"], 2);

  // Cancelled within the day; the number is not taken again afterwards.
  std::string id = b2b["id"];
  // A valid reason with a blank remark, then a valid remark with an unknown reason. Each request
  // has one thing wrong, so the code tells which check answered.
  EXPECT_EQ(cloud->post("/e-invoice/" + id + "/cancel", {{"reasonCode", 2}, {"remark", "  "}}, owner).code(), "REMARK_SHORT");
  EXPECT_EQ(cloud->post("/e-invoice/" + id + "/cancel", {{"reasonCode", 7}, {"remark", "typo"}}, owner).code(), "REASON_CODE");
  auto cancelled = cloud->post("/e-invoice/" + id + "/cancel", {{"reasonCode", 2}, {"remark", "wrong rate"}}, owner);
  ASSERT_EQ(cancelled.status, 200) << cancelled.raw;
  EXPECT_EQ(cancelled.data()["irnStatus"], "cancelled");
  // The hash depends just on seller, number and year, so a second IRN for this bill would be the
  // same one. A cancelled IRN therefore still blocks a new one.
  EXPECT_EQ(cloud->post("/e-invoice/" + id + "/generate", json::object(), owner).code(), "IRN_EXISTS");
  // The request is valid and the bill is above the limit, so the cancelled IRN is what stands in
  // the way here.
  EXPECT_EQ(cloud->post("/e-way-bill/" + id + "/generate", ROAD, owner).code(), "IRN_CANCELLED");

  // After 24 hours an IRN stays.
  auto late = issuedBill(*cloud, "ct_pune", 100'000, owner);
  std::string lateId = late["id"];
  ASSERT_EQ(cloud->post("/e-invoice/" + lateId + "/generate", json::object(), owner).status, 200);
  // Waiting a day is not possible in a test, so the control call makes the invoice's e-invoice
  // older. 24.1 hours is six minutes past the cancel window.
  ASSERT_EQ(cloud->control({{"action", "einvoiceAge"}, {"shopId", "biz_ganesh"}, {"invoiceId", lateId}, {"hours", 24.1}}).status, 200);
  EXPECT_EQ(cloud->post("/e-invoice/" + lateId + "/cancel", {{"reasonCode", 1}, {"remark", "duplicate"}}, owner).code(), "IRN_CANCEL_WINDOW_PASSED");
  // The control route has to turn this call down with 401, otherwise the ageing used above would
  // be open to a call with the wrong second argument.
  EXPECT_EQ(cloud->control({{"action", "einvoiceAge"}, {"invoiceId", lateId}, {"hours", 1}}, "wrong").status, 401);
}

TEST_F(Devcloud, EwayBillsHoldTheLimitDistanceVehicleAndTransporterRules) {
  // Bills round to the rupee: ₹50,001 is the least above the limit.
  auto big = issuedBill(*cloud, "ct_mehta", 5'000'100, owner);
  // ₹50,000 exactly, the value on the limit itself. Together with the bill of ₹50,001 it fixes
  // whether the comparison is "above" or "from".
  auto limit = issuedBill(*cloud, "ct_mehta", 5'000'000, owner);
  std::string id = big["id"];
  // change holds the fields laid over ROAD, and code is the refusal expected for the result.
  struct Case { json change; const char* code; };
  // The distance rows sit just outside both ends of the range, at 0 and 10000, and one sends the
  // right number as text. The transport rows go a step further each: rail without a document
  // number, then air with a number but no date.
  const Case bad[] = {
      {{{"distanceKm", 0}}, "DISTANCE_INVALID"},
      {{{"distanceKm", 10000}}, "DISTANCE_INVALID"},
      {{{"distanceKm", "120"}}, "DISTANCE_INVALID"},
      {{{"vehicleNumber", "12AB"}}, "VEHICLE_INVALID"},
      {{{"vehicleNumber", ""}}, "VEHICLE_OR_TRANSPORTER"},
      {{{"vehicleNumber", ""}, {"transporterId", "24ABC"}}, "TRANSPORTER_INVALID"},
      {{{"transportMode", "RAIL"}}, "TRANSPORT_DOC"},
      {{{"transportMode", "AIR"}, {"transportDocNumber", "AWB123"}}, "TRANSPORT_DOC_DATE"},
      {{{"transportMode", "BUS"}}, "FIELD_VALUE"},
  };
  for (auto& c : bad) {
    // A fresh copy for each row. Updating ROAD's copy from the row before would let earlier
    // mistakes pile up, and the first of them would answer for the rest.
    json body = ROAD;
    body.update(c.change);
    EXPECT_EQ(cloud->post("/e-way-bill/" + id + "/generate", body, owner).code(), c.code) << body.dump();
  }
  // Exactly ₹50,000 needs the clerk to ask for one anyway.
  EXPECT_EQ(cloud->post("/e-way-bill/" + limit["id"].get<std::string>() + "/generate", ROAD, owner).code(), "EWAY_BELOW_LIMIT");
  json asked = ROAD;
  // The same bill and the same transport details pass once voluntary is set, so the refusal above
  // was about the amount alone.
  asked["voluntary"] = true;
  EXPECT_EQ(cloud->post("/e-way-bill/" + limit["id"].get<std::string>() + "/generate", asked, owner).status, 201);
  // No vehicle and no transport mode here: a transporter id is enough by itself. It is sent in
  // small letters and must come back in capitals, with the vehicle left null.
  json byTransporter = {{"distanceKm", 40}, {"transporterId", "24aafct1234k1z5"}};
  auto other = issuedBill(*cloud, "ct_walkin", 7'000'000, owner);
  auto t = cloud->post("/e-way-bill/" + other["id"].get<std::string>() + "/generate", byTransporter, owner);
  ASSERT_EQ(t.status, 201) << t.raw;
  EXPECT_TRUE(t.data()["vehicleNumber"].is_null());
  EXPECT_EQ(t.data()["transporterId"], "24AAFCT1234K1Z5");

  // This is the bill used for the refused requests. That it still gets its e-way bill shows that
  // none of them left one behind, which would have answered EWAY_EXISTS.
  auto made = cloud->post("/e-way-bill/" + id + "/generate", ROAD, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto e = made.data();
  // Twelve digits, the first of them not zero, so the number keeps its length if it is ever read
  // as an integer.
  EXPECT_TRUE(std::regex_match(e["ewbNumber"].get<std::string>(), std::regex("^[1-9][0-9]{11}$"))) << e.dump();
  EXPECT_EQ(e["vehicleNumber"], "GJ01AB1234");
  EXPECT_EQ(e["status"], "ACTIVE");
  EXPECT_EQ(cloud->post("/e-way-bill/" + id + "/generate", ROAD, owner).code(), "EWAY_EXISTS");
  // The overview is found by invoice id and must carry the same e-way bill, so the two views
  // cannot drift apart.
  EXPECT_EQ(rowFor(*cloud, id, owner)["ewayBill"]["ewbNumber"], e["ewbNumber"]);

  std::string ewb = e["id"];
  // The route takes the id of the e-way bill, not of the invoice. PATCH has no short helper here,
  // hence the general call with the body written out.
  auto vehicle = [&](json body) { return cloud->call("PATCH", "/e-way-bill/" + ewb + "/vehicle", dumpJson(body), owner); };
  // Neither vehicle change sends a remark. Reason 3 is refused for that while reason 1 goes
  // through, so the need for a remark depends on the reason.
  EXPECT_EQ(vehicle({{"vehicleNumber", "MH12XY9876"}, {"fromPlace", "Surat"}, {"reasonCode", 3}}).code(), "REMARK_SHORT");
  auto moved = vehicle({{"vehicleNumber", "mh 12 xy 9876"}, {"fromPlace", "Surat"}, {"reasonCode", 1}});
  ASSERT_EQ(moved.status, 200) << moved.raw;
  EXPECT_EQ(moved.data()["vehicleNumber"], "MH12XY9876");
}

TEST_F(Devcloud, EwayBillCancelAndExtendKeepTheirWindows) {
  auto first = issuedBill(*cloud, "ct_mehta", 6'000'000, owner);
  auto second = issuedBill(*cloud, "ct_mehta", 6'000'000, owner);
  auto raise = [&](const json& bill) { return cloud->post("/e-way-bill/" + bill["id"].get<std::string>() + "/generate", ROAD, owner).data(); };
  // Ages the records of a bill by the given hours and returns the HTTP status. The ages add up
  // over several calls, and the key is the invoice id even where the e-way bill is what the test
  // looks at.
  auto age = [&](const json& bill, double hours) {
    return cloud->control({{"action", "einvoiceAge"}, {"shopId", "biz_ganesh"}, {"invoiceId", bill["id"]}, {"hours", hours}}).status;
  };
  // Two bills, because one test has to see a cancel that succeeds and another that comes too late.
  auto one = raise(first), two = raise(second);
  const json why = {{"reasonCode", 2}, {"remark", "order cancelled"}};
  auto cancelled = cloud->post("/e-way-bill/" + one["id"].get<std::string>() + "/cancel", why, owner);
  ASSERT_EQ(cancelled.status, 200) << cancelled.raw;
  EXPECT_EQ(cancelled.data()["status"], "CANCELLED");
  // The same valid reason sent again. A cancelled e-way bill is not quietly accepted a second
  // time.
  EXPECT_EQ(cloud->post("/e-way-bill/" + one["id"].get<std::string>() + "/cancel", why, owner).code(), "EWAY_NOT_ACTIVE");
  // A cancelled one leaves room for a new one on the same bill.
  EXPECT_EQ(cloud->post("/e-way-bill/" + first["id"].get<std::string>() + "/generate", ROAD, owner).status, 201);

  // 0.01 hour is 36 seconds, so this lies just past the 24 hours allowed for cancelling.
  ASSERT_EQ(age(second, 24.01), 200);
  EXPECT_EQ(cloud->post("/e-way-bill/" + two["id"].get<std::string>() + "/cancel", why, owner).code(), "EWAY_CANCEL_WINDOW_PASSED");

  // 120 km is valid to the end of the next India day: extending opens 8 hours before that.
  std::string ewb = two["id"];
  // A valid extension request. As with ROAD, the rows below copy it and break one field, and the
  // unchanged one is used for the calls that depend on time.
  json ext = {{"fromPlace", "Vadodara"}, {"fromStateCode", "24"}, {"fromPincode", "390001"}, {"remainingDistanceKm", 250},
              {"consignmentStatus", "M"}, {"reasonCode", 5}, {"remark", "accident on the highway"}, {"vehicleNumber", "GJ05CD4321"}};
  // Read from the server on each call and not kept, because ageing the bill also moves its
  // validUntil.
  auto expiry = [&] { return rowFor(*cloud, second["id"], owner)["ewayBill"]["validUntil"].get<std::string>(); };
  // Gives the seconds until the bill runs out, negative once it has. strptime reads the first 19
  // characters and ignores what follows, and timegm takes them as UTC, so the machine's own time
  // zone plays no part.
  auto secondsLeft = [&] {
    std::tm tm{};
    strptime(expiry().c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    return static_cast<double>(timegm(&tm) - std::time(nullptr));
  };
  // Leaves nine hours of validity whatever the time of day the test runs. With 30 hours left it
  // ages the bill by 21. Nine hours is one too many, as the window opens at eight.
  ASSERT_EQ(age(second, (secondsLeft() - 9 * 3600) / 3600.0), 200);
  EXPECT_EQ(cloud->post("/e-way-bill/" + ewb + "/extend", ext, owner).code(), "EWAY_EXTEND_WINDOW");
  // Two more hours leave about seven, inside the window. The field checks below need this, or the
  // window would answer in their place.
  ASSERT_EQ(age(second, 2), 200);
  // Each row gives a field, a bad value and the code expected. The field name goes into the
  // message because several rows share the same route and would look alike on failure.
  for (auto [field, value, code] : std::initializer_list<std::tuple<const char*, json, const char*>>{
           {"fromPincode", "39000", "PINCODE"}, {"consignmentStatus", "X", "FIELD_VALUE"}, {"reasonCode", 3, "REASON_CODE"},
           {"fromStateCode", "", "STATE_CODE"}, {"vehicleNumber", "GJ", "VEHICLE_INVALID"}}) {
    json body = ext;
    body[field] = value;
    EXPECT_EQ(cloud->post("/e-way-bill/" + ewb + "/extend", body, owner).code(), code) << field;
  }
  // Taken after the last ageing, so that it is the end the extension really starts from.
  std::string before = expiry();
  auto extended = cloud->post("/e-way-bill/" + ewb + "/extend", ext, owner);
  ASSERT_EQ(extended.status, 200) << extended.raw;
  // Compared as text: times in one fixed-width ISO form sort in the same order as the moments they
  // stand for.
  EXPECT_GT(extended.data()["validUntil"].get<std::string>(), before);
  EXPECT_EQ(extended.data()["vehicleNumber"], "GJ05CD4321");
  // The refused attempts above are not counted, just the one that went through.
  EXPECT_EQ(extended.data()["extensions"], 1);
  // Past 8 hours after it ran out, no more.
  ASSERT_EQ(age(second, (secondsLeft() + 8.1 * 3600) / 3600.0), 200);
  EXPECT_EQ(cloud->post("/e-way-bill/" + ewb + "/extend", ext, owner).code(), "EWAY_EXTEND_WINDOW");
}

TEST_F(Devcloud, TheGspLoginIsNeverKept) {
  // Well-formed login details, so the answer is a success. The point is that it still reports no
  // connection and repeats neither the user name nor the password.
  auto saved = cloud->call("PUT", "/gsp/connection", dumpJson({{"gstin", "24AAKFG5310M1ZE"}, {"username", "ganesh_api"}, {"password", "s3cret-pass"}}), owner);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.data()["connected"], false);
  // The raw reply is searched instead of a named field, so the text would be found wherever in the
  // answer it stood.
  EXPECT_EQ(saved.raw.find("ganesh_api"), std::string::npos);
  EXPECT_EQ(saved.raw.find("s3cret-pass"), std::string::npos);
  auto read = cloud->call("GET", "/gsp/connection", "", owner);
  EXPECT_EQ(read.data()["connected"], false);
  EXPECT_EQ(read.raw.find("ganesh_api"), std::string::npos);
  // The test reads the database from its own thread while the server may be working in another, so
  // it holds the app's mutex. It is taken after the last HTTP call, since a handler that needs the
  // same mutex would wait for it.
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  // Looks through the bodies of all kinds of records and all shops. The replies alone could not
  // show that nothing was written.
  EXPECT_FALSE(cloud->app().db().oneText("SELECT id FROM docs WHERE body LIKE '%s3cret-pass%' OR body LIKE '%ganesh_api%'", {}).has_value());
}

TEST_F(Devcloud, TripSheetsTakeLiveEwayBillsAndAreReplacedOnANewVehicle) {
  // Issues a bill at the price and returns its e-way bill, whose id goes into the trip sheet and
  // whose invoiceId is used later to find the overview row.
  auto raise = [&](int64_t price) {
    auto bill = issuedBill(*cloud, "ct_mehta", price, owner);
    return cloud->post("/e-way-bill/" + bill["id"].get<std::string>() + "/generate", ROAD, owner).data();
  };
  auto a = raise(6'000'000), b = raise(7'000'000);
  json sheet = {{"ewayBillIds", {a["id"], b["id"]}}, {"vehicleNumber", "gj 05 cd 4321"}, {"fromPlace", "Ahmedabad"}, {"fromStateCode", "24"}};
  struct Case { json change; const char* code; };
  // A trip sheet needs two different e-way bills: one alone is refused, and so is one given twice,
  // which a plain count would let through.
  const Case bad[] = {
      {{{"ewayBillIds", {a["id"]}}}, "EWAY_BILL_IDS"},
      {{{"ewayBillIds", {a["id"], a["id"]}}}, "EWAY_BILL_IDS"},
      {{{"vehicleNumber", "GJ5"}}, "VEHICLE_INVALID"},
      {{{"fromPlace", "Ab"}}, "PLACE_SHORT"},
      {{{"fromStateCode", ""}}, "STATE_CODE"},
  };
  for (auto& c : bad) {
    json body = sheet;
    body.update(c.change);
    EXPECT_EQ(cloud->post("/e-way-bill/consolidated", body, owner).code(), c.code) << body.dump();
  }
  auto made = cloud->post("/e-way-bill/consolidated", sheet, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(made.data()["vehicleNumber"], "GJ05CD4321");
  // The numbers come back in the order the ids were sent, as the comparison is between arrays.
  EXPECT_EQ(made.data()["ewbNumbers"], json({a["ewbNumber"], b["ewbNumber"]}));
  EXPECT_EQ(made.data()["cewbNumber"].get<std::string>().size(), 10u);

  std::string id = made.data()["id"];
  // The vehicle is the one already on the sheet, written with other spaces and letters. It must be
  // recognised as the same, so the comparison has to be made on the normalised number.
  json change = {{"vehicleNumber", " gj05cd 4321 "}, {"fromPlace", "Nadiad"}, {"fromStateCode", "24"}, {"reasonCode", 1}, {"remark", "axle broke"}};
  EXPECT_EQ(cloud->post("/e-way-bill/consolidated/" + id + "/regenerate", change, owner).code(), "TRIP_SAME_VEHICLE");
  // With just the vehicle changed the same request passes, which shows that nothing else in it was
  // at fault.
  change["vehicleNumber"] = "GJ07EF1111";
  auto next = cloud->post("/e-way-bill/consolidated/" + id + "/regenerate", change, owner);
  ASSERT_EQ(next.status, 201) << next.raw;
  EXPECT_NE(next.data()["cewbNumber"], made.data()["cewbNumber"]);
  auto list = cloud->call("GET", "/e-way-bill/consolidated", "", owner).data()["consolidated"];
  // Statuses are looked up by id, so the test does not depend on the order of the list.
  std::map<std::string, std::string> statusById;
  for (auto& t : list) statusById[t["id"]] = t["status"];
  EXPECT_EQ(statusById[id], "SUPERSEDED");
  EXPECT_EQ(statusById[next.data()["id"].get<std::string>()], "ACTIVE");
  // The new vehicle reaches the e-way bills on the sheet too, not just the sheet.
  EXPECT_EQ(rowFor(*cloud, a["invoiceId"], owner)["ewayBill"]["vehicleNumber"], "GJ07EF1111");
  // The replaced sheet is refused although its own vehicle differs from the one asked for, so it
  // is the status that counts.
  EXPECT_EQ(cloud->post("/e-way-bill/consolidated/" + id + "/regenerate", change, owner).code(), "TRIP_NOT_ACTIVE");
}

TEST_F(Devcloud, AComboTakesItsRecipeFromItsDishesAndEveryDishHasAFoodCost) {
  // Creates a product and returns its id. The fields in extra are laid over the name, so each item
  // states just what matters for the sums below.
  auto item = [&](const std::string& name, json extra) {
    json body = {{"name", name}};
    body.update(extra);
    return cloud->post("/products", body, owner).data()["id"].get<std::string>();
  };
  auto rice = item("Thali rice", {{"unit", "KGS"}, {"purchasePricePaise", 8000}});
  auto dal = item("Thali dal", {{"unit", "KGS"}, {"purchasePricePaise", 12050}});
  auto ghee = item("Thali ghee", {{"unit", "LTR"}});  // no purchase price
  auto plain = item("Jeera rice", {{"sellingPricePaise", 12000}});
  auto tadka = item("Dal tadka", {{"sellingPricePaise", 20000}});
  auto thali = item("Mini thali", {{"sellingPricePaise", 25000}});
  // Stores the recipe of a dish and returns the status. Quantities travel as decimal text, which
  // keeps amounts like 0.150 exact.
  auto recipe = [&](const std::string& d, json lines) {
    return cloud->call("PUT", "/restaurant/recipes/" + d, dumpJson({{"lines", lines}}), owner).status;
  };
  ASSERT_EQ(recipe(plain, {{{"ingredientProductId", rice}, {"quantity", "0.150"}}}), 200);
  ASSERT_EQ(recipe(tadka, {{{"ingredientProductId", dal}, {"quantity", "0.5"}}, {{"ingredientProductId", rice}, {"quantity", "0.05"}},
                           {{"ingredientProductId", ghee}, {"quantity", "0.010"}}}), 200);
  // Returns the whole reply because the refused and the accepted calls are looked at differently.
  auto combo = [&](json parts) { return cloud->call("PUT", "/restaurant/combos/" + thali, dumpJson({{"parts", parts}}), owner); };
  // A combo that contains itself, the same dish twice, a quantity of zero and one of eight digits.
  // json::array is spelled out because a braced list holding one object can be read as something
  // other than an array.
  for (auto bad : {json::array({{{"dishProductId", thali}, {"quantity", "1"}}}),
                   json::array({{{"dishProductId", plain}, {"quantity", "1"}}, {{"dishProductId", plain}, {"quantity", "2"}}}),
                   json::array({{{"dishProductId", plain}, {"quantity", "0"}}}),
                   json::array({{{"dishProductId", plain}, {"quantity", "12345678"}}})})
    EXPECT_EQ(combo(bad).status, 400) << bad.dump();
  ASSERT_EQ(combo({{{"dishProductId", plain}, {"quantity", "2"}}, {{"dishProductId", tadka}, {"quantity", "0.5"}}}).status, 200);
  EXPECT_EQ(cloud->call("GET", "/restaurant/combos/" + thali, "", owner).data()["parts"].size(), 2u);
  // 2 x 0.150 + 0.5 x 0.05 of rice, 0.5 x 0.5 of dal, 0.5 x 0.010 of ghee.
  EXPECT_EQ(cloud->call("GET", "/restaurant/recipes/" + thali, "", owner).data()["lines"],
            json({{{"ingredientProductId", rice}, {"quantity", "0.325"}}, {{"ingredientProductId", dal}, {"quantity", "0.25"}},
                  {{"ingredientProductId", ghee}, {"quantity", "0.005"}}}));

  // Keyed by product, as the report may hold other dishes of the shop in an order this test does
  // not fix.
  std::map<std::string, json> cost;
  auto items = cloud->call("GET", "/restaurant/reports/food-cost", "", owner).data()["items"];
  for (auto& i : items) cost[i["productId"]] = i;
  // Jeera rice: 0.150 kg at Rs 80 = Rs 12 against Rs 120: 10%.
  EXPECT_EQ(cost[plain]["costPaise"], 1200);
  EXPECT_EQ(cost[plain]["foodCostBps"], 1000);
  EXPECT_EQ(cost[plain]["complete"], true);
  // Dal tadka: 0.5 kg at Rs 120.50 = Rs 60.25, plus Rs 4 of rice; the ghee has no price.
  EXPECT_EQ(cost[tadka]["costPaise"], 6425);
  // 6425 of 20000 is 32.125 %, or 3212.5 basis points, so this value also shows that a half is
  // rounded up.
  EXPECT_EQ(cost[tadka]["foodCostBps"], 3213);
  // The cost is the sum of what has a price. complete and missing tell the reader that it is a
  // lower bound, and which ingredient is left out.
  EXPECT_EQ(cost[tadka]["complete"], false);
  EXPECT_EQ(cost[tadka]["missing"], json({"Thali ghee"}));
  // The combo has no recipe stored by hand, yet it is in the report through the one taken from its
  // dishes.
  EXPECT_TRUE(cost.count(thali));
  // An empty list is not an error here: it clears the combo, unlike the malformed lists above.
  ASSERT_EQ(combo(json::array()).status, 200);
  EXPECT_TRUE(cloud->call("GET", "/restaurant/combos/" + thali, "", owner).data()["parts"].empty());
}

namespace {

// A valid sale order on a fixed day. extra is laid over it last, so a test can replace the kind or
// the date as well as add fields.
json saleOrder(const std::string& contact, json lines, json extra = json::object()) {
  json b = {{"kind", "SALE_ORDER"}, {"contactId", contact}, {"orderDate", "2026-12-10"}, {"lines", lines}};
  b.update(extra);
  return b;
}

// Counts in the store itself, since a reply can look right while a second payment has been
// written. The lock is taken here because listDocs takes none.
int paymentsOfOrder(App& app, const std::string& orderId) {
  std::lock_guard<std::recursive_mutex> g(app.mu());
  int n = 0;
  for (auto& p : app.listDocs("payments", "biz_ganesh")) n += p.value("salesOrderId", "") == orderId;
  return n;
}

}  // namespace

TEST_F(Devcloud, SaleOrderIsPricedNumberedAndStepsForwardOneAtATime) {
  auto ct = newContact("Order Customer")["id"].get<std::string>();
  // The price includes tax, so the order has to take the GST out of it the way a bill does.
  json lines = {{{"productId", "pr_sugar"}, {"quantity", "2"}, {"priceIncludesTax", true}}};
  auto made = cloud->post("/sales-orders", saleOrder(ct, lines, {{"customerReference", " PO-9 "}, {"deliveryDueDate", "2026-12-12"}}), owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto o = made.data();
  EXPECT_EQ(o["status"], "draft");
  EXPECT_EQ(o["workStep"], "NEW");
  EXPECT_EQ(o["customerReference"], "PO-9");
  EXPECT_EQ(o["customerName"], "Order Customer");
  EXPECT_EQ(o["itemName"], "Sugar (loose)");
  // rfind with position 0 looks at the start of the text alone, so this is a "begins with" check.
  // The rest of the number is left open.
  EXPECT_EQ(o["orderNumber"].get<std::string>().rfind("SO/", 0), 0u);
  // A bill preview for the same customer, day and lines. Comparing with it, and not with a fixed
  // sum, keeps the order's pricing tied to that of the bills.
  auto preview = cloud->post("/invoices/preview", {{"contactId", ct}, {"invoiceDate", "2026-12-10"}, {"lines", lines}}, owner);
  EXPECT_EQ(o["totalPaise"], preview.data()["totals"]["totalPaise"]);
  EXPECT_EQ(o["balancePaise"], o["totalPaise"]);
  std::string id = o["id"];

  // Status and code are both listed because a malformed field gives 400, while a well-formed id
  // that belongs to nobody gives 422.
  struct Bad { json body; int status; const char* code; };
  // One thing is wrong in each row: no lines, a delivery day one day before the order day, a date
  // in another notation, a kind that is not a sale order, an unknown customer.
  const Bad bad[] = {
      {saleOrder(ct, json::array()), 400, "FIELD_VALUE"},
      {saleOrder(ct, lines, {{"deliveryDueDate", "2026-12-09"}}), 400, "FIELD_VALUE"},
      {saleOrder(ct, lines, {{"orderDate", "10/12/2026"}}), 400, "FIELD_VALUE"},
      {saleOrder(ct, lines, {{"kind", "ESTIMATE"}}), 400, "FIELD_VALUE"},
      {saleOrder("ct_nobody", lines), 422, "CONTACT_UNKNOWN"},
  };
  for (auto& b : bad) {
    auto r = cloud->post("/sales-orders", b.body, owner);
    EXPECT_EQ(r.status, b.status) << b.body.dump() << r.raw;
    EXPECT_EQ(r.code(), b.code) << b.body.dump();
  }

  // Steps: only the next one, never back or past the end; an unknown step is a bad request.
  const std::pair<const char*, int> steps[] = {{"IN_PROGRESS", 409}, {"CONFIRMED", 200}, {"CONFIRMED", 409}, {"NEW", 409},
                                               {"IN_PROGRESS", 200}, {"READY", 200}, {"DELIVERED", 200}, {"BAKED", 400}};
  for (auto& [step, status] : steps) {
    auto r = cloud->post("/sales-orders/" + id + "/step", {{"step", step}}, owner);
    EXPECT_EQ(r.status, status) << step << r.raw;
    // The code is looked at just for the conflicts. The unknown step is answered with 400 and its
    // code is not part of this test.
    if (status == 409) { EXPECT_EQ(r.code(), "STEP_NOT_NEXT") << step; }
  }
  EXPECT_EQ(cloud->call("GET", "/sales-orders/" + id, "", owner).data()["workStep"], "DELIVERED");

  // The work step is DELIVERED by now, yet the lines can still be changed, because the order has
  // not been billed or cancelled. Half the quantity has to lower the total.
  auto changed = cloud->call("PATCH", "/sales-orders/" + id, dumpJson({{"lines", {{{"productId", "pr_sugar"}, {"quantity", "1"}, {"priceIncludesTax", true}}}}}), owner);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_LT(changed.data()["totalPaise"].get<int64_t>(), o["totalPaise"].get<int64_t>());
  auto list = cloud->call("GET", "/sales-orders?page=1&limit=50", "", owner).data();
  ASSERT_FALSE(list["items"].empty());
  EXPECT_EQ(list["items"][0]["id"], id);  // newest first
  EXPECT_EQ(cloud->call("GET", "/sales-orders/so_unknown", "", owner).status, 404);
}

TEST_F(Devcloud, SaleOrderAdvanceIsOnePaymentAndTheBillCarriesItOnce) {
  auto ct = newContact("Cake Customer")["id"].get<std::string>();
  // Twenty packs make the order larger than the advance of ₹500, so a balance is left to compare.
  auto o = cloud->post("/sales-orders", saleOrder(ct, {{{"productId", "pr_sugar"}, {"quantity", "20"}, {"priceIncludesTax", true}}}), owner).data();
  std::string id = o["id"];
  // An unknown way of paying and an amount of zero. Both are refused before the real advance, so
  // they also must not add to the count of payments below.
  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/advance", {{"amountPaise", 50000}, {"source", "GOLD"}}, owner).code(), "FIELD_VALUE");
  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/advance", {{"amountPaise", 0}, {"source", "CASH"}}, owner).code(), "FIELD_VALUE");

  // The reply is lost after the write; the same key again answers the same payment, and there is one.
  cloud->control({{"action", "dropReplies"}, {"count", 1}, {"pathEnds", "/advance"}});
  httplib::Headers key = {{"Idempotency-Key", "advance-once-1"}};
  std::string body = dumpJson({{"amountPaise", 50000}, {"source", "UPI"}});
  // Status 0 means that no answer arrived. The client cannot tell whether the payment was written,
  // which is the case the key is for.
  EXPECT_EQ(cloud->call("POST", "/sales-orders/" + id + "/advance", body, owner, key).status, 0);
  auto again = cloud->call("POST", "/sales-orders/" + id + "/advance", body, owner, key);
  ASSERT_EQ(again.status, 201) << again.raw;
  // The header marks an answer given again from the first call instead of a new one.
  EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(paymentsOfOrder(cloud->app(), id), 1);
  auto held = cloud->call("GET", "/sales-orders/" + id, "", owner).data();
  ASSERT_EQ(held["advances"].size(), 1u);
  // One advance of 50000 and not 100000: the retry has not been added on top.
  EXPECT_EQ(held["advancePaise"], 50000);
  EXPECT_EQ(held["balancePaise"], held["totalPaise"].get<int64_t>() - 50000);
  // An advance for goods carries no GST, in contrast to the service advance in the next test.
  EXPECT_EQ(held["advances"][0]["voucher"]["kind"], "GOODS");
  EXPECT_EQ(held["advances"][0]["voucher"]["cgstPaise"], 0);

  // There has to be a bill before an advance can be set against it.
  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/apply-advance", json::object(), owner).code(), "ORDER_NOT_BILLED");
  auto conv = cloud->post("/sales-orders/" + id + "/convert-to-invoice", json::object(), owner);
  ASSERT_EQ(conv.status, 201) << conv.raw;
  std::string inv = conv.data()["invoiceId"];
  auto bill = cloud->call("GET", "/invoices/" + inv, "", owner).data();
  EXPECT_EQ(bill["status"], "DRAFT");
  EXPECT_EQ(bill["lines"].size(), 1u);
  // Converting the order already sets the advance against the draft, without a call to
  // apply-advance.
  EXPECT_EQ(bill["advanceAppliedPaise"], 50000);
  EXPECT_EQ(bill["balanceDuePaise"], bill["totalPaise"].get<int64_t>() - 50000);
  auto billed = cloud->call("GET", "/sales-orders/" + id, "", owner).data();
  EXPECT_EQ(billed["invoiceId"], inv);
  // The order's side of the same move: nothing of the advance is left to use a second time.
  EXPECT_EQ(billed["advances"][0]["unappliedAmountPaise"], 0);

  // Billed: nothing moves it again, and the advance is not counted twice.
  for (auto path : {"/convert-to-invoice", "/cancel"}) EXPECT_EQ(cloud->post("/sales-orders/" + id + path, json::object(), owner).code(), "ORDER_BILLED") << path;
  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/advance", {{"amountPaise", 100}, {"source", "CASH"}}, owner).code(), "ORDER_BILLED");
  // CONFIRMED would be the next step of this order, so the refusal comes from the bill and not
  // from the order of steps.
  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/step", {{"step", "CONFIRMED"}}, owner).code(), "ORDER_BILLED");
  // The order is billed now, so the earlier refusal no longer applies. What stops the call is that
  // nothing is left over.
  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/apply-advance", json::object(), owner).code(), "NOTHING_TO_APPLY");
  auto issued = cloud->post("/invoices/" + inv + "/issue", json::object(), owner);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  // Issuing must not take the advance off again: the balance is the same as on the draft.
  EXPECT_EQ(issued.data()["balanceDuePaise"], bill["balanceDuePaise"]);
}

TEST_F(Devcloud, SaleOrderCancelledAndServiceAdvances) {
  auto ct = newContact("Tailoring Customer")["id"].get<std::string>();
  auto o = cloud->post("/sales-orders", saleOrder(ct, {{{"serviceItemId", "sv_delivery"}, {"quantity", "1"}}}), owner).data();
  std::string id = o["id"];
  // A service advance carries its GST inside: 18% of Rs 100 inside is Rs 15.25, split in two.
  auto adv = cloud->post("/sales-orders/" + id + "/advance", {{"amountPaise", 10000}, {"source", "CASH"}}, owner);
  ASSERT_EQ(adv.status, 201) << adv.raw;
  auto v = adv.data()["advances"][0]["voucher"];
  EXPECT_EQ(v["kind"], "SERVICE");
  EXPECT_EQ(v["gstRateBps"], 1800);
  EXPECT_EQ(v["cgstPaise"].get<int64_t>() + v["sgstPaise"].get<int64_t>(), 1525);
  EXPECT_EQ(v["igstPaise"], 0);

  // The order still holds an advance, and that does not prevent cancelling it.
  ASSERT_EQ(cloud->post("/sales-orders/" + id + "/cancel", json::object(), owner).status, 200);
  struct Move { const char* method; std::string path; json body; };
  // Each body would be acceptable on an open order, so ORDER_CANCELLED can come from nothing but
  // the status. The PATCH row has an empty path because it goes to the order itself.
  const Move moves[] = {{"POST", "/cancel", json::object()}, {"POST", "/convert-to-invoice", json::object()},
                        {"POST", "/step", {{"step", "CONFIRMED"}}}, {"POST", "/advance", {{"amountPaise", 100}, {"source", "CASH"}}},
                        {"PATCH", "", {{"notes", "late"}}}};
  for (auto& m : moves) {
    auto r = cloud->call(m.method, "/sales-orders/" + id + m.path, dumpJson(m.body), owner);
    EXPECT_EQ(r.status, 409) << m.path << r.raw;
    EXPECT_EQ(r.code(), "ORDER_CANCELLED") << m.path;
  }
}

TEST_F(Devcloud, PriceListsPriceBillsByTheirOrderAndFestivalDaysAndKeepTheirChecks) {
  // Spaces at the ends are cut and runs inside are reduced to one, while a description of nothing
  // but spaces becomes null instead of an empty text.
  auto made = cloud->post("/price-lists", json{{"name", "  Whole  sale "}, {"description", " "}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string id = made.data()["id"];
  EXPECT_EQ(made.data()["name"], "Whole sale");
  EXPECT_TRUE(made.data()["description"].is_null());
  EXPECT_EQ(cloud->post("/price-lists", json{{"name", "X"}}, staff).status, 403);

  // Rate card: the brand is kept trimmed, a repeated brand in other letters and a percent past 100 are refused.
  struct Card { json body; int status; };
  // 10001 basis points is 100.01 %. The row that succeeds stands last, and the prices further down
  // build on it: 5 % off in general and 10 % off for the one brand.
  const Card cards[] = {
      {{{"defaultOffBps", 10001}, {"brandOffs", json::array()}}, 400},
      {{{"defaultOffBps", 500}, {"brandOffs", {{{"brand", "Libas"}, {"offBps", 1000}}, {{"brand", " LIBAS "}, {"offBps", 10}}}}}, 400},
      {{{"defaultOffBps", 500}, {"brandOffs", {{{"brand", std::string(61, 'b')}, {"offBps", 10}}}}}, 400},
      {{{"defaultOffBps", 500}, {"brandOffs", {{{"brand", "  Libas  "}, {"offBps", 1000}}}}}, 200},
  };
  for (auto& k : cards) EXPECT_EQ(cloud->call("PUT", "/price-lists/" + id + "/rate-card", dumpJson(k.body), owner).status, k.status) << k.body.dump();

  // Two slabs for one product: ₹130 from one piece and ₹120 from ten. The same product twice is
  // fine here because the minimum quantities differ.
  auto items = cloud->post("/price-lists/" + id + "/items",
                           json{{"items", {{{"productId", "pr_tea"}, {"pricePaise", 13000}, {"minQuantity", 1}},
                                           {{"productId", "pr_tea"}, {"pricePaise", 12000}, {"minQuantity", 10}}}}}, owner);
  ASSERT_EQ(items.status, 201) << items.raw;
  EXPECT_EQ(items.data()["items"][0]["product"]["name"], "Assam tea 250 g");
  // A minimum of zero is a malformed value and gives 400. An unknown product is well formed and
  // gives 422.
  EXPECT_EQ(cloud->post("/price-lists/" + id + "/items", json{{"items", {{{"productId", "pr_tea"}, {"pricePaise", 1}, {"minQuantity", 0}}}}}, owner).status, 400);
  EXPECT_EQ(cloud->post("/price-lists/" + id + "/items", json{{"items", {{{"productId", "pr_nothing"}, {"pricePaise", 1}}}}}, owner).status, 422);
  // Staff may not create a list but may read them. The list is searched for by id, as the shop may
  // have others.
  auto listed = cloud->call("GET", "/price-lists?page=1&limit=100", "", staff).data()["items"];
  json mine;
  for (auto& l : listed) if (l["id"] == id) mine = l;
  EXPECT_EQ(mine["itemCount"], 2) << listed.dump();

  // The slab check takes the highest slab reached; below the first there is no price.
  auto slab = cloud->call("GET", "/price-lists/" + id + "/slab-quote?quantity=12&productId=pr_tea", "", owner).data();
  EXPECT_EQ(slab["slab"]["minQuantity"], 10);
  EXPECT_EQ(slab["amountPaise"], 144000);
  EXPECT_EQ(cloud->call("GET", "/price-lists/" + id + "/slab-quote?quantity=0&productId=pr_tea", "", owner).status, 400);
  // Sugar has no item on the list, so the answer is a success with no slab, whereas a quantity of
  // zero is an error.
  EXPECT_TRUE(cloud->call("GET", "/price-lists/" + id + "/slab-quote?quantity=3&productId=pr_sugar", "", owner).data()["slab"].is_null());

  // Asks the preview for the unit price of the first line, so the price rules can be tried many
  // times without leaving bills behind.
  auto rateOf = [&](json d) {
    auto r = cloud->post("/invoices/preview", d, owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data()["lines"][0]["unitPricePaise"];
  };
  // A bill for the walk-in customer, without a list of its own. The tests add the list, the day or
  // another customer as needed.
  auto bill = [&](const std::string& product, const std::string& qty) { return draft("ct_walkin", {{{"productId", product}, {"quantity", qty}}}); };
  // This one JSON is changed step by step down to the end of the test, so each change has to be
  // read on top of those before it.
  json chosen = bill("pr_tea", "10");
  chosen["priceListId"] = id;
  EXPECT_EQ(rateOf(chosen), 12000);
  chosen["lines"][0]["quantity"] = "9";
  EXPECT_EQ(rateOf(chosen), 13000);
  // The brand is written in small letters while the rate card has a capital. The match must ignore
  // that, or the general 5 % would apply.
  auto branded = cloud->post("/products", json{{"name", "Cotton T-shirt"}, {"hsnCode", "6109"}, {"unit", "PCS"}, {"sellingPricePaise", 49900},
                                              {"defaultGstRateBps", 500}, {"brand", "libas"}}, owner);
  ASSERT_EQ(branded.status, 201) << branded.raw;
  chosen["lines"][0]["productId"] = branded.data()["id"];
  EXPECT_EQ(rateOf(chosen), 44910);  // the brand's 10 % off 49900
  chosen["lines"][0]["productId"] = "pr_sugar";
  // 4400 less 5 % is 4180. Sugar is neither an item of the list nor of the brand, so the general
  // percentage is what remains.
  EXPECT_EQ(rateOf(chosen), 4180);  // all items 5 % off 4400
  chosen["lines"][0]["unitPricePaise"] = 4000;
  EXPECT_EQ(rateOf(chosen), 4000);  // a typed price stands

  // Festival days: 1 to 5 November, India time; the bill's day decides.
  auto fest = cloud->post("/price-lists", json{{"name", "Diwali"}}, owner).data();
  std::string fid = fest["id"];
  // A festival list without days is refused, and so is the next one, whose end lies before its
  // start.
  EXPECT_EQ(cloud->call("PATCH", "/price-lists/" + fid, R"({"festival":true,"validFrom":null,"validTo":null})", owner).status, 400);
  EXPECT_EQ(cloud->call("PATCH", "/price-lists/" + fid,
                        R"({"festival":true,"validFrom":"2026-11-05T00:00:00+05:30","validTo":"2026-11-01T23:59:59.999+05:30"})", owner).status, 400);
  // The end is the last millisecond of the day at +05:30. Written as midnight at its start, the
  // fifth would be lost.
  ASSERT_EQ(cloud->call("PATCH", "/price-lists/" + fid,
                        R"({"festival":true,"validFrom":"2026-11-01T00:00:00+05:30","validTo":"2026-11-05T23:59:59.999+05:30"})", owner).status, 200);
  // No minimum quantity is sent. The price must then hold from a single piece, which is what the
  // loop below asks for.
  ASSERT_EQ(cloud->post("/price-lists/" + fid + "/items", json{{"items", {{{"productId", "pr_tea"}, {"pricePaise", 11111}}}}}, owner).status, 201);
  auto regular = cloud->post("/contacts", json{{"displayName", "Regular Buyer"}, {"stateCode", "24"}, {"priceListId", id}}, owner);
  ASSERT_EQ(regular.status, 201) << regular.raw;
  struct Day { const char* day; int64_t rate; };
  // The first and last day of the festival and the day on either side of it. An end taken in
  // another time zone or left out by mistake would show on one of these four.
  for (auto d : {Day{"2026-10-31", 14000}, Day{"2026-11-01", 11111}, Day{"2026-11-05", 11111}, Day{"2026-11-06", 14000}}) {
    json b = bill("pr_tea", "1");
    b["invoiceDate"] = d.day;
    EXPECT_EQ(rateOf(b), d.rate) << d.day;
    b["priceListId"] = id;
    EXPECT_EQ(rateOf(b), 13000) << d.day;  // a list picked on the bill beats the festival
    // The list picked on the bill has to go first. Otherwise it would still decide the price and
    // the customer's own list would not be tried at all.
    b.erase("priceListId");
    b["contactId"] = regular.data()["id"];
    EXPECT_EQ(rateOf(b), 13000) << d.day;  // so does the customer's own list
  }

  // Archived: writes refused, restore brings it back, and a bill naming it takes the own price.
  ASSERT_EQ(cloud->call("DELETE", "/price-lists/" + fid, "", owner).status, 200);
  json during = bill("pr_tea", "1");
  during["invoiceDate"] = "2026-11-02";
  // The second of November lies within the festival, so the own price of 14000 shows that an
  // archived list no longer counts.
  EXPECT_EQ(rateOf(during), 14000);
  EXPECT_EQ(cloud->call("PUT", "/price-lists/" + fid + "/rate-card", R"({"defaultOffBps":1,"brandOffs":[]})", owner).status, 409);
  EXPECT_EQ(cloud->post("/price-lists/" + fid + "/restore", json::object(), owner).data()["isActive"], true);
  // Archived again for the last check, where a bill names an archived list directly.
  ASSERT_EQ(cloud->call("DELETE", "/price-lists/" + fid, "", owner).status, 200);
  chosen["priceListId"] = fid;
  // A typed price beats any list, so it has to be taken off before the list can be tested. The
  // product is still sugar, so 4400 is its own price, and the archived list is passed over without
  // an error.
  chosen["lines"][0].erase("unitPricePaise");
  EXPECT_EQ(rateOf(chosen), 4400);
  // The list is still set as a customer's own, and that does not hold up archiving it.
  ASSERT_EQ(cloud->call("DELETE", "/price-lists/" + id, "", owner).status, 200);
}

// ---- delivery challans ----------------------------------------------------------------------------

class Challans : public Devcloud {
 protected:
  // The demo shop's atta on hand, as a number (tests in this suite share the one shop).
  static double atta() {
    auto r = cloud->call("GET", "/inventory-items/by-product/pr_atta", "", owner);
    // A missing quantity turns into NaN. NaN equals nothing, not even itself, so the comparisons
    // with it fail instead of passing on a zero.
    return std::stod(r.data().value("quantityOnHand", "nan"));
  }
  // Sends one step of a challan's life, such as "dispatch" or "cancel", which is the last part of
  // the path. The reply comes back unchecked because many callers expect a refusal.
  static Reply act(const std::string& id, const std::string& step, const json& body = json::object()) {
    return cloud->post("/delivery-challans/" + id + "/" + step, body, owner);
  }
  // Makes a draft challan for atta and returns it. The reason matters to the tests: it decides
  // whether the goods may come back.
  static json make(const std::string& reason, const std::string& qty = "10") {
    auto r = cloud->post("/delivery-challans", {{"contactId", "ct_mehta"}, {"reason", reason}, {"lines", {{{"productId", "pr_atta"}, {"quantity", qty}}}}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
};

TEST_F(Challans, ADraftIsCheckedChangedAndListedByStatus) {
  struct Case { json body; int status; const char* code; };
  const json line = {{{"productId", "pr_atta"}, {"quantity", "2"}}};
  // The first row leaves out the customer, and the others have one wrong field each. The e-way
  // bill number has eleven digits instead of twelve, and the delivery address stops after the
  // street and the state.
  const Case cases[] = {
      {{{"reason", "OTHER"}, {"lines", line}}, 400, "FIELD_REQUIRED"},
      {{{"contactId", "ct_nobody"}, {"lines", line}}, 422, "CONTACT_UNKNOWN"},
      {{{"contactId", "ct_mehta"}, {"reason", "GIFT"}, {"lines", line}}, 400, "FIELD_VALUE"},
      {{{"contactId", "ct_mehta"}, {"lines", json::array()}}, 400, "FIELD_VALUE"},
      {{{"contactId", "ct_mehta"}, {"lines", {{{"productId", "pr_atta"}, {"quantity", "0"}}}}}, 400, "FIELD_VALUE"},
      {{{"contactId", "ct_mehta"}, {"lines", {{{"productId", "pr_none"}, {"quantity", "1"}}}}}, 422, "NOT_FOUND"},
      {{{"contactId", "ct_mehta"}, {"ewayBillNumber", "12345678901"}, {"lines", line}}, 400, "FIELD_VALUE"},
      {{{"contactId", "ct_mehta"}, {"shipTo", {{"line1", "12 Ring Road"}, {"stateCode", "24"}}}, {"lines", line}}, 400, "FIELD_VALUE"},
  };
  for (auto& k : cases) {
    auto r = cloud->post("/delivery-challans", k.body, owner);
    EXPECT_EQ(r.status, k.status) << k.body.dump() << r.raw;
    EXPECT_EQ(r.code(), k.code) << k.body.dump();
  }
  // No reason is sent, so the default shows in the reply. The vehicle number loses its spaces at
  // the ends and gets capitals.
  auto made = cloud->post("/delivery-challans", {{"contactId", "ct_mehta"}, {"vehicleNumber", " gj01ab1234 "}, {"lines", line}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto d = made.data();
  EXPECT_EQ(d["status"], "DRAFT");
  // A number is given at dispatch, so a draft that is dropped leaves no gap in the series.
  EXPECT_TRUE(d["challanNumber"].is_null());
  EXPECT_EQ(d["reason"], "SUPPLY_ON_APPROVAL");
  EXPECT_EQ(d["vehicleNumber"], "GJ01AB1234");
  EXPECT_EQ(d["buyerSnapshot"]["displayName"], "Mehta Caterers");
  EXPECT_EQ(d["lines"][0]["sourceName"], "Whole wheat atta 5 kg");
  auto id = d["id"].get<std::string>();
  // Sends two fields and no lines. A field left out means "unchanged", not "empty".
  auto changed = cloud->call("PATCH", "/delivery-challans/" + id, dumpJson({{"reason", "JOB_WORK"}, {"notes", "Urgent"}}), owner);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_EQ(changed.data()["reason"], "JOB_WORK");
  EXPECT_EQ(changed.data()["lines"].size(), 1u);  // lines not sent stay

  auto other = make("OTHER")["id"].get<std::string>();
  ASSERT_EQ(act(other, "dispatch").status, 200);
  // Counts the challans on one page; q is put at the end of the query, so it has to begin with
  // "&".
  auto count = [&](const std::string& q) {
    auto r = cloud->call("GET", "/delivery-challans?page=1&limit=20" + q, "", owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data()["items"].size();
  };
  // The suite shares one shop, so these exact counts hold because this test makes its challans
  // before the others do. A new test placed above it would change them.
  EXPECT_EQ(count(""), 2u);
  EXPECT_EQ(count("&status=DRAFT"), 1u);
  EXPECT_EQ(count("&status=DISPATCHED"), 1u);
  EXPECT_EQ(count("&status=CANCELLED"), 0u);
  // A status that does not exist is an error, not an empty list, so a typing mistake does not look
  // like "no challans".
  EXPECT_EQ(cloud->call("GET", "/delivery-challans?status=SENT", "", owner).status, 400);
  // A dispatched challan is no longer changed.
  auto late = cloud->call("PATCH", "/delivery-challans/" + other, dumpJson({{"notes", "x"}}), owner);
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.code(), "CHALLAN_NOT_DRAFT");
}

TEST_F(Challans, DispatchNumbersAndTakesStockCancelPutsBackWhatIsOut) {
  // Stock is compared with this starting value, not with fixed numbers, since other tests of the
  // suite move the same product. The quantities are whole numbers, which a double holds exactly,
  // so EXPECT_EQ is fine.
  const double start = atta();
  auto a = make("EXHIBITION", "10")["id"].get<std::string>();
  EXPECT_EQ(atta(), start);  // a draft moves nothing
  auto sent = act(a, "dispatch");
  ASSERT_EQ(sent.status, 200) << sent.raw;
  EXPECT_EQ(sent.data()["status"], "DISPATCHED");
  EXPECT_EQ(sent.data()["challanNumber"].get<std::string>().rfind("DC/", 0), 0u);
  EXPECT_TRUE(sent.data()["dispatchedAt"].is_string());
  EXPECT_EQ(atta(), start - 10);
  // A second dispatch must not take the goods again, and the stock sums further down would show it
  // if it did.
  auto again = act(a, "dispatch");
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.code(), "CHALLAN_NOT_DRAFT");
  // One more challan, with a quantity of 1, to compare the numbers. It stays dispatched, so from
  // here on one piece is out besides the ten.
  auto b = make("EXHIBITION", "1")["id"].get<std::string>();
  ASSERT_EQ(act(b, "dispatch").status, 200);
  EXPECT_NE(cloud->call("GET", "/delivery-challans/" + b, "", owner).data()["challanNumber"], sent.data()["challanNumber"]);

  auto lineId = sent.data()["lines"][0]["id"].get<std::string>();
  ASSERT_EQ(act(a, "receive-back", {{"lines", {{{"id", lineId}, {"quantity", "3"}}}}}).status, 200);
  // 10 + 1 went out and 3 came back.
  EXPECT_EQ(atta(), start - 11 + 3);
  // Two letters are too short for a reason. The refused call must not cancel anything, and the
  // next one still can.
  EXPECT_EQ(act(a, "cancel", {{"reason", "ab"}}).status, 400);
  auto cancelled = act(a, "cancel", {{"reason", "Exhibition called off"}});
  ASSERT_EQ(cancelled.status, 200) << cancelled.raw;
  EXPECT_EQ(cancelled.data()["cancelReason"], "Exhibition called off");
  EXPECT_EQ(atta(), start - 1);  // the 7 still out came back, the 3 already back are not counted twice
  struct Case { const char* step; const char* code; };
  // The reason in the body is long enough for cancelling, so the refusals come from the status and
  // not from a missing field.
  for (auto k : {Case{"cancel", "CHALLAN_CANCELLED"}, Case{"dispatch", "CHALLAN_CANCELLED"}, Case{"receive-back", "CHALLAN_CANCELLED"},
                 Case{"convert-to-invoice", "CHALLAN_CANCELLED"}}) {
    auto r = act(a, k.step, {{"reason", "once more"}});
    EXPECT_EQ(r.status, 409) << k.step;
    EXPECT_EQ(r.code(), k.code) << k.step;
  }
  auto draft = make("OTHER")["id"].get<std::string>();
  ASSERT_EQ(act(draft, "cancel", {{"reason", "Not needed"}}).status, 200);
  EXPECT_EQ(atta(), start - 1);  // a draft's goods never left
}

TEST_F(Challans, GoodsComeBackOnlyForReturningReasonsAndNeverMoreThanWasSent) {
  const double start = atta();
  // The ten pieces of this sale are not returned, and the sums at the end count them as out.
  auto sale = make("LINE_SALE")["id"].get<std::string>();
  ASSERT_EQ(act(sale, "dispatch").status, 200);
  auto refused = act(sale, "receive-back");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.code(), "CHALLAN_NOT_RETURNABLE");
  auto draft = make("JOB_WORK")["id"].get<std::string>();
  // The reason allows a return, but nothing has left yet. This refusal has a code of its own,
  // apart from the one for the wrong reason.
  EXPECT_EQ(act(draft, "receive-back").code(), "CHALLAN_NOT_DISPATCHED");

  auto d = make("JOB_WORK", "10");
  auto id = d["id"].get<std::string>();
  auto line = d["lines"][0]["id"].get<std::string>();
  ASSERT_EQ(act(id, "dispatch").status, 200);
  struct Case { json lines; int status; const char* code; };
  // Ten were sent. The second row names the same line twice with 6 and 5: each fits alone but
  // together they are 11, so quantities must be added up per line before the check.
  const Case cases[] = {
      {{{{"id", line}, {"quantity", "11"}}}, 422, "RETURN_TOO_MANY"},
      {{{{"id", line}, {"quantity", "6"}}, {{"id", line}, {"quantity", "5"}}}, 422, "RETURN_TOO_MANY"},
      {{{{"id", "dl_other"}, {"quantity", "1"}}}, 422, "LINE_UNKNOWN"},
      {{{{"id", line}, {"quantity", "-1"}}}, 400, "FIELD_VALUE"},
  };
  for (auto& k : cases) {
    auto r = act(id, "receive-back", {{"lines", k.lines}});
    EXPECT_EQ(r.status, k.status) << k.lines.dump();
    EXPECT_EQ(r.code(), k.code) << k.lines.dump();
  }
  auto part = act(id, "receive-back", {{"note", "Four came back"}, {"lines", {{{"id", line}, {"quantity", "4"}}}}});
  ASSERT_EQ(part.status, 200) << part.raw;
  EXPECT_EQ(part.data()["lines"][0]["returnedQuantity"], "4");
  EXPECT_EQ(part.data()["receivedBackNote"], "Four came back");
  // Ten on the sale, ten on the job work, four of them back. That the sum fits exactly also shows
  // that the four refused returns moved no stock.
  EXPECT_EQ(atta(), start - 10 - 10 + 4);  // the line sale stays out
  // Six are still out, so seven is too many, although seven is less than the ten sent. The limit
  // is what remains.
  EXPECT_EQ(act(id, "receive-back", {{"lines", {{{"id", line}, {"quantity", "7"}}}}}).code(), "RETURN_TOO_MANY");
  // With no body the call takes back the remaining six, which brings the returned quantity to the
  // full ten.
  auto rest = act(id, "receive-back");  // no quantities: all that is still out
  ASSERT_EQ(rest.status, 200) << rest.raw;
  EXPECT_EQ(rest.data()["lines"][0]["returnedQuantity"], "10");
  EXPECT_EQ(atta(), start - 10);
  EXPECT_EQ(act(id, "receive-back").code(), "CHALLAN_RECEIVED_BACK");
  // The goods are all back, so a bill would have no lines. It is refused instead of being made
  // empty.
  auto nothing = act(id, "convert-to-invoice");
  EXPECT_EQ(nothing.status, 409);
  EXPECT_EQ(nothing.code(), "NOTHING_TO_BILL");
}

TEST_F(Challans, WhatDidNotComeBackIsBilledOnceWithoutMovingStockAgain) {
  const double start = atta();
  auto d = make("SUPPLY_ON_APPROVAL", "10");
  auto id = d["id"].get<std::string>();
  EXPECT_EQ(act(id, "convert-to-invoice").code(), "CHALLAN_NOT_DISPATCHED");
  ASSERT_EQ(act(id, "dispatch").status, 200);
  // Four of ten come back, so six are left for the bill.
  ASSERT_EQ(act(id, "receive-back", {{"lines", {{{"id", d["lines"][0]["id"]}, {"quantity", "4"}}}}}).status, 200);
  auto made = act(id, "convert-to-invoice");
  ASSERT_EQ(made.status, 201) << made.raw;
  auto invoiceId = made.data()["invoiceId"].get<std::string>();
  auto inv = cloud->call("GET", "/invoices/" + invoiceId, "", owner).data();
  EXPECT_EQ(inv["status"], "DRAFT");
  EXPECT_EQ(inv["contactId"], "ct_mehta");
  ASSERT_EQ(inv["lines"].size(), 1u);
  EXPECT_EQ(inv["lines"][0]["productId"], "pr_atta");
  EXPECT_EQ(inv["lines"][0]["quantity"], "6");
  // The challan is made without prices, so a total above zero shows that the bill found them
  // itself.
  EXPECT_GT(inv.value("totalPaise", 0), 0);
  // The challan points to its bill, so the link can be followed from either end of the conversion.
  EXPECT_EQ(cloud->call("GET", "/delivery-challans/" + id, "", owner).data()["invoice"]["id"], invoiceId);

  // One body serves the three steps: it carries a valid reason for the cancel, and the others are
  // refused for the conversion all the same.
  for (auto step : {"convert-to-invoice", "receive-back", "cancel"}) {
    auto r = act(id, step, {{"reason", "Changed our mind"}});
    EXPECT_EQ(r.status, 409) << step;
    EXPECT_EQ(r.code(), "CHALLAN_CONVERTED") << step;
  }
  // The refusal names the bill made the first time, so a client that lost the first answer can
  // still find it.
  EXPECT_EQ(act(id, "convert-to-invoice").body["details"]["invoiceId"], invoiceId);
  // Issuing the bill takes nothing more out: the six already left on the challan.
  EXPECT_EQ(atta(), start - 6);
  auto issued = cloud->post("/invoices/" + invoiceId + "/issue", json::object(), owner);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  EXPECT_EQ(atta(), start - 6);
}

// A cloud of its own: the barcode answer is the demo shop's to give once.
TEST(DevcloudPrefs, TheBarcodeAnswerIsKeptAndReadBack) {
  Cloud cloud;
  auto owner = cloud.login(OWNER);
  // Asks the server again on each call, so the loop below compares what was stored and not what
  // was sent.
  auto read = [&] { return cloud.call("GET", "/business-preferences", "", owner).data()["itemBarcodeAnswer"]; };
  // Null means "not asked yet" and must stay different from a plain no.
  EXPECT_TRUE(read().is_null());
  // false comes first because it is the value most easily mixed up with null. The loop ends on
  // true, which the last line relies on.
  for (bool v : {false, true}) {
    ASSERT_EQ(cloud.call("PUT", "/business-preferences", dumpJson(json{{"itemBarcodeEnabled", v}}), owner).status, 200);
    EXPECT_EQ(read(), v);
  }
  EXPECT_EQ(cloud.call("PUT", "/business-preferences", R"({"itemBarcodeEnabled":"yes"})", owner).status, 400);
  // Staff send false while true is stored. The last check would therefore notice if the refused
  // call had been written after all.
  EXPECT_EQ(cloud.call("PUT", "/business-preferences", R"({"itemBarcodeEnabled":false})", cloud.login(STAFF)).status, 403);
  EXPECT_EQ(read(), true);
}

// A cloud of its own: the units it sells would leave the other tests' stock.
TEST(DevcloudSerials, ASoldUnitLeavesTheShelfAndCannotBeSoldAgainUntilItsBillIsCancelled) {
  Cloud cloud;
  auto owner = cloud.login(OWNER);
  auto made = cloud.post("/products", {{"name", "Phone X1"}, {"sellingPricePaise", 1000000}, {"hsnCode", "8517"}, {"defaultGstRateBps", 1800},
                                       {"tracksSerials", true}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string pid = made.data()["id"];
  // Two pieces with two serial numbers: for such a product each piece that comes in has a number
  // of its own.
  ASSERT_EQ(cloud.post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {{{"productId", pid}, {"quantity", "2"},
                                                                                        {"serials", {"IMEI-A1", "IMEI-B2"}}}}}}, owner).status, 201);
  // The serial numbers on the shelf, sorted so that the comparisons do not depend on the order in
  // which the server lists them.
  auto shelf = [&] {
    std::vector<std::string> out;
    auto units = cloud.call("GET", "/inventory/serials?productId=" + pid, "", owner).data();
    for (auto& u : units["items"]) out.push_back(u["serialNo"]);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(shelf(), (std::vector<std::string>{"IMEI-A1", "IMEI-B2"}));
  // Makes a bill for one unit and tries to issue it. The draft must succeed even for a unit
  // already sold; the check comes with the issue, so that reply is handed back for the caller to
  // judge.
  auto sell = [&](const std::string& serial) {
    auto d = cloud.post("/invoices", {{"contactId", "ct_walkin"}, {"lines", {{{"productId", pid}, {"quantity", "1"}, {"serialNumbers", {serial}}}}}}, owner);
    EXPECT_EQ(d.status, 201) << d.raw;
    std::string id = d.data()["id"];
    return std::make_pair(id, cloud.call("POST", "/invoices/" + id + "/issue", "{}", owner));
  };
  // Typed in small letters, while the stock entry had capitals. The unit must be found all the
  // same.
  auto [first, issued] = sell("imei-a1");
  ASSERT_EQ(issued.status, 200) << issued.raw;
  EXPECT_EQ(shelf(), (std::vector<std::string>{"IMEI-B2"}));
  // A sold unit is gone from the shelf but can still be looked up. Its last event carries the
  // number of the bill, which leads from the unit to the sale.
  auto found = cloud.call("GET", "/inventory/serials/lookup?q=IMEI-A1", "", owner).data()["items"][0];
  EXPECT_EQ(found["status"], "SOLD");
  EXPECT_EQ(found["events"].back()["kind"], "SOLD");
  EXPECT_EQ(found["events"].back()["documentNumber"], issued.data()["invoiceNumber"]);

  // The same unit on a second bill: refused, and the bill stays a draft.
  auto [second, refused] = sell("IMEI-A1");
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.code(), "SERIAL_SOLD");
  EXPECT_EQ(cloud.call("GET", "/invoices/" + second, "", owner).data()["status"], "DRAFT");

  // Editing the first bill keeps its own unit; cancelling it puts the unit back on the shelf.
  EXPECT_EQ(cloud.call("PATCH", "/invoices/" + first, R"({"notes":"boxed"})", owner, {{"X-Edit-Reason", "note"}}).status, 200);
  EXPECT_EQ(shelf(), (std::vector<std::string>{"IMEI-B2"}));
  ASSERT_EQ(cloud.post("/invoices/" + first + "/cancel", {{"reason", "Wrong phone"}}, owner).status, 200);
  EXPECT_EQ(shelf(), (std::vector<std::string>{"IMEI-A1", "IMEI-B2"}));
  // The same draft that was refused before now goes through unchanged, so the refusal had left it
  // usable.
  EXPECT_EQ(cloud.call("POST", "/invoices/" + second + "/issue", "{}", owner).status, 200);
  EXPECT_EQ(shelf(), (std::vector<std::string>{"IMEI-B2"}));
}

// A paid bill of 3 colas and 2 teas comes back in two notes: the first takes one cola and its
// third of the cola's GST, the second everything left, and together they credit the bill's tax,
// cess and total to the paisa. Nothing comes back beyond what was sold, and what was paid is
// handed back once, in cash or as store credit.
TEST_F(Devcloud, CreditNotesTakeBackWhatWasSoldInItsShare) {
  // Stock in thousandths, so 1000 is one piece. A product without a stock record counts as zero.
  // getShopDoc locks the mutex again, which works because it is recursive.
  auto onHand = [](const std::string& pid) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto row = cloud->app().getShopDoc("inventory", "biz_ganesh", "inv_" + pid);
    return row ? row->value("onHandMillis", int64_t(0)) : int64_t(0);
  };
  std::string cid = newContact("Return Rekha")["id"];
  // The price of 4050 is meant to give a total that is not in whole rupees. The check on
  // roundOffPaise below makes sure it stays that way.
  auto inv = cloud->post("/invoices", draft(cid, {{{"productId", "pr_cola"}, {"quantity", "3"}, {"unitPricePaise", 4050}},
                                                  {{"productId", "pr_tea"}, {"quantity", "2"}}}), owner).data();
  std::string iid = inv["id"];
  // The bill is still a draft, so nothing has been sold that could come back.
  EXPECT_EQ(cloud->post("/credit-notes", {{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "1"}}}}},
                        owner).code(), "INVOICE_NOT_ISSUED");
  inv = cloud->post("/invoices/" + iid + "/issue", json::object(), owner).data();
  ASSERT_NE(inv["roundOffPaise"], 0) << "the bill should carry a round-off to share";
  // Paid and allocated in full, so nothing is open on the bill and the whole of a later credit is
  // owed to the customer.
  std::string pid = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", inv["totalPaise"]}, {"contactId", cid}}, owner).data()["id"];
  ASSERT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", iid}, {"amountPaise", inv["totalPaise"]}}}}}, owner).status, 200);
  auto cola = inv["lines"][0];
  // Taken after the issue, so the sale itself is already off and just the returns show in the
  // differences.
  int64_t colaBefore = onHand("pr_cola"), teaBefore = onHand("pr_tea");

  auto made = cloud->post("/credit-notes", {{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "1"}}}}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto note = made.data();
  std::string nid = note["id"];
  EXPECT_EQ(note["status"], "DRAFT");
  EXPECT_TRUE(note["creditNoteNumber"].is_null());
  EXPECT_EQ(note["buyerSnapshot"]["displayName"], "Return Rekha");
  int64_t colaTax = cola["taxPaise"];
  // One of three pieces gives a third of the line's tax, rounded with the same function as the
  // server's bills. The share is taken from the amount on the bill and not worked out anew from
  // the rate.
  EXPECT_EQ(note["totalTaxPaise"], bill::divRound(colaTax, 3));
  EXPECT_EQ(note["lines"][0]["taxableAmountPaise"], bill::divRound(cola["taxableAmountPaise"].get<int64_t>(), 3));
  EXPECT_EQ(note["cgstPaise"].get<int64_t>() + note["sgstPaise"].get<int64_t>(), note["totalTaxPaise"]);

  // Refusals, each writing nothing.
  struct Bad { json body; int status; const char* code; };
  // Three colas were sold and the draft above holds one. Asking for three more is refused, so a
  // draft already counts against what may come back. The tea row goes over by a thousandth of a
  // piece: 2.001 of 2.
  std::vector<Bad> bad = {
      {{{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "3"}}}}}, 422, "RETURN_OVER_SOLD"},
      {{{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_2"}, {"quantity", "2.001"}}}}}, 422, "RETURN_OVER_SOLD"},
      {{{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_9"}, {"quantity", "1"}}}}}, 422, "LINE_UNKNOWN"},
      {{{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_2"}, {"quantity", "0"}}}}}, 400, "FIELD_VALUE"},
      {{{"originalInvoiceId", iid}, {"reason", "  "}, {"lines", {{{"originalInvoiceLineId", "ln_2"}, {"quantity", "1"}}}}}, 400, "REASON_REQUIRED"},
      {{{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", json::array()}}, 400, "FIELD_VALUE"},
      {{{"originalInvoiceId", "inv_none"}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_2"}, {"quantity", "1"}}}}}, 422, "INVOICE_UNKNOWN"},
  };
  for (auto& b : bad) {
    auto r = cloud->post("/credit-notes", b.body, owner);
    EXPECT_EQ(r.status, b.status) << b.body.dump();
    EXPECT_EQ(r.code(), b.code) << b.body.dump();
  }
  // One draft, the one made before the loop, so the refusals have left none of their own.
  EXPECT_EQ(cloud->call("GET", "/credit-notes?status=DRAFT", "", owner).data()["items"].size(), 1u);
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "CASH"}}, owner).code(), "NOTE_NOT_ISSUED");

  auto issued = cloud->post("/credit-notes/" + nid + "/issue", json::object(), owner);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  note = issued.data();
  EXPECT_EQ(note["status"], "ISSUED");
  EXPECT_EQ(note["creditNoteNumber"].get<std::string>().rfind("CN/", 0), 0u);
  EXPECT_TRUE(note["editLock"]["editable"].get<bool>());  // until it is paid back
  // The goods return to stock with the issue, one piece or 1000 thousandths. The issued note
  // refuses a second issue, which would add them again.
  EXPECT_EQ(onHand("pr_cola"), colaBefore + 1000);
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/issue", json::object(), owner).code(), "NOTE_NOT_DRAFT");
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/cancel", json::object(), owner).code(), "NOTE_NOT_DRAFT");
  // The bill was paid in full, so the whole credit is owed back, handed back once.
  auto state = cloud->call("GET", "/credit-notes/" + nid + "/pay-back", "", owner).data();
  EXPECT_EQ(state["owedPaise"], note["totalPaise"]);
  // The unknown way of paying is refused while money is still owed, so it cannot be hidden by the
  // code for a note already paid.
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "GOLD"}}, owner).code(), "FIELD_VALUE");
  auto paid = cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "CASH"}}, owner);
  ASSERT_EQ(paid.status, 200) << paid.raw;
  EXPECT_EQ(paid.data()["paidBackPaise"], note["totalPaise"]);
  EXPECT_EQ(paid.data()["owedPaise"], 0);
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "UPI"}}, owner).code(), "ALREADY_PAID_BACK");
  // Cash and store credit are two ways of settling the same debt. Once one is used, the other is
  // closed too.
  EXPECT_EQ(cloud->post("/store-credit/credit-notes/" + nid + "/keep", json::object(), owner).code(), "ALREADY_PAID_BACK");
  EXPECT_FALSE(cloud->call("GET", "/credit-notes/" + nid, "", owner).data()["editLock"]["editable"].get<bool>());

  // Everything left comes back: the two notes add up to the bill exactly.
  auto rest = cloud->post("/credit-notes", {{"originalInvoiceId", iid}, {"reason", "Not wanted"},
                                            {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "2"}}, {{"originalInvoiceLineId", "ln_2"}, {"quantity", "2"}}}}}, owner);
  ASSERT_EQ(rest.status, 201) << rest.raw;
  std::string rid = rest.data()["id"];
  auto second = cloud->post("/credit-notes/" + rid + "/issue", json::object(), owner).data();
  // The last note has to take what is left, not a share rounded by itself. If 101 paise were split
  // into halves and both rounded up, the notes would give back 102.
  for (auto k : {"totalTaxPaise", "taxableAmountPaise", "roundOffPaise", "totalPaise", "cgstPaise", "sgstPaise"})
    EXPECT_EQ(note[k].get<int64_t>() + second[k].get<int64_t>(), inv[k].get<int64_t>()) << k;
  // One piece from the first note and two from the second, compared with the stock before either.
  EXPECT_EQ(onHand("pr_cola"), colaBefore + 3000);
  EXPECT_EQ(onHand("pr_tea"), teaBefore + 2000);
  auto again = cloud->post("/credit-notes", {{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_2"}, {"quantity", "1"}}}}}, owner);
  EXPECT_EQ(again.code(), "RETURN_OVER_SOLD");
  // Kept as store credit: a payment on account of the customer, once.
  auto kept = cloud->post("/store-credit/credit-notes/" + rid + "/keep", json::object(), owner);
  ASSERT_EQ(kept.status, 200) << kept.raw;
  EXPECT_EQ(kept.data()["way"], "NEXT");
  auto credit = cloud->call("GET", "/store-credit/customers/" + cid, "", owner).data();
  // The credit is worth the second note alone, as the first has been handed back in cash.
  EXPECT_EQ(credit["balancePaise"], second["totalPaise"]);
  ASSERT_EQ(credit["vouchers"].size(), 1u);
  // The customer's statement: paid in full, the first note handed back in cash, the second held for them.
  auto ledger = cloud->call("GET", "/contacts/" + cid + "/ledger", "", owner).data();
  // Bill T, payment T, first note A, its refund A, second note B: T - T - A + A - B = -B. A
  // negative balance is money the shop holds for the customer.
  EXPECT_EQ(ledger["closingBalancePaise"], -second["totalPaise"].get<int64_t>());
  // The credit is shown as an advance held and not as negative dues, so the two figures are not
  // mixed.
  EXPECT_EQ(ledger["duesPaise"], 0);
  EXPECT_EQ(ledger["advancesHeldPaise"], second["totalPaise"]);
  std::vector<std::string> kinds;
  for (auto& l : ledger["lines"]) kinds.push_back(l["voucherType"]);
  std::sort(kinds.begin(), kinds.end());
  // Five lines. Keeping the second note as store credit adds no line of its own, or the same
  // credit would be listed twice.
  EXPECT_EQ(kinds, (std::vector<std::string>{"CREDIT_NOTE", "CREDIT_NOTE", "CREDIT_NOTE_REFUND", "INVOICE", "PAYMENT_IN"}));
  EXPECT_EQ(cloud->post("/credit-notes/" + rid + "/pay-back", {{"source", "CASH"}}, owner).code(), "ALREADY_PAID_BACK");
  EXPECT_EQ(cloud->call("GET", "/credit-notes?status=ISSUED", "", owner).data()["items"].size(), 2u);
}

// On a bill not paid in full the credit first comes off what it owes; only the rest is owed back,
// never more than was paid. A cancelled draft takes nothing; a service is credited by an amount.
TEST_F(Devcloud, CreditNotesComeOffWhatTheBillOwesFirst) {
  std::string cid = newContact("Credit Chirag")["id"];
  // Makes and issues a bill for this test's customer and returns it as issued.
  auto billOf = [&](json lines) {
    auto d = cloud->post("/invoices", draft(cid, lines), owner).data();
    return cloud->post("/invoices/" + d["id"].get<std::string>() + "/issue", json::object(), owner).data();
  };
  auto inv = billOf({{{"productId", "pr_tea"}, {"quantity", "2"}}});  // Rs 280
  std::string iid = inv["id"];
  // ₹100 of ₹280 is paid, which leaves ₹180 open. The cases below are built on these three
  // figures.
  std::string pid = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 10000}, {"contactId", cid}}, owner).data()["id"];
  cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", iid}, {"amountPaise", 10000}}}}}, owner);
  // Drafts a return of the first line for the given quantity and gives back its id, still to be
  // issued or cancelled by the caller.
  auto note = [&](const char* qty) {
    auto r = cloud->post("/credit-notes", {{"originalInvoiceId", iid}, {"reason", "Wrong item"}, {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", qty}}}}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"].get<std::string>();
  };
  // A cancelled draft leaves the whole line to return.
  auto dropped = note("2");
  EXPECT_EQ(cloud->post("/credit-notes/" + dropped + "/cancel", json::object(), owner).data()["status"], "CANCELLED");
  EXPECT_EQ(cloud->call("PATCH", "/credit-notes/" + dropped, dumpJson({{"reason", "x"}}), owner).code(), "NOTE_NOT_DRAFT");
  auto one = note("1");  // Rs 140 of the Rs 180 still owed
  auto a = cloud->post("/credit-notes/" + one + "/issue", json::object(), owner).data();
  // 14000 fits into the 18000 still open, so the note lowers the debt to 4000 and no money goes
  // back.
  EXPECT_EQ(a["owedPaise"], 0);
  EXPECT_EQ(cloud->call("GET", "/invoices/" + iid, "", owner).data()["balanceDuePaise"], 4000);
  EXPECT_EQ(cloud->post("/credit-notes/" + one + "/pay-back", {{"source", "CASH"}}, owner).code(), "NOTHING_OWED");
  auto two = note("1");  // Rs 140 against Rs 40 owed: Rs 100 paid comes back
  auto b = cloud->post("/credit-notes/" + two + "/issue", json::object(), owner).data();
  // 14000 less the 4000 still open leaves 10000, which is also just what the customer has paid.
  EXPECT_EQ(b["owedPaise"], 10000);
  EXPECT_EQ(cloud->call("GET", "/invoices/" + iid, "", owner).data()["balanceDuePaise"], 0);
  // The payment is cancelled after the note: nothing was paid, so nothing can be handed back.
  cloud->post("/payments/" + pid + "/cancel", {{"reason", "Bounced"}}, owner);
  // The note was issued with ₹100 owed, but that money is gone with the cancelled payment. What
  // may be handed back is therefore worked out at the time of paying, not taken from the issue.
  EXPECT_EQ(cloud->post("/credit-notes/" + two + "/pay-back", {{"source", "BANK"}}, owner).code(), "OVER_PAID");
  EXPECT_EQ(cloud->call("GET", "/invoices/" + iid, "", owner).data()["balanceDuePaise"], 0);
  auto ledger = cloud->call("GET", "/contacts/" + cid + "/ledger", "", owner).data();
  // Without the payment there are 28000 billed and two notes of 14000, which is zero again.
  EXPECT_EQ(ledger["closingBalancePaise"], 0);
  EXPECT_EQ(ledger["duesPaise"], 0);

  // A service credited by an amount: its quantity follows the amount, its GST the same share.
  auto svc = cloud->post("/service-items", {{"name", "Home delivery"}, {"sacCode", "996812"}, {"sellingPricePaise", 10000}, {"defaultGstRateBps", 1800}}, owner);
  ASSERT_EQ(svc.status, 201) << svc.raw;
  auto sbill = billOf({{{"serviceItemId", svc.data()["id"]}, {"quantity", "3"}}});
  // The total of the line with its tax. The amounts credited below are parts of this figure.
  int64_t lineTotal = sbill["lines"][0]["lineTotalPaise"];
  auto byAmount = cloud->post("/credit-notes", {{"originalInvoiceId", sbill["id"]}, {"reason", "Late"},
                                                {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"amountPaise", lineTotal / 2}}}}}, owner);
  ASSERT_EQ(byAmount.status, 201) << byAmount.raw;
  // Half of the amount stands for half of the quantity: 3 / 2 = 1.5.
  EXPECT_EQ(byAmount.data()["lines"][0]["quantity"], "1.5");
  EXPECT_EQ(byAmount.data()["totalTaxPaise"], bill::divRound(sbill["lines"][0]["taxPaise"].get<int64_t>(), 2));
  // The first note is a draft and holds half already. One paisa more than the other half is over,
  // so the limit for amounts is as sharp as the one for quantities.
  EXPECT_EQ(cloud->post("/credit-notes", {{"originalInvoiceId", sbill["id"]}, {"reason", "Late"},
                                          {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"amountPaise", lineTotal / 2 + 1}}}}}, owner).code(), "RETURN_OVER_SOLD");
}

// An offer runs DRAFT -> SENT (numbered then) -> ACCEPTED -> CONVERTED, once, into a DRAFT bill
// priced from the same lines; every other move is a conflict with its code.
TEST_F(Devcloud, EstimatesAreNumberedOnSendAndBecomeOneDraftBill) {
  // A fractional quantity and a discount of 5 % are in the lines on purpose: if the bill priced
  // them differently from the estimate, the comparison of sums below would show it.
  json lines = {{{"productId", "pr_tea"}, {"quantity", "3"}}, {{"productId", "pr_sugar"}, {"quantity", "1.25"}, {"discountBps", 500}}};
  auto made = cloud->post("/estimates", {{"kind", "ESTIMATE"}, {"contactId", "ct_mehta"}, {"estimateDate", "2026-03-10"},
                                          {"validUntil", "2026-03-25"}, {"lines", lines}, {"notes", "  "}, {"terms", "Valid for 15 days."}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  json e = made.data();
  std::string id = e["id"];
  EXPECT_EQ(e["status"], "DRAFT");
  EXPECT_TRUE(e["estimateNumber"].is_null());
  EXPECT_TRUE(e["notes"].is_null());
  // The whole object is compared, so the snapshot holds these two fields and nothing else.
  EXPECT_EQ(e["buyerSnapshot"], json({{"displayName", "Mehta Caterers"}, {"gstin", "24ABCPM4821E1Z4"}}));
  EXPECT_FALSE(e.contains("draft"));
  ASSERT_EQ(e["lines"].size(), 2u);
  EXPECT_GT(e["totalPaise"].get<int64_t>(), 0);
  // The total must be explained by the parts shown beside it, the round-off included.
  EXPECT_EQ(e["totalPaise"].get<int64_t>(),
            e["taxableAmountPaise"].get<int64_t>() + e["totalTaxPaise"].get<int64_t>() + e["cessPaise"].get<int64_t>() + e["roundOffPaise"].get<int64_t>());

  auto move = [&](const std::string& action) { return cloud->post("/estimates/" + id + "/" + action, json::object(), owner); };
  EXPECT_EQ(move("accept").code(), "ESTIMATE_STATUS");  // a draft is sent first
  EXPECT_EQ(move("convert-to-invoice").code(), "ESTIMATE_STATUS");
  auto sent = move("send");
  ASSERT_EQ(sent.status, 200) << sent.raw;
  // The day is in March 2026, and the fiscal year in India runs from April to March, so the series
  // is that of 2025-26.
  EXPECT_EQ(sent.data()["estimateNumber"], "EST/2025-26/0001");
  // A sent estimate can still be changed. Only the note is sent here, so the lines must come out
  // the same as at the start.
  auto edited = cloud->call("PATCH", "/estimates/" + id, R"({"notes":"Two trips"})", owner);
  ASSERT_EQ(edited.status, 200) << edited.raw;
  EXPECT_EQ(edited.data()["estimateNumber"], "EST/2025-26/0001");  // an edit keeps the number
  EXPECT_EQ(edited.data()["lines"], e["lines"]);
  ASSERT_EQ(move("accept").status, 200);
  auto converted = move("convert-to-invoice");
  ASSERT_EQ(converted.status, 200) << converted.raw;
  std::string invoiceId = converted.data()["invoiceId"];

  auto bill = cloud->call("GET", "/invoices/" + invoiceId, "", owner).data();
  EXPECT_EQ(bill["status"], "DRAFT");
  EXPECT_EQ(bill["contactId"], "ct_mehta");
  // The text comes from the edit after sending, so the conversion uses the estimate as it stands
  // and not as it was first made.
  EXPECT_EQ(bill["notes"], "Two trips");
  EXPECT_EQ(bill["lines"].size(), 2u);
  // Compared with the estimate's first reply. Neither the edit of the note nor the conversion may
  // have shifted a sum by a paisa.
  for (auto k : {"taxableAmountPaise", "totalTaxPaise", "cgstPaise", "sgstPaise", "igstPaise", "totalPaise"}) EXPECT_EQ(bill[k], e[k]) << k;
  auto after = cloud->call("GET", "/estimates/" + id, "", owner).data();
  EXPECT_EQ(after["status"], "CONVERTED");
  EXPECT_EQ(after["convertedInvoiceId"], invoiceId);

  // A second conversion has a code of its own, while other moves that do not fit the status share
  // ESTIMATE_STATUS.
  auto twice = move("convert-to-invoice");
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(twice.code(), "ESTIMATE_ALREADY_CONVERTED");
  EXPECT_EQ(cloud->call("PATCH", "/estimates/" + id, R"({"notes":"x"})", owner).code(), "ESTIMATE_LOCKED");
  EXPECT_EQ(move("cancel").code(), "ESTIMATE_STATUS");

  // A converted estimate is closed but may serve as a pattern: the copy starts as a draft without
  // a number, with the same kind and lines.
  auto repeat = move("repeat");
  ASSERT_EQ(repeat.status, 201) << repeat.raw;
  EXPECT_EQ(repeat.data()["status"], "DRAFT");
  EXPECT_EQ(repeat.data()["kind"], "ESTIMATE");
  EXPECT_TRUE(repeat.data()["estimateNumber"].is_null());
  EXPECT_EQ(repeat.data()["lines"].size(), 2u);
}

TEST_F(Devcloud, EstimateMovesListsAndRefusals) {
  json lines = {{{"productId", "pr_tea"}, {"quantity", "1"}}};
  // Makes a draft of the given kind in the fiscal year 2025-26 and returns its id. The number
  // series below depend on that date.
  auto make = [&](const std::string& kind) {
    auto r = cloud->post("/estimates", {{"kind", kind}, {"contactId", "ct_pune"}, {"estimateDate", "2026-03-10"}, {"lines", lines}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"].get<std::string>();
  };
  // moves are carried out in order and must succeed, status is where they lead, and refused is an
  // action that no longer fits there.
  struct Path { std::vector<const char*> moves; const char* status; const char* refused; };
  // Four of the five are sent and use up a number each. The first is cancelled as a draft and uses
  // none.
  const Path paths[] = {{{"cancel"}, "CANCELLED", "send"},
                        {{"send", "decline"}, "DECLINED", "convert-to-invoice"},
                        {{"send", "decline"}, "DECLINED", "cancel"},
                        {{"send", "cancel"}, "CANCELLED", "repeat"},
                        {{"send", "accept"}, "ACCEPTED", "cancel"}};
  for (auto& p : paths) {
    std::string id = make("QUOTATION");
    for (auto m : p.moves) ASSERT_EQ(cloud->post("/estimates/" + id + "/" + m, json::object(), owner).status, 200) << m;
    EXPECT_EQ(cloud->call("GET", "/estimates/" + id, "", owner).data()["status"], p.status);
    // Asked after the status has been read, and answered with a conflict instead of a bad request:
    // the action exists but does not fit the state.
    auto r = cloud->post("/estimates/" + id + "/" + p.refused, json::object(), owner);
    EXPECT_EQ(r.status, 409) << p.status << " " << p.refused;
    EXPECT_EQ(r.code(), "ESTIMATE_STATUS");
  }
  std::string proforma = make("PROFORMA");
  ASSERT_EQ(cloud->post("/estimates/" + proforma + "/send", json::object(), owner).status, 200);
  // The first of its kind although four quotations have been sent already, so each kind counts by
  // itself.
  EXPECT_EQ(cloud->call("GET", "/estimates/" + proforma, "", owner).data()["estimateNumber"], "PF/2025-26/0001");
  std::string q = make("QUOTATION");
  ASSERT_EQ(cloud->post("/estimates/" + q + "/send", json::object(), owner).status, 200);
  EXPECT_EQ(cloud->call("GET", "/estimates/" + q, "", owner).data()["estimateNumber"], "QT/2025-26/0005");  // after the four sent above

  auto page = [&](const std::string& query) { return cloud->call("GET", "/estimates?page=1&limit=20" + query, "", owner).data(); };
  // Five from the table and one after it. Filtering by kind keeps out the estimates that another
  // test may have left in the shop.
  EXPECT_EQ(page("&kind=QUOTATION")["pagination"]["total"], 6);
  // The one cancelled as a draft and the one cancelled after sending; both filters have to hold at
  // once.
  EXPECT_EQ(page("&status=CANCELLED&kind=QUOTATION")["pagination"]["total"], 2);
  EXPECT_EQ(page("&status=SENT&kind=QUOTATION")["pagination"]["total"], 1);
  EXPECT_EQ(page("&status=SENT&kind=PROFORMA")["items"][0]["id"], proforma);
  EXPECT_EQ(page("&kind=PROFORMA")["pagination"]["total"], 1);

  struct Bad { json body; int status; const char* code; };
  // Four rows leave the kind out and still reach the later checks, so the kind has a default. The
  // status 0 in the row without lines is no HTTP status but a sign that just the code is compared.
  const Bad bad[] = {{{{"kind", "INVOICE"}, {"contactId", "ct_pune"}, {"lines", lines}}, 400, "FIELD_VALUE"},
                     {{{"contactId", "ct_nobody"}, {"lines", lines}}, 422, "CONTACT_UNKNOWN"},
                     {{{"contactId", "ct_pune"}, {"lines", json::array()}}, 0, "LINES_EMPTY"},
                     {{{"contactId", "ct_pune"}, {"lines", lines}, {"estimateDate", "2026-03-10"}, {"validUntil", "2026-03-09"}}, 422,
                      "VALID_UNTIL_BEFORE_DATE"},
                     {{{"contactId", "ct_pune"}, {"lines", lines}, {"validUntil", "soon"}}, 400, "FIELD_VALUE"}};
  for (auto& b : bad) {
    auto r = cloud->post("/estimates", b.body, owner);
    if (b.status) {
      EXPECT_EQ(r.status, b.status) << b.code;
    }
    EXPECT_EQ(r.code(), b.code) << r.raw;
  }
  EXPECT_EQ(cloud->call("GET", "/estimates/es_none", "", owner).status, 404);
}
