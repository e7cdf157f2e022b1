// Tests of the stand-in cloud over real HTTP on a free loopback port, one server per suite.
#include "server_testkit.h"
#include <chrono>
#include <ctime>

using namespace dc;
using namespace dc_test;

TEST_F(Devcloud, EnvelopeAndBadInput) {
  auto h = cloud->call("GET", "/health");
  EXPECT_EQ(h.status, 200);
  EXPECT_EQ(h.body["success"], true);
  EXPECT_EQ(cloud->call("GET", "/health").status, 200);  // the probe under the API base

  auto missing = cloud->call("GET", "/no/such/thing", "", owner);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body["success"], false);
  EXPECT_EQ(missing.code(), "NOT_FOUND");
  EXPECT_TRUE(missing.body.contains("data") && missing.body.contains("error"));

  struct Case { const char* body; int status; const char* code; };
  const Case cases[] = {
      {"{not json", 400, "BAD_JSON"},
      {"[1,2]", 400, "BAD_BODY"},
      {"{}", 400, "FIELD_REQUIRED"},
      {R"({"displayName": 42})", 400, "FIELD_TYPE"},
      {R"({"displayName": "X", "gstin": "24AAKFG5310M1ZF"})", 400, "GSTIN_INVALID"},
      {R"({"displayName": "X", "type": "FRIEND"})", 400, "FIELD_VALUE"},
  };
  int before = contactCount();
  for (auto& c : cases) {
    auto r = cloud->call("POST", "/contacts", c.body, owner);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(r.code(), c.code) << c.body;
    EXPECT_FALSE(r.body.value("error", "").empty()) << c.body;
  }
  EXPECT_EQ(contactCount(), before);  // nothing written by a refused request

  EXPECT_EQ(cloud->call("GET", "/contacts").status, 401);
  EXPECT_EQ(cloud->call("GET", "/contacts", "", "forged.token.here").status, 401);
}

TEST_F(Devcloud, AnEncodedSlashStaysInsideItsSegment) {
  EXPECT_EQ(cloud->call("GET", "/products/pr%5Ftea", "", owner).status, 200);  // segments are decoded after the split
  EXPECT_EQ(cloud->call("GET", "/inventory/batches", "", owner).status, 200);
  auto slashed = cloud->call("GET", "/inventory%2Fbatches", "", owner);  // one segment: no such endpoint
  EXPECT_EQ(slashed.status, 404);
  EXPECT_EQ(slashed.code(), "NOT_FOUND");
}

TEST_F(Devcloud, IdsOfAnotherShopAreUnknown) {
  auto other = cloud->call("GET", "/products/pr_sai_poha", "", owner);
  EXPECT_EQ(other.status, 404);
  auto r = cloud->post("/invoices", draft("ct_walkin", {{{"productId", "pr_sai_poha"}, {"quantity", "1"}}}), owner);
  EXPECT_EQ(r.status, 422);
  EXPECT_EQ(r.code(), "PRODUCT_UNKNOWN");
  auto c = cloud->post("/invoices", draft("ct_sai_walkin", {{{"productId", "pr_tea"}, {"quantity", "1"}}}), owner);
  EXPECT_EQ(c.code(), "CONTACT_UNKNOWN");
}

TEST_F(Devcloud, CorsForTheInterfaceOrigins) {
  httplib::Headers pre = {{"Origin", "http://127.0.0.1:5173"}, {"Access-Control-Request-Method", "POST"},
                          {"Access-Control-Request-Headers", "authorization,idempotency-key,x-base-version"}};
  auto r = cloud->call("OPTIONS", "/invoices", "", "", pre);
  EXPECT_EQ(r.status, 204);
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "http://127.0.0.1:5173");
  for (auto h : {"Idempotency-Key", "X-Device-Id", "X-Edit-Reason", "X-Base-Version", "X-Step-Up", "X-Ask-Risk", "If-None-Match"})
    EXPECT_NE(r.header("Access-Control-Allow-Headers").find(h), std::string::npos) << h;

  auto got = cloud->call("GET", "/contacts", "", owner, {{"Origin", "http://localhost:4173"}});
  EXPECT_EQ(got.header("Access-Control-Allow-Origin"), "http://localhost:4173");
  EXPECT_NE(got.header("Access-Control-Expose-Headers").find("x-ratelimit-remaining"), std::string::npos);
  EXPECT_FALSE(got.header("x-ratelimit-remaining").empty());

  for (auto bad : {"https://127.0.0.1:5173", "http://evil.example", "http://127.0.0.1.evil.example", "null"}) {
    auto x = cloud->call("GET", "/health", "", "", {{"Origin", bad}});
    EXPECT_EQ(x.header("Access-Control-Allow-Origin"), "") << bad;
  }
}

static json claimsOf(const std::string& token) {
  auto a = token.find('.'), b = token.find('.', a + 1);
  return json::parse(*unbase64url(token.substr(a + 1, b - a - 1)));
}

TEST_F(Devcloud, PasswordRefreshRotationAndLogout) {
  auto bad = cloud->post("/auth/login/password", {{"identifier", OWNER}, {"password", "wrong"}});
  auto nobody = cloud->post("/auth/login/password", {{"identifier", "nobody@x.example"}, {"password", "wrong"}});
  EXPECT_EQ(bad.status, 401);
  EXPECT_EQ(nobody.status, 401);
  EXPECT_EQ(bad.body["error"], nobody.body["error"]);  // no hint whether the account exists

  auto ok = cloud->post("/auth/login/password", {{"identifier", "  Ramesh@Ganesh-Kirana.example "}, {"password", PASSWORD}});
  ASSERT_EQ(ok.status, 200);
  auto claims = claimsOf(ok.data()["accessToken"]);
  EXPECT_EQ(claims["businessId"], "biz_ganesh");
  EXPECT_EQ(claims["ctry"], "IN");
  EXPECT_EQ(claims["role"], "owner");
  EXPECT_EQ(claims["sub"], "usr_ramesh");
  EXPECT_GT(ok.data()["expiresIn"].get<int>(), 0);

  std::string r1 = ok.data()["refreshToken"];
  auto next = cloud->post("/auth/token/refresh", {{"refreshToken", r1}});
  ASSERT_EQ(next.status, 200);
  std::string r2 = next.data()["refreshToken"];
  EXPECT_NE(r1, r2);
  // The rotated token comes back: the whole chain ends, the newest token too.
  EXPECT_EQ(cloud->post("/auth/token/refresh", {{"refreshToken", r1}}).code(), "REFRESH_REUSED");
  EXPECT_EQ(cloud->post("/auth/token/refresh", {{"refreshToken", r2}}).status, 401);

  auto again = cloud->post("/auth/login/password", {{"identifier", OWNER}, {"password", PASSWORD}});
  std::string r3 = again.data()["refreshToken"];
  auto sai = cloud->post("/auth/token/refresh", {{"refreshToken", r3}, {"businessId", "biz_sai"}});
  ASSERT_EQ(sai.status, 200);
  EXPECT_EQ(claimsOf(sai.data()["accessToken"])["businessId"], "biz_sai");
  std::string r4 = sai.data()["refreshToken"];
  EXPECT_EQ(cloud->post("/auth/logout", {{"refreshToken", r4}}, again.data()["accessToken"]).status, 200);
  EXPECT_EQ(cloud->post("/auth/token/refresh", {{"refreshToken", r4}}).status, 401);

  auto me = cloud->call("GET", "/auth/me", "", owner);
  EXPECT_EQ(me.data()["email"], OWNER);
}

TEST_F(Devcloud, EmailedCodeReachesTestsThroughControlOnly) {
  auto sent = cloud->post("/auth/otp/send", {{"channel", "email"}, {"email", STAFF}, {"purpose", "login"}});
  EXPECT_EQ(sent.status, 200);
  EXPECT_EQ(sent.raw.find("code\""), std::string::npos);
  EXPECT_EQ(cloud->control({{"action", "code"}, {"email", STAFF}}, "wrong-token").status, 401);
  auto code = cloud->control({{"action", "code"}, {"email", STAFF}});
  ASSERT_EQ(code.status, 200);
  std::string c = code.data()["code"];
  auto wrong = cloud->post("/auth/otp/verify", {{"channel", "email"}, {"email", STAFF}, {"purpose", "login"}, {"code", c == "000000" ? "111111" : "000000"}});
  EXPECT_EQ(wrong.code(), "OTP_INVALID");
  auto ok = cloud->post("/auth/otp/verify", {{"channel", "email"}, {"email", STAFF}, {"purpose", "login"}, {"code", " " + c + " "}});
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_TRUE(ok.data()["tokens"]["accessToken"].is_string());
  EXPECT_EQ(claimsOf(ok.data()["tokens"]["accessToken"])["role"], "staff");
  // A code works once.
  EXPECT_EQ(cloud->post("/auth/otp/verify", {{"channel", "email"}, {"email", STAFF}, {"purpose", "login"}, {"code", c}}).status, 401);
  // An unknown address gets the same answer and no code.
  EXPECT_EQ(cloud->post("/auth/otp/send", {{"channel", "email"}, {"email", "who@x.example"}}).status, 200);
  EXPECT_EQ(cloud->control({{"action", "code"}, {"email", "who@x.example"}}).status, 404);
}

TEST_F(Devcloud, TwoStepSignInAndEnrolment) {
  auto first = cloud->post("/auth/login/password", {{"identifier", TWO_STEP_ON}, {"password", PASSWORD}});
  ASSERT_EQ(first.status, 200);
  EXPECT_FALSE(first.data().contains("accessToken"));
  EXPECT_EQ(first.data()["nextStep"], "two_step");
  std::string t = first.data()["twoStepToken"];
  EXPECT_EQ(cloud->post("/auth/login/two-step", {{"twoStepToken", t}, {"code", "000000"}}).code(), "TWO_STEP_CODE");
  std::string code = cloud->control({{"action", "totp"}, {"email", TWO_STEP_ON}}).data()["code"];
  auto ok = cloud->post("/auth/login/two-step", {{"twoStepToken", t}, {"code", code.substr(0, 3) + " " + code.substr(3)}});
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(claimsOf(ok.data()["accessToken"])["role"], "admin");

  auto setup = cloud->post("/auth/login/password", {{"identifier", TWO_STEP_SETUP}, {"password", PASSWORD}});
  EXPECT_EQ(setup.data()["nextStep"], "two_step_setup");
  std::string t2 = setup.data()["twoStepToken"];
  auto enrol = cloud->post("/auth/login/two-step/setup", {{"twoStepToken", t2}});
  ASSERT_EQ(enrol.status, 200);
  EXPECT_EQ(enrol.data()["qrDataUrl"].get<std::string>().rfind("data:image/svg+xml;base64,", 0), 0u);
  auto secret = unbase32(enrol.data()["secret"]);
  auto done = cloud->post("/auth/login/two-step", {{"twoStepToken", t2}, {"code", totpCode(*secret, cloud->app().nowSec())}});
  ASSERT_EQ(done.status, 200) << done.raw;
  ASSERT_EQ(done.data()["recoveryCodes"].size(), 8u);
  // A recovery code, typed in capitals, signs in once.
  std::string rc = done.data()["recoveryCodes"][0];
  for (auto& ch : rc) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  auto later = cloud->post("/auth/login/password", {{"identifier", TWO_STEP_SETUP}, {"password", PASSWORD}});
  EXPECT_EQ(later.data()["nextStep"], "two_step");
  std::string t3 = later.data()["twoStepToken"];
  EXPECT_EQ(cloud->post("/auth/login/two-step", {{"twoStepToken", t3}, {"code", rc}}).status, 200);
  EXPECT_EQ(cloud->post("/auth/login/two-step", {{"twoStepToken", t3}, {"code", rc}}).status, 401);
  EXPECT_EQ(cloud->post("/auth/login/two-step", {{"twoStepToken", "x.y.z"}, {"code", "123456"}}).code(), "TWO_STEP_EXPIRED");
}

TEST_F(Devcloud, ShopsListSwitchAndBoxes) {
  auto mine = cloud->call("GET", "/businesses/me", "", owner);
  ASSERT_EQ(mine.status, 200);
  ASSERT_EQ(mine.data().size(), 2u);
  EXPECT_EQ(mine.data()[0]["role"], "owner");
  auto staffShops = cloud->call("GET", "/businesses/me", "", staff);
  auto boxes = staffShops.data()[0]["myBoxes"];
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "contacts.write"), boxes.end());
  EXPECT_EQ(std::find(boxes.begin(), boxes.end(), "contacts.edit"), boxes.end());

  auto sw = cloud->post("/businesses/switch", {{"businessId", "biz_sai"}}, owner);
  ASSERT_EQ(sw.status, 200);
  std::string saiTok = sw.data()["accessToken"];
  auto items = cloud->call("GET", "/products?page=1&limit=20&isActive=true", "", saiTok);
  EXPECT_EQ(items.data()["pagination"]["total"], 2);
  EXPECT_EQ(cloud->post("/businesses/switch", {{"businessId", "biz_sai"}}, staff).code(), "NOT_A_MEMBER");
}

TEST_F(Devcloud, TradeTogglesMergeKeyByKey) {
  ASSERT_EQ(cloud->call("PUT", "/business-preferences", R"({"tradePrefs":{"room.inclusive":true,"a.b":true}})", owner).status, 200);
  auto r = cloud->call("PUT", "/business-preferences", R"({"tradePrefs":{"room.inclusive":false}})", owner);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.data()["tradePrefs"], json({{"room.inclusive", false}, {"a.b", true}}));
  EXPECT_EQ(cloud->call("GET", "/business-preferences", "", owner).data()["tradePrefs"]["a.b"], true);
}

TEST_F(Devcloud, RolesAndBoxesAreEnforced) {
  struct Case { const char* method; std::string path; json body; };
  std::vector<Case> refused = {
      {"PATCH", "/contacts/ct_sunita", {{"phone", "1"}}},
      {"DELETE", "/contacts/ct_sunita", json::object()},
      {"POST", "/products", {{"name", "Salt"}}},
      {"PATCH", "/products/pr_tea", {{"sellingPricePaise", 1}}},
      {"PUT", "/pos/config", {{"config", json::object()}}},
      {"PUT", "/business-preferences", {{"invoiceRoundOffEnabled", false}}},
      {"PATCH", "/businesses/biz_ganesh", {{"tradeName", "Mine now"}}},
      {"POST", "/invoices/in_none/cancel", {{"reason", "x"}}},
  };
  for (auto& c : refused) {
    auto r = cloud->call(c.method, c.path, dumpJson(c.body), staff);
    EXPECT_EQ(r.status, 403) << c.method << " " << c.path << " " << r.raw;
  }
  EXPECT_EQ(cloud->call("GET", "/contacts/ct_sunita", "", staff).data()["phone"], "9925033344");  // unchanged
  auto add = cloud->post("/contacts", {{"displayName", "Staff added"}}, staff);
  EXPECT_EQ(add.status, 201);
}

TEST_F(Devcloud, StaleBaseVersionIsAConflict) {
  auto c = newContact("Base test");
  std::string id = c["id"], v1 = c["updatedAt"];
  auto p1 = cloud->call("PATCH", "/contacts/" + id, R"({"phone":"111"})", owner, {{"X-Base-Version", v1}});
  ASSERT_EQ(p1.status, 200);
  auto stale = cloud->call("PATCH", "/contacts/" + id, R"({"phone":"222"})", owner, {{"X-Base-Version", v1}});
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.code(), "VERSION_CONFLICT");
  EXPECT_EQ(stale.body["details"]["current"]["phone"], "111");
  auto fresh = cloud->call("PATCH", "/contacts/" + id, R"({"phone":"333"})", owner, {{"X-Base-Version", p1.data()["updatedAt"]}});
  EXPECT_EQ(fresh.status, 200);
  EXPECT_EQ(cloud->call("DELETE", "/contacts/" + id, "", owner).status, 200);
  EXPECT_EQ(cloud->call("GET", "/contacts/" + id, "", owner).data()["isActive"], false);
}

TEST_F(Devcloud, ListsPageAndFilter) {
  auto vendors = cloud->call("GET", "/contacts?page=1&limit=20&isActive=true&side=VENDOR", "", owner);
  ASSERT_EQ(vendors.status, 200);
  EXPECT_EQ(vendors.data()["pagination"]["total"], 2);
  auto search = cloud->call("GET", "/products?search=%20TEA%20&isActive=true", "", owner);
  EXPECT_EQ(search.data()["items"].size(), 1u);
  auto page2 = cloud->call("GET", "/products?page=2&limit=5", "", owner);
  EXPECT_EQ(page2.data()["items"].size(), 5u);
  EXPECT_EQ(page2.data()["pagination"]["totalPages"], 3);
  EXPECT_EQ(cloud->call("GET", "/products?page=abc", "", owner).code(), "QUERY_VALUE");
}

TEST_F(Devcloud, IdempotencyReplaysBytesAndRefusesAnotherBody) {
  httplib::Headers key = {{"Idempotency-Key", "contact-create-1"}};
  int before = contactCount();
  auto a = cloud->call("POST", "/contacts", R"({"displayName":"Once only"})", owner, key);
  auto b = cloud->call("POST", "/contacts", R"({"displayName":"Once only"})", owner, key);
  ASSERT_EQ(a.status, 201);
  EXPECT_EQ(b.status, 201);
  EXPECT_EQ(a.raw, b.raw);
  EXPECT_EQ(contactCount(), before + 1);
  auto other = cloud->call("POST", "/contacts", R"({"displayName":"Another"})", owner, key);
  EXPECT_EQ(other.status, 422);
  EXPECT_EQ(other.code(), "IDEMPOTENCY_KEY_REUSED");
  // Keys are scoped by user: the same key from another user is a new request.
  EXPECT_EQ(cloud->call("POST", "/contacts", R"({"displayName":"Staff copy"})", staff, key).status, 201);
  EXPECT_EQ(contactCount(), before + 2);
}

TEST_F(Devcloud, ConcurrentDuplicatesAreAppliedOnce) {
  int before = contactCount();
  std::vector<std::thread> ts;
  std::vector<Reply> replies(8);
  for (int i = 0; i < 8; ++i)
    ts.emplace_back([&, i] {
      replies[i] = cloud->call("POST", "/contacts", R"({"displayName":"Racing"})", owner, {{"Idempotency-Key", "race-1"}});
    });
  for (auto& t : ts) t.join();
  for (auto& r : replies) {
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.raw, replies[0].raw);
  }
  EXPECT_EQ(contactCount(), before + 1);
}

TEST_F(Devcloud, PreviewCreateIssueArithmeticAndHeads) {
  json lines = {{{"productId", "pr_sugar"}, {"quantity", "1.5"}, {"priceIncludesTax", true}},
                {{"productId", "pr_cola"}, {"quantity", "2"}, {"priceIncludesTax", true}, {"discountBps", 1000}}};
  auto pv = cloud->post("/invoices/preview", draft("ct_walkin", lines), owner);
  ASSERT_EQ(pv.status, 200) << pv.raw;
  EXPECT_EQ(pv.header("Idempotent-Replayed"), "");
  auto t = pv.data()["totals"];
  // sugar 6600 incl. 5 %: 6286 + 314; cola 8000 less 10 % = 7200 incl. 40 %: 5143 + 2057 (odd, evened to 2056, value 5144)
  EXPECT_EQ(t["cgstPaise"].get<int64_t>() + t["sgstPaise"].get<int64_t>(), 314 + 2056);
  EXPECT_EQ(t["cgstPaise"], t["sgstPaise"]);
  EXPECT_EQ(t["igstPaise"], 0);
  // The subtotal is before the cola's discount: 8000 incl. 40 % is 5714, and the evened paisa makes it 5715.
  EXPECT_EQ(t["subtotalPaise"], 6286 + 5715);
  EXPECT_EQ(t["discountPaise"], 5715 - 5144);
  EXPECT_EQ(t["roundOffPaise"], 0);
  EXPECT_EQ(t["totalPaise"], 13800);

  auto inter = cloud->post("/invoices/preview", draft("ct_pune", {{{"productId", "pr_tea"}, {"quantity", "3"}}}), owner);
  EXPECT_EQ(inter.data()["totals"]["interState"], true);
  EXPECT_EQ(inter.data()["totals"]["igstPaise"], 2000);  // 42000 incl. 5 % = 40000 + 2000
  EXPECT_EQ(inter.data()["totals"]["cgstPaise"], 0);

  auto created = cloud->post("/invoices", draft("ct_walkin", lines), owner);
  ASSERT_EQ(created.status, 201);
  EXPECT_EQ(created.data()["status"], "DRAFT");
  EXPECT_EQ(created.data()["totalPaise"], 13800);
  std::string id = created.data()["id"];
  auto issued = cloud->post("/invoices/" + id + "/issue", json::object(), owner);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  EXPECT_EQ(issued.data()["status"], "ISSUED");
  EXPECT_EQ(issued.data()["balanceDuePaise"], 13800);
  EXPECT_EQ(issued.data()["invoiceNumber"].get<std::string>().rfind("INV/", 0), 0u);
  EXPECT_EQ(cloud->post("/invoices/" + id + "/issue", json::object(), owner).code(), "INVOICE_NOT_DRAFT");
  auto patch = cloud->call("PATCH", "/invoices/" + id, R"({"notes":"x"})", owner);
  EXPECT_EQ(patch.status, 428);
  EXPECT_EQ(patch.code(), "CONFIRM_REQUIRED");
  EXPECT_EQ(patch.body["details"]["needReason"], true);
  EXPECT_EQ(cloud->call("PATCH", "/invoices/" + id, R"({"notes":"x"})", owner, {{"X-Edit-Reason", "typo"}}).status, 200);

  auto doc = cloud->call("GET", "/billing-deliveries/documents/INVOICE/" + id + "/preview?printFormat=A4", "", owner);
  ASSERT_EQ(doc.status, 200);
  auto box = doc.data()["slip"]["upiBox"];
  EXPECT_GT(box["qr"]["size"].get<int>(), 20);
  EXPECT_EQ(box["qr"]["path"].get<std::string>().rfind("M", 0), 0u);
  EXPECT_NE(doc.data()["slip"]["upiUri"].get<std::string>().find("am=138.00"), std::string::npos);
  // Licence lines only: the GSTIN has its own line on the slip.
  EXPECT_EQ(doc.data()["slip"]["registrations"], json::parse(R"([["FSSAI Lic. No.", "10720021000123"]])"));

  auto badQty = cloud->post("/invoices/preview", draft("ct_walkin", {{{"productId", "pr_tea"}, {"quantity", "1.2345"}}}), owner);
  EXPECT_EQ(badQty.code(), "QUANTITY_INVALID");
  EXPECT_EQ(cloud->post("/invoices/preview", draft("ct_walkin", json::array()), owner).code(), "LINES_EMPTY");
}

// A line in another unit sells at that unit's rate and moves stock by its factor; preview and
// create price it alike.
TEST(DevcloudRules, OtherUnitLinesPriceAndMoveStockByTheirFactor) {
  Cloud cloud_;
  auto* cloud = &cloud_;
  auto owner = cloud->login(OWNER);
  auto draft = [](const std::string& contact, json lines) { return json{{"contactId", contact}, {"lines", lines}}; };
  ASSERT_EQ(cloud->call("PATCH", "/products/pr_biscuit", R"({"unitRates":[{"unit":"BOX","factor":"12","ratePaise":33000}]})", owner).status, 200);
  json lines = {{{"productId", "pr_biscuit"}, {"quantity", "2"}, {"unit", "BOX"}}};
  auto pv = cloud->post("/invoices/preview", draft("ct_pune", lines), owner);
  ASSERT_EQ(pv.status, 200) << pv.raw;
  EXPECT_EQ(pv.data()["lines"][0]["unitPricePaise"], 33000);
  EXPECT_EQ(pv.data()["checks"]["stock"][0]["requiredQuantity"], "24");
  auto made = cloud->post("/invoices", draft("ct_pune", lines), owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(made.data()["totalPaise"], pv.data()["totals"]["totalPaise"]);
  EXPECT_EQ(made.data()["igstPaise"], pv.data()["totals"]["igstPaise"]);
  EXPECT_EQ(made.data()["lines"][0]["unit"], "BOX");
  EXPECT_EQ(made.data()["lines"][0]["unitFactor"], "12");
  EXPECT_EQ(cloud->post("/invoices/preview", draft("ct_pune", {{{"productId", "pr_biscuit"}, {"quantity", "1"}, {"unit", "CRATE"}}}), owner).code(),
            "UNIT_UNKNOWN");
}

// Rules the editor shows are held again on every save, whoever sends it. A cloud of its own: the
// preferences it changes would hold other tests' bills.
TEST(DevcloudRules, SavesHoldTheRoleRules) {
  Cloud cloud_;
  auto* cloud = &cloud_;
  auto owner = cloud->login(OWNER), staff = cloud->login(STAFF);
  auto draft = [](const std::string& contact, json lines) { return json{{"contactId", contact}, {"lines", lines}}; };
  ASSERT_EQ(cloud->call("PUT", "/business-preferences", R"({"creditLimitAction":"BLOCK","belowMinPriceBlockStaff":true})", owner).status, 200);
  json big = {{{"productId", "pr_ghee"}, {"quantity", "90"}}};  // Rs 55,800 against Mehta's Rs 50,000 limit
  auto withReason = [&](const std::string& why) { auto d = draft("ct_mehta", big); d["creditOverrideReason"] = why; return d; };
  EXPECT_EQ(cloud->post("/invoices/preview", draft("ct_mehta", big), staff).status, 200);  // a preview only reports
  EXPECT_EQ(cloud->post("/invoices", draft("ct_mehta", big), owner).code(), "CREDIT_LIMIT_BLOCKED");
  EXPECT_EQ(cloud->post("/invoices", withReason("  ok "), owner).code(), "CREDIT_LIMIT_BLOCKED");
  EXPECT_EQ(cloud->post("/invoices", withReason("Known buyer"), staff).code(), "CREDIT_OVERRIDE_ROLE");
  EXPECT_EQ(cloud->post("/invoices", withReason("Known buyer"), owner).status, 201);

  json cheap = {{{"productId", "pr_ghee"}, {"quantity", "1"}, {"unitPricePaise", 50000}}};
  EXPECT_EQ(cloud->post("/invoices", draft("ct_sunita", cheap), staff).code(), "BELOW_MIN_PRICE");
  EXPECT_EQ(cloud->post("/invoices", draft("ct_sunita", cheap), owner).status, 201);

  auto overriding = [&](const std::string& why) {
    auto d = draft("ct_sunita", {{{"productId", "pr_tea"}, {"quantity", "1"}}});
    d["ruleOverride"] = {{"code", "FSSAI_MISSING"}, {"reason", why}};
    return d;
  };
  EXPECT_EQ(cloud->post("/invoices", overriding("Licence renewal filed"), staff).status, 403);
  EXPECT_EQ(cloud->post("/invoices", overriding("  too short "), owner).status, 400);
  EXPECT_EQ(cloud->post("/invoices", overriding("Licence renewal filed"), owner).status, 201);

  auto jewel = [&](json fields) { return draft("ct_sunita", {{{"productId", "pr_tea"}, {"quantity", "1"}, {"tradeFields", fields}}}); };
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingMode", "PERCENT"}, {"making", "101"}}), owner).code(), "JEWEL_CAP");
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingMode", "PER_GRAM"}, {"making", "50001"}}), owner).code(), "JEWEL_CAP");
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"ratePaise", 5000001}}), owner).code(), "JEWEL_CAP");
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingMode", "PERCENT"}, {"making", "12"}, {"netWt", "4.5"}}), owner).status, 201);
  ASSERT_EQ(cloud->call("PUT", "/business-preferences", R"({"jewelStaffMakingDiscMaxBps":500})", owner).status, 200);
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingDisc", "6"}}), staff).code(), "JEWEL_DISC_CAP");
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingDisc", "5"}}), staff).status, 201);
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingDisc", "6"}}), owner).status, 201);
}

// Create and issue answer with the stored bill as written: the same record a read gives, and the
// same bytes again when replayed under the key.
TEST_F(Devcloud, BillRepliesAreTheStoredRecord) {
  json lines = {{{"productId", "pr_sugar"}, {"quantity", "1.25"}, {"priceIncludesTax", true}}};
  std::string body = draft("ct_walkin", lines).dump();
  httplib::Headers createKey = {{"Idempotency-Key", "bill-reply-create"}};
  auto made = cloud->call("POST", "/invoices", body, owner, createKey);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string id = made.data()["id"];
  EXPECT_EQ(made.data(), cloud->call("GET", "/invoices/" + id, "", owner).data());
  auto again = cloud->call("POST", "/invoices", body, owner, createKey);
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.raw, made.raw);

  httplib::Headers issueKey = {{"Idempotency-Key", "bill-reply-issue"}};
  auto issued = cloud->call("POST", "/invoices/" + id + "/issue", "{}", owner, issueKey);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  EXPECT_EQ(issued.data()["status"], "ISSUED");
  EXPECT_EQ(issued.data(), cloud->call("GET", "/invoices/" + id, "", owner).data());
  EXPECT_FALSE(issued.data().contains("draft"));
  auto replay = cloud->call("POST", "/invoices/" + id + "/issue", "{}", owner, issueKey);
  EXPECT_EQ(replay.raw, issued.raw);
  EXPECT_EQ(replay.header("Idempotent-Replayed"), "true");
}

TEST_F(Devcloud, BillDetailsAreKeptAndReturnedAndHeldToTheirRules) {
  json d = draft("ct_pune", {{{"productId", "pr_tea"}, {"quantity", "2"}}});
  d.update({{"placeOfSupplyStateCode", "96"}, {"supplyType", "EXPORT"}, {"exportType", "WITHOUT_IGST_LUT"}, {"destinationCountryCode", "AE"},
            {"shippingBillNumber", "SB-99"}, {"shippingBillDate", "2026-12-01T00:00:00.000Z"}, {"portCode", "INNSA1"},
            {"shipTo", {{"name", "Dock 4"}, {"line1", "Port road"}, {"city", "Mumbai"}, {"state", "Maharashtra"}, {"stateCode", "27"}, {"pincode", "400001"}}},
            {"poNumber", "PO-7"}, {"vehicleNumber", "MH01AB1234"}, {"transporterName", "Fast Lines"}, {"ewayBillNumber", "123456789012"},
            {"dispatchNumber", "LR-1"}, {"deliveryDate", "2026-12-05"}, {"terms", "Net 30"}, {"reverseCharge", false}, {"tcsRateBps", 100},
            {"additionalCharges", {{{"name", "Freight"}, {"amountPaise", 50000}, {"gstRateBps", 1800}, {"sacCode", "996791"}, {"pureAgent", true}, {"receiptNo", "RCPT-11"}}}}});
  auto made = cloud->post("/invoices", d, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto got = cloud->call("GET", "/invoices/" + made.data()["id"].get<std::string>(), "", owner).data();
  for (auto f : {"supplyType", "exportType", "destinationCountryCode", "shippingBillNumber", "portCode", "poNumber", "vehicleNumber", "transporterName",
                 "ewayBillNumber", "dispatchNumber", "deliveryDate", "terms", "shipTo"})
    EXPECT_EQ(got[f], d[f]) << f;
  EXPECT_EQ(got["placeOfSupplyStateCode"], "96");
  EXPECT_EQ(got["tcsRateBps"], 100);
  EXPECT_GT(got["tcsPaise"].get<int64_t>(), 0);
  EXPECT_EQ(got["pureAgentPaise"], 50000);
  EXPECT_EQ(got["totalTaxPaise"], 0) << "under LUT no IGST is charged";
  json withIgst = d;
  withIgst["exportType"] = "WITH_IGST";
  EXPECT_GT(cloud->post("/invoices/preview", withIgst, owner).data()["totals"]["igstPaise"].get<int64_t>(), 0);
  json charge;
  for (auto& l : got["lines"]) if (l.value("isCharge", false)) charge = l;
  EXPECT_EQ(charge["gstRateBps"], 0);
  EXPECT_EQ(charge["receiptNo"], "RCPT-11");
  EXPECT_EQ(charge["description"], "Receipt no. RCPT-11");

  auto with = [&](json patch) { json x = draft("ct_pune", {{{"productId", "pr_tea"}, {"quantity", "1"}}}); x.update(patch); return x; };
  json eleven = json::array();
  for (int i = 0; i < 11; ++i) eleven.push_back({{"name", "Packing"}, {"amountPaise", 100}, {"gstRateBps", 1800}});
  std::vector<std::pair<json, std::string>> cases = {
      {json::parse(R"({"ewayBillNumber": "12345678901"})"), "ewayBillNumber"},
      {json{{"additionalCharges", eleven}}, "additionalCharges"},
      {json::parse(R"({"additionalCharges": [{"name": "RTO", "amountPaise": 100, "pureAgent": true, "receiptNo": "ab"}]})"), "additionalCharges.receiptNo"},
      {json::parse(R"({"shipTo": {"line1": "Port road", "city": "Mumbai", "stateCode": ""}})"), "shipTo.stateCode"},
      {json::parse(R"({"shipTo": {"line1": " ", "city": "Mumbai", "stateCode": "27"}})"), "shipTo"},
      {json::parse(R"({"destinationCountryCode": "IN"})"), "destinationCountryCode"},
      {json::parse(R"({"portCode": "in-ns"})"), "portCode"},
  };
  for (const auto& k : cases) {
    auto r = cloud->post("/invoices/preview", with(k.first), owner);
    EXPECT_EQ(r.status, 400) << k.first.dump();
    EXPECT_EQ(r.body["details"].value("field", ""), k.second) << r.raw;
  }
}

TEST_F(Devcloud, OfflineNumbersFollowTheLine) {
  std::string dev = "desk-test-offline";
  auto reg = cloud->post("/devices/register", {{"deviceId", dev}, {"platform", "DESK"}, {"label", "Linux PC"}, {"app", "counter"}}, owner);
  ASSERT_EQ(reg.status, 200) << reg.raw;
  auto line = reg.data()["offlineLine"];
  std::string series = line["series"], fy = line["fiscalYear"], fmt = line["numberFormat"];
  int64_t next = line["nextNumber"];
  EXPECT_EQ(cloud->call("GET", "/devices/status/" + dev, "", owner).data()["status"], "active");
  EXPECT_EQ(cloud->call("GET", "/devices/status/never-seen", "", owner).data()["status"], "unknown");

  auto make = [&] {
    json d = draft("ct_walkin", {{{"productId", "pr_match"}, {"quantity", "1"}}});
    d["series"] = series;
    return cloud->post("/invoices", d, owner).data()["id"].get<std::string>();
  };
  auto num = [&](int64_t n) { return bill::renderNumber(fmt, fy, n, series); };
  httplib::Headers mine = {{"X-Device-Id", dev}};
  auto issue = [&](const std::string& id, int64_t seq, const std::string& number, httplib::Headers h) {
    return cloud->call("POST", "/invoices/" + id + "/issue", dumpJson({{"offline", {{"sequence", seq}, {"number", number}}}}), owner, h);
  };
  std::string a = make(), b = make(), c = make();
  auto gap = issue(b, next + 1, num(next + 1), mine);
  EXPECT_EQ(gap.code(), "OFFLINE_NUMBER_GAP");
  EXPECT_EQ(gap.body["details"]["expected"], next);
  EXPECT_EQ(issue(a, next, "WRONG-1", mine).code(), "OFFLINE_NUMBER_MISMATCH");
  EXPECT_EQ(issue(a, next, num(next), {{"X-Device-Id", "desk-someone-else"}}).code(), "OFFLINE_LINE_NOT_YOURS");
  auto ok = issue(a, next, num(next), mine);
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(ok.data()["invoiceNumber"], num(next));
  EXPECT_EQ(ok.data()["offline"]["sequence"], next);
  EXPECT_EQ(issue(c, next, num(next), mine).code(), "OFFLINE_NUMBER_TAKEN");
  EXPECT_EQ(issue(b, next + 1, num(next + 1), mine).status, 200);
  EXPECT_EQ(cloud->call("GET", "/devices/" + dev + "/offline-line", "", owner).data()["nextNumber"], next + 2);
  EXPECT_EQ(cloud->call("GET", "/devices/nobody/offline-line", "", owner).status, 404);
}

// A cloud of its own: the numbers it moves on would refuse the other tests' bills.
TEST(DevcloudNumbering, ABillWhoseNumberWouldPassSixteenCharactersIsRefusedAndStaysADraft) {
  Cloud cloud;
  auto owner = cloud.login(OWNER);
  auto put = [&](const json& body, const std::string& token) { return cloud.call("PUT", "/numbering-series", dumpJson(body), token); };
  EXPECT_EQ(put({{"nextNumber", 10000}}, cloud.login(STAFF)).status, 403);
  ASSERT_EQ(put({{"nextNumber", 10000}}, owner).status, 200);
  auto listed = cloud.call("GET", "/numbering-series", "", owner).data();
  EXPECT_EQ(listed["series"][0]["nextNumber"], 10000);
  auto lower = put({{"nextNumber", 12}}, owner);
  EXPECT_EQ(lower.status, 422);
  EXPECT_EQ(lower.code(), "NEXT_NUMBER_USED");

  auto made = cloud.post("/invoices", {{"contactId", "ct_walkin"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}}}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string id = made.data()["id"];
  auto refused = cloud.call("POST", "/invoices/" + id + "/issue", "{}", owner);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.code(), "NUMBER_FORMAT");
  std::string fy = listed["series"][0]["fiscalYear"];
  EXPECT_EQ(refused.body.value("error", ""), "The next bill number would be INV/" + fy + "/10000, which GST does not allow.");
  auto kept = cloud.call("GET", "/invoices/" + id, "", owner).data();
  EXPECT_EQ(kept["status"], "DRAFT");
  EXPECT_EQ(cloud.call("GET", "/inventory-items/by-product/pr_tea", "", owner).data()["quantityOnHand"], "36");
}

// A cloud of its own: the formats it sets would change the other tests' numbers.
TEST(DevcloudNumbering, TheInvoiceSeriesReportsItsYearAndTakesAFormatForThisYearOrTheNext) {
  Cloud cloud;
  auto owner = cloud.login(OWNER);
  auto put = [&](const json& body, const std::string& token) { return cloud.call("PUT", "/numbering-series", dumpJson(body), token); };
  auto listed = cloud.call("GET", "/numbering-series", "", owner).data();
  json inv = listed["invoiceNext"];
  std::string fy = inv["fiscalYear"];
  std::string nextFy = inv["nextYear"]["fiscalYear"];
  EXPECT_EQ(inv["series"], "INV");
  EXPECT_EQ(inv["name"], "INV");  // the older names stay for their readers
  EXPECT_EQ(inv["numberFormat"], inv["format"]);
  EXPECT_EQ(inv["documentType"], "invoice");
  EXPECT_EQ(inv["highWaterMark"], inv["nextNumber"].get<int64_t>() - 1);
  EXPECT_EQ(inv["locked"], inv["highWaterMark"].get<int64_t>() > 0);
  EXPECT_EQ(inv["next"], "INV/" + fy + "/" + std::string(4 - std::to_string(inv["nextNumber"].get<int64_t>()).size(), '0') +
                             std::to_string(inv["nextNumber"].get<int64_t>()));
  EXPECT_EQ(std::stoi(nextFy.substr(0, 4)), std::stoi(fy.substr(0, 4)) + 1);
  EXPECT_EQ(listed["series"][0], inv);

  json staffBody = {{"documentType", "invoice"}, {"fiscalYear", fy}, {"series", "INV"}, {"numberFormat", "KR/{FY}/{N:3}"}};
  EXPECT_EQ(put(staffBody, cloud.login(STAFF)).status, 403);
  ASSERT_EQ(put({{"documentType", "invoice"}, {"fiscalYear", nextFy}, {"series", "INV"}, {"numberFormat", "KR/{FYSHORT}/{N:3}"}, {"nextNumber", 5}},
                owner).status, 200);
  auto after = cloud.call("GET", "/numbering-series", "", owner).data()["invoiceNext"];
  EXPECT_EQ(after["numberFormat"], inv["numberFormat"]);  // this year's bills keep their look
  EXPECT_EQ(after["nextYear"]["numberFormat"], "KR/{FYSHORT}/{N:3}");
  EXPECT_EQ(after["nextYear"]["nextNumber"], 5);
  ASSERT_EQ(put(staffBody, owner).status, 200);
  EXPECT_EQ(cloud.call("GET", "/numbering-series", "", owner).data()["invoiceNext"]["numberFormat"], "KR/{FY}/{N:3}");
  EXPECT_EQ(put({{"fiscalYear", "2001-02"}, {"numberFormat", "A/{N:3}"}}, owner).status, 422);
  EXPECT_EQ(put({{"series", "NOPE"}, {"nextNumber", 900}}, owner).status, 404);
}

TEST_F(Devcloud, PaymentsAllocateAndCashLimits) {
  json big = draft("ct_mehta", {{{"productId", "pr_ghee"}, {"quantity", "1"}, {"unitPricePaise", 25000000}}});
  auto inv = cloud->post("/invoices", big, owner).data();
  std::string id = inv["id"];
  auto issued = cloud->post("/invoices/" + id + "/issue", json::object(), owner).data();
  int64_t total = issued["totalPaise"];

  auto cash = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", total}, {"contactId", "ct_mehta"},
                                        {"forInvoices", {{{"invoiceId", id}, {"amountPaise", total}}}}}, owner);
  ASSERT_EQ(cash.status, 201) << cash.raw;
  EXPECT_TRUE(cash.data().contains("cashWarning"));
  std::string pid = cash.data()["id"];
  auto refused = cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", id}, {"amountPaise", total}}}}}, owner);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.code(), "CASH_LIMIT");
  EXPECT_EQ(cloud->call("GET", "/invoices/" + id, "", owner).data()["balanceDuePaise"], total);  // nothing applied
  EXPECT_EQ(cloud->post("/payments/" + pid + "/cancel", {{"reason", "Refused: cash limit"}}, owner).data()["status"], "CANCELLED");

  auto upi = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 1000000}, {"contactId", "ct_mehta"}}, owner).data();
  std::string uid = upi["id"];
  EXPECT_EQ(cloud->post("/payments/" + uid + "/allocate", {{"allocations", {{{"invoiceId", id}, {"amountPaise", 2000000}}}}}, owner).code(),
            "OVER_ALLOCATED");
  auto alloc = cloud->post("/payments/" + uid + "/allocate", {{"allocations", {{{"invoiceId", id}, {"amountPaise", 1000000}}}}}, owner);
  ASSERT_EQ(alloc.status, 200) << alloc.raw;
  EXPECT_EQ(alloc.data()["unappliedAmountPaise"], 0);
  EXPECT_EQ(alloc.data()["status"], "MATCHED");
  EXPECT_EQ(cloud->call("GET", "/invoices/" + id, "", owner).data()["balanceDuePaise"], total - 1000000);
  EXPECT_EQ(cloud->post("/invoices/" + id + "/cancel", {{"reason", "Wrong price"}}, owner).code(), "HAS_PAYMENTS");
  cloud->post("/payments/" + uid + "/cancel", json::object(), owner);
  EXPECT_EQ(cloud->call("GET", "/invoices/" + id, "", owner).data()["balanceDuePaise"], total);

  // Cash from one customer over a day: each bill below the limit, the day's sum at it.
  auto small = [&](int64_t paise) {
    json d = draft("ct_sunita", {{{"productId", "pr_ghee"}, {"quantity", "1"}, {"unitPricePaise", paise}}});
    auto i = cloud->post("/invoices", d, owner).data()["id"].get<std::string>();
    return cloud->post("/invoices/" + i + "/issue", json::object(), owner).data();
  };
  auto b1 = small(12000000), b2 = small(9000000);
  auto pay = [&](const json& bill) {
    auto p = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", bill["totalPaise"]}, {"contactId", "ct_sunita"}}, owner).data();
    return cloud->post("/payments/" + p["id"].get<std::string>() + "/allocate",
                       {{"allocations", {{{"invoiceId", bill["id"]}, {"amountPaise", bill["totalPaise"]}}}}}, owner);
  };
  EXPECT_EQ(pay(b1).status, 200);
  EXPECT_EQ(pay(b2).code(), "CASH_LIMIT_DAY");
}

TEST_F(Devcloud, CounterStaffPinCheck) {
  // A sign-in away from a registered counter reads the staff without their PIN hashes.
  auto staffList = cloud->call("GET", "/pos/staff", "", staff);
  ASSERT_EQ(staffList.status, 200);
  for (auto& s : staffList.data()) {
    EXPECT_TRUE(s["pin"].is_null()) << s.dump();
    EXPECT_EQ(s["pinSet"], true);  // so a counter without the hash still locks
  }
  EXPECT_TRUE(cloud->call("GET", "/pos/staff", "", staff, {{"X-Device-Id", "never-registered"}}).data()[0]["pin"].is_null());
  ASSERT_EQ(cloud->post("/devices/register", {{"deviceId", "till-1"}, {"platform", "POS"}}, owner).status, 200);
  auto onCounter = cloud->call("GET", "/pos/staff", "", staff, {{"X-Device-Id", "till-1"}}).data();
  ASSERT_TRUE(onCounter[0]["pin"]["salt"].is_string());
  EXPECT_GE(onCounter[0]["pin"]["iterations"].get<int>(), 600000);
  // Any role unlocks with its own PIN; only approvers approve, and an approval is recorded.
  EXPECT_EQ(cloud->post("/pos/staff/st_bhavesh/verify", {{"pin", "2468"}, {"action", "unlock"}}, staff).status, 200);
  auto ok = cloud->post("/pos/staff/st_hetal/verify", {{"pin", "2468"}, {"action", "void"}}, staff);
  EXPECT_EQ(ok.status, 200) << ok.raw;
  auto wrong = cloud->post("/pos/staff/st_hetal/verify", {{"pin", "1111"}, {"action", "void"}}, staff);
  EXPECT_EQ(wrong.code(), "PIN_WRONG");
  EXPECT_EQ(wrong.body["details"]["triesLeft"], 4);
  EXPECT_EQ(cloud->post("/pos/staff/st_kiran/verify", {{"pin", "2468"}, {"action", "void"}}, staff).code(), "NOT_AN_APPROVER");
  for (int i = 0; i < 4; ++i) cloud->post("/pos/staff/st_ramesh/verify", {{"pin", "0000"}, {"action", "void"}}, staff);
  auto locked = cloud->post("/pos/staff/st_ramesh/verify", {{"pin", "0000"}, {"action", "void"}}, staff);
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.code(), "PIN_LOCKED");
  EXPECT_EQ(cloud->post("/pos/staff/st_ramesh/verify", {{"pin", "2468"}, {"action", "void"}}, staff).status, 429);
  auto log = cloud->call("GET", "/pos/approvals", "", owner).data()["approvals"];
  ASSERT_EQ(log.size(), 1u);  // the one right PIN of a manager; the unlock and the refusals record nothing
  EXPECT_EQ(log[0]["staffId"], "st_hetal");
  EXPECT_EQ(log[0]["via"], "online");
}

TEST_F(Devcloud, OfflineApprovalsAreRecordedOnceAndOnlyFromApprovers) {
  json a = {{"id", "loc-1"}, {"at", "2026-12-15T10:00:00.000Z"}, {"action", "void"}, {"staffId", "st_hetal"}, {"askedStaffId", "st_kiran"}};
  // Signed as the counter signs it, with the key the manager's PIN derives.
  ASSERT_EQ(cloud->post("/devices/register", {{"deviceId", "till-offline"}, {"platform", "POS"}}, owner).status, 200);
  for (auto& s : cloud->call("GET", "/pos/staff", "", owner, {{"X-Device-Id", "till-offline"}}).data()) {
    if (s["id"] != "st_hetal") continue;
    auto bits = pbkdf2Sha256("2468", *unhex(s["pin"]["salt"].get<std::string>()), s["pin"]["iterations"].get<int>(), 64);
    a["proof"] = hex(hmacSha256(bits.substr(32), "loc-1\n2026-12-15T10:00:00.000Z\nvoid\nst_hetal\n\n"));
  }
  auto first = cloud->post("/pos/approvals", a, staff);
  ASSERT_EQ(first.status, 201) << first.raw;
  EXPECT_EQ(cloud->post("/pos/approvals", a, staff).data()["id"], first.data()["id"]);
  json byCashier = a;
  byCashier["id"] = "loc-2";
  byCashier["staffId"] = "st_kiran";
  EXPECT_EQ(cloud->post("/pos/approvals", byCashier, staff).code(), "NOT_AN_APPROVER");
  json manager = a;
  manager["id"] = "loc-3";
  manager["action"] = "approveCount";  // a manager's cell for it is "no"
  EXPECT_EQ(cloud->post("/pos/approvals", manager, staff).code(), "NOT_AN_APPROVER");
  json all = cloud->call("GET", "/pos/approvals", "", owner).data()["approvals"], log = json::array();
  for (auto& e : all)
    if (e["via"] == "offline") log.push_back(e);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["askedStaffId"], "st_kiran");
  EXPECT_EQ(cloud->call("GET", "/pos/approvals", "", staff).status, 403);
}

TEST_F(Devcloud, GuardedCounterWritesNeedAnApprovalFromAnApprover) {
  auto bill = [&] { return cloud->post("/invoices", draft("ct_walkin", {{{"productId", "pr_tea"}, {"quantity", "1"}}}), staff).data()["id"].get<std::string>(); };
  // The owner's sign-in may cancel bills; at the counter the person at it decides.
  auto cancel = [&](const std::string& id, json body) { return cloud->post("/invoices/" + id + "/cancel", body, owner); };
  std::string b1 = bill();
  EXPECT_EQ(cancel(b1, {{"counterStaffId", "st_kiran"}}).code(), "APPROVAL_NEEDED");
  EXPECT_EQ(cancel(b1, {{"counterStaffId", "st_bhavesh"}}).code(), "COUNTER_ROLE");
  EXPECT_EQ(cancel(b1, {{"counterStaffId", "st_kiran"}, {"approvalId", "ap_made_up"}}).code(), "APPROVAL_NEEDED");
  auto ok = cloud->post("/pos/staff/st_hetal/verify", {{"pin", "2468"}, {"action", "void"}, {"targetId", b1}}, staff).data();
  EXPECT_EQ(cancel(b1, {{"counterStaffId", "st_kiran"}, {"approvalId", ok["approvalId"]}}).status, 200);
  std::string b2 = bill();
  EXPECT_EQ(cancel(b2, {{"counterStaffId", "st_kiran"}, {"approvalId", ok["approvalId"]}}).code(), "APPROVAL_NEEDED");  // used once
  auto refundOk = cloud->post("/pos/staff/st_hetal/verify", {{"pin", "2468"}, {"action", "refund"}, {"targetId", b2}}, staff).data();
  EXPECT_EQ(cancel(b2, {{"counterStaffId", "st_kiran"}, {"approvalId", refundOk["approvalId"]}}).code(), "APPROVAL_NEEDED");  // another action
  EXPECT_EQ(cancel(b2, {{"counterStaffId", "st_hetal"}}).status, 200);  // a manager needs nobody
  EXPECT_EQ(cancel(bill(), json::object()).status, 200);               // not from the counter: the shop role decides
}

TEST_F(Devcloud, ShiftCashIsOpeningPlusCashSalesLessCashRefunds) {
  auto s = cloud->post("/pos-counter-sessions", {{"stationName", "Counter 1"}, {"openingFloatPaise", 200000}, {"counterStaffId", "st_kiran"}}, staff);
  ASSERT_EQ(s.status, 201) << s.raw;
  std::string sid = s.data()["id"];
  EXPECT_EQ(cloud->post("/pos-counter-sessions", {{"stationName", "Counter 2"}, {"counterStaffId", "st_bhavesh"}}, staff).code(), "COUNTER_ROLE");
  std::vector<std::string> pays;
  for (auto mode : {"CASH", "CASH", "CASH", "UPI"}) {
    auto i = cloud->post("/invoices", draft("ct_walkin", {{{"productId", "pr_tea"}, {"quantity", "1"}}}), staff).data()["id"].get<std::string>();
    auto bill = cloud->post("/invoices/" + i + "/issue", json::object(), staff).data();
    json body = {{"source", mode}, {"amountPaise", bill["totalPaise"]}, {"contactId", "ct_walkin"}, {"counterSessionId", sid}};
    std::string pid = cloud->post("/payments", body, staff).data()["id"];
    cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", i}, {"amountPaise", bill["totalPaise"]}}}}}, staff);
    pays.push_back(pid);
  }
  // Handed back by the shop's sign-in, which holds the refund box, for the cashier at the counter.
  json refund = {{"amountPaise", 4000}, {"counterSessionId", sid}, {"counterStaffId", "st_kiran"}};
  EXPECT_EQ(cloud->post("/payments/" + pays[0] + "/refund", refund, owner).code(), "APPROVAL_NEEDED");
  auto approval = [&](const std::string& pid) {
    return cloud->post("/pos/staff/st_hetal/verify", {{"pin", "2468"}, {"action", "refund"}, {"targetId", pid}, {"amountPaise", 4000}}, staff).data()["approvalId"];
  };
  refund["approvalId"] = approval(pays[0]);
  ASSERT_EQ(cloud->post("/payments/" + pays[0] + "/refund", refund, owner).status, 200);
  EXPECT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 1}, {"counterStaffId", "st_bhavesh"}}, staff).code(), "COUNTER_ROLE");
  ASSERT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 240000}, {"counterStaffId", "st_kiran"}}, staff).status, 200);
  // The same close again (its answer lost) is the same close; another count is refused.
  EXPECT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 240000}}, staff).status, 200);
  EXPECT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 1}}, staff).code(), "SHIFT_CLOSED");
  auto rep = cloud->call("GET", "/pos-counter-sessions/" + sid + "/shift-report", "", staff).data();
  EXPECT_EQ(rep["cash"]["cashTakenPaise"], 3 * 14000);
  EXPECT_EQ(rep["refundedPaise"], 4000);
  EXPECT_EQ(rep["cash"]["expectedPaise"], 200000 + 3 * 14000 - 4000);
  EXPECT_EQ(rep["cash"]["differencePaise"], 240000 - (200000 + 3 * 14000 - 4000));
  EXPECT_EQ(rep["sales"]["issuedCount"], 4);
  EXPECT_EQ(rep["tenders"].size(), 2u);
  refund["approvalId"] = approval(pays[1]);
  EXPECT_EQ(cloud->post("/payments/" + pays[1] + "/refund", refund, owner).code(), "SHIFT_CLOSED");
}

TEST_F(Devcloud, ShiftReportCountsTheShiftsPayments) {
  auto s = cloud->post("/pos-counter-sessions", {{"stationName", "Counter 1"}, {"openingFloatPaise", 50000}}, staff);
  ASSERT_EQ(s.status, 201);
  std::string sid = s.data()["id"];
  auto i = cloud->post("/invoices", draft("ct_walkin", {{{"productId", "pr_tea"}, {"quantity", "1"}}}), staff).data()["id"].get<std::string>();
  auto bill = cloud->post("/invoices/" + i + "/issue", json::object(), staff).data();
  auto p = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", bill["totalPaise"]}, {"contactId", "ct_walkin"},
                                     {"counterSessionId", sid}}, staff).data();
  cloud->post("/payments/" + p["id"].get<std::string>() + "/allocate", {{"allocations", {{{"invoiceId", i}, {"amountPaise", bill["totalPaise"]}}}}}, staff);
  EXPECT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 64000}}, staff).status, 200);
  auto rep = cloud->call("GET", "/pos-counter-sessions/" + sid + "/shift-report", "", staff).data();
  EXPECT_EQ(rep["session"]["status"], "CLOSED");
  EXPECT_EQ(rep["sales"]["issuedCount"], 1);
  EXPECT_EQ(rep["cash"]["expectedPaise"], 50000 + 14000);
  EXPECT_EQ(rep["cash"]["differencePaise"], 0);
  EXPECT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 1}}, staff).code(), "SHIFT_CLOSED");
}

TEST_F(Devcloud, SyncChangesByCursor) {
  json cursor = {{"since", "1970-01-01T00:00:00.000Z"}, {"sinceId", nullptr}};
  int pages = 0, contacts = 0;
  for (;;) {
    std::string q = "/sync/changes?since=" + cursor["since"].get<std::string>();
    if (cursor["sinceId"].is_string()) q += "&sinceId=" + cursor["sinceId"].get<std::string>();
    auto r = cloud->call("GET", q, "", owner);
    ASSERT_EQ(r.status, 200);
    ++pages;
    contacts += static_cast<int>(r.data()["changes"]["contacts"].size());
    cursor = r.data()["nextCursor"];
    if (!r.data()["hasMore"]) break;
    ASSERT_LT(pages, 50);
  }
  EXPECT_EQ(contacts, contactCount());
  auto c = newContact("After cursor");
  auto r = cloud->call("GET", "/sync/changes?since=" + cursor["since"].get<std::string>() + "&sinceId=" + cursor["sinceId"].get<std::string>(), "", owner);
  ASSERT_EQ(r.data()["changes"]["contacts"].size(), 1u);
  EXPECT_EQ(r.data()["changes"]["contacts"][0]["id"], c["id"]);
  EXPECT_EQ(r.data()["changes"]["contacts"][0]["tenantId"], "biz_ganesh");
}

TEST_F(Devcloud, FaultSwitches) {
  EXPECT_EQ(cloud->control({{"action", "fail"}, {"count", 2}, {"status", 503}}).status, 200);
  EXPECT_EQ(cloud->call("GET", "/contacts", "", owner).status, 503);
  EXPECT_EQ(cloud->call("GET", "/contacts", "", owner).status, 503);
  EXPECT_EQ(cloud->call("GET", "/contacts", "", owner).status, 200);

  cloud->control({{"action", "fail"}, {"count", 1}, {"status", 429}, {"retryAfter", 7}});
  auto limited = cloud->call("GET", "/contacts", "", owner);
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.header("retry-after"), "7");

  // Committed, reply dropped: the retry with the same key gets the stored reply, nothing doubles.
  int before = contactCount();
  cloud->control({{"action", "dropReplies"}, {"count", 1}});
  httplib::Headers key = {{"Idempotency-Key", "dropped-1"}};
  auto lost = cloud->call("POST", "/contacts", R"({"displayName":"Dropped reply"})", owner, key);
  EXPECT_EQ(lost.status, 0);
  EXPECT_EQ(contactCount(), before + 1);
  auto retry = cloud->call("POST", "/contacts", R"({"displayName":"Dropped reply"})", owner, key);
  EXPECT_EQ(retry.status, 201);
  EXPECT_EQ(retry.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(contactCount(), before + 1);

  cloud->control({{"action", "offline"}, {"on", true}});
  EXPECT_EQ(cloud->call("GET", "/health").status, 0);
  EXPECT_EQ(cloud->post("/contacts", {{"displayName", "Offline"}}, owner).status, 0);
  EXPECT_EQ(contactCount(), before + 1);
  cloud->control({{"action", "offline"}, {"on", false}});
  EXPECT_EQ(cloud->call("GET", "/health").status, 200);

  cloud->control({{"action", "delay"}, {"ms", 150}});
  auto t0 = std::chrono::steady_clock::now();
  cloud->call("GET", "/health");
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(140));
  cloud->control({{"action", "reset"}});

  // A drop aimed at one path's end passes other writes by and waits for that one.
  cloud->control({{"action", "dropReplies"}, {"count", 1}, {"pathEnds", "/allocate"}});
  EXPECT_EQ(cloud->post("/contacts", {{"displayName", "Not dropped"}}, owner).status, 201);
  auto aimed = cloud->call("POST", "/payments/pm_none/allocate", R"({"allocations":[]})", owner);
  EXPECT_EQ(aimed.status, 404);  // a refusal is a reply too: only a committed write is dropped
  EXPECT_EQ(cloud->control({{"action", "state"}}).data()["dropReplies"], 1);
  // Aimed at a path, the drop also loses the replays of that path under the same key.
  cloud->control({{"action", "dropReplies"}, {"count", 2}, {"pathEnds", "/contacts"}});
  httplib::Headers aimedKey = {{"Idempotency-Key", "aimed-1"}};
  EXPECT_EQ(cloud->call("POST", "/contacts", R"({"displayName":"Aimed"})", owner, aimedKey).status, 0);
  EXPECT_EQ(cloud->call("POST", "/contacts", R"({"displayName":"Aimed"})", owner, aimedKey).status, 0);
  auto through = cloud->call("POST", "/contacts", R"({"displayName":"Aimed"})", owner, aimedKey);
  EXPECT_EQ(through.status, 201);
  EXPECT_EQ(through.header("Idempotent-Replayed"), "true");
  cloud->control({{"action", "reset"}});
}

TEST_F(Devcloud, ReleaseRecordWithoutSession) {
  auto same = cloud->call("GET", "/app-releases/latest?platform=desktop&version=0.7.2");
  ASSERT_EQ(same.status, 200);
  EXPECT_EQ(same.data()["updateAvailable"], false);
  cloud->control({{"action", "releases"}, {"releases", {{{"platform", "desktop"}, {"version", "0.7.2"}},
                                                         {{"platform", "desktop"}, {"version", "0.7.3"}, {"important", true}},
                                                         {{"platform", "desktop"}, {"version", "0.7.10"}}}}});
  auto newer = cloud->call("GET", "/app-releases/latest?platform=desktop&version=0.7.2").data();
  EXPECT_EQ(newer["updateAvailable"], true);
  EXPECT_EQ(newer["latest"]["version"], "0.7.10");
  ASSERT_EQ(newer["changesSinceYours"].size(), 2u);
  EXPECT_EQ(newer["changesSinceYours"][1]["important"], true);
  EXPECT_EQ(cloud->call("GET", "/app-releases/history?platform=desktop").data()["releases"].size(), 3u);
}

TEST_F(Devcloud, PhoneBillsWaitForTheirShiftAndAreClaimedOnce) {
  auto s = cloud->post("/pos-counter-sessions", {{"stationName", "Counter 2"}}, staff).data();
  std::string sid = s["id"];
  EXPECT_EQ(cloud->call("GET", "/pos/held-bills?sessionId=" + sid + "&limit=50", "", staff).data()["heldBills"].size(), 0u);
  auto sent = cloud->control({{"action", "phoneBill"}, {"shopId", "biz_ganesh"}, {"sessionId", sid}, {"label", "Phone 1"},
                              {"lines", {{{"productId", "pr_tea"}, {"quantity", "2.500"}, {"name", "Assam tea 250 g"}}}}});
  ASSERT_EQ(sent.status, 200);
  std::string bid = sent.data()["id"];
  auto list = cloud->call("GET", "/pos/held-bills?sessionId=" + sid + "&limit=50", "", staff).data()["heldBills"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["lines"][0]["quantity"], "2.500");
  EXPECT_EQ(cloud->post("/pos/held-bills/" + bid + "/recall", {{"sessionId", "cs_other"}}, staff).code(), "WRONG_SHIFT");
  EXPECT_EQ(cloud->post("/pos/held-bills/" + bid + "/recall", {{"sessionId", sid}}, staff).status, 200);
  EXPECT_EQ(cloud->post("/pos/held-bills/" + bid + "/recall", {{"sessionId", sid}}, staff).code(), "ALREADY_RECALLED");
  EXPECT_EQ(cloud->call("GET", "/pos/held-bills?sessionId=" + sid, "", staff).data()["heldBills"].size(), 0u);
  EXPECT_EQ(cloud->call("GET", "/pos/held-bills", "", staff).code(), "QUERY_VALUE");
}

TEST_F(Devcloud, CounterConfigAndStores) {
  auto cfg = cloud->call("GET", "/pos/config?storeId=str_main&deviceId=desk-x", "", staff);
  ASSERT_EQ(cfg.status, 200);
  EXPECT_EQ(cfg.data()["scope"], "default");
  EXPECT_EQ(cfg.data()["config"]["v"], 1);
  auto put = cloud->call("PUT", "/pos/config", R"({"config":{"v":1,"layout":{"family":"tiles"}},"scope":"device","deviceId":"desk-x"})", owner);
  ASSERT_EQ(put.status, 200);
  auto mine = cloud->call("GET", "/pos/config?storeId=str_main&deviceId=desk-x", "", staff);
  EXPECT_EQ(mine.data()["scope"], "device");
  EXPECT_EQ(mine.data()["config"]["layout"]["family"], "tiles");
  auto sai = cloud->post("/businesses/switch", {{"businessId", "biz_sai"}}, owner).data()["accessToken"].get<std::string>();
  auto none = cloud->call("GET", "/pos/config", "", sai);  // no counter settings there yet: none to give
  EXPECT_EQ(none.status, 200);
  EXPECT_TRUE(none.data()["config"].is_null());
  auto stores = cloud->call("GET", "/stores", "", staff).data()["items"];
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0]["name"], "Station Road");
}

TEST_F(Devcloud, ItemPicturesAndPaymentCorrection) {
  EXPECT_EQ(cloud->call("PUT", "/products/pr_oil/image", R"x({"imageDataUrl":"javascript:alert(1)"})x", owner).code(), "IMAGE_FORMAT");
  auto put = cloud->call("PUT", "/products/pr_oil/image", R"({"imageDataUrl":"data:image/png;base64,iVBORw0KGgo="})", owner);
  ASSERT_EQ(put.status, 200) << put.raw;
  EXPECT_EQ(cloud->call("GET", "/products/pr_oil", "", owner).data()["imageVersion"], 1);
  auto thumbs = cloud->post("/products/thumbs", {{"ids", {"pr_oil", "pr_tea"}}}, staff).data();
  ASSERT_EQ(thumbs.size(), 1u);
  EXPECT_EQ(thumbs[0]["id"], "pr_oil");
  EXPECT_EQ(cloud->call("PUT", "/products/pr_oil/image", R"({"imageDataUrl":"data:image/png;base64,AA=="})", staff).status, 403);

  auto p = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 5000}, {"contactId", "ct_sunita"}}, owner).data();
  std::string id = p["id"];
  auto fixed = cloud->call("PATCH", "/payments/" + id, R"({"amountPaise":4500,"source":"CASH"})", owner);
  ASSERT_EQ(fixed.status, 200);
  EXPECT_EQ(fixed.data()["unappliedAmountPaise"], 4500);
  EXPECT_EQ(fixed.data()["source"], "CASH");
  EXPECT_EQ(cloud->call("PATCH", "/payments/" + id, R"({"amountPaise":0})", owner).code(), "FIELD_VALUE");
}

// Parsed records are kept in memory above the table: a write that is rolled back must not be seen
// afterwards, a committed one must, and a removed record is gone.
TEST(DevcloudDocs, KeptRecordsFollowTheTable) {
  App app(Cloud::config());
  auto body = [&](const std::string& id) {
    auto d = app.getShopDoc("contacts", "biz_a", id);
    return d ? d->value("name", "") : "(none)";
  };
  json c = {{"id", "ct_1"}, {"name", "First"}};
  app.putDoc("contacts", "biz_a", c);
  EXPECT_EQ(body("ct_1"), "First");
  {
    Tx tx(app.db());
    json changed = {{"id", "ct_1"}, {"name", "Changed"}};
    app.putDoc("contacts", "biz_a", changed);
    json added = {{"id", "ct_2"}, {"name", "Added"}};
    app.putDoc("contacts", "biz_a", added);
    EXPECT_EQ(body("ct_1"), "Changed");  // the transaction sees its own writes
  }  // rolled back
  EXPECT_EQ(body("ct_1"), "First");
  EXPECT_EQ(body("ct_2"), "(none)");
  {
    Tx tx(app.db());
    json changed = {{"id", "ct_1"}, {"name", "Kept"}};
    app.putDoc("contacts", "biz_a", changed);
    tx.commit();
  }
  EXPECT_EQ(body("ct_1"), "Kept");
  EXPECT_FALSE(app.getShopDoc("contacts", "biz_other", "ct_1"));  // another shop's id stays unknown
  EXPECT_EQ(app.getDoc("contacts", "ct_1").value_or(json::object()).value("tenantId", ""), "biz_a");
  {
    Tx tx(app.db());
    app.deleteDoc("contacts", "biz_a", "ct_1");
    EXPECT_EQ(body("ct_1"), "(none)");
  }  // rolled back: the record is back
  EXPECT_EQ(body("ct_1"), "Kept");
  app.deleteDoc("contacts", "biz_a", "ct_1");
  EXPECT_EQ(body("ct_1"), "(none)");
}

// A body nested past the limit is refused before it is parsed, and the server goes on serving.
TEST_F(Devcloud, DeepBodiesAndUnsafeAmountsAreRefused) {
  auto nested = [](int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
  };
  int before = contactCount();
  auto deep = cloud->call("POST", "/contacts", R"({"displayName":"Deep","x":)" + nested(60000) + "}", owner);
  EXPECT_EQ(deep.status, 400);
  EXPECT_EQ(deep.code(), "JSON_TOO_DEEP");
  EXPECT_EQ(cloud->call("GET", "/health").status, 200);
  EXPECT_EQ(cloud->call("POST", "/__devcloud/control", "{\"action\":" + nested(60000) + "}", "", {{"X-Control-Token", "control-test"}}).code(),
            "JSON_TOO_DEEP");
  // The object itself is one level: 63 more fit, 64 more do not; brackets inside text do not count.
  EXPECT_EQ(cloud->call("POST", "/contacts", R"({"displayName":"At the limit","x":)" + nested(MAX_JSON_DEPTH - 1) + "}", owner).status, 201);
  EXPECT_EQ(cloud->call("POST", "/contacts", R"({"displayName":"Past it","x":)" + nested(MAX_JSON_DEPTH) + "}", owner).code(), "JSON_TOO_DEEP");
  auto quoted = cloud->call("POST", "/contacts", R"({"displayName":"Brackets \"[[[","notes":")" + std::string(200, '[') + "\"}", owner);
  EXPECT_EQ(quoted.status, 201) << quoted.raw;
  EXPECT_EQ(contactCount(), before + 2);

  // Amounts past 2^53 paise would be read rounded by the interface; unsigned ones would wrap.
  struct Case { std::string amount; int status; };
  const Case cases[] = {{"9007199254740991", 201}, {"9007199254740992", 400}, {"-9007199254740992", 400},
                        {"18446744073709551615", 400}};
  for (auto& k : cases) {
    auto r = cloud->call("POST", "/payments", R"({"source":"UPI","amountPaise":)" + k.amount + "}", owner);
    EXPECT_EQ(r.status, k.status) << k.amount << " " << r.raw;
    if (k.status == 201) { EXPECT_EQ(r.data()["amountPaise"].dump(), k.amount); }
    else EXPECT_EQ(r.body["details"].value("field", ""), "amountPaise") << k.amount;
  }
  auto price = cloud->call("POST", "/invoices/preview",
                           R"({"contactId":"ct_mehta","lines":[{"productId":"pr_ghee","quantity":"1","unitPricePaise":9007199254740993}]})", owner);
  EXPECT_EQ(price.status, 400);
  EXPECT_EQ(price.body["details"].value("field", ""), "unitPricePaise");
}

// Wrong passwords and two-step codes are counted per account; a two-step code signs in once.
// (A server of its own: the waits it sets must not reach the other tests.)
TEST(DevcloudTries, WrongTriesWaitAndCodesAreTakenOnce) {
  Cloud cloud;
  auto signIn = [&](const std::string& who, const std::string& pw) {
    return cloud.post("/auth/login/password", {{"identifier", who}, {"password", pw}});
  };
  // A success before the limit starts the count again.
  for (int i = 0; i < App::TRY_LIMIT - 1; ++i) EXPECT_EQ(signIn(OWNER, "wrong").status, 401);
  EXPECT_EQ(signIn(OWNER, PASSWORD).status, 200);
  for (int i = 0; i < App::TRY_LIMIT; ++i) EXPECT_EQ(signIn(OWNER, "wrong").status, 401);
  auto waits = signIn("RAMESH@ganesh-kirana.example ", PASSWORD);  // the right password waits too, however typed
  EXPECT_EQ(waits.status, 429);
  EXPECT_EQ(waits.code(), "TOO_MANY_TRIES");
  int retry = std::stoi(waits.header("retry-after").empty() ? "0" : waits.header("retry-after"));
  EXPECT_GT(retry, 0);
  EXPECT_LE(retry, App::TRY_WAIT_SEC);
  EXPECT_EQ(waits.body["details"]["retryAfterSeconds"], retry);
  EXPECT_EQ(signIn(STAFF, PASSWORD).status, 200);  // other accounts are not held up
  for (int i = 0; i < App::TRY_LIMIT; ++i) EXPECT_EQ(signIn("nobody@example.com", "x").status, 401);
  EXPECT_EQ(signIn("nobody@example.com", "x").status, 429);  // unknown names wait as known ones do

  auto twoStepToken = [&] {
    auto r = signIn(TWO_STEP_ON, PASSWORD);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data().value("twoStepToken", "");
  };
  auto second = [&](const std::string& t, const std::string& code) {
    return cloud.post("/auth/login/two-step", {{"twoStepToken", t}, {"code", code}});
  };
  std::string code = cloud.control({{"action", "totp"}, {"email", TWO_STEP_ON}}).data()["code"];
  EXPECT_EQ(second(twoStepToken(), code).status, 200);
  auto again = second(twoStepToken(), code);
  EXPECT_EQ(again.status, 401);
  EXPECT_EQ(again.code(), "TWO_STEP_CODE");
  std::string t = twoStepToken();
  for (int i = 0; i < App::TRY_LIMIT - 1; ++i) EXPECT_EQ(second(t, "000000").status, 401);  // with the replay above: five
  auto held = second(t, cloud.control({{"action", "totp"}, {"email", TWO_STEP_ON}}).data()["code"]);
  EXPECT_EQ(held.status, 429);
  EXPECT_FALSE(held.header("retry-after").empty());
}

// Lists are read through their keys in SQL: the keys follow every write, filter and search, and page
// newest first.
TEST_F(Devcloud, ListsFollowEachWrite) {
  std::string cid = newContact("Zarna Traders")["id"];
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i)
    ids.push_back(cloud->post("/invoices", draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}}}), owner).data()["id"]);
  auto get = [&](const std::string& q) { return cloud->call("GET", q, "", owner).data(); };
  auto first = get("/invoices?contactId=" + cid + "&limit=2");
  EXPECT_EQ(first["pagination"]["total"], 3);
  EXPECT_EQ(first["pagination"]["totalPages"], 2);
  ASSERT_EQ(first["items"].size(), 2u);
  EXPECT_EQ(first["items"][0]["id"], ids[2]);
  EXPECT_EQ(first["items"][1]["id"], ids[1]);
  EXPECT_FALSE(first["items"][0].contains("draft"));
  EXPECT_EQ(get("/invoices?contactId=" + cid + "&limit=2&page=2")["items"][0]["id"], ids[0]);
  EXPECT_EQ(get("/invoices?contactId=" + cid + "&limit=2&page=3")["items"].size(), 0u);

  ASSERT_EQ(cloud->post("/invoices/" + ids[0] + "/issue", json::object(), owner).status, 200);
  auto issued = get("/invoices?contactId=" + cid + "&status=ISSUED");
  EXPECT_EQ(issued["pagination"]["total"], 1);
  EXPECT_EQ(issued["items"][0]["id"], ids[0]);
  EXPECT_EQ(get("/invoices?search=%20zARNA%20traders")["pagination"]["total"], 3);
  EXPECT_EQ(get("/invoices?search=" + issued["items"][0]["invoiceNumber"].get<std::string>())["pagination"]["total"], 1);
  EXPECT_EQ(get("/invoices?contactId=" + cid + "&from=2000-01-01&to=2000-12-31")["pagination"]["total"], 0);
  size_t all = 0;
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    all = cloud->app().listDocs("invoices", "biz_ganesh").size();
  }
  EXPECT_EQ(get("/invoices?limit=1")["pagination"]["total"], all);

  // A rename moves an item in the name order; a removed one leaves the active list.
  auto item = cloud->post("/products", {{"name", "aaa First by name"}, {"hsnCode", "0902"}}, owner).data();
  std::string pid = item["id"];
  EXPECT_EQ(get("/products?limit=1")["items"][0]["id"], pid);
  ASSERT_EQ(cloud->call("PATCH", "/products/" + pid, R"({"name":"zzz Last by name"})", owner).status, 200);
  EXPECT_NE(get("/products?limit=1")["items"][0]["id"], pid);
  EXPECT_EQ(get("/products?search=ZZZ%20last")["items"][0]["name"], "zzz Last by name");
  ASSERT_EQ(cloud->call("DELETE", "/products/" + pid, "", owner).status, 200);
  EXPECT_EQ(get("/products?isActive=true&search=zzz")["pagination"]["total"], 0);
  EXPECT_EQ(get("/products?isActive=false&search=zzz")["pagination"]["total"], 1);
  EXPECT_EQ(cloud->call("GET", "/contacts?side=FRIEND", "", owner).code(), "QUERY_VALUE");
}

// Records made at the same moment stay in id order; a rolled-back write leaves no key behind; and a
// data file written before the lists kept their keys gets them when it is opened.
TEST(DevcloudDocs, ListKeysFollowTheTable) {
  char dir[] = "/tmp/devcloud-lists-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto cfg = Cloud::config();
  cfg.dataPath = std::string(dir) + "/data.db";
  auto ids = [](App& app) {
    App::ListQuery q("invoices", "biz_a");
    q.newestFirst = true;
    q.limit = 10;
    std::vector<std::string> out;
    auto page = app.listPage(q);
    for (auto& r : page.rows) out.push_back((*r)["id"]);
    out.push_back("total " + std::to_string(page.total));
    return out;
  };
  const std::vector<std::string> expected = {"in_0", "in_a", "in_b", "total 3"};
  {
    App app(cfg);
    for (auto id : {"in_b", "in_c", "in_a"}) {
      json d = {{"id", id}, {"createdAt", "2026-01-01T00:00:00.000Z"}};
      app.putDoc("invoices", "biz_a", d);
    }
    json newer = {{"id", "in_0"}, {"createdAt", "2026-02-01T00:00:00.000Z"}};
    app.putDoc("invoices", "biz_a", newer);
    json other = {{"id", "in_z"}, {"createdAt", "2026-03-01T00:00:00.000Z"}};
    app.putDoc("invoices", "biz_b", other);
    {
      Tx tx(app.db());
      json lost = {{"id", "in_x"}, {"createdAt", "2026-04-01T00:00:00.000Z"}};
      app.putDoc("invoices", "biz_a", lost);
    }
    app.deleteDoc("invoices", "biz_a", "in_c");
    EXPECT_EQ(ids(app), expected);
    app.db().exec("DELETE FROM listing; DELETE FROM listing_counts; DELETE FROM meta WHERE k='listing'");
  }
  {
    App again(cfg);
    EXPECT_EQ(ids(again), expected);
  }
  std::filesystem::remove_all(dir);
}

// A search that holds most of a list is counted from the searched-text index; the count is the
// same exact count as record by record, whatever the search holds and whichever shop.
TEST(DevcloudDocs, SearchCountsAreExact) {
  char dir[] = "/tmp/devcloud-count-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto cfg = Cloud::config();
  cfg.dataPath = std::string(dir) + "/data.db";
  App app(cfg);
  {
    Tx tx(app.db());
    for (int i = 0; i < 2300; ++i) {
      std::string name = i % 10 == 0 ? "Asha Stores" : i % 3 == 0 ? "MEHTA and Sons" : "Mehta Traders";
      json d = {{"id", "in_" + std::to_string(i)}, {"createdAt", "2026-01-01T00:00:00.000Z"}, {"status", i % 2 ? "ISSUED" : "DRAFT"},
                {"invoiceNumber", "INV-" + std::to_string(i)}, {"buyerSnapshot", {{"displayName", name}}}};
      app.putDoc("invoices", i < 2200 ? "biz_a" : "biz_b", d);
    }
    tx.commit();
  }
  auto total = [&](const char* text, const char* status = nullptr) {
    App::ListQuery q("invoices", "biz_a");
    q.limit = 5;
    q.search(text);
    if (status) q.where.push_back({"status=?", {std::string(status)}});
    return app.listPage(q).total;
  };
  auto counted = [&](const char* text) {
    return app.db().oneInt("SELECT COUNT(*) FROM listing WHERE shop='biz_a' AND kind='invoices' AND instr(search, ?) > 0",
                           {App::searchKey(text)}).value_or(-1);
  };
  for (const char* text : {"mehta", "MEHTA and", "traders", "inv-1", "asha", "me", "nobody"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(total(text), counted(text));
  }
  EXPECT_EQ(total("mehta"), 1980);
  EXPECT_EQ(total("mehta", "ISSUED"), 1100);

  // Paging a search asks its count again: a count kept from an earlier page follows every change.
  json more = {{"id", "in_more"}, {"status", "ISSUED"}, {"invoiceNumber", "INV-X"}, {"buyerSnapshot", {{"displayName", "Mehta Traders"}}}};
  app.putDoc("invoices", "biz_a", more);
  EXPECT_EQ(total("mehta"), 1981);
  EXPECT_EQ(total("mehta", "ISSUED"), 1101);
  app.deleteDoc("invoices", "biz_a", "in_3");
  EXPECT_EQ(total("mehta"), 1980);
  {
    Tx tx(app.db());
    json gone = {{"id", "in_gone"}, {"status", "ISSUED"}, {"invoiceNumber", "INV-Y"}, {"buyerSnapshot", {{"displayName", "Mehta"}}}};
    app.putDoc("invoices", "biz_a", gone);
    EXPECT_EQ(total("mehta"), 1981);
  }  // rolled back
  EXPECT_EQ(total("mehta"), 1980);

  // The page itself, newest first then by id, whether the search holds many records or few.
  auto firstIds = [&](const char* text) {
    App::ListQuery q("invoices", "biz_a");
    q.newestFirst = true;
    q.limit = 3;
    q.search(text);
    std::vector<std::string> out;
    for (auto& r : app.listPage(q).rows) out.push_back((*r)["id"].get<std::string>());
    return out;
  };
  EXPECT_EQ(firstIds("mehta"), (std::vector<std::string>{"in_more", "in_1", "in_1001"}));
  EXPECT_EQ(firstIds("inv-219"), (std::vector<std::string>{"in_219", "in_2190", "in_2191"}));
  std::filesystem::remove_all(dir);
}

// Every trade the counter serves has a demo shop of its own: its user signs in to it, and its items,
// customers and trade records are there and can be billed.
TEST_F(Devcloud, EachTradeHasADemoShop) {
  struct Case { const char* email; const char* shop; const char* trade; const char* item; const char* customer; };
  const Case cases[] = {
      {"meera@sanjivani-medical.example", "biz_sanjivani", "pharmacy", "pr_sj_paracetamol", "ct_sj_deshpande"},
      {"rohit@suvarna-jewellers.example", "biz_suvarna", "jewellery", "pr_sv_chain", "ct_sv_agarwal"},
      {"prakash@annapoorna-kitchen.example", "biz_annapoorna", "restaurant", "pr_an_dosa", "ct_an_infra"},
      {"farhan@libas-fashion.example", "biz_libas", "garments", "pr_lb_tee_m_whi", "ct_lb_noor"},
      {"gurpreet@singh-auto.example", "biz_singhauto", "automobile", "pr_sa_brakepad", "ct_sa_garage"},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.shop);
    auto token = cloud->login(k.email);
    EXPECT_EQ(claimsOf(token)["businessId"], k.shop);
    EXPECT_EQ(claimsOf(token)["role"], "owner");
    EXPECT_EQ(cloud->call("GET", std::string("/businesses/") + k.shop, "", token).data()["industryType"], k.trade);
    EXPECT_GE(cloud->call("GET", "/products", "", token).data()["pagination"]["total"].get<int>(), 4);
    auto bill = cloud->post("/invoices/preview", draft(k.customer, {{{"productId", k.item}, {"quantity", "1"}}}), token);
    EXPECT_EQ(bill.status, 200) << bill.raw;
    EXPECT_GT(bill.data()["totals"]["totalPaise"].get<int64_t>(), 0);
  }
  auto pharmacy = cloud->login("meera@sanjivani-medical.example");
  auto h1 = cloud->call("GET", "/products/pr_sj_azithro", "", pharmacy).data();
  EXPECT_EQ(h1["drugSchedule"], "H1");
  auto batches = cloud->call("GET", "/inventory/batches?productId=pr_sj_paracetamol", "", pharmacy).data()["items"];
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_TRUE(batches[0].contains("expDate") && batches[0].contains("batchNo"));
  auto jeweller = cloud->login("rohit@suvarna-jewellers.example");
  auto board = cloud->call("GET", "/metal-rates", "", jeweller).data();
  ASSERT_EQ(board["items"].size(), 4u);
  EXPECT_EQ(board["items"][1]["purity"], "22K");
  EXPECT_EQ(board["items"][1]["rateDay"], board["day"]);
  EXPECT_EQ(cloud->call("GET", "/metal-rates", "", owner).data()["items"].size(), 0u);  // the kirana has no board
  auto garments = cloud->login("farhan@libas-fashion.example");
  auto sizes = cloud->call("GET", "/products?variantsOf=pr_lb_tee&limit=100", "", garments).data();
  EXPECT_EQ(sizes["pagination"]["total"], 6);
  EXPECT_EQ(sizes["items"][0]["variantSize"].is_string(), true);
}

// The batch list reads soonest to expire first: an expired batch above one of next year, and a
// batch without an expiry last, whatever order they were taken in.
TEST_F(Devcloud, BatchesListSoonestToExpireFirst) {
  auto in = [&](const char* no, const char* exp) {
    json line = {{"productId", "pr_tea"}, {"quantity", "1"}, {"batchNo", no}};
    if (exp) line["expDate"] = exp;
    ASSERT_EQ(cloud->post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {line}}}, owner).status, 201);
  };
  in("B-LATE", "2027-06-30T23:59:59.999Z");
  in("B-NONE", nullptr);
  in("B-GONE", "2024-01-31T23:59:59.999Z");
  in("B-SOON", "2026-12-31T23:59:59.999Z");
  std::vector<std::string> order;
  auto listed = cloud->call("GET", "/inventory/batches?productId=pr_tea", "", owner).data();  // kept: the loop reads into it
  for (auto& b : listed["items"]) order.push_back(b["batchNo"]);
  EXPECT_EQ(order, (std::vector<std::string>{"B-GONE", "B-SOON", "B-LATE", "B-NONE"}));
}

TEST_F(Devcloud, StockEntriesRecordEveryLineOrNone) {
  auto stock = [&](const std::string& id) {
    return cloud->call("GET", "/inventory-items/by-product/" + id, "", owner).data()["quantityOnHand"].get<std::string>();
  };
  std::string tea = stock("pr_tea");
  auto in = cloud->post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "2.5"}, {"batchNo", "B-7"}}}}}, owner);
  ASSERT_EQ(in.status, 201) << in.raw;
  EXPECT_EQ(in.data()["lines"], 1);
  auto batches = cloud->call("GET", "/inventory/batches?productId=pr_tea", "", owner).data()["items"];
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0]["quantityInStock"], "2.5");
  std::string after = stock("pr_tea");
  // A line too large for the stock refuses the whole entry, the line before it included.
  auto out = cloud->post("/inventory/stock-entries", {{"direction", "OUT"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}},
    {{"productId", "pr_tea"}, {"quantity", "99999"}}}}}, owner);
  EXPECT_EQ(out.status, 422);
  EXPECT_EQ(out.code(), "STOCK_SHORT");
  EXPECT_EQ(stock("pr_tea"), after);
  EXPECT_EQ(cloud->post("/inventory/stock-entries", {{"direction", "SIDEWAYS"}, {"lines", json::array()}}, owner).status, 400);
  EXPECT_EQ(cloud->post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {{{"productId", "pr_nope"}, {"quantity", "1"}}}}}, owner).status, 422);
  EXPECT_NE(tea, after);
}

// Trade field values stay where they were sent (the bill, its lines, a party, an item) and come
// back on read; an edit can clear the bill's; anything but an object is refused.
TEST_F(Devcloud, TradeFieldsAreKeptWhereSent) {
  auto garage = cloud->login("bharat@bharat-motor.example");
  json d = draft("ct_bm_walkin", {{{"productId", "pr_bm_oil"}, {"quantity", "1"}, {"tradeFields", {{"partNo", "EO-1040"}}}}});
  d["tradeFields"] = {{"vehicleRegNo", "GJ01AB1234"}, {"kmReading", 45210}};
  auto made = cloud->post("/invoices", d, garage);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string id = made.data()["id"];
  auto read = cloud->call("GET", "/invoices/" + id, "", garage).data();
  EXPECT_EQ(read["tradeFields"], (json{{"vehicleRegNo", "GJ01AB1234"}, {"kmReading", 45210}}));
  EXPECT_EQ(read["lines"][0]["tradeFields"], (json{{"partNo", "EO-1040"}}));
  auto cleared = cloud->call("PATCH", "/invoices/" + id, R"({"tradeFields":null})", garage);
  ASSERT_EQ(cleared.status, 200) << cleared.raw;
  EXPECT_FALSE(cloud->call("GET", "/invoices/" + id, "", garage).data().contains("tradeFields"));
  EXPECT_EQ(cloud->call("GET", "/invoices/" + id, "", garage).data()["lines"][0]["tradeFields"]["partNo"], "EO-1040");

  auto tiles = cloud->login("nilesh@shubh-tiles.example");
  EXPECT_EQ(cloud->call("GET", "/products/pr_st_floor", "", tiles).data()["tradeFields"]["coverSqft"], "15.5");
  auto party = cloud->post("/contacts", {{"displayName", "Mistry Builders"}, {"type", "CUSTOMER"}, {"tradeFields", {{"route", "Sola"}}}}, tiles);
  ASSERT_EQ(party.status, 201) << party.raw;
  EXPECT_EQ(cloud->call("GET", "/contacts/" + party.data()["id"].get<std::string>(), "", tiles).data()["tradeFields"]["route"], "Sola");

  for (auto bad : {json::array({"x"}), json("x"), json(5)}) {
    json b = draft("ct_bm_walkin", {{{"productId", "pr_bm_oil"}, {"quantity", "1"}}});
    b["tradeFields"] = bad;
    auto r = cloud->post("/invoices", b, garage);
    EXPECT_EQ(r.status, 400) << r.raw;
    EXPECT_EQ(r.body.value("error", ""), "Trade fields must be an object");
    b.erase("tradeFields");
    b["lines"][0]["tradeFields"] = bad;
    EXPECT_EQ(cloud->post("/invoices", b, garage).status, 400);
    EXPECT_EQ(cloud->post("/products", {{"name", "Grout"}, {"tradeFields", bad}}, tiles).status, 400);
  }
}

TEST_F(Devcloud, AppLockServerCopy) {
  EXPECT_TRUE(cloud->call("GET", "/auth/app-lock", "", staff).data().is_null());
  auto put = cloud->call("PUT", "/auth/app-lock", json{{"pin", "4826"}, {"length", 4}}.dump(), staff);
  ASSERT_EQ(put.status, 200) << put.raw;
  auto copy = cloud->call("GET", "/auth/app-lock", "", staff).data();
  EXPECT_EQ(copy["length"], 4);
  EXPECT_EQ(copy["updatedAt"], put.data()["updatedAt"]);
  // A change or removal proves the PIN with 403 refusals; a check answers 400.
  struct Case { const char* method; const char* path; json body; int status; const char* code; };
  for (const auto& k : std::vector<Case>{
           {"PUT", "/auth/app-lock", {{"pin", "7391"}, {"length", 4}, {"currentPin", "1111"}}, 403, "PIN_WRONG"},
           {"DELETE", "/auth/app-lock", json::object(), 403, "PIN_PROOF_REQUIRED"},
           {"DELETE", "/auth/app-lock", {{"currentPin", "1111"}}, 403, "PIN_WRONG"},
           {"POST", "/auth/app-lock/verify", {{"pin", "1111"}}, 400, "PIN_WRONG"},
       }) {
    auto r = cloud->call(k.method, k.path, k.body.dump(), staff);
    EXPECT_EQ(r.status, k.status) << k.method << " " << r.raw;
    EXPECT_EQ(r.code(), k.code) << k.method;
  }
  // Signed in moments ago: a new PIN needs no old one.
  auto again = cloud->call("PUT", "/auth/app-lock", json{{"pin", "7391"}, {"length", 4}}.dump(), staff);
  EXPECT_EQ(again.status, 200) << again.raw;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(cloud->post("/auth/app-lock/verify", {{"pin", "0000"}}, staff).status, 400);
  auto locked = cloud->post("/auth/app-lock/verify", {{"pin", "7391"}}, staff);
  EXPECT_EQ(locked.status, 429) << locked.raw;  // after five wrong PINs in a row, the right one waits too
  EXPECT_EQ(locked.body["error"], "Too many wrong PINs. Try again in 5 minutes.");
}

TEST_F(Devcloud, PriceHistoryGivesTheCustomersLastPricesOfAnItem) {
  auto made = cloud->post("/invoices", draft("ct_pune", {{{"productId", "pr_tea"}, {"quantity", "2"}, {"unitPricePaise", 13500}}}), owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto r = cloud->call("GET", "/invoices/price-history?contactId=ct_pune&productId=pr_tea&limit=5", "", owner);
  ASSERT_EQ(r.status, 200) << r.raw;
  auto items = r.data()["items"];
  ASSERT_FALSE(items.empty());
  EXPECT_LE(items.size(), 5u);
  bool found = false;
  for (auto& i : items) found = found || (i["ratePaise"] == 13500 && i["quantity"] == "2");
  EXPECT_TRUE(found) << items.dump();
  EXPECT_TRUE(cloud->call("GET", "/invoices/price-history?contactId=ct_pune&productId=pr_nothing", "", owner).data()["items"].empty());
  EXPECT_EQ(cloud->call("GET", "/invoices/price-history?contactId=ct_pune", "", owner).status, 400);
  EXPECT_EQ(cloud->call("GET", "/invoices/price-history?contactId=ct_pune&productId=pr_tea&limit=x", "", owner).status, 400);
}

// A bill day in a month whose return is taken as filed (the 11th of the next month has passed)
// carries a warning; today, a day ahead and an unreadable day do not.
TEST_F(Devcloud, DateCheckWarnsOfABillDayInAFiledMonth) {
  auto dayAt = [](int daysFromToday) {
    auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + std::chrono::minutes(330) + std::chrono::hours(24 * daysFromToday));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[11];
    std::strftime(b, sizeof b, "%Y-%m-%d", &tm);
    return std::string(b);
  };
  auto ask = [&](const std::string& d) { return cloud->call("GET", "/invoices/date-check?date=" + d, "", owner); };
  auto old = ask(dayAt(-100));
  ASSERT_EQ(old.status, 200) << old.raw;
  EXPECT_TRUE(old.data()["warning"].is_string()) << old.raw;
  EXPECT_EQ(old.data()["date"], dayAt(-100));
  for (int d : {0, 1}) {
    auto r = ask(dayAt(d));
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_TRUE(r.data()["warning"].is_null()) << r.raw;
  }
  EXPECT_EQ(ask("2026-13-01").status, 400);
  EXPECT_EQ(cloud->call("GET", "/invoices/date-check", "", owner).status, 400);
}

// A TDS quote works on the base the form asks for, rounds to the rupee, and warns of what a clerk
// should check; bad figures are refused.
TEST_F(Devcloud, TdsQuote) {
  auto quote = [&](const std::string& q) { return cloud->call("GET", "/tds/quote?" + q, "", owner); };
  struct Case { std::string q; int64_t tds, base; std::vector<std::string> warnings; };
  const Case cases[] = {
      {"grossPaise=100000&rateBps=200&section=194C&billTaxablePaise=84746&billTotalPaise=100000", 1700, 84746, {"SMALL_194C"}},
      {"grossPaise=11800000&rateBps=1000&section=194J&gstRateBps=1800", 1000000, 10000000, {}},
      {"grossPaise=5000000&rateBps=500&section=194-I", 250000, 5000000, {"RATE_UNUSUAL"}},
      {"grossPaise=5000000&rateBps=0&section=194H&typedTdsPaise=10050", 10050, 5000000, {"NOT_WHOLE_RUPEE"}},
      {"grossPaise=5000000&rateBps=0&section=194H&basePaise=1000&typedTdsPaise=2000", 2000, 1000, {"MORE_THAN_BASE"}},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.q);
    auto r = quote(k.q);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.data()["tdsPaise"], k.tds);
    EXPECT_EQ(r.data()["basePaise"], k.base);
    EXPECT_EQ(r.data()["netPaise"].get<int64_t>(), std::stoll(k.q.substr(11, k.q.find('&') - 11)) - k.tds);
    std::vector<std::string> codes;
    auto data = r.data();
    for (auto& w : data["warnings"]) codes.push_back(w["code"]);
    EXPECT_EQ(codes, k.warnings) << r.raw;
  }
  EXPECT_EQ(quote("grossPaise=100000&rateBps=200&section=194C&typedTdsPaise=1000").data()["typed"], true);
  for (auto q : {"rateBps=200", "grossPaise=0", "grossPaise=-5", "grossPaise=100&rateBps=10001", "grossPaise=1e5"}) EXPECT_EQ(quote(q).status, 400) << q;
}

// A coupon and points join the bill discount: the preview shows them, a save refuses what the
// shop's rules do not allow, and the issue takes the points from the customer's balance.
TEST_F(Devcloud, CouponAndPointsReduceTheBillAndLeaveTheBalance) {
  auto lines = json::array({{{"productId", "pr_ghee"}, {"quantity", "1"}}});  // Rs 620 inclusive
  auto plain = cloud->post("/invoices/preview", draft("ct_sunita", lines), owner);
  ASSERT_EQ(plain.status, 200) << plain.raw;
  int64_t before = plain.data()["totals"]["totalPaise"];
  auto body = draft("ct_sunita", lines);
  body["couponCode"] = "save10";
  body["loyaltyPointsRedeem"] = 400;
  auto check = cloud->call("GET", "/offers/coupons/check?code=SAVE10&basePaise=62000&contactId=ct_sunita", "", owner).data();
  EXPECT_EQ(check["valid"], true);
  EXPECT_EQ(check["discountPaise"], 5000);  // 10% capped at Rs 50
  auto made = cloud->post("/invoices", body, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto inv = made.data();
  EXPECT_EQ(inv["couponCode"], "SAVE10");
  EXPECT_EQ(inv["couponDiscountPaise"], 5000);
  EXPECT_EQ(inv["loyaltyPointsRedeemed"], 400);
  EXPECT_EQ(inv["loyaltyDiscountPaise"], 10000);
  EXPECT_EQ(inv["totalPaise"].get<int64_t>(), before - 15000);
  ASSERT_EQ(cloud->post("/invoices/" + inv["id"].get<std::string>() + "/issue", json::object(), owner).status, 200);
  auto bal = cloud->call("GET", "/loyalty/customers/ct_sunita", "", owner).data();
  EXPECT_EQ(bal["balance"], 400);
  EXPECT_EQ(bal["balanceValuePaise"], 10000);

  struct Case { const char* why; json coupon; int points; const char* code; };
  const Case refused[] = {
      {"points above the balance", nullptr, 500, "POINTS_OVER_BALANCE"},
      {"points under the minimum", nullptr, 50, "POINTS_BELOW_MIN"},
      {"a coupon not in the shop", "NOPE10", 0, "COUPON_INVALID"},
      {"a bill under the coupon's minimum", "SAVE10", 0, nullptr},
  };
  for (auto& k : refused) {
    SCOPED_TRACE(k.why);
    auto b = draft("ct_sunita", k.code ? lines : json::array({{{"productId", "pr_biscuit"}, {"quantity", "1"}}}));
    if (!k.coupon.is_null()) b["couponCode"] = k.coupon;
    if (k.points) b["loyaltyPointsRedeem"] = k.points;
    auto r = cloud->post("/invoices", b, owner);
    EXPECT_EQ(r.status, 422) << r.raw;
    if (k.code) { EXPECT_EQ(r.code(), k.code); }
    // The preview counts a refused offer as none instead of failing.
    EXPECT_EQ(cloud->post("/invoices/preview", b, owner).status, 200);
  }
}

// A chemist's bill: scheduled medicines need the patient and the doctor (not for a licensed
// buyer), a readable registration number, and are sold without any discount.
TEST_F(Devcloud, MedicineRulesHoldOnSaveAndIssue) {
  auto chemist = cloud->login("meera@sanjivani-medical.example");
  auto h1 = json::array({{{"productId", "pr_sj_azithro"}, {"quantity", "1"}}});
  struct Case { const char* why; json extra; const char* code; };
  const Case cases[] = {
      {"nobody named", json::object(), "PRESCRIPTION_MISSING"},
      {"no registration number", {{"patientName", "Asha"}, {"doctorName", "Dr Rao"}}, "PRESCRIPTION_MISSING"},
      {"a registration number without digits", {{"patientName", "Asha"}, {"doctorName", "Dr Rao"}, {"doctorRegNo", "MMC"}}, "DOCTOR_REG_NO"},
      {"a discount on the medicine", {{"patientName", "Asha"}, {"doctorName", "Dr Rao"}, {"doctorRegNo", "MMC-1"}, {"billDiscountPaise", 100}},
       "SCHEDULED_AT_PRICE"},
      {"a coupon with it", {{"patientName", "Asha"}, {"doctorName", "Dr Rao"}, {"doctorRegNo", "MMC-1"}, {"couponCode", "ANY"}}, "SCHEDULED_AT_PRICE"},
      {"all filled", {{"patientName", "Asha"}, {"doctorName", "Dr Rao"}, {"doctorRegNo", "MMC-1"}}, nullptr},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.why);
    auto b = draft("ct_sj_deshpande", h1);
    b.update(k.extra);
    auto r = cloud->post("/invoices", b, chemist);
    if (k.code) { EXPECT_EQ(r.status, 422) << r.raw; EXPECT_EQ(r.code(), k.code); }
    else EXPECT_EQ(r.status, 201) << r.raw;
  }
  // Schedule H alone needs nobody until the shop asks for it.
  EXPECT_EQ(cloud->post("/invoices", draft("ct_sj_deshpande", {{{"productId", "pr_sj_pantop"}, {"quantity", "1"}}}), chemist).status, 201);
  // A buyer with a valid drug licence needs nobody; once it ran out the issue refuses the bill.
  auto buyer = cloud->post("/contacts", {{"displayName", "City Hospital"}, {"type", "CUSTOMER"}, {"stateCode", "27"},
                                         {"tradeFields", {{"drugLicenceNo", "MH-PZ-55"}, {"dlValidTill", "2099-01-01"}}}}, chemist);
  ASSERT_EQ(buyer.status, 201) << buyer.raw;
  auto bid = buyer.data()["id"].get<std::string>();
  auto made = cloud->post("/invoices", draft(bid, h1), chemist);
  ASSERT_EQ(made.status, 201) << made.raw;
  ASSERT_EQ(cloud->call("PATCH", "/contacts/" + bid, json{{"tradeFields", {{"drugLicenceNo", "MH-PZ-55"}, {"dlValidTill", "2001-01-01"}}}}.dump(),
                        chemist).status, 200);
  auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), chemist);
  EXPECT_EQ(issued.status, 422) << issued.raw;
  EXPECT_EQ(issued.code(), "DRUG_LICENCE_EXPIRED");
  // Same salt in stock, and the doctors the bills can name.
  auto subs = cloud->call("GET", "/pharmacy/substitutes/pr_sj_paracetamol", "", chemist).data();
  ASSERT_EQ(subs["items"].size(), 1u) << subs.dump();
  EXPECT_EQ(subs["items"][0]["id"], "pr_sj_pyrexon");
  EXPECT_EQ(subs["items"][0]["priceDifferencePaise"], 2800 - 3050);
  auto doctors = cloud->call("GET", "/pharmacy/doctors", "", chemist).data()["items"];
  ASSERT_FALSE(doctors.empty());
  EXPECT_EQ(doctors[0]["source"], "master");
}

// Money received is set against the opening balance first, then the bill; the opening balance
// cannot take more than it still owes, and the reply says what each bill still owes.
TEST_F(Devcloud, OpeningBalanceThenTheBill) {
  auto party = cloud->post("/contacts", {{"displayName", "Kavya Caterers"}, {"type", "CUSTOMER"}, {"openingBalancePaise", 5000},
                                         {"openingBalanceDate", "2026-04-01"}}, owner).data();
  std::string cid = party["id"];
  auto status = [&] { return cloud->call("GET", "/payments/opening-balance/" + cid, "", owner).data(); };
  EXPECT_EQ(status()["outstandingPaise"], 5000);
  EXPECT_EQ(status()["asOf"], "2026-04-01");
  auto inv = cloud->post("/invoices", draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}, {"gstRateBps", 0}}}), owner).data();
  std::string iid = inv["id"];
  int64_t total = cloud->post("/invoices/" + iid + "/issue", json::object(), owner).data()["totalPaise"];
  auto pay = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 12000}, {"contactId", cid}}, owner).data();
  std::string pid = pay["id"];
  auto over = cloud->post("/payments/" + pid + "/allocate", {{"allocations", json::array()}, {"openingBalancePaise", 6000}}, owner);
  EXPECT_EQ(over.code(), "OVER_OPENING");
  auto r = cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", iid}, {"amountPaise", 7000}}}}, {"openingBalancePaise", 5000}}, owner);
  ASSERT_EQ(r.status, 200) << r.raw;
  auto reply = r.data();
  EXPECT_EQ(reply["openingBalanceAppliedPaise"], 5000);
  ASSERT_EQ(reply["allocations"].size(), 1u);
  EXPECT_EQ(reply["allocations"][0]["invoice"]["balanceDuePaise"], total - 7000);
  EXPECT_EQ(status()["outstandingPaise"], 0);
  EXPECT_EQ(reply["unappliedAmountPaise"], 0);
  auto ledger = cloud->call("GET", "/contacts/" + cid + "/ledger", "", owner).data();
  EXPECT_EQ(ledger["openingBalancePaise"], 5000);
  ASSERT_EQ(ledger["lines"].size(), 2u);
  EXPECT_EQ(ledger["lines"][0]["voucherType"], "INVOICE");
  EXPECT_EQ(ledger["lines"][0]["runningBalancePaise"], 5000 + total);
  EXPECT_EQ(ledger["lines"][1]["voucherType"], "PAYMENT_IN");
  EXPECT_EQ(ledger["closingBalancePaise"], 5000 + total - 12000);
  EXPECT_EQ(ledger["duesPaise"], total - 7000);
  EXPECT_EQ(ledger["advancesHeldPaise"], 0);
  // A cancelled payment gives the opening balance back.
  cloud->post("/payments/" + pid + "/cancel", {{"reason", "Entered twice"}}, owner);
  EXPECT_EQ(status()["outstandingPaise"], 5000);
}

// A count corrects each counted line by the shelf against the stock when it was counted: stock
// that left after counting is not counted as lost again. Every change is in the item's record.
TEST_F(Devcloud, StockCountPostsAgainstTheStockWhenCounted) {
  auto made = cloud->post("/products", {{"name", "Counted dal 1 kg"}, {"unit", "PCS"}, {"purchasePricePaise", 9000}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto pid = made.data()["id"].get<std::string>();
  auto move = [&](const char* dir, const char* qty) {
    json body = {{"direction", dir}, {"lines", {{{"productId", pid}, {"quantity", qty}}}}};
    if (std::string(dir) == "OUT") body["reason"] = "DAMAGED";
    auto r = cloud->post("/inventory/stock-entries", body, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
  };
  move("IN", "36");
  auto start = cloud->post("/inventory/counts", {{"scope", "ALL"}}, owner);
  ASSERT_EQ(start.status, 201) << start.raw;
  auto id = start.data()["id"].get<std::string>();
  json lines = {{"lines", {{{"productId", pid}, {"countedQty", "30"}}}}};
  auto put = cloud->call("PUT", "/inventory/counts/" + id + "/lines", dumpJson(lines), owner);
  ASSERT_EQ(put.status, 200) << put.raw;
  EXPECT_EQ(put.data()["totals"]["counted"], 1);
  EXPECT_EQ(put.data()["totals"]["differing"], 1);
  EXPECT_EQ(put.data()["totals"]["shortageValuePaise"], 54000);
  move("OUT", "2");

  auto seen = cloud->call("GET", "/inventory/counts/" + id, "", staff);
  ASSERT_EQ(seen.status, 200) << seen.raw;
  EXPECT_EQ(seen.data()["canPost"], false);
  EXPECT_TRUE(seen.data()["lines"][0]["systemQty"].is_null());
  EXPECT_FALSE(seen.data()["totals"].contains("differing"));
  EXPECT_EQ(cloud->post("/inventory/counts/" + id + "/post", json::object(), staff).status, 403);

  auto posted = cloud->post("/inventory/counts/" + id + "/post", json::object(), owner);
  ASSERT_EQ(posted.status, 200) << posted.raw;
  EXPECT_EQ(posted.data()["adjusted"], 1);
  EXPECT_EQ(cloud->call("GET", "/inventory-items/by-product/" + pid, "", owner).data()["quantityOnHand"], "28");
  auto moves = cloud->call("GET", "/stock-movements?productId=" + pid, "", owner).data()["items"];
  ASSERT_EQ(moves.size(), 3u) << moves.dump();
  std::vector<std::string> got;
  for (auto& m : moves) got.push_back(m["type"].get<std::string>() + " " + m["quantityDelta"].get<std::string>() + " " + m["balanceAfter"].get<std::string>());
  EXPECT_EQ(got, (std::vector<std::string>{"ADJUSTMENT -6 28", "STOCK_OUT -2 34", "STOCK_IN 36 36"}));

  auto late = cloud->call("PUT", "/inventory/counts/" + id + "/lines", dumpJson(lines), owner);
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.code(), "COUNT_CLOSED");
}

TEST_F(Devcloud, StockMovementsRefuseNothingAndGoingOutAtOpening) {
  auto made = cloud->post("/products", {{"name", "Corrected sugar 1 kg"}, {"unit", "PCS"}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto pid = made.data()["id"].get<std::string>();
  for (auto bad : {"0", "0.000", "-5", "abc", "1.2345"}) {
    json body = {{"productId", pid}, {"type", "OPENING"}, {"quantityDelta", bad}};
    EXPECT_EQ(cloud->post("/stock-movements", body, owner).status, 400) << bad;
  }
  ASSERT_EQ(cloud->post("/stock-movements", {{"productId", pid}, {"type", "OPENING"}, {"quantityDelta", "10"}}, owner).status, 201);
  auto fix = cloud->post("/stock-movements", {{"productId", pid}, {"type", "ADJUSTMENT"}, {"quantityDelta", "-0.5"}}, owner);
  ASSERT_EQ(fix.status, 201) << fix.raw;
  EXPECT_EQ(fix.data()["quantityOnHand"], "9.5");
}

TEST_F(Devcloud, CategoriesInUseAreNotDeleted) {
  auto top = cloud->post("/item-categories", {{"name", "Snacks"}}, owner);
  ASSERT_EQ(top.status, 201) << top.raw;
  auto topId = top.data()["id"].get<std::string>();
  auto sub = cloud->post("/item-categories", {{"name", "Biscuits"}, {"parentId", topId}}, owner);
  ASSERT_EQ(sub.status, 201) << sub.raw;
  auto subId = sub.data()["id"].get<std::string>();
  EXPECT_EQ(cloud->post("/item-categories", {{"name", "Cream"}, {"parentId", subId}}, owner).code(), "CATEGORY_DEPTH");
  EXPECT_EQ(cloud->post("/item-categories", {{"name", " snacks "}}, owner).status, 409);
  EXPECT_EQ(cloud->post("/item-categories", {{"name", std::string(61, 'x')}}, owner).status, 400);
  auto item = cloud->post("/products", {{"name", "Marie biscuit"}, {"categoryId", subId}}, owner);
  ASSERT_EQ(item.status, 201) << item.raw;
  // The top category holds the item through its sub-category.
  EXPECT_EQ(cloud->call("DELETE", "/item-categories/" + topId, "", owner).code(), "CATEGORY_IN_USE");
  EXPECT_EQ(cloud->call("DELETE", "/item-categories/" + subId, "", owner).code(), "CATEGORY_IN_USE");
  ASSERT_EQ(cloud->call("PATCH", "/products/" + item.data()["id"].get<std::string>(), dumpJson({{"categoryId", nullptr}}), owner).status, 200);
  EXPECT_EQ(cloud->call("DELETE", "/item-categories/" + topId, "", owner).status, 200);
  auto left = cloud->call("GET", "/item-categories", "", owner).data()["items"];
  for (auto& c : left) EXPECT_TRUE(c["id"] != topId && c["id"] != subId) << c.dump();
  auto other = cloud->post("/item-categories/default", json::object(), owner);
  EXPECT_EQ(cloud->post("/item-categories/default", json::object(), owner).data()["id"], other.data()["id"]);
}

TEST_F(Devcloud, SizeGridCopiesTheMainItemAndSkipsRepeats) {
  auto main = cloud->post("/products", {{"name", "Kurta"}, {"hsnCode", "6211"}, {"sellingPricePaise", 89900}, {"defaultGstRateBps", 500}}, owner);
  ASSERT_EQ(main.status, 201) << main.raw;
  auto id = main.data()["id"].get<std::string>();
  auto grid = cloud->post("/products/" + id + "/variants/grid", {{"sizes", {"S", "M"}}, {"colours", {"Navy", "navy", "White"}}}, owner);
  ASSERT_EQ(grid.status, 201) << grid.raw;
  EXPECT_EQ(grid.data()["created"], 4);
  auto again = cloud->post("/products/" + id + "/variants/grid", {{"sizes", {"M", "L"}}, {"colours", {"Navy"}}}, owner);
  EXPECT_EQ(again.data()["created"], 1);
  EXPECT_EQ(again.data()["skipped"], 1);
  auto list = cloud->call("GET", "/products?variantsOf=" + id + "&isActive=true&limit=100", "", owner).data()["items"];
  ASSERT_EQ(list.size(), 5u);
  for (auto& v : list) {
    EXPECT_EQ(v["sellingPricePaise"], 89900);
    EXPECT_EQ(v["defaultGstRateBps"], 500);
    EXPECT_EQ(v["name"].get<std::string>().rfind("Kurta \xC2\xB7 ", 0), 0u) << v["name"];
  }
  std::vector<std::string> many;
  for (int i = 0; i < 21; ++i) many.push_back(std::to_string(i));
  EXPECT_EQ(cloud->post("/products/" + id + "/variants/grid", {{"sizes", many}}, owner).status, 400);
  // An edit asked to reach the sizes copies only the size-wide fields.
  auto edit = cloud->call("PATCH", "/products/" + id, dumpJson({{"sellingPricePaise", 99900}, {"hsnCode", "6204"}, {"applyToSizes", true}}), owner);
  ASSERT_EQ(edit.status, 200) << edit.raw;
  EXPECT_FALSE(edit.data().contains("applyToSizes"));
  const json sizes = cloud->call("GET", "/products?variantsOf=" + id + "&isActive=true&limit=100", "", owner).data();
  ASSERT_FALSE(sizes["items"].empty());
  for (auto& v : sizes["items"]) {
    EXPECT_EQ(v["sellingPricePaise"], 99900);
    EXPECT_EQ(v["hsnCode"], "6211");
  }
}

TEST_F(Devcloud, PicturesAreSizeCheckedAndRemovable) {
  auto item = cloud->post("/products", {{"name", "Photo frame"}}, owner);
  auto id = item.data()["id"].get<std::string>();
  auto put = [&](const json& url) { return cloud->call("PUT", "/products/" + id + "/image", dumpJson({{"imageDataUrl", url}}), owner); };
  EXPECT_EQ(put("data:image/jpeg;base64," + std::string(4 * 40960, 'A')).status, 200);
  EXPECT_EQ(put("data:image/jpeg;base64," + std::string(4 * 40961, 'A')).code(), "IMAGE_TOO_LARGE");
  EXPECT_EQ(put("data:image/svg+xml;base64,PHN2Zz4=").code(), "IMAGE_FORMAT");
  EXPECT_EQ(put("data:image/png;base64,abc\"").code(), "IMAGE_FORMAT");
  EXPECT_EQ(put(nullptr).status, 200);
  // A removed picture reads as none, not as a missing address.
  auto gone = cloud->call("GET", "/products/" + id + "/image", "", owner);
  EXPECT_EQ(gone.status, 200);
  EXPECT_TRUE(gone.data()["imageUrl"].is_null()) << gone.raw;
}

TEST_F(Devcloud, RateBookQuestionsAndStockCorrections) {
  auto rice = cloud->call("GET", "/gst/rates/lookup?code=10063010", "", owner);
  ASSERT_EQ(rice.status, 200) << rice.raw;
  EXPECT_EQ(rice.data()["matchedPrefix"], "1006");
  EXPECT_EQ(rice.data()["options"].size(), 2u);
  EXPECT_EQ(cloud->call("GET", "/gst/rates/lookup?code=0000", "", owner).status, 404);
  EXPECT_EQ(cloud->call("GET", "/gst/rates/lookup?code=12ab", "", owner).status, 400);
  EXPECT_GE(cloud->call("GET", "/gst/rates/questions", "", owner).data()["items"].size(), 1u);
  auto code = cloud->call("GET", "/products/barcode/new", "", owner).data()["barcode"].get<std::string>();
  ASSERT_EQ(code.size(), 13u);
  EXPECT_EQ(code[0], '2');

  auto item = cloud->post("/products", {{"name", "Glass jar"}}, owner);
  auto id = item.data()["id"].get<std::string>();
  auto move = [&](const std::string& q, const char* type = "ADJUSTMENT") {
    return cloud->post("/stock-movements", {{"productId", id}, {"quantityDelta", q}, {"type", type}, {"notes", "count"}}, owner);
  };
  EXPECT_EQ(move("5", "OPENING").status, 201);
  for (auto bad : {"0", "-0.000", "1.2345"}) EXPECT_EQ(move(bad).status, 400) << bad;
  EXPECT_EQ(move("-2").data()["balanceAfter"], "3");
  auto list = cloud->call("GET", "/stock-movements?productId=" + id + "&limit=20", "", owner).data()["items"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["quantityDelta"], "-2");
  auto level = cloud->call("PATCH", "/inventory-items/inv_" + id, dumpJson({{"reorderLevel", "4"}}), owner);
  EXPECT_EQ(level.data()["reorderLevel"], "4");
  EXPECT_TRUE(cloud->call("PATCH", "/inventory-items/inv_" + id, dumpJson({{"reorderLevel", nullptr}}), owner).data()["reorderLevel"].is_null());
  EXPECT_EQ(cloud->call("PATCH", "/inventory-items/inv_" + id, dumpJson({{"reorderLevel", "-1"}}), owner).status, 400);
}

// A day this many days from today in India time, as YYYY-MM-DD.
static std::string istDayFromToday(int days) {
  auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + std::chrono::minutes(330) + std::chrono::hours(24 * days));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[11];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

TEST_F(Devcloud, BatchesToActOnAndTheCategorySummary) {
  auto cat = cloud->post("/item-categories", {{"name", "Tablets"}}, owner).data()["id"].get<std::string>();
  auto item = cloud->post("/products", {{"name", "Azithral 500"}, {"tracksBatches", true}, {"purchasePricePaise", 7000}, {"categoryId", cat}}, owner);
  ASSERT_EQ(item.status, 201) << item.raw;
  auto id = item.data()["id"].get<std::string>();
  auto batch = [&](const char* no, int days, const char* q) {
    auto r = cloud->post("/stock-movements", {{"productId", id}, {"quantityDelta", q}, {"type", "OPENING"}, {"batchNo", no}, {"expDate", istDayFromToday(days)}}, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
  };
  batch("LATE", 200, "3");
  batch("SOON", 10, "2");
  batch("EDGE", 90, "1");
  batch("GONE", -5, "4");
  auto near = cloud->call("GET", "/inventory/batches/near-expiry", "", owner);
  ASSERT_EQ(near.status, 200) << near.raw;
  EXPECT_EQ(near.data()["days"], 90);
  auto n = near.data()["items"];
  ASSERT_EQ(n.size(), 2u) << n.dump();
  EXPECT_EQ(n[0]["batchNo"], "SOON");
  EXPECT_EQ(n[0]["daysLeft"], 10);
  EXPECT_EQ(n[0]["valuePaise"], 14000);
  EXPECT_EQ(n[1]["batchNo"], "EDGE");
  auto gone = cloud->call("GET", "/inventory/batches/expired", "", owner).data()["items"];
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0]["daysLeft"], -5);
  auto summary = cloud->call("GET", "/inventory/batches/summary", "", owner);
  ASSERT_EQ(summary.status, 200) << summary.raw;
  EXPECT_EQ(summary.data(), (json{{"nearExpiry", 2}, {"expired", 1}, {"nearExpiryDays", 90}}));

  auto loose = cloud->post("/products", {{"name", "Loose cotton"}}, owner);
  ASSERT_EQ(loose.status, 201);
  auto sum = cloud->call("GET", "/item-categories/summary?from=" + istDayFromToday(-30) + "&to=" + istDayFromToday(0), "", owner);
  ASSERT_EQ(sum.status, 200) << sum.raw;
  json tablets, none;
  auto rows = sum.data()["rows"];
  for (auto& r : rows) {
    if (r["categoryId"] == cat) tablets = r;
    if (r["categoryId"].is_null()) none = r;
  }
  ASSERT_FALSE(tablets.is_null()) << sum.raw;
  EXPECT_EQ(tablets["itemCount"], 1);
  EXPECT_EQ(tablets["stockQuantity"], "10");
  EXPECT_EQ(tablets["stockValuePaise"], 70000);
  ASSERT_FALSE(none.is_null()) << sum.raw;
  EXPECT_GE(none["itemCount"].get<int>(), 1);
}

// The item list's stock filter keeps the items in that state, as the figures count them; a
// search narrows it further and an unknown state is refused.
TEST_F(Devcloud, ProductsListKeepsTheStockStateAsked) {
  auto make = [&](const std::string& name, const char* delta, const char* level, int expIn = 0) {
    auto r = cloud->post("/products", {{"name", name}, {"tracksBatches", expIn != 0}}, owner);
    ASSERT_EQ(r.status, 201) << r.raw;
    auto id = r.data()["id"].get<std::string>();
    if (delta) {
      json body = {{"productId", id}, {"quantityDelta", delta}, {"type", delta[0] == '-' ? "ADJUSTMENT" : "OPENING"}};
      if (expIn) body.update({{"batchNo", "B-" + name}, {"expDate", istDayFromToday(expIn)}});
      auto m = cloud->post("/stock-movements", body, owner);
      ASSERT_EQ(m.status, 201) << m.raw;
    }
    if (level) {
      ASSERT_EQ(cloud->call("PATCH", "/inventory-items/inv_" + id, dumpJson(json{{"reorderLevel", level}}), owner).status, 200);
    }
  };
  make("Shelf plenty", "50", "10");
  make("Shelf low", "5", "10");
  make("Shelf at level", "10", "10");
  make("Shelf empty", nullptr, "10");
  make("Shelf oversold", "-2", nullptr);
  make("Shelf syrup soon", "3", nullptr, 20);
  make("Shelf syrup late", "3", nullptr, 300);
  make("Other low", "1", "4");
  auto names = [&](const std::string& q) {
    auto r = cloud->call("GET", "/products?" + q, "", owner);
    EXPECT_EQ(r.status, 200) << q << r.raw;
    auto d = r.data();
    std::set<std::string> out;
    for (auto& p : d["items"]) out.insert(p["name"].get<std::string>());
    EXPECT_EQ(d["pagination"]["total"].get<size_t>(), out.size()) << q;
    return out;
  };
  using S = std::set<std::string>;
  const std::vector<std::pair<std::string, S>> cases = {
      {"search=shelf&stockView=low", S{"Shelf at level", "Shelf low"}},
      {"search=shelf&stockView=out", S{"Shelf empty"}},
      {"search=shelf&stockView=negative", S{"Shelf oversold"}},
      {"search=shelf&stockView=near-expiry", S{"Shelf syrup soon"}},
      {"stockView=low", S{"Other low", "Shelf at level", "Shelf low"}},
      {"search=shelf&stockView=all", S{"Shelf plenty", "Shelf low", "Shelf at level", "Shelf empty", "Shelf oversold", "Shelf syrup soon", "Shelf syrup late"}},
  };
  for (auto& [q, want] : cases) EXPECT_EQ(names(q), want) << q;
  auto bad = cloud->call("GET", "/products?stockView=lowish", "", owner);
  EXPECT_EQ(bad.status, 400) << bad.raw;
}

TEST_F(Devcloud, ADishRecipeTakesEachIngredientOnce) {
  auto dish = cloud->post("/products", {{"name", "Paneer tikka"}}, owner).data()["id"].get<std::string>();
  auto paneer = cloud->post("/products", {{"name", "Paneer"}, {"unit", "KGS"}}, owner).data()["id"].get<std::string>();
  auto put = [&](json lines) { return cloud->call("PUT", "/restaurant/recipes/" + dish, dumpJson({{"lines", lines}}), owner); };
  EXPECT_EQ(cloud->call("GET", "/restaurant/recipes/" + dish, "", owner).data()["lines"].size(), 0u);
  for (auto bad : {json::array({{{"ingredientProductId", dish}, {"quantity", "1"}}}),
                   json::array({{{"ingredientProductId", paneer}, {"quantity", "1"}}, {{"ingredientProductId", paneer}, {"quantity", "2"}}}),
                   json::array({{{"ingredientProductId", paneer}, {"quantity", "0"}}}),
                   json::array({{{"ingredientProductId", paneer}, {"quantity", "1234567"}}}),
                   json::array({{{"ingredientProductId", paneer}, {"quantity", "0.1234"}}})})
    EXPECT_EQ(put(bad).status, 400) << bad.dump();
  auto ok = put(json::array({{{"ingredientProductId", paneer}, {"quantity", "0.150"}}}));
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(cloud->call("GET", "/restaurant/recipes/" + dish, "", owner).data()["lines"][0]["quantity"], "0.15");
  EXPECT_EQ(put(json::array()).data()["lines"].size(), 0u);
  EXPECT_EQ(cloud->call("GET", "/restaurant/recipes/" + dish, "", owner).data()["lines"].size(), 0u);
}

TEST(DevcloudFiles, PicturesAreFilesBesideTheDataFile) {
  char dir[] = "/tmp/devcloud-images-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto cfg = Cloud::config();
  cfg.dataPath = std::string(dir) + "/data.db";
  {
    Cloud cloud(cfg);
    auto owner = cloud.login(OWNER);
    auto id = cloud.post("/products", {{"name", "Steel tiffin"}}, owner).data()["id"].get<std::string>();
    const std::string url = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    ASSERT_EQ(cloud.call("PUT", "/products/" + id + "/image", dumpJson({{"imageDataUrl", url}}), owner).status, 200);
    auto file = std::filesystem::path(cfg.dataPath + ".images") / "biz_ganesh" / (id + ".png");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 70u);
    EXPECT_EQ(cloud.call("GET", "/products/" + id + "/image", "", owner).data()["imageUrl"], url);
    ASSERT_EQ(cloud.call("PUT", "/products/" + id + "/image", dumpJson({{"imageDataUrl", nullptr}}), owner).status, 200);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  std::filesystem::remove_all(dir);
}

// The jeweller's rate board: only the owner or an admin sets it, a day's board takes the latest
// rate set on or before it, old gold is valued at the buying rate and paid on issue, and no
// ornament is billed on a day after today.
TEST(DevcloudRules, RateBoardOldGoldAndTheBillDay) {
  Cloud cloud_;
  auto* cloud = &cloud_;
  auto jeweller = cloud->login("rohit@suvarna-jewellers.example"), staff = cloud->login(STAFF);
  const std::string today = cloud->app().todayIst();
  auto set = [&](const std::string& token, json rates, json day = nullptr) {
    json body = {{"rates", rates}};
    if (!day.is_null()) body["day"] = day;
    return cloud->call("PUT", "/metal-rates", dumpJson(body), token);
  };
  json gold = {{{"metal", "gold"}, {"purity", "22k"}, {"ratePerGramPaise", 721550}, {"kind", "SELL"}}};
  EXPECT_EQ(set(staff, gold).status, 403);
  EXPECT_EQ(set(jeweller, {{{"metal", "GOLD"}, {"purity", "22K"}, {"ratePerGramPaise", 5000001}}}).code(), "JEWEL_CAP");
  EXPECT_EQ(set(jeweller, gold, "2999-01-01").code(), "RATE_DAY_FUTURE");
  ASSERT_EQ(set(jeweller, {{{"metal", "GOLD"}, {"purity", "22K"}, {"ratePerGramPaise", 700000}}}, "2026-01-10").status, 200);
  auto now = set(jeweller, gold);
  ASSERT_EQ(now.status, 200) << now.raw;
  auto rateOf = [](const json& board, const char* list, const char* purity) {
    for (auto& r : board[list]) if (r["purity"] == purity) return r["ratePerGramPaise"].get<int64_t>();
    return int64_t(-1);
  };
  EXPECT_EQ(rateOf(now.data(), "items", "22K"), 721550);
  auto past = cloud->call("GET", "/metal-rates?on=2026-01-15", "", jeweller);
  ASSERT_EQ(past.status, 200) << past.raw;
  EXPECT_EQ(rateOf(past.data(), "items", "22K"), 700000);
  EXPECT_EQ(past.data()["items"][0]["rateDay"], "2026-01-10");
  EXPECT_EQ(rateOf(cloud->call("GET", "/metal-rates?on=2026-01-09", "", jeweller).data(), "items", "22K"), -1);

  // 5 g of 916 (22K) at the buying rate Rs 6,950 less 8%.
  json ring = {{"productId", "pr_sv_chain"}, {"quantity", "1"}, {"unitPricePaise", 3620000},
               {"tradeFields", {{"metal", "GOLD"}, {"purity", "22K"}, {"netWt", "4.200"}}}};
  json d = {{"contactId", "ct_sv_agarwal"}, {"lines", json::array({ring})},
            {"tradeFields", {{"oldPurity", "916"}, {"oldWt", "5.000"}, {"oldDeduct", "8"}, {"oldValuePaise", 1}}}};
  auto made = cloud->post("/invoices", d, jeweller);
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(made.data()["tradeFields"]["oldValuePaise"], 3197000);
  EXPECT_EQ(made.data()["totalPaise"], 3728600);
  auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), jeweller);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  EXPECT_EQ(issued.data()["amountPaidPaise"], 3197000);
  EXPECT_EQ(issued.data()["balanceDuePaise"], 3728600 - 3197000);

  d["invoiceDate"] = "2999-01-01";
  EXPECT_EQ(cloud->post("/invoices", d, jeweller).code(), "JEWEL_FUTURE_DATE");
}

TEST_F(Devcloud, LabelListAddsOnceMarksPrintedAndRemoves) {
  EXPECT_TRUE(cloud->call("GET", "/pos/labels", "", staff).data()["items"].empty());
  auto added = cloud->post("/pos/labels", {{"lines", {{{"productId", "pr_tea"}, {"qty", 3}, {"clientId", "c-1"}},
                                                      {{"productId", "pr_gone"}, {"qty", 1}, {"clientId", "c-2"}}}}}, staff);
  ASSERT_EQ(added.status, 201) << added.raw;
  ASSERT_EQ(added.data()["skipped"].size(), 1u);
  EXPECT_EQ(added.data()["skipped"][0]["productId"], "pr_gone");
  // The same request again (a retry after a lost answer) adds nothing.
  cloud->post("/pos/labels", {{"lines", {{{"productId", "pr_tea"}, {"qty", 3}, {"clientId", "c-1"}}}}}, staff);
  cloud->post("/pos/labels", {{"lines", {{{"productId", "pr_tea"}, {"qty", 2}, {"clientId", "c-3"}}}}}, staff);
  auto list = cloud->call("GET", "/pos/labels", "", staff).data()["items"];
  ASSERT_EQ(list.size(), 2u) << list.dump();
  EXPECT_EQ(list[0]["qty"], 3);
  EXPECT_EQ(list[0]["name"], "Assam tea 250 g");
  EXPECT_TRUE(list[0]["barcode"].is_string());
  std::string first = list[0]["id"], second = list[1]["id"];

  struct Bad { json body; const char* code; };
  const Bad bad[] = {
      {{{"lines", {{{"productId", "pr_tea"}, {"qty", 0}, {"clientId", "x"}}}}}, "FIELD_VALUE"},
      {{{"lines", {{{"productId", "pr_tea"}, {"qty", 1000}, {"clientId", "x"}}}}}, "FIELD_VALUE"},
      {{{"lines", {{{"productId", "pr_tea"}, {"qty", 1}}}}}, "FIELD_REQUIRED"},
      {{{"lines", "pr_tea"}}, "FIELD_TYPE"},
  };
  for (auto& b : bad) EXPECT_EQ(cloud->post("/pos/labels", b.body, staff).code(), b.code) << b.body.dump();

  auto left = cloud->call("PATCH", "/pos/labels/printed", dumpJson({{"ids", {first, "lb_unknown"}}}), staff);
  ASSERT_EQ(left.status, 200) << left.raw;
  ASSERT_EQ(left.data()["items"].size(), 1u);
  EXPECT_EQ(left.data()["items"][0]["id"], second);
  EXPECT_EQ(cloud->call("DELETE", "/pos/labels/" + first, "", staff).status, 404);  // printed: off the list
  EXPECT_EQ(cloud->call("DELETE", "/pos/labels/" + second, "", staff).status, 200);
  EXPECT_EQ(cloud->call("DELETE", "/pos/labels/" + second, "", staff).status, 404);
  EXPECT_TRUE(cloud->call("GET", "/pos/labels", "", staff).data()["items"].empty());
}

TEST_F(Devcloud, BillListViewsCountsAndAStableCursor) {
  auto get = [&](const std::string& q) { return cloud->call("GET", "/invoices" + q, "", owner); };
  auto before = cloud->call("GET", "/invoices/status-counts", "", owner).data();
  auto make = [&](const std::string& due) {
    json d = draft("ct_mehta", {{{"productId", "pr_ghee"}, {"quantity", "1"}, {"unitPricePaise", 10000}}});
    if (!due.empty()) d["dueDate"] = due;
    auto r = cloud->post("/invoices", d, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"].get<std::string>();
  };
  std::string late = make("2020-01-01"), paid = make(""), kept = make("");
  for (auto& id : {late, paid}) ASSERT_EQ(cloud->post("/invoices/" + id + "/issue", json::object(), owner).status, 200);
  int64_t total = cloud->call("GET", "/invoices/" + paid, "", owner).data()["totalPaise"];
  auto pay = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", total}, {"contactId", "ct_mehta"}}, owner).data();
  ASSERT_EQ(cloud->post("/payments/" + pay["id"].get<std::string>() + "/allocate", {{"allocations", {{{"invoiceId", paid}, {"amountPaise", total}}}}}, owner).status, 200);

  auto after = cloud->call("GET", "/invoices/status-counts", "", owner).data();
  for (auto [view, added] : std::vector<std::pair<std::string, int>>{{"all", 3}, {"paid", 1}, {"pending", 1}, {"overdue", 1}, {"draft", 1}, {"cancelled", 0}}) {
    EXPECT_EQ(after[view].get<int64_t>() - before[view].get<int64_t>(), added) << view;
    // Each count is the total its list reports.
    EXPECT_EQ(get("?view=" + view).data()["pagination"]["total"], after[view]) << view;
  }
  auto ids = [](const Reply& r) {
    std::vector<std::string> out;
    auto d = r.data();
    for (auto& i : d["items"]) out.push_back(i["id"]);
    return out;
  };
  EXPECT_EQ(ids(get("?view=overdue&limit=100")), std::vector<std::string>{late});
  auto draftsOnly = ids(get("?view=draft&limit=100"));
  EXPECT_NE(std::find(draftsOnly.begin(), draftsOnly.end(), kept), draftsOnly.end());

  // A bill saved between two pages does not push the first page's last row onto the second.
  auto first = get("?limit=2");
  std::string cursor = first.data()["pagination"]["nextCursor"];
  make("");
  auto second = get("?limit=2&page=2&cursor=" + cursor);
  ASSERT_EQ(second.status, 200) << second.raw;
  EXPECT_EQ(ids(second)[0], ids(get("?limit=4"))[3]);
  auto firstIds = ids(first);
  for (auto& id : ids(second)) EXPECT_EQ(std::count(firstIds.begin(), firstIds.end(), id), 0) << id;
  EXPECT_EQ(get("?cursor=zz").status, 400);
  EXPECT_EQ(get("?view=unknown").status, 400);
}

TEST_F(Devcloud, AiProcessingConsentIsRecordedPerShop) {
  auto given = [] {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return aiConsentGiven(cloud->app(), "biz_ganesh");
  };
  auto ai = [&](const std::string& token) {
    auto d = cloud->call("GET", "/consent", "", token).data();
    for (auto& s : d["state"]) if (s["code"] == "AI_PROCESSING") return s;
    return json();
  };
  EXPECT_EQ(ai(owner)["granted"], false);
  EXPECT_FALSE(given());
  EXPECT_EQ(cloud->call("PUT", "/consent", dumpJson({{"purposeCode", "AI_PROCESSING"}}), owner).status, 400);
  EXPECT_EQ(cloud->call("PUT", "/consent", dumpJson({{"purposeCode", "SOMETHING"}, {"granted", true}}), owner).status, 400);
  ASSERT_EQ(cloud->call("PUT", "/consent", dumpJson({{"purposeCode", "AI_PROCESSING"}, {"granted", true}}), owner).status, 200);
  EXPECT_EQ(ai(staff)["granted"], true);
  EXPECT_EQ(ai(staff)["restatementNeeded"], false);
  EXPECT_TRUE(given());
  ASSERT_EQ(cloud->call("PUT", "/consent", dumpJson({{"purposeCode", "AI_PROCESSING"}, {"granted", false}}), owner).status, 200);
  EXPECT_FALSE(given());
}

// The books post every bill and payment on both sides: the day book and the trial balance agree,
// the balance sheet balances, an account's ledger runs its balance, and a journal entry must
// balance and is made once per key.
TEST_F(Devcloud, BooksPostBillsPaymentsAndJournalEntries) {
  auto party = cloud->post("/contacts", {{"displayName", "Books Buyer"}, {"type", "CUSTOMER"}, {"openingBalancePaise", 5000},
                                         {"openingBalanceDate", "2026-04-01"}}, owner).data();
  std::string cid = party["id"];
  auto inv = cloud->post("/invoices", draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}, {"gstRateBps", 0}}}), owner).data();
  auto issued = cloud->post("/invoices/" + inv["id"].get<std::string>() + "/issue", json::object(), owner).data();
  auto pay = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", 12000}, {"contactId", cid}}, owner).data();

  auto day = cloud->call("GET", "/accounting/daybook", "", owner).data();
  EXPECT_EQ(day["totals"]["debitPaise"], day["totals"]["creditPaise"]);
  EXPECT_EQ(day["totals"]["voucherCount"], day["rows"].size());
  json billRow, payRow;
  for (auto& r : day["rows"]) {
    if (r["id"] == issued["id"]) billRow = r;
    if (r["id"] == pay["id"]) payRow = r;
  }
  ASSERT_TRUE(billRow.is_object()) << day.dump();
  EXPECT_EQ(billRow["voucherType"], "INVOICE");
  EXPECT_EQ(billRow["partyName"], "Books Buyer");
  EXPECT_EQ(billRow["debitPaise"], issued["totalPaise"]);
  ASSERT_TRUE(payRow.is_object());
  EXPECT_EQ(payRow["postings"][0]["accountCode"], "1000");
  EXPECT_EQ(payRow["postings"][1]["accountCode"], "1100");

  auto debtors = cloud->call("GET", "/accounting/ledgers/1100", "", owner).data();
  EXPECT_EQ(debtors["name"], "Sundry debtors");
  int64_t run = 0;
  for (auto& l : debtors["lines"]) {
    run += l["debitPaise"].get<int64_t>() - l["creditPaise"].get<int64_t>();
    EXPECT_EQ(l["runningBalancePaise"], run);
  }
  EXPECT_EQ(debtors["closingBalancePaise"], run);
  EXPECT_EQ(cloud->call("GET", "/accounting/ledgers/9999", "", owner).status, 404);

  auto trial = cloud->call("GET", "/accounting/trial-balance", "", owner).data();
  int64_t dr = 0, cr = 0;
  for (auto& r : trial["rows"]) { dr += r["debitPaise"].get<int64_t>(); cr += r["creditPaise"].get<int64_t>(); }
  EXPECT_EQ(dr, cr);
  auto sheet = cloud->call("GET", "/accounting/reports/balance-sheet", "", owner).data();
  EXPECT_EQ(sheet["balanced"], true) << sheet.dump();
  EXPECT_EQ(sheet["differencePaise"], 0);

  json entry = {{"entryDate", "2026-12-01"}, {"idempotencyKey", "dep-1"}, {"narration", " Depreciation "},
                {"lines", {{{"accountCode", "5100"}, {"debitPaise", 2500}}, {{"accountCode", "1500"}, {"creditPaise", 2500}}}}};
  auto made = cloud->post("/accounting/journal", entry, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(made.data()["narration"], "Depreciation");
  auto again = cloud->post("/accounting/journal", entry, owner);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.data()["id"], made.data()["id"]);
  json changed = entry;
  changed["lines"][0]["debitPaise"] = 3000;
  changed["lines"][1]["creditPaise"] = 3000;
  EXPECT_EQ(cloud->post("/accounting/journal", changed, owner).code(), "IDEMPOTENCY_KEY_REUSED");
  json unbalanced = entry;
  unbalanced["idempotencyKey"] = "dep-2";
  unbalanced["lines"][1]["creditPaise"] = 2000;
  EXPECT_EQ(cloud->post("/accounting/journal", unbalanced, owner).code(), "UNBALANCED");
  json unknown = entry;
  unknown["idempotencyKey"] = "dep-3";
  unknown["lines"][0]["accountCode"] = "7777";
  EXPECT_EQ(cloud->post("/accounting/journal", unknown, owner).code(), "ACCOUNT_UNKNOWN");
  auto journal = cloud->call("GET", "/accounting/journal", "", owner).data();
  ASSERT_FALSE(journal["entries"].empty());
  EXPECT_EQ(journal["entries"][0]["id"], made.data()["id"]);
  auto dep = cloud->call("GET", "/accounting/ledgers/5100", "", owner);
  EXPECT_EQ(dep.data()["closingBalancePaise"], 2500) << dep.raw;
  EXPECT_EQ(cloud->call("GET", "/accounting/reports/balance-sheet", "", owner).data()["balanced"], true);
  EXPECT_EQ(cloud->call("GET", "/accounting/daybook", "", staff).status, 403);
}

// A party card's standing: the groups it is in, consent per channel (agreeing needs a legal basis),
// sale and payment alerts, and its own TCS rate of at most 10%.
TEST_F(Devcloud, PartyGroupsConsentAlertsAndTcsRate) {
  std::string cid = cloud->post("/contacts", {{"displayName", "Group Member"}, {"type", "CUSTOMER"}}, owner).data()["id"];
  auto g = cloud->post("/contact-groups", {{"name", " Caterers "}, {"description", "Weddings"}}, owner);
  ASSERT_EQ(g.status, 201) << g.raw;
  std::string gid = g.data()["id"];
  EXPECT_EQ(g.data()["name"], "Caterers");
  EXPECT_EQ(cloud->post("/contact-groups", {{"name", "Caterers"}}, owner).code(), "GROUP_EXISTS");
  EXPECT_EQ(cloud->post("/contact-groups/" + gid + "/members", {{"contactIds", {"ct_nobody"}}}, owner).code(), "CONTACT_UNKNOWN");
  auto added = cloud->post("/contact-groups/" + gid + "/members", {{"contactIds", {cid, cid}}}, owner).data();
  EXPECT_EQ(added["memberCount"], 1);
  auto mine = cloud->call("GET", "/contacts/" + cid + "/groups", "", owner).data();
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["name"], "Caterers");
  EXPECT_EQ(cloud->call("GET", "/contact-groups/" + gid + "/members", "", owner).data()["items"][0]["displayName"], "Group Member");
  EXPECT_EQ(cloud->call("DELETE", "/contact-groups/" + gid + "/members/" + cid, "", owner).data()["memberCount"], 0);
  EXPECT_EQ(cloud->call("DELETE", "/contact-groups/" + gid, "", owner).status, 200);
  EXPECT_TRUE(cloud->call("GET", "/contacts/" + cid + "/groups", "", owner).data().empty());

  std::string consent = "/notification-consents/contacts/" + cid;
  EXPECT_EQ(cloud->call("GET", consent, "", owner).data()[0]["status"], "unknown");
  EXPECT_EQ(cloud->call("PUT", consent, json{{"channel", "whatsapp"}, {"status", "granted"}, {"source", "manual_settings"}}.dump(), owner).code(), "FIELD_REQUIRED");
  auto granted = cloud->call("PUT", consent, json{{"channel", "whatsapp"}, {"status", "granted"}, {"source", "manual_settings"}, {"legalBasis", "customer_request"}}.dump(), owner).data();
  EXPECT_EQ(granted[0]["status"], "granted");
  EXPECT_EQ(granted[1]["status"], "unknown");

  std::string alerts = "/messaging/parties/" + cid;
  EXPECT_EQ(cloud->call("GET", alerts, "", owner).data()["transactionAlerts"], false);
  cloud->call("PUT", alerts, R"({"transactionAlerts":true})", owner);
  EXPECT_EQ(cloud->call("GET", alerts, "", owner).data()["transactionAlerts"], true);

  std::string tcs = "/gst-compliance/tcs/party/" + cid;
  EXPECT_EQ(cloud->call("PUT", tcs, R"({"rateBps":1200,"section":null})", owner).code(), "FIELD_VALUE");
  EXPECT_EQ(cloud->call("PUT", tcs, R"({"rateBps":150,"section":null})", owner).status, 200);
  EXPECT_EQ(cloud->call("GET", "/contacts/" + cid, "", owner).data()["tcsRateBps"], 150);
  EXPECT_EQ(cloud->call("GET", "/gst-compliance/filing-status/" + cid, "", owner).data()["connected"], false);
}

TEST_F(Devcloud, ReportTablesRenderAsCsvAndPdf) {
  json table = {{"title", "Sales by item"}, {"subtitle", "1 to 15 Dec"},
                {"columns", {{{"label", "Item"}}, {{"label", "Bills"}}, {{"label", "Amount"}, {"money", true}}}},
                {"rows", {{"=HYPERLINK(\"x\")", 2, -1250}, {"-12.5", nullptr, 5}, {"+91 98765", 1.5, 0}}},
                {"totals", {"Total", 3, -1245}}, {"format", "csv"}};
  auto csv = cloud->post("/insights/render", table, owner);
  ASSERT_EQ(csv.status, 200) << csv.raw;
  EXPECT_EQ(csv.header("Content-Type").rfind("text/csv", 0), 0u);
  EXPECT_EQ(csv.raw,
            "\xEF\xBB\xBF\"Sales by item\"\r\n\"1 to 15 Dec\"\r\n\"Item\",\"Bills\",\"Amount\"\r\n"
            "\"'=HYPERLINK(\"\"x\"\")\",\"2\",\"-12.50\"\r\n\"-12.5\",\"\",\"0.05\"\r\n\"'+91 98765\",\"1.5\",\"0.00\"\r\n"
            "\"Total\",\"3\",\"-12.45\"\r\n");

  table["format"] = "pdf";
  auto pdf = cloud->post("/insights/render", table, owner);
  ASSERT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.raw.find("(Total | 3 | -12.45) Tj"), std::string::npos);

  struct Bad { const char* field; json value; int status; };
  const Bad bad[] = {
      {"format", "docx", 400}, {"format", "xlsx", 501}, {"columns", json::parse("[]"), 400},
      {"rows", json::parse(R"([["only one cell"]])"), 400}, {"totals", json::parse(R"(["Total", 3])"), 400},
      {"rows", json::parse(R"([[{}, 1, 2]])"), 400},
  };
  for (auto& b : bad) {
    json body = table;
    body[b.field] = b.value;
    EXPECT_EQ(cloud->post("/insights/render", body, owner).status, b.status) << b.field << " " << b.value.dump();
  }
  EXPECT_EQ(cloud->post("/insights/render", table).status, 401);
}

// Reminders are recorded, never sent: the queue skips a customer who has not agreed, keeps the
// others at the end of quiet hours, and sending answers why nothing left.
TEST_F(Devcloud, RemindersAreQueuedAndNeverSent) {
  auto party = cloud->post("/contacts", {{"displayName", "Reminder Party"}, {"type", "CUSTOMER"}, {"phone", "9825000001"}}, owner).data();
  std::string cid = party["id"];
  auto inv = cloud->post("/invoices", draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}, {"gstRateBps", 0}}}), owner).data();
  cloud->post("/invoices/" + std::string(inv["id"]) + "/issue", json::object(), owner);
  EXPECT_EQ(cloud->post("/payment-reminders/evaluate", json::object(), owner).data()["disabled"], true);
  auto bad = cloud->call("PUT", "/payment-reminders/rules",
                         R"({"rules":[{"isEnabled":true,"offsetKind":"ON_DUE","offsetDays":5,"channel":"sms","templateBody":"Pay {{amount}} now please"}]})", owner);
  EXPECT_EQ(bad.status, 422);
  auto rules = cloud->call("PUT", "/payment-reminders/rules",
                           R"({"rules":[{"isEnabled":true,"offsetKind":"ON_DUE","offsetDays":5,"channel":"sms","templateBody":"Hi {{ customerName }}, {{amountDue}} is due."}]})", owner);
  ASSERT_EQ(rules.status, 200) << rules.raw;
  EXPECT_EQ(rules.data()["rules"][0]["offsetDays"], 0);
  EXPECT_EQ(cloud->call("PUT", "/notification-preferences", R"({"receivableRemindersEnabled":true,"quietHoursStart":"09:00"})", owner).status, 400);
  ASSERT_EQ(cloud->call("PUT", "/notification-preferences", R"({"receivableRemindersEnabled":true,"quietHoursStart":"09:00","quietHoursEnd":"11:30"})", owner).status, 200);
  auto first = cloud->post("/payment-reminders/evaluate", json::object(), owner).data();
  EXPECT_EQ(first["queued"], 0);
  EXPECT_GE(first["reasons"]["no_consent_record"].get<int>(), 1);
  ASSERT_EQ(cloud->call("PUT", "/notification-consents/contacts/" + cid, R"({"channel":"sms","status":"granted","source":"desktop_manual","legalBasis":"customer_request"})", owner).status, 200);
  EXPECT_GE(cloud->call("GET", "/notification-consents/summary", "", owner).data()["grantedCount"].get<int>(), 1);
  auto due = cloud->call("GET", "/payment-reminders/due?status=SKIPPED&limit=100", "", owner).data();
  json mine;
  for (auto& d : due["items"]) if (d["contactId"] == cid) mine = d;
  ASSERT_TRUE(mine.is_object());
  EXPECT_EQ(mine["skipReason"], "no_consent_record");
  EXPECT_EQ(mine["renderedBody"], "Hi Reminder Party, ₹100.00 is due.");
  EXPECT_NE(std::string(mine["scheduledFor"]).find("T11:30"), std::string::npos);
  auto sent = cloud->post("/payment-reminders/send-due", json::object(), owner).data();
  EXPECT_EQ(sent["sent"], 0);
}

TEST_F(Devcloud, SchoolKitsAreKeptWithTheirItemsAndOnlyCatalogueWritersChangeThem) {
  json kit = {{"name", "Class 5 - CBSE"}, {"classLabel", "5"}, {"kitPricePaise", 15000},
              {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}, {{"productId", "pr_sugar"}, {"quantity", "2.5"}}}}};
  EXPECT_EQ(cloud->post("/stationery/kits", kit, staff).status, 403);
  auto made = cloud->post("/stationery/kits", kit, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string id = made.data()["id"];
  auto list = cloud->call("GET", "/stationery/kits", "", staff).data()["items"];
  ASSERT_EQ(list.size(), 1u) << list.dump();
  EXPECT_EQ(list[0]["kitPricePaise"], 15000);
  EXPECT_EQ(list[0]["lines"][0]["name"], "Assam tea 250 g");
  EXPECT_EQ(list[0]["lines"][0]["available"], true);
  EXPECT_EQ(list[0]["lines"][1]["quantity"], "2.5");

  struct Bad { json body; const char* code; };
  const Bad bad[] = {
      {{{"name", " "}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}}}}, "FIELD_REQUIRED"},
      {{{"name", "K"}, {"lines", json::array()}}, "FIELD_VALUE"},
      {{{"name", "K"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "0"}}}}}, "FIELD_VALUE"},
      {{{"name", "K"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1.2345"}}}}}, "FIELD_VALUE"},
      {{{"name", "K"}, {"lines", {{{"productId", "pr_sai_poha"}, {"quantity", "1"}}}}}, "FIELD_VALUE"},
      {{{"name", "K"}, {"kitPricePaise", -1}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}}}}, "FIELD_VALUE"},
  };
  for (auto& b : bad) EXPECT_EQ(cloud->post("/stationery/kits", b.body, owner).code(), b.code) << b.body.dump();

  kit["kitPricePaise"] = nullptr;
  auto changed = cloud->call("PUT", "/stationery/kits/" + id, dumpJson(kit), owner);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_TRUE(changed.data()["kitPricePaise"].is_null());
  EXPECT_EQ(cloud->call("PUT", "/stationery/kits/kit_unknown", dumpJson(kit), owner).status, 404);
  EXPECT_EQ(cloud->call("DELETE", "/stationery/kits/" + id, "", staff).status, 403);
  EXPECT_EQ(cloud->call("DELETE", "/stationery/kits/" + id, "", owner).status, 200);
  EXPECT_TRUE(cloud->call("GET", "/stationery/kits", "", owner).data()["items"].empty());
}

TEST_F(Devcloud, TheOwnerChoosesTheShopsTradeSections) {
  auto owner = cloud->login("nilesh@shubh-tiles.example");
  auto set = cloud->call("PATCH", "/businesses/biz_shubhtiles", R"({"tradeSections":["stationery","building"]})", owner);
  ASSERT_EQ(set.status, 200) << set.raw;
  EXPECT_EQ(set.data()["tradeSections"], json({"stationery", "building"}));
  for (auto bad : {R"({"tradeSections":"stationery"})", R"({"tradeSections":[""]})", R"({"tradeSections":[1]})"})
    EXPECT_EQ(cloud->call("PATCH", "/businesses/biz_shubhtiles", bad, owner).code(), "FIELD_TYPE") << bad;
}

TEST_F(Devcloud, HeadlineFiguresCountAPeriodsBillsAndPaymentsAndWhatIsOwed) {
  const std::string range = "/billing-reports/dashboard?from=2026-11-01&to=2026-11-30";
  auto before = cloud->call("GET", range, "", owner).data();
  auto agingBefore = cloud->call("GET", "/billing-reports/receivables-aging", "", owner).data();
  auto party = cloud->post("/contacts", {{"displayName", "Headline Party"}, {"type", "CUSTOMER"}}, owner).data();
  auto body = draft(party["id"], {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}, {"gstRateBps", 0}}});
  body["invoiceDate"] = "2026-11-10";
  body["dueDate"] = "2026-11-15";
  auto inv = cloud->post("/invoices", body, owner).data();
  ASSERT_EQ(cloud->post("/invoices/" + std::string(inv["id"]) + "/issue", json::object(), owner).status, 200);
  auto pay = [&](int64_t paise, const char* day) {
    auto made = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", paise}, {"contactId", party["id"]}, {"receivedAt", day}}, owner);
    return cloud->post("/payments/" + std::string(made.data()["id"]) + "/allocate",
                       {{"allocations", {{{"invoiceId", inv["id"]}, {"amountPaise", paise}}}}}, owner);
  };
  ASSERT_EQ(pay(4000, "2026-11-20").status, 200);
  ASSERT_EQ(pay(1000, "2026-10-05").status, 200);  // counts in the month before the period

  auto after = cloud->call("GET", range, "", owner).data();
  auto delta = [&](const char* a, const char* b) { return after[a][b].get<int64_t>() - before[a][b].get<int64_t>(); };
  EXPECT_EQ(after["period"], json({{"from", "2026-11-01"}, {"to", "2026-11-30"}}));
  EXPECT_EQ(delta("invoiced", "currentPaise"), 10000);
  EXPECT_EQ(delta("paymentStatus", "totalCount"), 1);
  EXPECT_EQ(delta("collected", "currentPaise"), 4000);
  EXPECT_EQ(delta("collected", "priorPaise"), 1000);
  EXPECT_EQ(after["receivablePaise"].get<int64_t>() - before["receivablePaise"].get<int64_t>(), 5000);
  EXPECT_EQ(after["unpaidInvoiceCount"].get<int>() - before["unpaidInvoiceCount"].get<int>(), 1);
  auto aging = cloud->call("GET", "/billing-reports/receivables-aging", "", owner).data();
  EXPECT_EQ(aging["overduePaise"].get<int64_t>() - agingBefore["overduePaise"].get<int64_t>(), 5000);
  EXPECT_EQ(aging["overdueCount"].get<int>() - agingBefore["overdueCount"].get<int>(), 1);
  EXPECT_EQ(cloud->call("GET", "/billing-reports/dashboard?from=2026-11-30&to=2026-11-01", "", owner).status, 400);
}

TEST_F(Devcloud, AnEmailedBillMovesUnderTheSentTab) {
  auto r = cloud->post("/invoices", draft("ct_mehta", {{{"productId", "pr_ghee"}, {"quantity", "1"}, {"unitPricePaise", 10000}}}), owner);
  std::string id = r.data()["id"];
  ASSERT_EQ(cloud->post("/invoices/" + id + "/issue", json::object(), owner).status, 200);
  auto sentIds = [&] {
    std::vector<std::string> out;
    auto items = cloud->call("GET", "/invoices?view=sent&limit=20", "", owner).data()["items"];
    for (auto& i : items) out.push_back(i["id"]);
    return out;
  };
  auto has = [](const std::vector<std::string>& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); };
  EXPECT_FALSE(has(sentIds(), id));
  // A refused send marks nothing.
  EXPECT_EQ(cloud->post("/billing-deliveries/documents/INVOICE/" + id + "/send", {{"channel", "EMAIL"}, {"recipientEmail", "no-at-sign"}}, owner).status, 400);
  EXPECT_FALSE(has(sentIds(), id));
  ASSERT_EQ(cloud->post("/billing-deliveries/documents/INVOICE/" + id + "/send", {{"channel", "EMAIL"}, {"recipientEmail", "accounts@mehta.example"}}, owner).status, 200);
  EXPECT_TRUE(has(sentIds(), id));
  auto first = cloud->call("GET", "/invoices/" + id, "", owner).data()["sentAt"];
  ASSERT_EQ(cloud->post("/billing-deliveries/documents/INVOICE/" + id + "/send", {{"channel", "EMAIL"}, {"recipientEmail", "accounts@mehta.example"}}, owner).status, 200);
  EXPECT_EQ(cloud->call("GET", "/invoices/" + id, "", owner).data()["sentAt"], first);
}

// Lines with an untaxed part, held to the interface's own figures: a promoter's construction
// (one third is land, an inclusive price is taken as exclusive) and used goods on the margin (the
// purchase price is untaxed, never more than the value).
TEST(DevcloudBilling, UntaxedPartsOfALinePriceAsTheInterfaceDoes) {
  struct Case { const char* name; bill::LineIn in; int64_t taxable, land, tax, total, billDiscount; };
  auto line = [](int64_t price, int rate, bool inclusive, std::optional<int64_t> fixed, int64_t share = 0) {
    bill::LineIn l;
    l.unitPricePaise = price;
    l.gstRateBps = rate;
    l.priceIncludesTax = inclusive;
    l.landDeduction = true;
    l.landFixedPaise = fixed;
    l.billSharePaise = share;
    return l;
  };
  const Case cases[] = {
      {"one third is land", line(300000, 500, false, std::nullopt), 200000, 100000, 10000, 310000, 0},
      {"an inclusive price is taken as exclusive", line(300000, 500, true, std::nullopt), 200000, 100000, 10000, 310000, 0},
      {"purchase above the sale price: nothing taxed", line(100000, 1800, false, 150000), 0, 100000, 0, 100000, 0},
      {"purchase below the sale price, with a bill share", line(100000, 1800, false, 80000, 5000), 15000, 80000, 2700, 97700, 5000},
      {"used vehicle at 18 %", line(500000, 1800, false, 400050), 99950, 400050, 17991, 517991, 0},
  };
  for (const auto& c : cases) {
    auto m = bill::priceLine(c.in, false);
    EXPECT_EQ(m.taxablePaise, c.taxable) << c.name;
    EXPECT_EQ(m.landPaise, c.land) << c.name;
    EXPECT_EQ(m.taxPaise, c.tax) << c.name;
    EXPECT_EQ(m.totalPaise, c.total) << c.name;
    EXPECT_EQ(m.billDiscountPaise, c.billDiscount) << c.name;
    EXPECT_EQ(m.discountPaise, m.grossPaise - m.taxablePaise - m.landPaise) << c.name;
  }
  // A plain line keeps nothing out of the taxable value.
  bill::LineIn plain;
  plain.unitPricePaise = 11800;
  plain.gstRateBps = 1800;
  plain.priceIncludesTax = true;
  EXPECT_EQ(bill::priceLine(plain, false).landPaise, 0);
  EXPECT_EQ(bill::priceLine(plain, false).taxablePaise, 10000);
}

// The saved bill prices land and margin lines as the preview does, and keeps the land and
// used-goods amounts apart from a charge paid on the customer's behalf.
TEST_F(Devcloud, LandAndMarginLinesPriceOnThePreviewAndTheSavedBill) {
  auto flat = cloud->post("/service-items", {{"name", "Flat construction"}, {"sacCode", "995411"}, {"gstVariant", "promoter_other"},
                                             {"defaultGstRateBps", 500}, {"sellingPricePaise", 300000}}, owner);
  ASSERT_EQ(flat.status, 201) << flat.raw;
  json lines = {{{"serviceItemId", flat.data()["id"]}, {"quantity", "1"}},
                {{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 100000}, {"priceIncludesTax", true},
                 {"tradeFields", {{"uMarginCostRs", "800"}}}},
                {{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 100000},
                 {"tradeFields", {{"vMarginCostRs", "1500"}, {"vMarginSource", " private "}}}},
                // a vehicle entry without a source is not usable: the line is priced as usual
                {{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10500}, {"priceIncludesTax", true},
                 {"tradeFields", {{"vMarginCostRs", "50"}}}}};
  json d = draft("ct_walkin", lines);
  d["additionalCharges"] = {{{"name", "Registration fee"}, {"amountPaise", 5000}, {"pureAgent", true}, {"receiptNo", "RF-778"}}};
  auto pv = cloud->post("/invoices/preview", d, owner);
  ASSERT_EQ(pv.status, 200) << pv.raw;
  // land 100000 + used item 80000 + used vehicle 100000 (all of it); charge 5000 on the customer's behalf
  EXPECT_EQ(pv.data()["landDeductionPaise"], 280000);
  EXPECT_EQ(pv.data()["pureAgentPaise"], 5000);
  auto pl = pv.data()["lines"];
  ASSERT_EQ(pl.size(), 5u);
  struct Want { int64_t taxable, land, rate; };
  const Want want[] = {{200000, 100000, 500}, {20000, 80000, 1800}, {0, 100000, 1200}, {10000, 0, 500}, {0, 5000, 0}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(pl[i]["taxableAmountPaise"], want[i].taxable) << i;
    EXPECT_EQ(pl[i]["landDeductionPaise"], want[i].land) << i;
    EXPECT_EQ(pl[i]["gstRateBps"], want[i].rate) << i;
  }
  EXPECT_EQ(pl[1]["priceIncludesTax"], false);
  // taxable 230000 + untaxed 285000 + GST 10000 + 3600 + 500
  EXPECT_EQ(pv.data()["totals"]["totalPaise"], 529100);

  auto made = cloud->post("/invoices", d, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto kept = cloud->call("GET", "/invoices/" + made.data()["id"].get<std::string>(), "", owner).data();
  EXPECT_EQ(kept["totalPaise"], 529100);
  EXPECT_EQ(kept["landDeductionPaise"], 280000);
  EXPECT_EQ(kept["pureAgentPaise"], 5000);
  EXPECT_EQ(kept["landLabel"], "Purchase price of used goods (no GST)");

  // Zero-rated export under LUT and a bill of supply keep nothing out: no GST is charged at all.
  d["supplyType"] = "EXPORT";
  d["exportType"] = "WITHOUT_IGST_LUT";
  d["destinationCountryCode"] = "AE";
  auto lut = cloud->post("/invoices/preview", d, owner);
  ASSERT_EQ(lut.status, 200) << lut.raw;
  EXPECT_EQ(lut.data()["landDeductionPaise"], 0);
  EXPECT_EQ(lut.data()["totals"]["totalPaise"], 300000 + 100000 + 100000 + 10500 + 5000);
}

// A payment's receipt: made once, read as its page, pages and PDF named after it, e-mailed as a
// record only, and refused on WhatsApp, which the stand-in never connects.
TEST_F(Devcloud, PaymentReceiptIsMadeOnceAndServedAsPagesPdfAndMail) {
  auto inv = cloud->post("/invoices", draft("ct_sunita", {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}}}), owner).data();
  std::string iid = inv["id"];
  auto issued = cloud->post("/invoices/" + iid + "/issue", json::object(), owner).data();
  int64_t total = issued["totalPaise"];
  std::string pid = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 4000}, {"contactId", "ct_sunita"}, {"reference", "UTR 55"}}, owner).data()["id"];
  ASSERT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", iid}, {"amountPaise", 4000}}}}}, owner).status, 200);

  auto first = cloud->post("/payments/" + pid + "/receipt", json::object(), staff);
  ASSERT_EQ(first.status, 201) << first.raw;
  std::string rid = first.data()["id"];
  auto again = cloud->post("/payments/" + pid + "/receipt", json::object(), owner);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.data()["id"], rid);

  auto pv = cloud->call("GET", "/payments/receipts/" + rid + "/preview", "", staff).data();
  std::string number = pv["receipt"]["receiptNumber"];
  EXPECT_EQ(pv["fileName"], "receipt-" + [&] { std::string s = number; for (auto& ch : s) ch = static_cast<char>(std::tolower(ch)); return s; }() + ".pdf");
  EXPECT_EQ(pv["receipt"]["status"], "CREATED");
  EXPECT_EQ(pv["receipt"]["recipientPhone"], "9925033344");
  auto row = pv["receipt"]["againstInvoices"][0];
  EXPECT_EQ(row["invoiceNumber"], issued["invoiceNumber"]);
  EXPECT_EQ(row["amountPaise"], 4000);
  EXPECT_EQ(row["balanceAfterPaise"], total - 4000);
  std::string html = pv["html"];
  for (auto part : {std::string("Sunita Desai"), std::string("40.00"), issued["invoiceNumber"].get<std::string>(), std::string("UTR 55")})
    EXPECT_NE(html.find(part), std::string::npos) << part;

  auto pages = cloud->call("GET", "/payments/receipts/" + rid + "/pages?printFormat=A5&width=1748", "", staff);
  ASSERT_EQ(pages.status, 200) << pages.raw;
  EXPECT_EQ(pages.data()["pages"].size(), 1u);
  EXPECT_EQ(pages.data()["pages"][0]["height"], 1748 * 210 / 148);
  EXPECT_EQ(cloud->call("GET", "/payments/receipts/" + rid + "/pages?printFormat=A5&width=50", "", staff).status, 400);
  EXPECT_EQ(cloud->call("GET", "/payments/receipts/" + rid + "/pages?printFormat=A3", "", staff).status, 400);

  auto pdf = cloud->call("GET", "/payments/receipts/" + rid + "/pdf?printFormat=A5", "", staff);
  ASSERT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.raw.find("/MediaBox [ 0 0 419.53 595.28 ]"), std::string::npos);
  EXPECT_NE(pdf.raw.find(number), std::string::npos);  // in the file's title
  EXPECT_NE(pdf.header("Content-Disposition").find(pv["fileName"].get<std::string>()), std::string::npos);

  EXPECT_EQ(cloud->post("/payments/receipts/" + rid + "/send", {{"recipientEmail", "not an address"}}, staff).status, 400);
  auto sent = cloud->post("/payments/receipts/" + rid + "/send", {{"recipientEmail", " sunita@example.com "}}, staff);
  ASSERT_EQ(sent.status, 200) << sent.raw;
  auto after = cloud->call("GET", "/payments/receipts/" + rid + "/preview", "", staff).data()["receipt"];
  EXPECT_EQ(after["status"], "SENT");
  EXPECT_EQ(after["recipientEmail"], "sunita@example.com");
  auto mails = cloud->call("GET", "/billing-deliveries?documentType=RECEIPT&documentId=" + rid, "", owner).data();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0]["channel"], "EMAIL");

  auto wa = cloud->post("/payments/receipts/" + rid + "/send-whatsapp", json::object(), staff);
  EXPECT_EQ(wa.status, 409);
  EXPECT_EQ(wa.code(), "WHATSAPP_NOT_CONNECTED");
  EXPECT_EQ(cloud->post("/payments/pm_unknown/receipt", json::object(), owner).status, 404);
  EXPECT_EQ(cloud->call("GET", "/payments/receipts/rc_unknown/preview", "", owner).status, 404);

  // A payer's name is shown as text on the receipt's page, never as markup.
  std::string loose = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", 500}, {"payerName", "<b>Ravi & Sons</b>"}}, owner).data()["id"];
  std::string lrid = cloud->post("/payments/" + loose + "/receipt", json::object(), owner).data()["id"];
  std::string lhtml = cloud->call("GET", "/payments/receipts/" + lrid + "/preview", "", owner).data()["html"];
  EXPECT_NE(lhtml.find("&lt;b&gt;Ravi &amp; Sons&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(lhtml.find("<b>Ravi"), std::string::npos);
}

// The customer list's standing filter and its rows' money: overdue bills, active parties (billed,
// or owing an opening balance) and new ones, with what each owes.
TEST_F(Devcloud, PartyListStandingFilterAndOutstanding) {
  auto party = [&](const std::string& name, int64_t opening = 0) {
    json b = {{"displayName", name}, {"type", "CUSTOMER"}, {"stateCode", "24"}};
    if (opening) b["openingBalancePaise"] = opening;
    return cloud->post("/contacts", b, owner).data()["id"].get<std::string>();
  };
  auto billFor = [&](const std::string& cid, json extra) {
    json d = draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", 10000}}});
    d.update(extra);
    auto made = cloud->post("/invoices", d, owner);
    EXPECT_EQ(made.status, 201) << made.raw;
    auto issued = cloud->post("/invoices/" + made.data()["id"].get<std::string>() + "/issue", json::object(), owner).data();
    return std::pair{issued["id"].get<std::string>(), issued["totalPaise"].get<int64_t>()};
  };
  auto late = party("Standing Late");
  auto [lateBill, lateTotal] = billFor(late, {{"invoiceDate", "2026-04-02"}, {"dueDate", "2026-04-10"}});
  auto paying = party("Standing Paying");
  auto [payBill, payTotal] = billFor(paying, json::object());
  std::string pid = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 3000}, {"contactId", paying}}, owner).data()["id"];
  cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", payBill}, {"amountPaise", 3000}}}}}, owner);
  auto opening = party("Standing Opening", 5000);
  auto fresh = party("Standing Fresh");

  auto listed = [&](const std::string& standing) {
    auto r = cloud->call("GET", "/contacts?side=CUSTOMER&isActive=true&search=Standing" + (standing.empty() ? "" : "&standing=" + standing), "", staff);
    EXPECT_EQ(r.status, 200) << r.raw;
    std::map<std::string, std::pair<int64_t, std::string>> out;
    auto items = r.data()["items"];
    for (auto& row : items) out[row["id"]] = {row["outstandingPaise"].get<int64_t>(), row["standing"].get<std::string>()};
    EXPECT_EQ(r.data()["pagination"]["total"], out.size());
    return out;
  };
  auto all = listed("");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[late], std::pair(lateTotal, std::string("OVERDUE")));
  EXPECT_EQ(all[paying], std::pair(payTotal - 3000, std::string("ACTIVE")));
  EXPECT_EQ(all[opening], std::pair(int64_t(5000), std::string("ACTIVE")));
  EXPECT_EQ(all[fresh], std::pair(int64_t(0), std::string("NEW")));

  const std::pair<const char*, std::set<std::string>> filters[] = {
      {"OVERDUE", {late}}, {"ACTIVE", {paying, opening}}, {"NEW", {fresh}}, {"ALL", {late, paying, opening, fresh}}};
  for (auto& [standing, ids] : filters) {
    std::set<std::string> got;
    for (auto& [id, _] : listed(standing)) got.insert(id);
    EXPECT_EQ(got, ids) << standing;
  }
  EXPECT_EQ(cloud->call("GET", "/contacts?standing=LATE", "", staff).status, 400);

  // Paid off, the late bill no longer makes its party overdue.
  std::string lp = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", lateTotal}, {"contactId", late}}, owner).data()["id"];
  cloud->post("/payments/" + lp + "/allocate", {{"allocations", {{{"invoiceId", lateBill}, {"amountPaise", lateTotal}}}}}, owner);
  EXPECT_EQ(listed("OVERDUE").size(), 0u);
  EXPECT_EQ(listed("")[late], std::pair(int64_t(0), std::string("ACTIVE")));
}

// A cloud of its own: the godowns it makes would move the other tests' stock between godowns.
TEST(DevcloudGodowns, GodownsAreAddedRenamedAndMadeDefaultAndOneHoldingStockStays) {
  Cloud cloud;
  auto owner = cloud.login(OWNER);
  std::string backId = "gd_back";  // the demo shop's own godown
  auto floor = cloud.post("/godowns", {{"name", "  Shop floor "}}, owner);
  ASSERT_EQ(floor.status, 201) << floor.raw;
  EXPECT_EQ(floor.data()["name"], "Shop floor");
  EXPECT_EQ(floor.data()["isDefault"], false);
  std::string floorId = floor.data()["id"];

  struct Bad { std::string method, path, body; int status; std::string code; };
  auto refused = [&](const std::vector<Bad>& cases) {
    for (const auto& b : cases) {
      auto r = cloud.call(b.method, b.path, b.body, owner);
      EXPECT_EQ(r.status, b.status) << b.method << " " << b.path << " " << r.raw;
      EXPECT_EQ(r.code(), b.code) << b.method << " " << b.path;
    }
  };
  refused({
      {"POST", "/godowns", R"({"name":"shop FLOOR"})", 409, "GODOWN_NAME_TAKEN"},
      {"POST", "/godowns", R"({"name":"   "})", 400, "FIELD_REQUIRED"},
      {"PATCH", "/godowns/" + backId, R"({"name":"Shop floor"})", 409, "GODOWN_NAME_TAKEN"},
      {"PATCH", "/godowns/" + backId, R"({"isDefault":false})", 400, "FIELD_VALUE"},
      {"PATCH", "/godowns/gd_nope", R"({"name":"X"})", 404, "NOT_FOUND"},
  });
  EXPECT_EQ(cloud.post("/godowns", {{"name", "Cold store"}}, cloud.login(STAFF)).status, 403);

  // A new default takes the mark from the old one; the default is not removed.
  ASSERT_EQ(cloud.call("PATCH", "/godowns/" + floorId, R"({"isDefault":true})", owner).status, 200);
  refused({{"DELETE", "/godowns/" + floorId, "", 409, "GODOWN_DEFAULT"}});
  auto renamed = cloud.call("PATCH", "/godowns/" + backId, R"({"name":"Back store","isDefault":true})", owner);
  ASSERT_EQ(renamed.status, 200) << renamed.raw;
  std::map<std::string, std::pair<std::string, bool>> seen;
  auto listed = cloud.call("GET", "/godowns", "", owner).data();
  for (auto& g : listed["items"]) seen[g["id"].get<std::string>()] = {g["name"].get<std::string>(), g.value("isDefault", false)};
  EXPECT_EQ(seen[backId], std::make_pair(std::string("Back store"), true));
  EXPECT_EQ(seen[floorId], std::make_pair(std::string("Shop floor"), false));

  // Stock received into the floor keeps it; once moved on, the floor can go.
  ASSERT_EQ(cloud.post("/inventory/stock-entries", {{"direction", "IN"}, {"godownId", floorId},
                                                    {"lines", {{{"productId", "pr_tea"}, {"quantity", "2"}}}}}, owner).status, 201);
  refused({{"DELETE", "/godowns/" + floorId, "", 409, "GODOWN_HOLDS_STOCK"}});
  auto moved = cloud.post("/inventory/transfers", {{"fromGodownId", floorId}, {"toGodownId", backId},
                                                   {"lines", {{{"productId", "pr_tea"}, {"quantity", "2"}}}}}, owner);
  ASSERT_EQ(moved.status, 201) << moved.raw;
  auto gone = cloud.call("DELETE", "/godowns/" + floorId, "", owner);
  EXPECT_EQ(gone.status, 200) << gone.raw;
  auto after = cloud.call("GET", "/godowns", "", owner).data();
  for (auto& g : after["items"])
    if (g["id"] == floorId) { EXPECT_EQ(g.value("isActive", true), false); }
  EXPECT_EQ(cloud.call("PATCH", "/godowns/" + floorId, R"({"name":"Again"})", owner).status, 404);
}

// A month of stock taken in before the shop had a second godown holds no godown: it counts in the
// first godown, which stays the default once a second is added, and is moved, counted and sold from it.
TEST(DevcloudGodowns, AShopThatAddsItsSecondGodownAfterAMonthOfStockMovesCountsAndSellsIt) {
  Cloud cloud;
  auto owner = cloud.login(OWNER);
  {
    // As an older record keeps it: the one godown not marked default, and a month-old stock in without a godown.
    std::lock_guard<std::recursive_mutex> g(cloud.app().mu());
    json back = {{"id", "gd_back"}, {"name", "Back room"}, {"isActive", true}};
    cloud.app().putDoc("godowns", "biz_ganesh", back);
  }
  ASSERT_EQ(cloud.post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "10"}}}}}, owner).status, 201);
  auto onHand = [&]() {
    auto r = cloud.call("GET", "/inventory-items/by-product/pr_tea", "", owner);
    return bill::parseQtyMillis(r.data()["quantityOnHand"].get<std::string>()).value_or(-1);
  };
  int64_t before = onHand();
  ASSERT_GE(before, 10000);

  auto front = cloud.post("/godowns", {{"name", "Front shop"}}, owner);
  ASSERT_EQ(front.status, 201) << front.raw;
  std::string frontId = front.data()["id"];
  std::map<std::string, bool> isDefault;
  auto listed = cloud.call("GET", "/godowns", "", owner).data();  // kept: the loop reads into it
  for (auto& g : listed["items"]) isDefault[g["id"]] = g.value("isDefault", false);
  EXPECT_EQ(isDefault, (std::map<std::string, bool>{{"gd_back", true}, {frontId, false}}));

  auto moved = cloud.post("/inventory/transfers", {{"fromGodownId", "gd_back"}, {"toGodownId", frontId},
                                                   {"lines", {{{"productId", "pr_tea"}, {"quantity", "3"}}}}}, owner);
  ASSERT_EQ(moved.status, 201) << moved.raw;
  auto tooMuch = cloud.post("/inventory/transfers", {{"fromGodownId", frontId}, {"toGodownId", "gd_back"},
                                                     {"lines", {{{"productId", "pr_tea"}, {"quantity", "4"}}}}}, owner);
  EXPECT_EQ(tooMuch.code(), "STOCK_SHORT");

  // A count of one godown compares against what that godown holds.
  auto systemIn = [&](const std::string& godown) {
    auto opened = cloud.post("/inventory/counts", {{"scope", "GODOWN"}, {"godownId", godown}}, owner);
    EXPECT_EQ(opened.status, 201) << opened.raw;
    auto count = cloud.call("GET", "/inventory/counts/" + opened.data()["id"].get<std::string>(), "", owner).data();
    for (auto& l : count["lines"])
      if (l["productId"] == "pr_tea") return bill::parseQtyMillis(l["systemQty"].get<std::string>()).value_or(-1);
    return int64_t(-1);
  };
  EXPECT_EQ(systemIn("gd_back"), before - 3000);
  EXPECT_EQ(systemIn(frontId), 3000);

  // Sold from the default godown, the sale comes out of the stock it held without a godown.
  auto bill = cloud.post("/invoices", {{"contactId", "ct_walkin"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "2"}}}}}, owner);
  ASSERT_EQ(bill.status, 201) << bill.raw;
  auto issued = cloud.post("/invoices/" + bill.data()["id"].get<std::string>() + "/issue", {{"godownId", "gd_back"}}, owner);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  EXPECT_EQ(systemIn("gd_back"), before - 5000);
  EXPECT_EQ(onHand(), before - 2000);
}

// A paper becomes a DRAFT bill priced like any other; the party and lines are the paper's, whatever
// the extra fields say.
TEST(DevcloudSalesDocs, APaperBecomesADraftBillPricedLikeAnyOther) {
  App app(Cloud::config());
  std::ostringstream out;
  ASSERT_TRUE(loadSeed(app, DEVCLOUD_SEED_DIR "/demo.json", out).empty());
  std::lock_guard<std::recursive_mutex> g(app.mu());
  httplib::Request req;
  Ctx c(app, req, {});
  c.shopId = "biz_ganesh";
  c.userId = "us_test";
  c.role = "owner";
  std::string id;
  {
    Tx tx(app.db());
    id = makeDraftInvoiceFrom(c, "ct_pune", {{{"productId", "pr_tea"}, {"quantity", "3"}}},
                              {{"notes", "From estimate EST-7"}, {"contactId", "ct_walkin"}, {"lines", json::array()}});
    tx.commit();
  }
  auto inv = app.getShopDoc("invoices", "biz_ganesh", id);
  ASSERT_TRUE(inv);
  EXPECT_EQ((*inv)["status"], "DRAFT");
  EXPECT_TRUE((*inv)["invoiceNumber"].is_null());
  EXPECT_EQ((*inv)["contactId"], "ct_pune");
  EXPECT_EQ((*inv)["notes"], "From estimate EST-7");
  ASSERT_EQ((*inv)["lines"].size(), 1u);
  EXPECT_EQ((*inv)["igstPaise"], 2000);  // 42000 incl. 5 % from another state
  EXPECT_EQ((*inv)["totalPaise"], 42000);
  EXPECT_TRUE(app.getShopDoc("invoiceDrafts", "biz_ganesh", "dr_" + id));  // later patches price from it

  EXPECT_EQ(buyerSnapshotOf(c, "ct_mehta"), json({{"displayName", "Mehta Caterers"}, {"gstin", "24ABCPM4821E1Z4"}}));
  EXPECT_EQ(buyerSnapshotOf(c, "ct_walkin")["gstin"], nullptr);
  struct Refused { std::string contact; json lines; const char* code; };
  const Refused refused[] = {{"ct_nobody", {{{"productId", "pr_tea"}, {"quantity", "1"}}}, "CONTACT_UNKNOWN"},
                             {"ct_pune", json::array(), "LINES_EMPTY"}};
  for (auto& r : refused) {
    try {
      makeDraftInvoiceFrom(c, r.contact, r.lines);
      ADD_FAILURE() << r.code;
    } catch (const ApiFail& f) { EXPECT_EQ(f.code, r.code); }
  }
  try {
    buyerSnapshotOf(c, "ct_nobody");
    ADD_FAILURE() << "an unknown party has no snapshot";
  } catch (const ApiFail& f) { EXPECT_EQ(f.status, 422); }
}

TEST(DevcloudSalesDocs, AMoveOutsideTheTableIsAConflictWithItsCode) {
  const StatusMoves moves = {{"DRAFT", {"SENT", "CANCELLED"}}, {"SENT", {"ACCEPTED", "DECLINED", "CANCELLED"}}, {"ACCEPTED", {"CONVERTED"}}};
  struct Move { const char* from; const char* to; bool ok; };
  const Move cases[] = {{"DRAFT", "SENT", true},       {"SENT", "ACCEPTED", true},      {"ACCEPTED", "CONVERTED", true},
                        {"DRAFT", "CONVERTED", false}, {"CONVERTED", "CANCELLED", false}, {"CANCELLED", "DRAFT", false},
                        {"SENT", "SENT", false},       {"UNKNOWN", "SENT", false}};
  for (auto& m : cases) {
    try {
      checkStatusMove(moves, m.from, m.to, "ESTIMATE_STATUS");
      EXPECT_TRUE(m.ok) << m.from << " -> " << m.to;
    } catch (const ApiFail& f) {
      EXPECT_FALSE(m.ok) << m.from << " -> " << m.to;
      EXPECT_EQ(f.status, 409);
      EXPECT_EQ(f.code, "ESTIMATE_STATUS");
      EXPECT_EQ(f.extra, json({{"from", m.from}, {"to", m.to}}));
    }
  }
}

TEST_F(Devcloud, AdvancesHeldListTheShopsHeldAdvancesWithTheirVouchers) {
  {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    holdAdvance(cloud->app(), "biz_ganesh", {"pm_adv1", "Mehta Caterers", "sales-order", "so_1", "SO/7", "2026-03-05T10:00:00+05:30", 50000, "av_1", "RV/26-27/1"});
    holdAdvance(cloud->app(), "biz_ganesh", {"pm_adv2", "", "", "", "", "2026-03-06T10:00:00+05:30", 2000, "", ""});
    holdAdvance(cloud->app(), "biz_ganesh", {"pm_adv3", "Used up", "rental", "rt_1", "", "2026-03-07T10:00:00+05:30", 0, "", ""});
    holdAdvance(cloud->app(), "biz_sai", {"pm_adv4", "Other shop", "", "", "", "2026-03-08T10:00:00+05:30", 900, "av_4", "RV/4"});
    recordAdvanceRefund(cloud->app(), "biz_ganesh", "rf_1", "pm_adv1", "RF/26-27/1", "2026-03-09", 10000);
  }
  auto r = cloud->call("GET", "/billing-reports/advances-held", "", owner);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.data()["count"], 2);
  EXPECT_EQ(r.data()["totalPaise"], 52000);
  auto items = r.data()["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["paymentId"], "pm_adv2");  // newest first
  EXPECT_TRUE(items[0]["customer"].is_null());
  EXPECT_TRUE(items[0]["source"].is_null());
  EXPECT_EQ(items[1], json({{"paymentId", "pm_adv1"}, {"customer", "Mehta Caterers"}, {"source", "sales-order"}, {"sourceId", "so_1"},
                            {"reference", "SO/7"}, {"receivedAt", "2026-03-05T10:00:00+05:30"}, {"heldPaise", 50000}}));

  auto pdf = cloud->call("GET", "/advance-vouchers/av_1/pdf", "", owner);
  ASSERT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.raw.rfind("%PDF", 0), 0u);
  EXPECT_NE(pdf.header("Content-Disposition").find("RV-26-27-1.pdf"), std::string::npos);
  EXPECT_EQ(cloud->call("GET", "/advance-vouchers/av_4/pdf", "", owner).status, 404);  // another shop's voucher
  EXPECT_EQ(cloud->call("GET", "/advance-vouchers/refund/rf_none/pdf", "", owner).status, 404);
  auto refund = cloud->call("GET", "/advance-vouchers/refund/rf_1/pdf", "", owner);
  ASSERT_EQ(refund.status, 200);
  EXPECT_NE(refund.raw.find("Rs. 100.00"), std::string::npos);
}

// E-invoice and e-way bill in sample mode. Bills here are one tea line at a given price and no GST.
namespace {
json issuedBill(Cloud& cloud, const std::string& contact, int64_t pricePaise, const std::string& token) {
  json line = {{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", pricePaise}, {"gstRateBps", 0}};
  auto d = cloud.post("/invoices", {{"contactId", contact}, {"lines", {line}}}, token);
  EXPECT_EQ(d.status, 201) << d.raw;
  auto r = cloud.post("/invoices/" + d.data()["id"].get<std::string>() + "/issue", json::object(), token);
  EXPECT_EQ(r.status, 200) << r.raw;
  return r.data();
}
json rowFor(Cloud& cloud, const std::string& invoiceId, const std::string& token) {
  auto overview = cloud.call("GET", "/e-invoice", "", token).data();
  for (auto& r : overview["invoices"])
    if (r["invoiceId"] == invoiceId) return r;
  return nullptr;
}
const json ROAD = {{"distanceKm", 120}, {"transportMode", "ROAD"}, {"vehicleNumber", "gj 01 ab 1234"}};
}  // namespace

TEST_F(Devcloud, SampleIrnOncePerB2bBillFromItsSellerNumberAndYear) {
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
  EXPECT_EQ(row["ewayRequired"], true);
  EXPECT_EQ(rowFor(*cloud, b2c["id"], owner)["irnStatus"], "not_applicable");

  auto made = cloud->post("/e-invoice/" + b2b["id"].get<std::string>() + "/generate", json::object(), owner);
  ASSERT_EQ(made.status, 200) << made.raw;
  std::string irn = made.data()["irn"];
  EXPECT_EQ(irn, hex(sha256("24AAKFG5310M1ZE|INV|" + b2b["invoiceNumber"].get<std::string>() + "|" + b2b["fiscalYear"].get<std::string>())));
  EXPECT_EQ(irn.size(), 64u);
  EXPECT_EQ(made.data()["irnStatus"], "generated");
  EXPECT_EQ(made.data()["ackNumber"].get<std::string>().size(), 15u);
  EXPECT_FALSE(made.data()["cancellableUntil"].is_null());
  auto qr = made.data()["signedQr"].get<std::string>();
  ASSERT_EQ(std::count(qr.begin(), qr.end(), '.'), 2) << qr;
  auto payload = json::parse(*unbase64url(qr.substr(qr.find('.') + 1, qr.rfind('.') - qr.find('.') - 1)));
  EXPECT_EQ(payload["Irn"], irn);
  EXPECT_EQ(payload["BuyerGstin"], "24ABCPM4821E1Z4");

  EXPECT_EQ(cloud->post("/e-invoice/" + b2b["id"].get<std::string>() + "/generate", json::object(), owner).code(), "IRN_EXISTS");
  EXPECT_EQ(cloud->post("/e-invoice/" + b2c["id"].get<std::string>() + "/generate", json::object(), owner).code(), "IRN_NOT_APPLICABLE");
  auto bulk = cloud->post("/e-invoice/bulk-generate", {{"invoiceIds", {b2b["id"], b2c["id"]}}}, owner);
  EXPECT_EQ(bulk.data()["generated"], 0);
  EXPECT_EQ(bulk.data()["failed"], 2);

  // Cancelled within the day; the number is not taken again afterwards.
  std::string id = b2b["id"];
  EXPECT_EQ(cloud->post("/e-invoice/" + id + "/cancel", {{"reasonCode", 2}, {"remark", "  "}}, owner).code(), "REMARK_SHORT");
  EXPECT_EQ(cloud->post("/e-invoice/" + id + "/cancel", {{"reasonCode", 7}, {"remark", "typo"}}, owner).code(), "REASON_CODE");
  auto cancelled = cloud->post("/e-invoice/" + id + "/cancel", {{"reasonCode", 2}, {"remark", "wrong rate"}}, owner);
  ASSERT_EQ(cancelled.status, 200) << cancelled.raw;
  EXPECT_EQ(cancelled.data()["irnStatus"], "cancelled");
  EXPECT_EQ(cloud->post("/e-invoice/" + id + "/generate", json::object(), owner).code(), "IRN_EXISTS");
  EXPECT_EQ(cloud->post("/e-way-bill/" + id + "/generate", ROAD, owner).code(), "IRN_CANCELLED");

  // After 24 hours an IRN stays.
  auto late = issuedBill(*cloud, "ct_pune", 100'000, owner);
  std::string lateId = late["id"];
  ASSERT_EQ(cloud->post("/e-invoice/" + lateId + "/generate", json::object(), owner).status, 200);
  ASSERT_EQ(cloud->control({{"action", "einvoiceAge"}, {"shopId", "biz_ganesh"}, {"invoiceId", lateId}, {"hours", 24.1}}).status, 200);
  EXPECT_EQ(cloud->post("/e-invoice/" + lateId + "/cancel", {{"reasonCode", 1}, {"remark", "duplicate"}}, owner).code(), "IRN_CANCEL_WINDOW_PASSED");
  EXPECT_EQ(cloud->control({{"action", "einvoiceAge"}, {"invoiceId", lateId}, {"hours", 1}}, "wrong").status, 401);
}

TEST_F(Devcloud, EwayBillsHoldTheLimitDistanceVehicleAndTransporterRules) {
  // Bills round to the rupee: ₹50,001 is the least above the limit.
  auto big = issuedBill(*cloud, "ct_mehta", 5'000'100, owner);
  auto limit = issuedBill(*cloud, "ct_mehta", 5'000'000, owner);
  std::string id = big["id"];
  struct Case { json change; const char* code; };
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
    json body = ROAD;
    body.update(c.change);
    EXPECT_EQ(cloud->post("/e-way-bill/" + id + "/generate", body, owner).code(), c.code) << body.dump();
  }
  // Exactly ₹50,000 needs the clerk to ask for one anyway.
  EXPECT_EQ(cloud->post("/e-way-bill/" + limit["id"].get<std::string>() + "/generate", ROAD, owner).code(), "EWAY_BELOW_LIMIT");
  json asked = ROAD;
  asked["voluntary"] = true;
  EXPECT_EQ(cloud->post("/e-way-bill/" + limit["id"].get<std::string>() + "/generate", asked, owner).status, 201);
  json byTransporter = {{"distanceKm", 40}, {"transporterId", "24aafct1234k1z5"}};
  auto other = issuedBill(*cloud, "ct_walkin", 7'000'000, owner);
  auto t = cloud->post("/e-way-bill/" + other["id"].get<std::string>() + "/generate", byTransporter, owner);
  ASSERT_EQ(t.status, 201) << t.raw;
  EXPECT_TRUE(t.data()["vehicleNumber"].is_null());
  EXPECT_EQ(t.data()["transporterId"], "24AAFCT1234K1Z5");

  auto made = cloud->post("/e-way-bill/" + id + "/generate", ROAD, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto e = made.data();
  EXPECT_TRUE(std::regex_match(e["ewbNumber"].get<std::string>(), std::regex("^[1-9][0-9]{11}$"))) << e.dump();
  EXPECT_EQ(e["vehicleNumber"], "GJ01AB1234");
  EXPECT_EQ(e["status"], "ACTIVE");
  EXPECT_EQ(cloud->post("/e-way-bill/" + id + "/generate", ROAD, owner).code(), "EWAY_EXISTS");
  EXPECT_EQ(rowFor(*cloud, id, owner)["ewayBill"]["ewbNumber"], e["ewbNumber"]);

  std::string ewb = e["id"];
  auto vehicle = [&](json body) { return cloud->call("PATCH", "/e-way-bill/" + ewb + "/vehicle", dumpJson(body), owner); };
  EXPECT_EQ(vehicle({{"vehicleNumber", "MH12XY9876"}, {"fromPlace", "Surat"}, {"reasonCode", 3}}).code(), "REMARK_SHORT");
  auto moved = vehicle({{"vehicleNumber", "mh 12 xy 9876"}, {"fromPlace", "Surat"}, {"reasonCode", 1}});
  ASSERT_EQ(moved.status, 200) << moved.raw;
  EXPECT_EQ(moved.data()["vehicleNumber"], "MH12XY9876");
}

TEST_F(Devcloud, EwayBillCancelAndExtendKeepTheirWindows) {
  auto first = issuedBill(*cloud, "ct_mehta", 6'000'000, owner);
  auto second = issuedBill(*cloud, "ct_mehta", 6'000'000, owner);
  auto raise = [&](const json& bill) { return cloud->post("/e-way-bill/" + bill["id"].get<std::string>() + "/generate", ROAD, owner).data(); };
  auto age = [&](const json& bill, double hours) {
    return cloud->control({{"action", "einvoiceAge"}, {"shopId", "biz_ganesh"}, {"invoiceId", bill["id"]}, {"hours", hours}}).status;
  };
  auto one = raise(first), two = raise(second);
  const json why = {{"reasonCode", 2}, {"remark", "order cancelled"}};
  auto cancelled = cloud->post("/e-way-bill/" + one["id"].get<std::string>() + "/cancel", why, owner);
  ASSERT_EQ(cancelled.status, 200) << cancelled.raw;
  EXPECT_EQ(cancelled.data()["status"], "CANCELLED");
  EXPECT_EQ(cloud->post("/e-way-bill/" + one["id"].get<std::string>() + "/cancel", why, owner).code(), "EWAY_NOT_ACTIVE");
  // A cancelled one leaves room for a new one on the same bill.
  EXPECT_EQ(cloud->post("/e-way-bill/" + first["id"].get<std::string>() + "/generate", ROAD, owner).status, 201);

  ASSERT_EQ(age(second, 24.01), 200);
  EXPECT_EQ(cloud->post("/e-way-bill/" + two["id"].get<std::string>() + "/cancel", why, owner).code(), "EWAY_CANCEL_WINDOW_PASSED");

  // 120 km is valid to the end of the next India day: extending opens 8 hours before that.
  std::string ewb = two["id"];
  json ext = {{"fromPlace", "Vadodara"}, {"fromStateCode", "24"}, {"fromPincode", "390001"}, {"remainingDistanceKm", 250},
              {"consignmentStatus", "M"}, {"reasonCode", 5}, {"remark", "accident on the highway"}, {"vehicleNumber", "GJ05CD4321"}};
  auto expiry = [&] { return rowFor(*cloud, second["id"], owner)["ewayBill"]["validUntil"].get<std::string>(); };
  auto secondsLeft = [&] {
    std::tm tm{};
    strptime(expiry().c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    return static_cast<double>(timegm(&tm) - std::time(nullptr));
  };
  ASSERT_EQ(age(second, (secondsLeft() - 9 * 3600) / 3600.0), 200);
  EXPECT_EQ(cloud->post("/e-way-bill/" + ewb + "/extend", ext, owner).code(), "EWAY_EXTEND_WINDOW");
  ASSERT_EQ(age(second, 2), 200);
  for (auto [field, value, code] : std::initializer_list<std::tuple<const char*, json, const char*>>{
           {"fromPincode", "39000", "PINCODE"}, {"consignmentStatus", "X", "FIELD_VALUE"}, {"reasonCode", 3, "REASON_CODE"},
           {"fromStateCode", "", "STATE_CODE"}, {"vehicleNumber", "GJ", "VEHICLE_INVALID"}}) {
    json body = ext;
    body[field] = value;
    EXPECT_EQ(cloud->post("/e-way-bill/" + ewb + "/extend", body, owner).code(), code) << field;
  }
  std::string before = expiry();
  auto extended = cloud->post("/e-way-bill/" + ewb + "/extend", ext, owner);
  ASSERT_EQ(extended.status, 200) << extended.raw;
  EXPECT_GT(extended.data()["validUntil"].get<std::string>(), before);
  EXPECT_EQ(extended.data()["vehicleNumber"], "GJ05CD4321");
  EXPECT_EQ(extended.data()["extensions"], 1);
  // Past 8 hours after it ran out, no more.
  ASSERT_EQ(age(second, (secondsLeft() + 8.1 * 3600) / 3600.0), 200);
  EXPECT_EQ(cloud->post("/e-way-bill/" + ewb + "/extend", ext, owner).code(), "EWAY_EXTEND_WINDOW");
}

TEST_F(Devcloud, TheGspLoginIsNeverKept) {
  auto saved = cloud->call("PUT", "/gsp/connection", dumpJson({{"gstin", "24AAKFG5310M1ZE"}, {"username", "ganesh_api"}, {"password", "s3cret-pass"}}), owner);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.data()["connected"], false);
  EXPECT_EQ(saved.raw.find("ganesh_api"), std::string::npos);
  EXPECT_EQ(saved.raw.find("s3cret-pass"), std::string::npos);
  auto read = cloud->call("GET", "/gsp/connection", "", owner);
  EXPECT_EQ(read.data()["connected"], false);
  EXPECT_EQ(read.raw.find("ganesh_api"), std::string::npos);
  std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
  EXPECT_FALSE(cloud->app().db().oneText("SELECT id FROM docs WHERE body LIKE '%s3cret-pass%' OR body LIKE '%ganesh_api%'", {}).has_value());
}

TEST_F(Devcloud, TripSheetsTakeLiveEwayBillsAndAreReplacedOnANewVehicle) {
  auto raise = [&](int64_t price) {
    auto bill = issuedBill(*cloud, "ct_mehta", price, owner);
    return cloud->post("/e-way-bill/" + bill["id"].get<std::string>() + "/generate", ROAD, owner).data();
  };
  auto a = raise(6'000'000), b = raise(7'000'000);
  json sheet = {{"ewayBillIds", {a["id"], b["id"]}}, {"vehicleNumber", "gj 05 cd 4321"}, {"fromPlace", "Ahmedabad"}, {"fromStateCode", "24"}};
  struct Case { json change; const char* code; };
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
  EXPECT_EQ(made.data()["ewbNumbers"], json({a["ewbNumber"], b["ewbNumber"]}));
  EXPECT_EQ(made.data()["cewbNumber"].get<std::string>().size(), 10u);

  std::string id = made.data()["id"];
  json change = {{"vehicleNumber", " gj05cd 4321 "}, {"fromPlace", "Nadiad"}, {"fromStateCode", "24"}, {"reasonCode", 1}, {"remark", "axle broke"}};
  EXPECT_EQ(cloud->post("/e-way-bill/consolidated/" + id + "/regenerate", change, owner).code(), "TRIP_SAME_VEHICLE");
  change["vehicleNumber"] = "GJ07EF1111";
  auto next = cloud->post("/e-way-bill/consolidated/" + id + "/regenerate", change, owner);
  ASSERT_EQ(next.status, 201) << next.raw;
  EXPECT_NE(next.data()["cewbNumber"], made.data()["cewbNumber"]);
  auto list = cloud->call("GET", "/e-way-bill/consolidated", "", owner).data()["consolidated"];
  std::map<std::string, std::string> statusById;
  for (auto& t : list) statusById[t["id"]] = t["status"];
  EXPECT_EQ(statusById[id], "SUPERSEDED");
  EXPECT_EQ(statusById[next.data()["id"].get<std::string>()], "ACTIVE");
  EXPECT_EQ(rowFor(*cloud, a["invoiceId"], owner)["ewayBill"]["vehicleNumber"], "GJ07EF1111");
  EXPECT_EQ(cloud->post("/e-way-bill/consolidated/" + id + "/regenerate", change, owner).code(), "TRIP_NOT_ACTIVE");
}

TEST_F(Devcloud, AComboTakesItsRecipeFromItsDishesAndEveryDishHasAFoodCost) {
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
  auto recipe = [&](const std::string& d, json lines) {
    return cloud->call("PUT", "/restaurant/recipes/" + d, dumpJson({{"lines", lines}}), owner).status;
  };
  ASSERT_EQ(recipe(plain, {{{"ingredientProductId", rice}, {"quantity", "0.150"}}}), 200);
  ASSERT_EQ(recipe(tadka, {{{"ingredientProductId", dal}, {"quantity", "0.5"}}, {{"ingredientProductId", rice}, {"quantity", "0.05"}},
                           {{"ingredientProductId", ghee}, {"quantity", "0.010"}}}), 200);
  auto combo = [&](json parts) { return cloud->call("PUT", "/restaurant/combos/" + thali, dumpJson({{"parts", parts}}), owner); };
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

  std::map<std::string, json> cost;
  auto items = cloud->call("GET", "/restaurant/reports/food-cost", "", owner).data()["items"];
  for (auto& i : items) cost[i["productId"]] = i;
  // Jeera rice: 0.150 kg at Rs 80 = Rs 12 against Rs 120: 10%.
  EXPECT_EQ(cost[plain]["costPaise"], 1200);
  EXPECT_EQ(cost[plain]["foodCostBps"], 1000);
  EXPECT_EQ(cost[plain]["complete"], true);
  // Dal tadka: 0.5 kg at Rs 120.50 = Rs 60.25, plus Rs 4 of rice; the ghee has no price.
  EXPECT_EQ(cost[tadka]["costPaise"], 6425);
  EXPECT_EQ(cost[tadka]["foodCostBps"], 3213);
  EXPECT_EQ(cost[tadka]["complete"], false);
  EXPECT_EQ(cost[tadka]["missing"], json({"Thali ghee"}));
  EXPECT_TRUE(cost.count(thali));
  ASSERT_EQ(combo(json::array()).status, 200);
  EXPECT_TRUE(cloud->call("GET", "/restaurant/combos/" + thali, "", owner).data()["parts"].empty());
}

namespace {

json saleOrder(const std::string& contact, json lines, json extra = json::object()) {
  json b = {{"kind", "SALE_ORDER"}, {"contactId", contact}, {"orderDate", "2026-12-10"}, {"lines", lines}};
  b.update(extra);
  return b;
}

int paymentsOfOrder(App& app, const std::string& orderId) {
  std::lock_guard<std::recursive_mutex> g(app.mu());
  int n = 0;
  for (auto& p : app.listDocs("payments", "biz_ganesh")) n += p.value("salesOrderId", "") == orderId;
  return n;
}

}  // namespace

TEST_F(Devcloud, SaleOrderIsPricedNumberedAndStepsForwardOneAtATime) {
  auto ct = newContact("Order Customer")["id"].get<std::string>();
  json lines = {{{"productId", "pr_sugar"}, {"quantity", "2"}, {"priceIncludesTax", true}}};
  auto made = cloud->post("/sales-orders", saleOrder(ct, lines, {{"customerReference", " PO-9 "}, {"deliveryDueDate", "2026-12-12"}}), owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto o = made.data();
  EXPECT_EQ(o["status"], "draft");
  EXPECT_EQ(o["workStep"], "NEW");
  EXPECT_EQ(o["customerReference"], "PO-9");
  EXPECT_EQ(o["customerName"], "Order Customer");
  EXPECT_EQ(o["itemName"], "Sugar (loose)");
  EXPECT_EQ(o["orderNumber"].get<std::string>().rfind("SO/", 0), 0u);
  auto preview = cloud->post("/invoices/preview", {{"contactId", ct}, {"invoiceDate", "2026-12-10"}, {"lines", lines}}, owner);
  EXPECT_EQ(o["totalPaise"], preview.data()["totals"]["totalPaise"]);
  EXPECT_EQ(o["balancePaise"], o["totalPaise"]);
  std::string id = o["id"];

  struct Bad { json body; int status; const char* code; };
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
    if (status == 409) { EXPECT_EQ(r.code(), "STEP_NOT_NEXT") << step; }
  }
  EXPECT_EQ(cloud->call("GET", "/sales-orders/" + id, "", owner).data()["workStep"], "DELIVERED");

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
  auto o = cloud->post("/sales-orders", saleOrder(ct, {{{"productId", "pr_sugar"}, {"quantity", "20"}, {"priceIncludesTax", true}}}), owner).data();
  std::string id = o["id"];
  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/advance", {{"amountPaise", 50000}, {"source", "GOLD"}}, owner).code(), "FIELD_VALUE");
  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/advance", {{"amountPaise", 0}, {"source", "CASH"}}, owner).code(), "FIELD_VALUE");

  // The reply is lost after the write; the same key again answers the same payment, and there is one.
  cloud->control({{"action", "dropReplies"}, {"count", 1}, {"pathEnds", "/advance"}});
  httplib::Headers key = {{"Idempotency-Key", "advance-once-1"}};
  std::string body = dumpJson({{"amountPaise", 50000}, {"source", "UPI"}});
  EXPECT_EQ(cloud->call("POST", "/sales-orders/" + id + "/advance", body, owner, key).status, 0);
  auto again = cloud->call("POST", "/sales-orders/" + id + "/advance", body, owner, key);
  ASSERT_EQ(again.status, 201) << again.raw;
  EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(paymentsOfOrder(cloud->app(), id), 1);
  auto held = cloud->call("GET", "/sales-orders/" + id, "", owner).data();
  ASSERT_EQ(held["advances"].size(), 1u);
  EXPECT_EQ(held["advancePaise"], 50000);
  EXPECT_EQ(held["balancePaise"], held["totalPaise"].get<int64_t>() - 50000);
  EXPECT_EQ(held["advances"][0]["voucher"]["kind"], "GOODS");
  EXPECT_EQ(held["advances"][0]["voucher"]["cgstPaise"], 0);

  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/apply-advance", json::object(), owner).code(), "ORDER_NOT_BILLED");
  auto conv = cloud->post("/sales-orders/" + id + "/convert-to-invoice", json::object(), owner);
  ASSERT_EQ(conv.status, 201) << conv.raw;
  std::string inv = conv.data()["invoiceId"];
  auto bill = cloud->call("GET", "/invoices/" + inv, "", owner).data();
  EXPECT_EQ(bill["status"], "DRAFT");
  EXPECT_EQ(bill["lines"].size(), 1u);
  EXPECT_EQ(bill["advanceAppliedPaise"], 50000);
  EXPECT_EQ(bill["balanceDuePaise"], bill["totalPaise"].get<int64_t>() - 50000);
  auto billed = cloud->call("GET", "/sales-orders/" + id, "", owner).data();
  EXPECT_EQ(billed["invoiceId"], inv);
  EXPECT_EQ(billed["advances"][0]["unappliedAmountPaise"], 0);

  // Billed: nothing moves it again, and the advance is not counted twice.
  for (auto path : {"/convert-to-invoice", "/cancel"}) EXPECT_EQ(cloud->post("/sales-orders/" + id + path, json::object(), owner).code(), "ORDER_BILLED") << path;
  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/advance", {{"amountPaise", 100}, {"source", "CASH"}}, owner).code(), "ORDER_BILLED");
  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/step", {{"step", "CONFIRMED"}}, owner).code(), "ORDER_BILLED");
  EXPECT_EQ(cloud->post("/sales-orders/" + id + "/apply-advance", json::object(), owner).code(), "NOTHING_TO_APPLY");
  auto issued = cloud->post("/invoices/" + inv + "/issue", json::object(), owner);
  ASSERT_EQ(issued.status, 200) << issued.raw;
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

  ASSERT_EQ(cloud->post("/sales-orders/" + id + "/cancel", json::object(), owner).status, 200);
  struct Move { const char* method; std::string path; json body; };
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
  auto made = cloud->post("/price-lists", json{{"name", "  Whole  sale "}, {"description", " "}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string id = made.data()["id"];
  EXPECT_EQ(made.data()["name"], "Whole sale");
  EXPECT_TRUE(made.data()["description"].is_null());
  EXPECT_EQ(cloud->post("/price-lists", json{{"name", "X"}}, staff).status, 403);

  // Rate card: the brand is kept trimmed, a repeated brand in other letters and a percent past 100 are refused.
  struct Card { json body; int status; };
  const Card cards[] = {
      {{{"defaultOffBps", 10001}, {"brandOffs", json::array()}}, 400},
      {{{"defaultOffBps", 500}, {"brandOffs", {{{"brand", "Libas"}, {"offBps", 1000}}, {{"brand", " LIBAS "}, {"offBps", 10}}}}}, 400},
      {{{"defaultOffBps", 500}, {"brandOffs", {{{"brand", std::string(61, 'b')}, {"offBps", 10}}}}}, 400},
      {{{"defaultOffBps", 500}, {"brandOffs", {{{"brand", "  Libas  "}, {"offBps", 1000}}}}}, 200},
  };
  for (auto& k : cards) EXPECT_EQ(cloud->call("PUT", "/price-lists/" + id + "/rate-card", dumpJson(k.body), owner).status, k.status) << k.body.dump();

  auto items = cloud->post("/price-lists/" + id + "/items",
                           json{{"items", {{{"productId", "pr_tea"}, {"pricePaise", 13000}, {"minQuantity", 1}},
                                           {{"productId", "pr_tea"}, {"pricePaise", 12000}, {"minQuantity", 10}}}}}, owner);
  ASSERT_EQ(items.status, 201) << items.raw;
  EXPECT_EQ(items.data()["items"][0]["product"]["name"], "Assam tea 250 g");
  EXPECT_EQ(cloud->post("/price-lists/" + id + "/items", json{{"items", {{{"productId", "pr_tea"}, {"pricePaise", 1}, {"minQuantity", 0}}}}}, owner).status, 400);
  EXPECT_EQ(cloud->post("/price-lists/" + id + "/items", json{{"items", {{{"productId", "pr_nothing"}, {"pricePaise", 1}}}}}, owner).status, 422);
  auto listed = cloud->call("GET", "/price-lists?page=1&limit=100", "", staff).data()["items"];
  json mine;
  for (auto& l : listed) if (l["id"] == id) mine = l;
  EXPECT_EQ(mine["itemCount"], 2) << listed.dump();

  // The slab check takes the highest slab reached; below the first there is no price.
  auto slab = cloud->call("GET", "/price-lists/" + id + "/slab-quote?quantity=12&productId=pr_tea", "", owner).data();
  EXPECT_EQ(slab["slab"]["minQuantity"], 10);
  EXPECT_EQ(slab["amountPaise"], 144000);
  EXPECT_EQ(cloud->call("GET", "/price-lists/" + id + "/slab-quote?quantity=0&productId=pr_tea", "", owner).status, 400);
  EXPECT_TRUE(cloud->call("GET", "/price-lists/" + id + "/slab-quote?quantity=3&productId=pr_sugar", "", owner).data()["slab"].is_null());

  auto rateOf = [&](json d) {
    auto r = cloud->post("/invoices/preview", d, owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data()["lines"][0]["unitPricePaise"];
  };
  auto bill = [&](const std::string& product, const std::string& qty) { return draft("ct_walkin", {{{"productId", product}, {"quantity", qty}}}); };
  json chosen = bill("pr_tea", "10");
  chosen["priceListId"] = id;
  EXPECT_EQ(rateOf(chosen), 12000);
  chosen["lines"][0]["quantity"] = "9";
  EXPECT_EQ(rateOf(chosen), 13000);
  auto branded = cloud->post("/products", json{{"name", "Cotton T-shirt"}, {"hsnCode", "6109"}, {"unit", "PCS"}, {"sellingPricePaise", 49900},
                                              {"defaultGstRateBps", 500}, {"brand", "libas"}}, owner);
  ASSERT_EQ(branded.status, 201) << branded.raw;
  chosen["lines"][0]["productId"] = branded.data()["id"];
  EXPECT_EQ(rateOf(chosen), 44910);  // the brand's 10 % off 49900
  chosen["lines"][0]["productId"] = "pr_sugar";
  EXPECT_EQ(rateOf(chosen), 4180);  // all items 5 % off 4400
  chosen["lines"][0]["unitPricePaise"] = 4000;
  EXPECT_EQ(rateOf(chosen), 4000);  // a typed price stands

  // Festival days: 1 to 5 November, India time; the bill's day decides.
  auto fest = cloud->post("/price-lists", json{{"name", "Diwali"}}, owner).data();
  std::string fid = fest["id"];
  EXPECT_EQ(cloud->call("PATCH", "/price-lists/" + fid, R"({"festival":true,"validFrom":null,"validTo":null})", owner).status, 400);
  EXPECT_EQ(cloud->call("PATCH", "/price-lists/" + fid,
                        R"({"festival":true,"validFrom":"2026-11-05T00:00:00+05:30","validTo":"2026-11-01T23:59:59.999+05:30"})", owner).status, 400);
  ASSERT_EQ(cloud->call("PATCH", "/price-lists/" + fid,
                        R"({"festival":true,"validFrom":"2026-11-01T00:00:00+05:30","validTo":"2026-11-05T23:59:59.999+05:30"})", owner).status, 200);
  ASSERT_EQ(cloud->post("/price-lists/" + fid + "/items", json{{"items", {{{"productId", "pr_tea"}, {"pricePaise", 11111}}}}}, owner).status, 201);
  auto regular = cloud->post("/contacts", json{{"displayName", "Regular Buyer"}, {"stateCode", "24"}, {"priceListId", id}}, owner);
  ASSERT_EQ(regular.status, 201) << regular.raw;
  struct Day { const char* day; int64_t rate; };
  for (auto d : {Day{"2026-10-31", 14000}, Day{"2026-11-01", 11111}, Day{"2026-11-05", 11111}, Day{"2026-11-06", 14000}}) {
    json b = bill("pr_tea", "1");
    b["invoiceDate"] = d.day;
    EXPECT_EQ(rateOf(b), d.rate) << d.day;
    b["priceListId"] = id;
    EXPECT_EQ(rateOf(b), 13000) << d.day;  // a list picked on the bill beats the festival
    b.erase("priceListId");
    b["contactId"] = regular.data()["id"];
    EXPECT_EQ(rateOf(b), 13000) << d.day;  // so does the customer's own list
  }

  // Archived: writes refused, restore brings it back, and a bill naming it takes the own price.
  ASSERT_EQ(cloud->call("DELETE", "/price-lists/" + fid, "", owner).status, 200);
  json during = bill("pr_tea", "1");
  during["invoiceDate"] = "2026-11-02";
  EXPECT_EQ(rateOf(during), 14000);
  EXPECT_EQ(cloud->call("PUT", "/price-lists/" + fid + "/rate-card", R"({"defaultOffBps":1,"brandOffs":[]})", owner).status, 409);
  EXPECT_EQ(cloud->post("/price-lists/" + fid + "/restore", json::object(), owner).data()["isActive"], true);
  ASSERT_EQ(cloud->call("DELETE", "/price-lists/" + fid, "", owner).status, 200);
  chosen["priceListId"] = fid;
  chosen["lines"][0].erase("unitPricePaise");
  EXPECT_EQ(rateOf(chosen), 4400);
  ASSERT_EQ(cloud->call("DELETE", "/price-lists/" + id, "", owner).status, 200);
}

// ---- delivery challans ----------------------------------------------------------------------------

class Challans : public Devcloud {
 protected:
  // The demo shop's atta on hand, as a number (tests in this suite share the one shop).
  static double atta() {
    auto r = cloud->call("GET", "/inventory-items/by-product/pr_atta", "", owner);
    return std::stod(r.data().value("quantityOnHand", "nan"));
  }
  static Reply act(const std::string& id, const std::string& step, const json& body = json::object()) {
    return cloud->post("/delivery-challans/" + id + "/" + step, body, owner);
  }
  static json make(const std::string& reason, const std::string& qty = "10") {
    auto r = cloud->post("/delivery-challans", {{"contactId", "ct_mehta"}, {"reason", reason}, {"lines", {{{"productId", "pr_atta"}, {"quantity", qty}}}}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
};

TEST_F(Challans, ADraftIsCheckedChangedAndListedByStatus) {
  struct Case { json body; int status; const char* code; };
  const json line = {{{"productId", "pr_atta"}, {"quantity", "2"}}};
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
  auto made = cloud->post("/delivery-challans", {{"contactId", "ct_mehta"}, {"vehicleNumber", " gj01ab1234 "}, {"lines", line}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto d = made.data();
  EXPECT_EQ(d["status"], "DRAFT");
  EXPECT_TRUE(d["challanNumber"].is_null());
  EXPECT_EQ(d["reason"], "SUPPLY_ON_APPROVAL");
  EXPECT_EQ(d["vehicleNumber"], "GJ01AB1234");
  EXPECT_EQ(d["buyerSnapshot"]["displayName"], "Mehta Caterers");
  EXPECT_EQ(d["lines"][0]["sourceName"], "Whole wheat atta 5 kg");
  auto id = d["id"].get<std::string>();
  auto changed = cloud->call("PATCH", "/delivery-challans/" + id, dumpJson({{"reason", "JOB_WORK"}, {"notes", "Urgent"}}), owner);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_EQ(changed.data()["reason"], "JOB_WORK");
  EXPECT_EQ(changed.data()["lines"].size(), 1u);  // lines not sent stay

  auto other = make("OTHER")["id"].get<std::string>();
  ASSERT_EQ(act(other, "dispatch").status, 200);
  auto count = [&](const std::string& q) {
    auto r = cloud->call("GET", "/delivery-challans?page=1&limit=20" + q, "", owner);
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data()["items"].size();
  };
  EXPECT_EQ(count(""), 2u);
  EXPECT_EQ(count("&status=DRAFT"), 1u);
  EXPECT_EQ(count("&status=DISPATCHED"), 1u);
  EXPECT_EQ(count("&status=CANCELLED"), 0u);
  EXPECT_EQ(cloud->call("GET", "/delivery-challans?status=SENT", "", owner).status, 400);
  // A dispatched challan is no longer changed.
  auto late = cloud->call("PATCH", "/delivery-challans/" + other, dumpJson({{"notes", "x"}}), owner);
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.code(), "CHALLAN_NOT_DRAFT");
}

TEST_F(Challans, DispatchNumbersAndTakesStockCancelPutsBackWhatIsOut) {
  const double start = atta();
  auto a = make("EXHIBITION", "10")["id"].get<std::string>();
  EXPECT_EQ(atta(), start);  // a draft moves nothing
  auto sent = act(a, "dispatch");
  ASSERT_EQ(sent.status, 200) << sent.raw;
  EXPECT_EQ(sent.data()["status"], "DISPATCHED");
  EXPECT_EQ(sent.data()["challanNumber"].get<std::string>().rfind("DC/", 0), 0u);
  EXPECT_TRUE(sent.data()["dispatchedAt"].is_string());
  EXPECT_EQ(atta(), start - 10);
  auto again = act(a, "dispatch");
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.code(), "CHALLAN_NOT_DRAFT");
  auto b = make("EXHIBITION", "1")["id"].get<std::string>();
  ASSERT_EQ(act(b, "dispatch").status, 200);
  EXPECT_NE(cloud->call("GET", "/delivery-challans/" + b, "", owner).data()["challanNumber"], sent.data()["challanNumber"]);

  auto lineId = sent.data()["lines"][0]["id"].get<std::string>();
  ASSERT_EQ(act(a, "receive-back", {{"lines", {{{"id", lineId}, {"quantity", "3"}}}}}).status, 200);
  EXPECT_EQ(atta(), start - 11 + 3);
  EXPECT_EQ(act(a, "cancel", {{"reason", "ab"}}).status, 400);
  auto cancelled = act(a, "cancel", {{"reason", "Exhibition called off"}});
  ASSERT_EQ(cancelled.status, 200) << cancelled.raw;
  EXPECT_EQ(cancelled.data()["cancelReason"], "Exhibition called off");
  EXPECT_EQ(atta(), start - 1);  // the 7 still out came back, the 3 already back are not counted twice
  struct Case { const char* step; const char* code; };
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
  auto sale = make("LINE_SALE")["id"].get<std::string>();
  ASSERT_EQ(act(sale, "dispatch").status, 200);
  auto refused = act(sale, "receive-back");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.code(), "CHALLAN_NOT_RETURNABLE");
  auto draft = make("JOB_WORK")["id"].get<std::string>();
  EXPECT_EQ(act(draft, "receive-back").code(), "CHALLAN_NOT_DISPATCHED");

  auto d = make("JOB_WORK", "10");
  auto id = d["id"].get<std::string>();
  auto line = d["lines"][0]["id"].get<std::string>();
  ASSERT_EQ(act(id, "dispatch").status, 200);
  struct Case { json lines; int status; const char* code; };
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
  EXPECT_EQ(atta(), start - 10 - 10 + 4);  // the line sale stays out
  EXPECT_EQ(act(id, "receive-back", {{"lines", {{{"id", line}, {"quantity", "7"}}}}}).code(), "RETURN_TOO_MANY");
  auto rest = act(id, "receive-back");  // no quantities: all that is still out
  ASSERT_EQ(rest.status, 200) << rest.raw;
  EXPECT_EQ(rest.data()["lines"][0]["returnedQuantity"], "10");
  EXPECT_EQ(atta(), start - 10);
  EXPECT_EQ(act(id, "receive-back").code(), "CHALLAN_RECEIVED_BACK");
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
  EXPECT_GT(inv.value("totalPaise", 0), 0);
  EXPECT_EQ(cloud->call("GET", "/delivery-challans/" + id, "", owner).data()["invoice"]["id"], invoiceId);

  for (auto step : {"convert-to-invoice", "receive-back", "cancel"}) {
    auto r = act(id, step, {{"reason", "Changed our mind"}});
    EXPECT_EQ(r.status, 409) << step;
    EXPECT_EQ(r.code(), "CHALLAN_CONVERTED") << step;
  }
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
  auto read = [&] { return cloud.call("GET", "/business-preferences", "", owner).data()["itemBarcodeAnswer"]; };
  EXPECT_TRUE(read().is_null());
  for (bool v : {false, true}) {
    ASSERT_EQ(cloud.call("PUT", "/business-preferences", dumpJson(json{{"itemBarcodeEnabled", v}}), owner).status, 200);
    EXPECT_EQ(read(), v);
  }
  EXPECT_EQ(cloud.call("PUT", "/business-preferences", R"({"itemBarcodeEnabled":"yes"})", owner).status, 400);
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
  ASSERT_EQ(cloud.post("/inventory/stock-entries", {{"direction", "IN"}, {"lines", {{{"productId", pid}, {"quantity", "2"},
                                                                                        {"serials", {"IMEI-A1", "IMEI-B2"}}}}}}, owner).status, 201);
  auto shelf = [&] {
    std::vector<std::string> out;
    auto units = cloud.call("GET", "/inventory/serials?productId=" + pid, "", owner).data();
    for (auto& u : units["items"]) out.push_back(u["serialNo"]);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(shelf(), (std::vector<std::string>{"IMEI-A1", "IMEI-B2"}));
  auto sell = [&](const std::string& serial) {
    auto d = cloud.post("/invoices", {{"contactId", "ct_walkin"}, {"lines", {{{"productId", pid}, {"quantity", "1"}, {"serialNumbers", {serial}}}}}}, owner);
    EXPECT_EQ(d.status, 201) << d.raw;
    std::string id = d.data()["id"];
    return std::make_pair(id, cloud.call("POST", "/invoices/" + id + "/issue", "{}", owner));
  };
  auto [first, issued] = sell("imei-a1");
  ASSERT_EQ(issued.status, 200) << issued.raw;
  EXPECT_EQ(shelf(), (std::vector<std::string>{"IMEI-B2"}));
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
  EXPECT_EQ(cloud.call("POST", "/invoices/" + second + "/issue", "{}", owner).status, 200);
  EXPECT_EQ(shelf(), (std::vector<std::string>{"IMEI-B2"}));
}

// A paid bill of 3 colas and 2 teas comes back in two notes: the first takes one cola and its
// third of the cola's GST, the second everything left, and together they credit the bill's tax,
// cess and total to the paisa. Nothing comes back beyond what was sold, and what was paid is
// handed back once, in cash or as store credit.
TEST_F(Devcloud, CreditNotesTakeBackWhatWasSoldInItsShare) {
  auto onHand = [](const std::string& pid) {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    auto row = cloud->app().getShopDoc("inventory", "biz_ganesh", "inv_" + pid);
    return row ? row->value("onHandMillis", int64_t(0)) : int64_t(0);
  };
  std::string cid = newContact("Return Rekha")["id"];
  auto inv = cloud->post("/invoices", draft(cid, {{{"productId", "pr_cola"}, {"quantity", "3"}, {"unitPricePaise", 4050}},
                                                  {{"productId", "pr_tea"}, {"quantity", "2"}}}), owner).data();
  std::string iid = inv["id"];
  EXPECT_EQ(cloud->post("/credit-notes", {{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "1"}}}}},
                        owner).code(), "INVOICE_NOT_ISSUED");
  inv = cloud->post("/invoices/" + iid + "/issue", json::object(), owner).data();
  ASSERT_NE(inv["roundOffPaise"], 0) << "the bill should carry a round-off to share";
  std::string pid = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", inv["totalPaise"]}, {"contactId", cid}}, owner).data()["id"];
  ASSERT_EQ(cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", iid}, {"amountPaise", inv["totalPaise"]}}}}}, owner).status, 200);
  auto cola = inv["lines"][0];
  int64_t colaBefore = onHand("pr_cola"), teaBefore = onHand("pr_tea");

  auto made = cloud->post("/credit-notes", {{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "1"}}}}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  auto note = made.data();
  std::string nid = note["id"];
  EXPECT_EQ(note["status"], "DRAFT");
  EXPECT_TRUE(note["creditNoteNumber"].is_null());
  EXPECT_EQ(note["buyerSnapshot"]["displayName"], "Return Rekha");
  int64_t colaTax = cola["taxPaise"];
  EXPECT_EQ(note["totalTaxPaise"], bill::divRound(colaTax, 3));
  EXPECT_EQ(note["lines"][0]["taxableAmountPaise"], bill::divRound(cola["taxableAmountPaise"].get<int64_t>(), 3));
  EXPECT_EQ(note["cgstPaise"].get<int64_t>() + note["sgstPaise"].get<int64_t>(), note["totalTaxPaise"]);

  // Refusals, each writing nothing.
  struct Bad { json body; int status; const char* code; };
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
  EXPECT_EQ(cloud->call("GET", "/credit-notes?status=DRAFT", "", owner).data()["items"].size(), 1u);
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "CASH"}}, owner).code(), "NOTE_NOT_ISSUED");

  auto issued = cloud->post("/credit-notes/" + nid + "/issue", json::object(), owner);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  note = issued.data();
  EXPECT_EQ(note["status"], "ISSUED");
  EXPECT_EQ(note["creditNoteNumber"].get<std::string>().rfind("CN/", 0), 0u);
  EXPECT_TRUE(note["editLock"]["editable"].get<bool>());  // until it is paid back
  EXPECT_EQ(onHand("pr_cola"), colaBefore + 1000);
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/issue", json::object(), owner).code(), "NOTE_NOT_DRAFT");
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/cancel", json::object(), owner).code(), "NOTE_NOT_DRAFT");
  // The bill was paid in full, so the whole credit is owed back, handed back once.
  auto state = cloud->call("GET", "/credit-notes/" + nid + "/pay-back", "", owner).data();
  EXPECT_EQ(state["owedPaise"], note["totalPaise"]);
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "GOLD"}}, owner).code(), "FIELD_VALUE");
  auto paid = cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "CASH"}}, owner);
  ASSERT_EQ(paid.status, 200) << paid.raw;
  EXPECT_EQ(paid.data()["paidBackPaise"], note["totalPaise"]);
  EXPECT_EQ(paid.data()["owedPaise"], 0);
  EXPECT_EQ(cloud->post("/credit-notes/" + nid + "/pay-back", {{"source", "UPI"}}, owner).code(), "ALREADY_PAID_BACK");
  EXPECT_EQ(cloud->post("/store-credit/credit-notes/" + nid + "/keep", json::object(), owner).code(), "ALREADY_PAID_BACK");
  EXPECT_FALSE(cloud->call("GET", "/credit-notes/" + nid, "", owner).data()["editLock"]["editable"].get<bool>());

  // Everything left comes back: the two notes add up to the bill exactly.
  auto rest = cloud->post("/credit-notes", {{"originalInvoiceId", iid}, {"reason", "Not wanted"},
                                            {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"quantity", "2"}}, {{"originalInvoiceLineId", "ln_2"}, {"quantity", "2"}}}}}, owner);
  ASSERT_EQ(rest.status, 201) << rest.raw;
  std::string rid = rest.data()["id"];
  auto second = cloud->post("/credit-notes/" + rid + "/issue", json::object(), owner).data();
  for (auto k : {"totalTaxPaise", "taxableAmountPaise", "roundOffPaise", "totalPaise", "cgstPaise", "sgstPaise"})
    EXPECT_EQ(note[k].get<int64_t>() + second[k].get<int64_t>(), inv[k].get<int64_t>()) << k;
  EXPECT_EQ(onHand("pr_cola"), colaBefore + 3000);
  EXPECT_EQ(onHand("pr_tea"), teaBefore + 2000);
  auto again = cloud->post("/credit-notes", {{"originalInvoiceId", iid}, {"reason", "Damaged"}, {"lines", {{{"originalInvoiceLineId", "ln_2"}, {"quantity", "1"}}}}}, owner);
  EXPECT_EQ(again.code(), "RETURN_OVER_SOLD");
  // Kept as store credit: a payment on account of the customer, once.
  auto kept = cloud->post("/store-credit/credit-notes/" + rid + "/keep", json::object(), owner);
  ASSERT_EQ(kept.status, 200) << kept.raw;
  EXPECT_EQ(kept.data()["way"], "NEXT");
  auto credit = cloud->call("GET", "/store-credit/customers/" + cid, "", owner).data();
  EXPECT_EQ(credit["balancePaise"], second["totalPaise"]);
  ASSERT_EQ(credit["vouchers"].size(), 1u);
  // The customer's statement: paid in full, the first note handed back in cash, the second held for them.
  auto ledger = cloud->call("GET", "/contacts/" + cid + "/ledger", "", owner).data();
  EXPECT_EQ(ledger["closingBalancePaise"], -second["totalPaise"].get<int64_t>());
  EXPECT_EQ(ledger["duesPaise"], 0);
  EXPECT_EQ(ledger["advancesHeldPaise"], second["totalPaise"]);
  std::vector<std::string> kinds;
  for (auto& l : ledger["lines"]) kinds.push_back(l["voucherType"]);
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::string>{"CREDIT_NOTE", "CREDIT_NOTE", "CREDIT_NOTE_REFUND", "INVOICE", "PAYMENT_IN"}));
  EXPECT_EQ(cloud->post("/credit-notes/" + rid + "/pay-back", {{"source", "CASH"}}, owner).code(), "ALREADY_PAID_BACK");
  EXPECT_EQ(cloud->call("GET", "/credit-notes?status=ISSUED", "", owner).data()["items"].size(), 2u);
}

// On a bill not paid in full the credit first comes off what it owes; only the rest is owed back,
// never more than was paid. A cancelled draft takes nothing; a service is credited by an amount.
TEST_F(Devcloud, CreditNotesComeOffWhatTheBillOwesFirst) {
  std::string cid = newContact("Credit Chirag")["id"];
  auto billOf = [&](json lines) {
    auto d = cloud->post("/invoices", draft(cid, lines), owner).data();
    return cloud->post("/invoices/" + d["id"].get<std::string>() + "/issue", json::object(), owner).data();
  };
  auto inv = billOf({{{"productId", "pr_tea"}, {"quantity", "2"}}});  // Rs 280
  std::string iid = inv["id"];
  std::string pid = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 10000}, {"contactId", cid}}, owner).data()["id"];
  cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", iid}, {"amountPaise", 10000}}}}}, owner);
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
  EXPECT_EQ(a["owedPaise"], 0);
  EXPECT_EQ(cloud->call("GET", "/invoices/" + iid, "", owner).data()["balanceDuePaise"], 4000);
  EXPECT_EQ(cloud->post("/credit-notes/" + one + "/pay-back", {{"source", "CASH"}}, owner).code(), "NOTHING_OWED");
  auto two = note("1");  // Rs 140 against Rs 40 owed: Rs 100 paid comes back
  auto b = cloud->post("/credit-notes/" + two + "/issue", json::object(), owner).data();
  EXPECT_EQ(b["owedPaise"], 10000);
  EXPECT_EQ(cloud->call("GET", "/invoices/" + iid, "", owner).data()["balanceDuePaise"], 0);
  // The payment is cancelled after the note: nothing was paid, so nothing can be handed back.
  cloud->post("/payments/" + pid + "/cancel", {{"reason", "Bounced"}}, owner);
  EXPECT_EQ(cloud->post("/credit-notes/" + two + "/pay-back", {{"source", "BANK"}}, owner).code(), "OVER_PAID");
  EXPECT_EQ(cloud->call("GET", "/invoices/" + iid, "", owner).data()["balanceDuePaise"], 0);
  auto ledger = cloud->call("GET", "/contacts/" + cid + "/ledger", "", owner).data();
  EXPECT_EQ(ledger["closingBalancePaise"], 0);
  EXPECT_EQ(ledger["duesPaise"], 0);

  // A service credited by an amount: its quantity follows the amount, its GST the same share.
  auto svc = cloud->post("/service-items", {{"name", "Home delivery"}, {"sacCode", "996812"}, {"sellingPricePaise", 10000}, {"defaultGstRateBps", 1800}}, owner);
  ASSERT_EQ(svc.status, 201) << svc.raw;
  auto sbill = billOf({{{"serviceItemId", svc.data()["id"]}, {"quantity", "3"}}});
  int64_t lineTotal = sbill["lines"][0]["lineTotalPaise"];
  auto byAmount = cloud->post("/credit-notes", {{"originalInvoiceId", sbill["id"]}, {"reason", "Late"},
                                                {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"amountPaise", lineTotal / 2}}}}}, owner);
  ASSERT_EQ(byAmount.status, 201) << byAmount.raw;
  EXPECT_EQ(byAmount.data()["lines"][0]["quantity"], "1.5");
  EXPECT_EQ(byAmount.data()["totalTaxPaise"], bill::divRound(sbill["lines"][0]["taxPaise"].get<int64_t>(), 2));
  EXPECT_EQ(cloud->post("/credit-notes", {{"originalInvoiceId", sbill["id"]}, {"reason", "Late"},
                                          {"lines", {{{"originalInvoiceLineId", "ln_1"}, {"amountPaise", lineTotal / 2 + 1}}}}}, owner).code(), "RETURN_OVER_SOLD");
}

// An offer runs DRAFT -> SENT (numbered then) -> ACCEPTED -> CONVERTED, once, into a DRAFT bill
// priced from the same lines; every other move is a conflict with its code.
TEST_F(Devcloud, EstimatesAreNumberedOnSendAndBecomeOneDraftBill) {
  json lines = {{{"productId", "pr_tea"}, {"quantity", "3"}}, {{"productId", "pr_sugar"}, {"quantity", "1.25"}, {"discountBps", 500}}};
  auto made = cloud->post("/estimates", {{"kind", "ESTIMATE"}, {"contactId", "ct_mehta"}, {"estimateDate", "2026-03-10"},
                                          {"validUntil", "2026-03-25"}, {"lines", lines}, {"notes", "  "}, {"terms", "Valid for 15 days."}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  json e = made.data();
  std::string id = e["id"];
  EXPECT_EQ(e["status"], "DRAFT");
  EXPECT_TRUE(e["estimateNumber"].is_null());
  EXPECT_TRUE(e["notes"].is_null());
  EXPECT_EQ(e["buyerSnapshot"], json({{"displayName", "Mehta Caterers"}, {"gstin", "24ABCPM4821E1Z4"}}));
  EXPECT_FALSE(e.contains("draft"));
  ASSERT_EQ(e["lines"].size(), 2u);
  EXPECT_GT(e["totalPaise"].get<int64_t>(), 0);
  EXPECT_EQ(e["totalPaise"].get<int64_t>(),
            e["taxableAmountPaise"].get<int64_t>() + e["totalTaxPaise"].get<int64_t>() + e["cessPaise"].get<int64_t>() + e["roundOffPaise"].get<int64_t>());

  auto move = [&](const std::string& action) { return cloud->post("/estimates/" + id + "/" + action, json::object(), owner); };
  EXPECT_EQ(move("accept").code(), "ESTIMATE_STATUS");  // a draft is sent first
  EXPECT_EQ(move("convert-to-invoice").code(), "ESTIMATE_STATUS");
  auto sent = move("send");
  ASSERT_EQ(sent.status, 200) << sent.raw;
  EXPECT_EQ(sent.data()["estimateNumber"], "EST/2025-26/0001");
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
  EXPECT_EQ(bill["notes"], "Two trips");
  EXPECT_EQ(bill["lines"].size(), 2u);
  for (auto k : {"taxableAmountPaise", "totalTaxPaise", "cgstPaise", "sgstPaise", "igstPaise", "totalPaise"}) EXPECT_EQ(bill[k], e[k]) << k;
  auto after = cloud->call("GET", "/estimates/" + id, "", owner).data();
  EXPECT_EQ(after["status"], "CONVERTED");
  EXPECT_EQ(after["convertedInvoiceId"], invoiceId);

  auto twice = move("convert-to-invoice");
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(twice.code(), "ESTIMATE_ALREADY_CONVERTED");
  EXPECT_EQ(cloud->call("PATCH", "/estimates/" + id, R"({"notes":"x"})", owner).code(), "ESTIMATE_LOCKED");
  EXPECT_EQ(move("cancel").code(), "ESTIMATE_STATUS");

  auto repeat = move("repeat");
  ASSERT_EQ(repeat.status, 201) << repeat.raw;
  EXPECT_EQ(repeat.data()["status"], "DRAFT");
  EXPECT_EQ(repeat.data()["kind"], "ESTIMATE");
  EXPECT_TRUE(repeat.data()["estimateNumber"].is_null());
  EXPECT_EQ(repeat.data()["lines"].size(), 2u);
}

TEST_F(Devcloud, EstimateMovesListsAndRefusals) {
  json lines = {{{"productId", "pr_tea"}, {"quantity", "1"}}};
  auto make = [&](const std::string& kind) {
    auto r = cloud->post("/estimates", {{"kind", kind}, {"contactId", "ct_pune"}, {"estimateDate", "2026-03-10"}, {"lines", lines}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"].get<std::string>();
  };
  struct Path { std::vector<const char*> moves; const char* status; const char* refused; };
  const Path paths[] = {{{"cancel"}, "CANCELLED", "send"},
                        {{"send", "decline"}, "DECLINED", "convert-to-invoice"},
                        {{"send", "decline"}, "DECLINED", "cancel"},
                        {{"send", "cancel"}, "CANCELLED", "repeat"},
                        {{"send", "accept"}, "ACCEPTED", "cancel"}};
  for (auto& p : paths) {
    std::string id = make("QUOTATION");
    for (auto m : p.moves) ASSERT_EQ(cloud->post("/estimates/" + id + "/" + m, json::object(), owner).status, 200) << m;
    EXPECT_EQ(cloud->call("GET", "/estimates/" + id, "", owner).data()["status"], p.status);
    auto r = cloud->post("/estimates/" + id + "/" + p.refused, json::object(), owner);
    EXPECT_EQ(r.status, 409) << p.status << " " << p.refused;
    EXPECT_EQ(r.code(), "ESTIMATE_STATUS");
  }
  std::string proforma = make("PROFORMA");
  ASSERT_EQ(cloud->post("/estimates/" + proforma + "/send", json::object(), owner).status, 200);
  EXPECT_EQ(cloud->call("GET", "/estimates/" + proforma, "", owner).data()["estimateNumber"], "PF/2025-26/0001");
  std::string q = make("QUOTATION");
  ASSERT_EQ(cloud->post("/estimates/" + q + "/send", json::object(), owner).status, 200);
  EXPECT_EQ(cloud->call("GET", "/estimates/" + q, "", owner).data()["estimateNumber"], "QT/2025-26/0005");  // after the four sent above

  auto page = [&](const std::string& query) { return cloud->call("GET", "/estimates?page=1&limit=20" + query, "", owner).data(); };
  EXPECT_EQ(page("&kind=QUOTATION")["pagination"]["total"], 6);
  EXPECT_EQ(page("&status=CANCELLED&kind=QUOTATION")["pagination"]["total"], 2);
  EXPECT_EQ(page("&status=SENT&kind=QUOTATION")["pagination"]["total"], 1);
  EXPECT_EQ(page("&status=SENT&kind=PROFORMA")["items"][0]["id"], proforma);
  EXPECT_EQ(page("&kind=PROFORMA")["pagination"]["total"], 1);

  struct Bad { json body; int status; const char* code; };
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
