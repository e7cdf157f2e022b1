// Tests of the stand-in cloud over real HTTP on a free loopback port, one server per suite.
#include "server_testkit.h"
#include <chrono>
#include <ctime>

using namespace dc;
using namespace dc_test;

// The suite's tests share one cloud and its data, so a test that writes compares the contact count
// before and after instead of expecting a fixed number. This test pins the reply shape the others
// rely on: success, data, error and a machine-readable code.
TEST_F(Devcloud, EnvelopeAndBadInput) {
  auto h = cloud->call("GET", "/health");
  EXPECT_EQ(h.status, 200);
  EXPECT_EQ(h.body["success"], true);
  EXPECT_EQ(cloud->call("GET", "/health").status, 200);  // the probe under the API base

  // Sent with a good token, so the 404 speaks of the path and not of a missing sign-in.
  auto missing = cloud->call("GET", "/no/such/thing", "", owner);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body["success"], false);
  EXPECT_EQ(missing.code(), "NOT_FOUND");
  // contains() is also true for a key whose value is null, so a refusal must still carry both
  // keys, whatever they hold.
  EXPECT_TRUE(missing.body.contains("data") && missing.body.contains("error"));

  // The body is raw text, because the first row is not JSON at all and could not be held as a json
  // value.
  struct Case { const char* body; int status; const char* code; };
  // The rows go from coarse to fine: unreadable text, a body that is not an object, a missing
  // field, a wrong type, then wrong values. The last two carry a good displayName, so the value
  // under test is the reason for the refusal.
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
    // value() falls back to the empty text only when the key is missing, and then this check
    // fails. A null error makes it throw, which fails the test too, so a refusal needs a readable
    // message as well as a code.
    EXPECT_FALSE(r.body.value("error", "").empty()) << c.body;
  }
  EXPECT_EQ(contactCount(), before);  // nothing written by a refused request

  // A missing token and one that has the three-part shape but does not verify get the same status.
  EXPECT_EQ(cloud->call("GET", "/contacts").status, 401);
  EXPECT_EQ(cloud->call("GET", "/contacts", "", "forged.token.here").status, 401);
}

// pr%5Ftea is pr_tea once decoded, so escapes inside a segment work. %2F is a slash: if the path
// were decoded before it is split, the third call would reach the same endpoint as the second and
// answer 200.
TEST_F(Devcloud, AnEncodedSlashStaysInsideItsSegment) {
  EXPECT_EQ(cloud->call("GET", "/products/pr%5Ftea", "", owner).status, 200);  // segments are decoded after the split
  EXPECT_EQ(cloud->call("GET", "/inventory/batches", "", owner).status, 200);
  auto slashed = cloud->call("GET", "/inventory%2Fbatches", "", owner);  // one segment: no such endpoint
  EXPECT_EQ(slashed.status, 404);
  EXPECT_EQ(slashed.code(), "NOT_FOUND");
}

// The owner belongs to both shops, yet the token is for one of them. The shop in the token decides
// what exists, so the other shop's ids are answered as unknown (404) and not as forbidden.
TEST_F(Devcloud, IdsOfAnotherShopAreUnknown) {
  auto other = cloud->call("GET", "/products/pr_sai_poha", "", owner);
  EXPECT_EQ(other.status, 404);
  // In these nested braces the inner pairs become one object and the outer pair of braces the
  // array of lines, here a single line. Quantities travel as decimal text, not as numbers.
  auto r = cloud->post("/invoices", draft("ct_walkin", {{{"productId", "pr_sai_poha"}, {"quantity", "1"}}}), owner);
  EXPECT_EQ(r.status, 422);
  EXPECT_EQ(r.code(), "PRODUCT_UNKNOWN");
  // The two drafts mix one foreign id with one of the shop's own, first the product and then the
  // contact, so each code has a single cause.
  auto c = cloud->post("/invoices", draft("ct_sai_walkin", {{{"productId", "pr_tea"}, {"quantity", "1"}}}), owner);
  EXPECT_EQ(c.code(), "CONTACT_UNKNOWN");
}

TEST_F(Devcloud, CorsForTheInterfaceOrigins) {
  // A browser sends this preflight without the Authorization header, so it has to be answered with
  // no token. That is why the call below passes an empty one.
  httplib::Headers pre = {{"Origin", "http://127.0.0.1:5173"}, {"Access-Control-Request-Method", "POST"},
                          {"Access-Control-Request-Headers", "authorization,idempotency-key,x-base-version"}};
  auto r = cloud->call("OPTIONS", "/invoices", "", "", pre);
  EXPECT_EQ(r.status, 204);
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "http://127.0.0.1:5173");
  // The browser holds back the real request if a header it wants to send is not allowed here.
  // find() is case-sensitive, so the reply must spell the names exactly as in this list.
  for (auto h : {"Idempotency-Key", "X-Device-Id", "X-Edit-Reason", "X-Base-Version", "X-Step-Up", "X-Ask-Risk", "If-None-Match"})
    EXPECT_NE(r.header("Access-Control-Allow-Headers").find(h), std::string::npos) << h;

  auto got = cloud->call("GET", "/contacts", "", owner, {{"Origin", "http://localhost:4173"}});
  EXPECT_EQ(got.header("Access-Control-Allow-Origin"), "http://localhost:4173");
  // Sending the header is not enough: a page's script can read it across origins only when it is
  // listed as exposed. Hence one check for the list and one for the value.
  EXPECT_NE(got.header("Access-Control-Expose-Headers").find("x-ratelimit-remaining"), std::string::npos);
  EXPECT_FALSE(got.header("x-ratelimit-remaining").empty());

  // The rows differ in one respect each: another scheme, a foreign host, a host that merely begins
  // with the loopback address and would pass a prefix match, and the text browsers send for an
  // opaque origin. Without the allow header the browser keeps the reply from the page.
  for (auto bad : {"https://127.0.0.1:5173", "http://evil.example", "http://127.0.0.1.evil.example", "null"}) {
    auto x = cloud->call("GET", "/health", "", "", {{"Origin", bad}});
    EXPECT_EQ(x.header("Access-Control-Allow-Origin"), "") << bad;
  }
}

// Two chains of refresh tokens are followed: r1 to r2, ended by showing r1 again, and r3 to r4,
// which changes shop on the way and is ended by logout.
TEST_F(Devcloud, PasswordRefreshRotationAndLogout) {
  auto bad = cloud->post("/auth/login/password", {{"identifier", OWNER}, {"password", "wrong"}});
  auto nobody = cloud->post("/auth/login/password", {{"identifier", "nobody@x.example"}, {"password", "wrong"}});
  EXPECT_EQ(bad.status, 401);
  EXPECT_EQ(nobody.status, 401);
  EXPECT_EQ(bad.body["error"], nobody.body["error"]);  // no hint whether the account exists

  // Blanks around the identifier and capitals in it must not matter, so the account has to be
  // looked up by a trimmed address without regard to case.
  auto ok = cloud->post("/auth/login/password", {{"identifier", "  Ramesh@Ganesh-Kirana.example "}, {"password", PASSWORD}});
  // ASSERT stands where the lines after it read fields that a refused reply does not carry; EXPECT
  // is used where the test can usefully go on.
  ASSERT_EQ(ok.status, 200);
  auto claims = claimsOf(ok.data()["accessToken"]);
  EXPECT_EQ(claims["businessId"], "biz_ganesh");
  EXPECT_EQ(claims["ctry"], "IN");
  EXPECT_EQ(claims["role"], "owner");
  EXPECT_EQ(claims["sub"], "usr_ramesh");
  EXPECT_GT(ok.data()["expiresIn"].get<int>(), 0);

  // A refresh spends the token it is given and hands out a new one, so a client must store r2
  // before it forgets r1.
  std::string r1 = ok.data()["refreshToken"];
  auto next = cloud->post("/auth/token/refresh", {{"refreshToken", r1}});
  ASSERT_EQ(next.status, 200);
  std::string r2 = next.data()["refreshToken"];
  EXPECT_NE(r1, r2);
  // The rotated token comes back: the whole chain ends, the newest token too.
  EXPECT_EQ(cloud->post("/auth/token/refresh", {{"refreshToken", r1}}).code(), "REFRESH_REUSED");
  // r2 was never used, yet it is refused: the second showing of r1 ended what came from it. The
  // test must therefore try r1 first, since trying r2 first would spend r2 in the ordinary way.
  EXPECT_EQ(cloud->post("/auth/token/refresh", {{"refreshToken", r2}}).status, 401);

  // The first chain is dead by now, so the shop change needs a new sign-in.
  auto again = cloud->post("/auth/login/password", {{"identifier", OWNER}, {"password", PASSWORD}});
  std::string r3 = again.data()["refreshToken"];
  // A refresh may name another shop the user belongs to. The new access token is then for that
  // shop, with no password asked again.
  auto sai = cloud->post("/auth/token/refresh", {{"refreshToken", r3}, {"businessId", "biz_sai"}});
  ASSERT_EQ(sai.status, 200);
  EXPECT_EQ(claimsOf(sai.data()["accessToken"])["businessId"], "biz_sai");
  std::string r4 = sai.data()["refreshToken"];
  // The access token sent here is the one from the sign-in, issued before the change of shop,
  // while the body names the newest refresh token. After this r4 buys nothing, although it was
  // never spent.
  EXPECT_EQ(cloud->post("/auth/logout", {{"refreshToken", r4}}, again.data()["accessToken"]).status, 200);
  EXPECT_EQ(cloud->post("/auth/token/refresh", {{"refreshToken", r4}}).status, 401);

  // The fixture's token does not come from the sign-ins above, so the reuse and the logout must
  // leave it working; later tests depend on it.
  auto me = cloud->call("GET", "/auth/me", "", owner);
  EXPECT_EQ(me.data()["email"], OWNER);
}

TEST_F(Devcloud, EmailedCodeReachesTestsThroughControlOnly) {
  auto sent = cloud->post("/auth/otp/send", {{"channel", "email"}, {"email", STAFF}, {"purpose", "login"}});
  EXPECT_EQ(sent.status, 200);
  // The raw text is searched, not the parsed fields, so a key ending in "code" would be found at
  // any depth of the reply.
  EXPECT_EQ(sent.raw.find("code\""), std::string::npos);
  // The control endpoint has a token of its own and refuses a wrong one; it is the one place where
  // the code can be read.
  EXPECT_EQ(cloud->control({{"action", "code"}, {"email", STAFF}}, "wrong-token").status, 401);
  auto code = cloud->control({{"action", "code"}, {"email", STAFF}});
  ASSERT_EQ(code.status, 200);
  std::string c = code.data()["code"];
  // The wrong code is chosen to differ from the real one: if the real code happens to be 000000,
  // then 111111 is sent. A fixed wrong code would now and then be the right one.
  auto wrong = cloud->post("/auth/otp/verify", {{"channel", "email"}, {"email", STAFF}, {"purpose", "login"}, {"code", c == "000000" ? "111111" : "000000"}});
  EXPECT_EQ(wrong.code(), "OTP_INVALID");
  // The earlier wrong try has not used up the code, and blanks around the typed digits are
  // dropped.
  auto ok = cloud->post("/auth/otp/verify", {{"channel", "email"}, {"email", STAFF}, {"purpose", "login"}, {"code", " " + c + " "}});
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_TRUE(ok.data()["tokens"]["accessToken"].is_string());
  // Here the tokens sit under "tokens", while the password sign-in puts accessToken directly in
  // data.
  EXPECT_EQ(claimsOf(ok.data()["tokens"]["accessToken"])["role"], "staff");
  // A code works once.
  EXPECT_EQ(cloud->post("/auth/otp/verify", {{"channel", "email"}, {"email", STAFF}, {"purpose", "login"}, {"code", c}}).status, 401);
  // An unknown address gets the same answer and no code.
  EXPECT_EQ(cloud->post("/auth/otp/send", {{"channel", "email"}, {"email", "who@x.example"}}).status, 200);
  EXPECT_EQ(cloud->control({{"action", "code"}, {"email", "who@x.example"}}).status, 404);
}

// With two-step sign-in the right password gives a twoStepToken and a nextStep instead of an
// access token. One account has the second step set up; the other has to enrol before it gets in,
// and from then on behaves like the first.
TEST_F(Devcloud, TwoStepSignInAndEnrolment) {
  auto first = cloud->post("/auth/login/password", {{"identifier", TWO_STEP_ON}, {"password", PASSWORD}});
  ASSERT_EQ(first.status, 200);
  EXPECT_FALSE(first.data().contains("accessToken"));
  EXPECT_EQ(first.data()["nextStep"], "two_step");
  std::string t = first.data()["twoStepToken"];
  // A wrong code does not spend the two-step token: the same t is sent again below with the right
  // code and is accepted.
  EXPECT_EQ(cloud->post("/auth/login/two-step", {{"twoStepToken", t}, {"code", "000000"}}).code(), "TWO_STEP_CODE");
  std::string code = cloud->control({{"action", "totp"}, {"email", TWO_STEP_ON}}).data()["code"];
  // The code goes in as people read it off a screen, with a gap in the middle: 123456 is sent as
  // "123 456". The server has to drop the blank before comparing.
  auto ok = cloud->post("/auth/login/two-step", {{"twoStepToken", t}, {"code", code.substr(0, 3) + " " + code.substr(3)}});
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(claimsOf(ok.data()["accessToken"])["role"], "admin");

  // This account must still enrol, so nextStep differs and its token first buys a secret. The same
  // t2 then confirms the enrolment.
  auto setup = cloud->post("/auth/login/password", {{"identifier", TWO_STEP_SETUP}, {"password", PASSWORD}});
  EXPECT_EQ(setup.data()["nextStep"], "two_step_setup");
  std::string t2 = setup.data()["twoStepToken"];
  auto enrol = cloud->post("/auth/login/two-step/setup", {{"twoStepToken", t2}});
  ASSERT_EQ(enrol.status, 200);
  // rfind with position 0 looks at the start of the text and nowhere else, so a result of 0 means
  // "begins with". The same idiom is used below for bill numbers and the QR path.
  EXPECT_EQ(enrol.data()["qrDataUrl"].get<std::string>().rfind("data:image/svg+xml;base64,", 0), 0u);
  // The test plays the authenticator app: it decodes the base32 secret from the reply and works
  // out the code itself.
  auto secret = unbase32(enrol.data()["secret"]);
  // A TOTP code depends on the time, so it is computed from the server's own clock. Another clock
  // could fall into another time step and give a code the server refuses.
  auto done = cloud->post("/auth/login/two-step", {{"twoStepToken", t2}, {"code", totpCode(*secret, cloud->app().nowSec())}});
  ASSERT_EQ(done.status, 200) << done.raw;
  // The recovery codes come with the sign-in that completes the enrolment, so a client has to show
  // them at this point.
  ASSERT_EQ(done.data()["recoveryCodes"].size(), 8u);
  // A recovery code, typed in capitals, signs in once.
  std::string rc = done.data()["recoveryCodes"][0];
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (auto& ch : rc) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  auto later = cloud->post("/auth/login/password", {{"identifier", TWO_STEP_SETUP}, {"password", PASSWORD}});
  // The enrolment above was stored: the same account is now asked for a code and no longer for
  // setup.
  EXPECT_EQ(later.data()["nextStep"], "two_step");
  std::string t3 = later.data()["twoStepToken"];
  EXPECT_EQ(cloud->post("/auth/login/two-step", {{"twoStepToken", t3}, {"code", rc}}).status, 200);
  EXPECT_EQ(cloud->post("/auth/login/two-step", {{"twoStepToken", t3}, {"code", rc}}).status, 401);
  // A token that cannot be read gets the code of an expired one, not an answer of its own.
  EXPECT_EQ(cloud->post("/auth/login/two-step", {{"twoStepToken", "x.y.z"}, {"code", "123456"}}).code(), "TWO_STEP_EXPIRED");
}

// "Boxes" are the single permissions a member holds in a shop. The list is per shop, so it is read
// from the shop's entry and not from the user.
TEST_F(Devcloud, ShopsListSwitchAndBoxes) {
  auto mine = cloud->call("GET", "/businesses/me", "", owner);
  ASSERT_EQ(mine.status, 200);
  ASSERT_EQ(mine.data().size(), 2u);
  EXPECT_EQ(mine.data()[0]["role"], "owner");
  auto staffShops = cloud->call("GET", "/businesses/me", "", staff);
  auto boxes = staffShops.data()[0]["myBoxes"];
  // Staff may add contacts but not change them. RolesAndBoxesAreEnforced checks the same split on
  // the endpoints: a POST gives 201, a PATCH gives 403.
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "contacts.write"), boxes.end());
  EXPECT_EQ(std::find(boxes.begin(), boxes.end(), "contacts.edit"), boxes.end());

  // Switching hands out a new access token and leaves the old one as it was, so the owner token
  // goes on meaning the first shop in the tests that follow.
  auto sw = cloud->post("/businesses/switch", {{"businessId", "biz_sai"}}, owner);
  ASSERT_EQ(sw.status, 200);
  std::string saiTok = sw.data()["accessToken"];
  // The total of 2 counts the other shop's active items; items of the first shop in it would raise
  // the number.
  auto items = cloud->call("GET", "/products?page=1&limit=20&isActive=true", "", saiTok);
  EXPECT_EQ(items.data()["pagination"]["total"], 2);
  // The same request that works for the owner is refused for staff, who are not a member of that
  // shop.
  EXPECT_EQ(cloud->post("/businesses/switch", {{"businessId", "biz_sai"}}, staff).code(), "NOT_A_MEMBER");
}

TEST_F(Devcloud, TradeTogglesMergeKeyByKey) {
  // A key such as "room.inclusive" is one flat name containing a dot, not a path into nested
  // objects.
  ASSERT_EQ(cloud->call("PUT", "/business-preferences", R"({"tradePrefs":{"room.inclusive":true,"a.b":true}})", owner).status, 200);
  // The second request names one key and leaves the other out. If the map were replaced instead of
  // merged, a.b would be lost.
  auto r = cloud->call("PUT", "/business-preferences", R"({"tradePrefs":{"room.inclusive":false}})", owner);
  ASSERT_EQ(r.status, 200);
  // The whole map is compared, so an extra key would fail the test too. Another test that sets
  // trade toggles on the shared cloud has to keep clear of this one.
  EXPECT_EQ(r.data()["tradePrefs"], json({{"room.inclusive", false}, {"a.b", true}}));
  // Read again, to show that the merged map was stored and not just put into the reply.
  EXPECT_EQ(cloud->call("GET", "/business-preferences", "", owner).data()["tradePrefs"]["a.b"], true);
}

TEST_F(Devcloud, RolesAndBoxesAreEnforced) {
  struct Case { const char* method; std::string path; json body; };
  // These are writes that staff have no permission for. The bill in the cancel row does not exist,
  // yet the answer has to be 403 and not 404: the permission is checked before the record is
  // looked up, so the reply does not tell which ids exist.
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
  // A status of 403 alone would not prove that nothing was written, so the contact named in the
  // first two rows is read back.
  EXPECT_EQ(cloud->call("GET", "/contacts/ct_sunita", "", staff).data()["phone"], "9925033344");  // unchanged
  // The counterpart: the same sign-in may still add a contact, so the refusals above come from the
  // permission and not from a token that fails everywhere.
  auto add = cloud->post("/contacts", {{"displayName", "Staff added"}}, staff);
  EXPECT_EQ(add.status, 201);
}

// A client sends the updatedAt it started editing from as X-Base-Version. The server takes the
// write if the record still has that value and otherwise answers 409. For this to work updatedAt
// must change with a write even when two writes follow each other at once.
TEST_F(Devcloud, StaleBaseVersionIsAConflict) {
  auto c = newContact("Base test");
  std::string id = c["id"], v1 = c["updatedAt"];
  auto p1 = cloud->call("PATCH", "/contacts/" + id, R"({"phone":"111"})", owner, {{"X-Base-Version", v1}});
  ASSERT_EQ(p1.status, 200);
  // Still based on v1, though the first PATCH has moved the record on. Accepting this would
  // silently overwrite the phone 111.
  auto stale = cloud->call("PATCH", "/contacts/" + id, R"({"phone":"222"})", owner, {{"X-Base-Version", v1}});
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.code(), "VERSION_CONFLICT");
  // The conflict carries the record as it stands now, so a client can show or merge it without
  // another read.
  EXPECT_EQ(stale.body["details"]["current"]["phone"], "111");
  // The reply to a write already holds the next base version, so the client can chain edits
  // without reading in between.
  auto fresh = cloud->call("PATCH", "/contacts/" + id, R"({"phone":"333"})", owner, {{"X-Base-Version", p1.data()["updatedAt"]}});
  EXPECT_EQ(fresh.status, 200);
  // Deleting needs no base version and does not remove the record: it stays readable by its id
  // with isActive false.
  EXPECT_EQ(cloud->call("DELETE", "/contacts/" + id, "", owner).status, 200);
  EXPECT_EQ(cloud->call("GET", "/contacts/" + id, "", owner).data()["isActive"], false);
}

TEST_F(Devcloud, ListsPageAndFilter) {
  // The 2 counts the vendors the shop starts with. A test that leaves a new active vendor in the
  // shared cloud would change it.
  auto vendors = cloud->call("GET", "/contacts?page=1&limit=20&isActive=true&side=VENDOR", "", owner);
  ASSERT_EQ(vendors.status, 200);
  EXPECT_EQ(vendors.data()["pagination"]["total"], 2);
  // %20TEA%20 decodes to " TEA ". The search has to trim the blanks and ignore case to find the
  // one item.
  auto search = cloud->call("GET", "/products?search=%20TEA%20&isActive=true", "", owner);
  EXPECT_EQ(search.data()["items"].size(), 1u);
  // A full second page of 5 and 3 pages in total mean the shop has 11 to 15 items. A test that
  // adds products to the shared cloud could push it to a fourth page.
  auto page2 = cloud->call("GET", "/products?page=2&limit=5", "", owner);
  EXPECT_EQ(page2.data()["items"].size(), 5u);
  EXPECT_EQ(page2.data()["pagination"]["totalPages"], 3);
  // A page that is not a number is refused; it does not quietly become page 1.
  EXPECT_EQ(cloud->call("GET", "/products?page=abc", "", owner).code(), "QUERY_VALUE");
}

TEST_F(Devcloud, IdempotencyReplaysBytesAndRefusesAnotherBody) {
  // The server remembers keys, so the text must be unique within the suite. A key taken over from
  // another test would be answered with that test's reply or refused.
  httplib::Headers key = {{"Idempotency-Key", "contact-create-1"}};
  int before = contactCount();
  auto a = cloud->call("POST", "/contacts", R"({"displayName":"Once only"})", owner, key);
  auto b = cloud->call("POST", "/contacts", R"({"displayName":"Once only"})", owner, key);
  ASSERT_EQ(a.status, 201);
  EXPECT_EQ(b.status, 201);
  // The raw bytes are compared, not the parsed values: the second answer has to be the stored
  // first one, with the same id and times.
  EXPECT_EQ(a.raw, b.raw);
  EXPECT_EQ(contactCount(), before + 1);
  // A known key with a different body is a mistake by the client. Replaying the old reply would
  // hide that the second contact was never added, so it is refused.
  auto other = cloud->call("POST", "/contacts", R"({"displayName":"Another"})", owner, key);
  EXPECT_EQ(other.status, 422);
  EXPECT_EQ(other.code(), "IDEMPOTENCY_KEY_REUSED");
  // Keys are scoped by user: the same key from another user is a new request.
  EXPECT_EQ(cloud->call("POST", "/contacts", R"({"displayName":"Staff copy"})", staff, key).status, 201);
  // Two contacts in all: one for the owner's two equal requests and one for the staff request. The
  // refused one added none.
  EXPECT_EQ(contactCount(), before + 2);
}

// Unlike the test before, the duplicates arrive while the first may still be running. The server
// has to let one through and hold the others until its reply is stored.
TEST_F(Devcloud, ConcurrentDuplicatesAreAppliedOnce) {
  int before = contactCount();
  std::vector<std::thread> ts;
  // Sized before the threads start, so each thread writes to its own element and the vector is not
  // moved under them. No lock is needed.
  std::vector<Reply> replies(8);
  for (int i = 0; i < 8; ++i)
    ts.emplace_back([&, i] {
      // i is captured by copy: the loop goes on changing it while the threads run, and a reference
      // could make two of them write to the same slot.
      replies[i] = cloud->call("POST", "/contacts", R"({"displayName":"Racing"})", owner, {{"Idempotency-Key", "race-1"}});
    });
  // The replies may be read only after the join; before it a thread could still be writing its
  // own.
  for (auto& t : ts) t.join();
  for (auto& r : replies) {
    EXPECT_EQ(r.status, 201);
    // Equal bytes mean the same new id in all the replies, so no caller is told to come back later
    // and none gets a contact of its own.
    EXPECT_EQ(r.raw, replies[0].raw);
  }
  EXPECT_EQ(contactCount(), before + 1);
}

// One bill goes through its whole life here: previewed, created as a draft with the same total,
// issued, changed with a reason and printed.
TEST_F(Devcloud, PreviewCreateIssueArithmeticAndHeads) {
  // Sugar sells at 4400 a unit, so 1.5 units make 6600. Two colas at 4000 make 8000, and a
  // discountBps of 1000 is 10 %, leaving 7200. Both prices already contain the tax.
  json lines = {{{"productId", "pr_sugar"}, {"quantity", "1.5"}, {"priceIncludesTax", true}},
                {{"productId", "pr_cola"}, {"quantity", "2"}, {"priceIncludesTax", true}, {"discountBps", 1000}}};
  auto pv = cloud->post("/invoices/preview", draft("ct_walkin", lines), owner);
  ASSERT_EQ(pv.status, 200) << pv.raw;
  EXPECT_EQ(pv.header("Idempotent-Replayed"), "");
  auto t = pv.data()["totals"];
  // sugar 6600 incl. 5 %: 6286 + 314; cola 8000 less 10 % = 7200 incl. 40 %: 5143 + 2057 (odd, evened to 2056, value 5144)
  EXPECT_EQ(t["cgstPaise"].get<int64_t>() + t["sgstPaise"].get<int64_t>(), 314 + 2056);
  // Within one state the tax is split into two equal halves, which is why a line's tax has to be
  // an even number of paise. Sugar gives 157 + 157 and cola 1028 + 1028, so each half of the bill
  // is 1185.
  EXPECT_EQ(t["cgstPaise"], t["sgstPaise"]);
  EXPECT_EQ(t["igstPaise"], 0);
  // The subtotal is before the cola's discount: 8000 incl. 40 % is 5714, and the evened paisa makes it 5715.
  EXPECT_EQ(t["subtotalPaise"], 6286 + 5715);
  // The figures have to add up: subtotal 12001 less discount 571 plus tax 2370 is 13800, the same
  // as 6600 + 7200.
  EXPECT_EQ(t["discountPaise"], 5715 - 5144);
  // The bill comes to exactly Rs 138, so there is nothing to round.
  EXPECT_EQ(t["roundOffPaise"], 0);
  EXPECT_EQ(t["totalPaise"], 13800);

  // The buyer is in another state, so the tax is charged as one amount, IGST, and the two halves
  // stay zero. The line does not say priceIncludesTax, yet the tax is taken out of the price: 3 x
  // 14000 = 42000 stays the total.
  auto inter = cloud->post("/invoices/preview", draft("ct_pune", {{{"productId", "pr_tea"}, {"quantity", "3"}}}), owner);
  EXPECT_EQ(inter.data()["totals"]["interState"], true);
  EXPECT_EQ(inter.data()["totals"]["igstPaise"], 2000);  // 42000 incl. 5 % = 40000 + 2000
  EXPECT_EQ(inter.data()["totals"]["cgstPaise"], 0);

  // The same lines as in the preview must give the same total, or a customer would be shown one
  // amount and billed another.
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
  // Issuing is a one-way step: a second attempt as a new request is refused. A retry under its
  // first idempotency key is a different case, shown in BillRepliesAreTheStoredRecord.
  EXPECT_EQ(cloud->post("/invoices/" + id + "/issue", json::object(), owner).code(), "INVOICE_NOT_DRAFT");
  // An issued bill can still be changed, but not silently. Without a reason the server answers 428
  // and says in details what it lacks; the same PATCH with X-Edit-Reason goes through.
  auto patch = cloud->call("PATCH", "/invoices/" + id, R"({"notes":"x"})", owner);
  EXPECT_EQ(patch.status, 428);
  EXPECT_EQ(patch.code(), "CONFIRM_REQUIRED");
  EXPECT_EQ(patch.body["details"]["needReason"], true);
  EXPECT_EQ(cloud->call("PATCH", "/invoices/" + id, R"({"notes":"x"})", owner, {{"X-Edit-Reason", "typo"}}).status, 200);

  auto doc = cloud->call("GET", "/billing-deliveries/documents/INVOICE/" + id + "/preview?printFormat=A4", "", owner);
  ASSERT_EQ(doc.status, 200);
  auto box = doc.data()["slip"]["upiBox"];
  // No QR symbol is narrower than 21 modules, hence the lower bound. The path is drawn as SVG,
  // which has to begin with a move command, "M".
  EXPECT_GT(box["qr"]["size"].get<int>(), 20);
  EXPECT_EQ(box["qr"]["path"].get<std::string>().rfind("M", 0), 0u);
  // The payment link gives the amount in rupees with two decimals, while the API counts in paise:
  // 13800 becomes 138.00.
  EXPECT_NE(doc.data()["slip"]["upiUri"].get<std::string>().find("am=138.00"), std::string::npos);
  // Licence lines only: the GSTIN has its own line on the slip.
  EXPECT_EQ(doc.data()["slip"]["registrations"], json::parse(R"([["FSSAI Lic. No.", "10720021000123"]])"));

  // Four decimals are too many for a quantity, and it is refused instead of being rounded.
  auto badQty = cloud->post("/invoices/preview", draft("ct_walkin", {{{"productId", "pr_tea"}, {"quantity", "1.2345"}}}), owner);
  EXPECT_EQ(badQty.code(), "QUANTITY_INVALID");
  // A preview checks the lines as well, so an empty bill is refused before there is a draft.
  EXPECT_EQ(cloud->post("/invoices/preview", draft("ct_walkin", json::array()), owner).code(), "LINES_EMPTY");
}

// A line in another unit sells at that unit's rate and moves stock by its factor; preview and
// create price it alike.
TEST(DevcloudRules, OtherUnitLinesPriceAndMoveStockByTheirFactor) {
  // A cloud of its own, because the test changes the unit rates of a product that the suite's
  // shared cloud also sells.
  Cloud cloud_;
  auto* cloud = &cloud_;
  auto owner = cloud->login(OWNER);
  // Tests outside the fixture do not have its draft helper, so a local one of the same shape
  // stands in and the calls read alike.
  auto draft = [](const std::string& contact, json lines) { return json{{"contactId", contact}, {"lines", lines}}; };
  // One BOX holds 12 of the base unit and has a rate of its own. The rate is for the whole box and
  // is not worked out from the price of a single piece.
  ASSERT_EQ(cloud->call("PATCH", "/products/pr_biscuit", R"({"unitRates":[{"unit":"BOX","factor":"12","ratePaise":33000}]})", owner).status, 200);
  json lines = {{{"productId", "pr_biscuit"}, {"quantity", "2"}, {"unit", "BOX"}}};
  auto pv = cloud->post("/invoices/preview", draft("ct_pune", lines), owner);
  ASSERT_EQ(pv.status, 200) << pv.raw;
  EXPECT_EQ(pv.data()["lines"][0]["unitPricePaise"], 33000);
  // The stock check counts in the base unit: 2 boxes x 12 = 24. The price stays per box, 33000.
  EXPECT_EQ(pv.data()["checks"]["stock"][0]["requiredQuantity"], "24");
  auto made = cloud->post("/invoices", draft("ct_pune", lines), owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  // The bill is compared with the preview instead of with fixed numbers, so the test holds the two
  // ways of pricing to each other.
  EXPECT_EQ(made.data()["totalPaise"], pv.data()["totals"]["totalPaise"]);
  EXPECT_EQ(made.data()["igstPaise"], pv.data()["totals"]["igstPaise"]);
  EXPECT_EQ(made.data()["lines"][0]["unit"], "BOX");
  // The factor is kept on the line itself, so the bill says how much stock a box stood for when it
  // was sold.
  EXPECT_EQ(made.data()["lines"][0]["unitFactor"], "12");
  // A unit that the product has no rate for is refused; it is not sold at the base price.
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
  // Both rules are switched on here. They are shop preferences, so the checks below depend on this
  // write having succeeded.
  ASSERT_EQ(cloud->call("PUT", "/business-preferences", R"({"creditLimitAction":"BLOCK","belowMinPriceBlockStaff":true})", owner).status, 200);
  json big = {{{"productId", "pr_ghee"}, {"quantity", "90"}}};  // Rs 55,800 against Mehta's Rs 50,000 limit
  // Builds the same over-limit bill with a reason added, so the cases below differ only in the
  // reason and in who sends it.
  auto withReason = [&](const std::string& why) { auto d = draft("ct_mehta", big); d["creditOverrideReason"] = why; return d; };
  EXPECT_EQ(cloud->post("/invoices/preview", draft("ct_mehta", big), staff).status, 200);  // a preview only reports
  EXPECT_EQ(cloud->post("/invoices", draft("ct_mehta", big), owner).code(), "CREDIT_LIMIT_BLOCKED");
  // The reason is trimmed before it is measured: "ok" is too short, so this counts as having given
  // none.
  EXPECT_EQ(cloud->post("/invoices", withReason("  ok "), owner).code(), "CREDIT_LIMIT_BLOCKED");
  // With a proper reason the answer changes from the limit to the role: staff cannot lift the
  // limit, whatever they write.
  EXPECT_EQ(cloud->post("/invoices", withReason("Known buyer"), staff).code(), "CREDIT_OVERRIDE_ROLE");
  EXPECT_EQ(cloud->post("/invoices", withReason("Known buyer"), owner).status, 201);

  // The price is typed on the line and lies below the item's minimum. The preference blocks staff
  // only, so the owner's identical bill passes.
  json cheap = {{{"productId", "pr_ghee"}, {"quantity", "1"}, {"unitPricePaise", 50000}}};
  EXPECT_EQ(cloud->post("/invoices", draft("ct_sunita", cheap), staff).code(), "BELOW_MIN_PRICE");
  EXPECT_EQ(cloud->post("/invoices", draft("ct_sunita", cheap), owner).status, 201);

  // A rule override is sent inside the bill as a code and a reason. Unlike the credit reason, a
  // bad one is a malformed request (400), and staff are refused outright (403).
  auto overriding = [&](const std::string& why) {
    auto d = draft("ct_sunita", {{{"productId", "pr_tea"}, {"quantity", "1"}}});
    d["ruleOverride"] = {{"code", "FSSAI_MISSING"}, {"reason", why}};
    return d;
  };
  EXPECT_EQ(cloud->post("/invoices", overriding("Licence renewal filed"), staff).status, 403);
  // Without its blanks the text has nine characters, which is too few; with them it would be
  // twelve, so the trimming matters.
  EXPECT_EQ(cloud->post("/invoices", overriding("  too short "), owner).status, 400);
  EXPECT_EQ(cloud->post("/invoices", overriding("Licence renewal filed"), owner).status, 201);

  // Puts the given jewellery fields on an otherwise plain line, so a refusal can come only from
  // those fields.
  auto jewel = [&](json fields) { return draft("ct_sunita", {{{"productId", "pr_tea"}, {"quantity", "1"}, {"tradeFields", fields}}}); };
  // These three bills go past one cap each: making in percent, making per gram, and the metal
  // rate. The owner sends them, so these caps hold for the owner too.
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingMode", "PERCENT"}, {"making", "101"}}), owner).code(), "JEWEL_CAP");
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingMode", "PER_GRAM"}, {"making", "50001"}}), owner).code(), "JEWEL_CAP");
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"ratePaise", 5000001}}), owner).code(), "JEWEL_CAP");
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingMode", "PERCENT"}, {"making", "12"}, {"netWt", "4.5"}}), owner).status, 201);
  // The preference is in basis points and the line's makingDisc in percent: 500 bps is 5 %. A
  // discount of 6 is over the cap and 5 is exactly on it and allowed.
  ASSERT_EQ(cloud->call("PUT", "/business-preferences", R"({"jewelStaffMakingDiscMaxBps":500})", owner).status, 200);
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingDisc", "6"}}), staff).code(), "JEWEL_DISC_CAP");
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingDisc", "5"}}), staff).status, 201);
  // The cap is for staff, so the owner may give the 6 % that was refused above.
  EXPECT_EQ(cloud->post("/invoices", jewel({{"metal", "GOLD"}, {"makingDisc", "6"}}), owner).status, 201);
}

// Create and issue answer with the stored bill as written: the same record a read gives, and the
// same bytes again when replayed under the key.
TEST_F(Devcloud, BillRepliesAreTheStoredRecord) {
  json lines = {{{"productId", "pr_sugar"}, {"quantity", "1.25"}, {"priceIncludesTax", true}}};
  // The body is turned into text once and sent twice, so the replay under the key really is the
  // same request.
  std::string body = draft("ct_walkin", lines).dump();
  httplib::Headers createKey = {{"Idempotency-Key", "bill-reply-create"}};
  auto made = cloud->call("POST", "/invoices", body, owner, createKey);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string id = made.data()["id"];
  // The whole record is compared. A reply built separately from what was stored would show up as
  // soon as one field differed.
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
  // Under a new key this would be refused, since the bill is no longer a draft. Under the old key
  // the stored reply is returned, so a till that lost the answer can simply ask again.
  auto replay = cloud->call("POST", "/invoices/" + id + "/issue", "{}", owner, issueKey);
  EXPECT_EQ(replay.raw, issued.raw);
  EXPECT_EQ(replay.header("Idempotent-Replayed"), "true");
}

// A bill with many optional details is saved and read back, then single bad details are sent to
// see that each refusal names its field.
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
  // Read with a GET, so the checks below speak of what was stored and not of an echo of the
  // request.
  auto got = cloud->call("GET", "/invoices/" + made.data()["id"].get<std::string>(), "", owner).data();
  for (auto f : {"supplyType", "exportType", "destinationCountryCode", "shippingBillNumber", "portCode", "poNumber", "vehicleNumber", "transporterName",
                 "ewayBillNumber", "dispatchNumber", "deliveryDate", "terms", "shipTo"})
    EXPECT_EQ(got[f], d[f]) << f;
  EXPECT_EQ(got["placeOfSupplyStateCode"], "96");
  EXPECT_EQ(got["tcsRateBps"], 100);
  EXPECT_GT(got["tcsPaise"].get<int64_t>(), 0);
  // The charge was sent with pureAgent, so its 50000 is reported separately from what the shop
  // earns.
  EXPECT_EQ(got["pureAgentPaise"], 50000);
  EXPECT_EQ(got["totalTaxPaise"], 0) << "under LUT no IGST is charged";
  // Only the export type changes. The tax that now appears shows that the zero above came from the
  // LUT choice and not from exporting as such.
  json withIgst = d;
  withIgst["exportType"] = "WITH_IGST";
  EXPECT_GT(cloud->post("/invoices/preview", withIgst, owner).data()["totals"]["igstPaise"].get<int64_t>(), 0);
  json charge;
  // Extra charges are stored among the lines and marked isCharge. If none were marked, charge
  // would stay null and the checks below would fail.
  for (auto& l : got["lines"]) if (l.value("isCharge", false)) charge = l;
  // The charge went in at 1800 bps but is kept at 0, because money passed on as a pure agent is
  // not taxed by the shop. Its description is made from the receipt number.
  EXPECT_EQ(charge["gstRateBps"], 0);
  EXPECT_EQ(charge["receiptNo"], "RCPT-11");
  EXPECT_EQ(charge["description"], "Receipt no. RCPT-11");

  // Starts from a bill that is valid and replaces whole top-level keys with those of the patch, so
  // the one bad detail is the cause of the refusal.
  auto with = [&](json patch) { json x = draft("ct_pune", {{{"productId", "pr_tea"}, {"quantity", "1"}}}); x.update(patch); return x; };
  json eleven = json::array();
  for (int i = 0; i < 11; ++i) eleven.push_back({{"name", "Packing"}, {"amountPaise", 100}, {"gstRateBps", 1800}});
  // The second value is the field named in the refusal, nested ones written with a dot. An e-way
  // number needs 12 digits and this one has 11. An address with a blank first line is refused as a
  // whole, while an empty state code is named by itself.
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

// A registered device gets a numbering line of its own, so it can print bill numbers without a
// connection. When it comes back, the server takes the numbers it used, provided they follow the
// line without a gap.
TEST_F(Devcloud, OfflineNumbersFollowTheLine) {
  std::string dev = "desk-test-offline";
  // The reply to registering holds what the device needs to number bills by itself: series, fiscal
  // year, format and next number.
  auto reg = cloud->post("/devices/register", {{"deviceId", dev}, {"platform", "DESK"}, {"label", "Linux PC"}, {"app", "counter"}}, owner);
  ASSERT_EQ(reg.status, 200) << reg.raw;
  auto line = reg.data()["offlineLine"];
  std::string series = line["series"], fy = line["fiscalYear"], fmt = line["numberFormat"];
  int64_t next = line["nextNumber"];
  EXPECT_EQ(cloud->call("GET", "/devices/status/" + dev, "", owner).data()["status"], "active");
  // Asking for the status of a device nobody registered is a normal question with the answer
  // "unknown"; asking for its numbering line, at the end of the test, is a 404.
  EXPECT_EQ(cloud->call("GET", "/devices/status/never-seen", "", owner).data()["status"], "unknown");

  // Drafts must be made in the device's series, or the issue below would be checked against
  // another line.
  auto make = [&] {
    json d = draft("ct_walkin", {{{"productId", "pr_match"}, {"quantity", "1"}}});
    d["series"] = series;
    return cloud->post("/invoices", d, owner).data()["id"].get<std::string>();
  };
  // The number is rendered from the format the server gave, so the test does not break when the
  // fiscal year changes.
  auto num = [&](int64_t n) { return bill::renderNumber(fmt, fy, n, series); };
  httplib::Headers mine = {{"X-Device-Id", dev}};
  auto issue = [&](const std::string& id, int64_t seq, const std::string& number, httplib::Headers h) {
    return cloud->call("POST", "/invoices/" + id + "/issue", dumpJson({{"offline", {{"sequence", seq}, {"number", number}}}}), owner, h);
  };
  std::string a = make(), b = make(), c = make();
  // The number after next is sent first. It is refused, and details name the number expected, so
  // the device can tell which bill has to go up before this one.
  auto gap = issue(b, next + 1, num(next + 1), mine);
  EXPECT_EQ(gap.code(), "OFFLINE_NUMBER_GAP");
  EXPECT_EQ(gap.body["details"]["expected"], next);
  // The sequence is right but the printed text is not what the format gives for it. Both are
  // checked, since the customer already holds the printed number.
  EXPECT_EQ(issue(a, next, "WRONG-1", mine).code(), "OFFLINE_NUMBER_MISMATCH");
  // The series belongs to the device named in the header; another device cannot use its numbers
  // even with the same sign-in.
  EXPECT_EQ(issue(a, next, num(next), {{"X-Device-Id", "desk-someone-else"}}).code(), "OFFLINE_LINE_NOT_YOURS");
  // The refusals above have used up nothing, so the same number is still free for this bill.
  auto ok = issue(a, next, num(next), mine);
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(ok.data()["invoiceNumber"], num(next));
  EXPECT_EQ(ok.data()["offline"]["sequence"], next);
  // A different bill with a number already given is a clash, not a gap, and gets its own code.
  EXPECT_EQ(issue(c, next, num(next), mine).code(), "OFFLINE_NUMBER_TAKEN");
  // This very request was refused at first. It passes now because the number before it has
  // arrived, so a device can upload in order and repeat what was refused.
  EXPECT_EQ(issue(b, next + 1, num(next + 1), mine).status, 200);
  EXPECT_EQ(cloud->call("GET", "/devices/" + dev + "/offline-line", "", owner).data()["nextNumber"], next + 2);
  EXPECT_EQ(cloud->call("GET", "/devices/nobody/offline-line", "", owner).status, 404);
}

// A cloud of its own: the numbers it moves on would refuse the other tests' bills.
TEST(DevcloudNumbering, ABillWhoseNumberWouldPassSixteenCharactersIsRefusedAndStaysADraft) {
  Cloud cloud;
  auto owner = cloud.login(OWNER);
  auto put = [&](const json& body, const std::string& token) { return cloud.call("PUT", "/numbering-series", dumpJson(body), token); };
  // Staff may issue bills but not change how they are numbered.
  EXPECT_EQ(put({{"nextNumber", 10000}}, cloud.login(STAFF)).status, 403);
  // A fiscal year such as 2026-27 has 7 characters, so INV/2026-27/9999 has exactly 16 and
  // INV/2026-27/10000 has 17. Moving the counter to 10000 brings the next bill just over the
  // limit.
  ASSERT_EQ(put({{"nextNumber", 10000}}, owner).status, 200);
  auto listed = cloud.call("GET", "/numbering-series", "", owner).data();
  EXPECT_EQ(listed["series"][0]["nextNumber"], 10000);
  // The counter can be moved forward but not back: 12 lies below the 10000 just set and could give
  // a number twice.
  auto lower = put({{"nextNumber", 12}}, owner);
  EXPECT_EQ(lower.status, 422);
  EXPECT_EQ(lower.code(), "NEXT_NUMBER_USED");

  // Creating still works, because a draft has no number yet; the format is checked on issue.
  auto made = cloud.post("/invoices", {{"contactId", "ct_walkin"}, {"lines", {{{"productId", "pr_tea"}, {"quantity", "1"}}}}}, owner);
  ASSERT_EQ(made.status, 201) << made.raw;
  std::string id = made.data()["id"];
  auto refused = cloud.call("POST", "/invoices/" + id + "/issue", "{}", owner);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.code(), "NUMBER_FORMAT");
  // The year is read from the server, since it follows the date on which the test runs.
  std::string fy = listed["series"][0]["fiscalYear"];
  EXPECT_EQ(refused.body.value("error", ""), "The next bill number would be INV/" + fy + "/10000, which GST does not allow.");
  auto kept = cloud.call("GET", "/invoices/" + id, "", owner).data();
  EXPECT_EQ(kept["status"], "DRAFT");
  // The refused issue must leave the stock alone as well. 36 is what a fresh cloud starts with, so
  // no other sale may have touched it.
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
  // The highest number given is one less than the next one. With nextNumber at 1 it is 0, and then
  // the series is not locked.
  EXPECT_EQ(inv["highWaterMark"], inv["nextNumber"].get<int64_t>() - 1);
  EXPECT_EQ(inv["locked"], inv["highWaterMark"].get<int64_t>() > 0);
  // Builds the expected number by hand, padded to four digits: 7 becomes 0007, with 4 - 1 = 3
  // zeros in front. This works for numbers of up to four digits, which a fresh cloud keeps to.
  EXPECT_EQ(inv["next"], "INV/" + fy + "/" + std::string(4 - std::to_string(inv["nextNumber"].get<int64_t>()).size(), '0') +
                             std::to_string(inv["nextNumber"].get<int64_t>()));
  // Fiscal years are compared by their first four digits: after 2026-27 comes a year that begins
  // with 2027.
  EXPECT_EQ(std::stoi(nextFy.substr(0, 4)), std::stoi(fy.substr(0, 4)) + 1);
  EXPECT_EQ(listed["series"][0], inv);

  // The body is refused for staff here and accepted from the owner further down, so the role is
  // the one thing that makes the difference.
  json staffBody = {{"documentType", "invoice"}, {"fiscalYear", fy}, {"series", "INV"}, {"numberFormat", "KR/{FY}/{N:3}"}};
  EXPECT_EQ(put(staffBody, cloud.login(STAFF)).status, 403);
  // Next year's format and starting number are set before this year's, to show that the two years
  // are held separately.
  ASSERT_EQ(put({{"documentType", "invoice"}, {"fiscalYear", nextFy}, {"series", "INV"}, {"numberFormat", "KR/{FYSHORT}/{N:3}"}, {"nextNumber", 5}},
                owner).status, 200);
  auto after = cloud.call("GET", "/numbering-series", "", owner).data()["invoiceNext"];
  EXPECT_EQ(after["numberFormat"], inv["numberFormat"]);  // this year's bills keep their look
  EXPECT_EQ(after["nextYear"]["numberFormat"], "KR/{FYSHORT}/{N:3}");
  EXPECT_EQ(after["nextYear"]["nextNumber"], 5);
  ASSERT_EQ(put(staffBody, owner).status, 200);
  EXPECT_EQ(cloud.call("GET", "/numbering-series", "", owner).data()["invoiceNext"]["numberFormat"], "KR/{FY}/{N:3}");
  // The format may be set for the running year and the next one. A year long past is a value that
  // is not accepted (422), while an unknown series is something not found (404).
  EXPECT_EQ(put({{"fiscalYear", "2001-02"}, {"numberFormat", "A/{N:3}"}}, owner).status, 422);
  EXPECT_EQ(put({{"series", "NOPE"}, {"nextNumber", 900}}, owner).status, 404);
}

TEST_F(Devcloud, PaymentsAllocateAndCashLimits) {
  // One unit at Rs 2,50,000 makes a single bill large enough to meet the rule on cash.
  json big = draft("ct_mehta", {{{"productId", "pr_ghee"}, {"quantity", "1"}, {"unitPricePaise", 25000000}}});
  auto inv = cloud->post("/invoices", big, owner).data();
  std::string id = inv["id"];
  auto issued = cloud->post("/invoices/" + id + "/issue", json::object(), owner).data();
  int64_t total = issued["totalPaise"];

  // The payment is recorded although the cash is over the limit, with a warning: the money has
  // been handed over. forInvoices says what it is meant for and does not yet pay the bill.
  auto cash = cloud->post("/payments", {{"source", "CASH"}, {"amountPaise", total}, {"contactId", "ct_mehta"},
                                        {"forInvoices", {{{"invoiceId", id}, {"amountPaise", total}}}}}, owner);
  ASSERT_EQ(cash.status, 201) << cash.raw;
  EXPECT_TRUE(cash.data().contains("cashWarning"));
  std::string pid = cash.data()["id"];
  // The limit is enforced here, when the money is to be set against the bill. A client has to be
  // ready for a recorded payment that cannot be applied.
  auto refused = cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", id}, {"amountPaise", total}}}}}, owner);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.code(), "CASH_LIMIT");
  EXPECT_EQ(cloud->call("GET", "/invoices/" + id, "", owner).data()["balanceDuePaise"], total);  // nothing applied
  // The refused cash is cancelled, so it does not stay behind as unapplied money of this customer.
  EXPECT_EQ(cloud->post("/payments/" + pid + "/cancel", {{"reason", "Refused: cash limit"}}, owner).data()["status"], "CANCELLED");

  auto upi = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 1000000}, {"contactId", "ct_mehta"}}, owner).data();
  std::string uid = upi["id"];
  // Rs 20,000 cannot be taken from a payment of Rs 10,000.
  EXPECT_EQ(cloud->post("/payments/" + uid + "/allocate", {{"allocations", {{{"invoiceId", id}, {"amountPaise", 2000000}}}}}, owner).code(),
            "OVER_ALLOCATED");
  // The whole payment is used, so nothing is left unapplied and its status becomes MATCHED, though
  // the bill itself is only partly paid.
  auto alloc = cloud->post("/payments/" + uid + "/allocate", {{"allocations", {{{"invoiceId", id}, {"amountPaise", 1000000}}}}}, owner);
  ASSERT_EQ(alloc.status, 200) << alloc.raw;
  EXPECT_EQ(alloc.data()["unappliedAmountPaise"], 0);
  EXPECT_EQ(alloc.data()["status"], "MATCHED");
  EXPECT_EQ(cloud->call("GET", "/invoices/" + id, "", owner).data()["balanceDuePaise"], total - 1000000);
  // A bill with money against it cannot be cancelled. The payment has to go first, and cancelling
  // it puts the full amount back on the bill.
  EXPECT_EQ(cloud->post("/invoices/" + id + "/cancel", {{"reason", "Wrong price"}}, owner).code(), "HAS_PAYMENTS");
  cloud->post("/payments/" + uid + "/cancel", json::object(), owner);
  EXPECT_EQ(cloud->call("GET", "/invoices/" + id, "", owner).data()["balanceDuePaise"], total);

  // Cash from one customer over a day: each bill below the limit, the day's sum at it.
  auto small = [&](int64_t paise) {
    json d = draft("ct_sunita", {{{"productId", "pr_ghee"}, {"quantity", "1"}, {"unitPricePaise", paise}}});
    auto i = cloud->post("/invoices", d, owner).data()["id"].get<std::string>();
    return cloud->post("/invoices/" + i + "/issue", json::object(), owner).data();
  };
  // Unit prices of Rs 1,20,000 and Rs 90,000: either bill alone may be paid in cash, but together
  // they come to Rs 2,10,000 from one customer in one day.
  auto b1 = small(12000000), b2 = small(9000000);
  // Records the cash and then allocates it, and returns the second reply, because that is the step
  // that checks the limit.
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
  // Registering the counter is what makes the difference: the same staff token with this device id
  // now gets the salt and iteration count needed to check a PIN without a connection.
  ASSERT_EQ(cloud->post("/devices/register", {{"deviceId", "till-1"}, {"platform", "POS"}}, owner).status, 200);
  auto onCounter = cloud->call("GET", "/pos/staff", "", staff, {{"X-Device-Id", "till-1"}}).data();
  ASSERT_TRUE(onCounter[0]["pin"]["salt"].is_string());
  EXPECT_GE(onCounter[0]["pin"]["iterations"].get<int>(), 600000);
  // Any role unlocks with its own PIN; only approvers approve, and an approval is recorded.
  EXPECT_EQ(cloud->post("/pos/staff/st_bhavesh/verify", {{"pin", "2468"}, {"action", "unlock"}}, staff).status, 200);
  auto ok = cloud->post("/pos/staff/st_hetal/verify", {{"pin", "2468"}, {"action", "void"}}, staff);
  EXPECT_EQ(ok.status, 200) << ok.raw;
  // Five tries are allowed, so after one wrong PIN four are left.
  auto wrong = cloud->post("/pos/staff/st_hetal/verify", {{"pin", "1111"}, {"action", "void"}}, staff);
  EXPECT_EQ(wrong.code(), "PIN_WRONG");
  EXPECT_EQ(wrong.body["details"]["triesLeft"], 4);
  // The PIN is right but the person's role may not approve, so this is a different refusal from a
  // wrong PIN.
  EXPECT_EQ(cloud->post("/pos/staff/st_kiran/verify", {{"pin", "2468"}, {"action", "void"}}, staff).code(), "NOT_AN_APPROVER");
  // Four wrong tries here and the fifth below lock this person. The tries are counted per person:
  // the wrong PIN given for st_hetal does not shorten this count.
  for (int i = 0; i < 4; ++i) cloud->post("/pos/staff/st_ramesh/verify", {{"pin", "0000"}, {"action", "void"}}, staff);
  auto locked = cloud->post("/pos/staff/st_ramesh/verify", {{"pin", "0000"}, {"action", "void"}}, staff);
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.code(), "PIN_LOCKED");
  // The right PIN is refused too while the lock holds; otherwise the lock would not stop someone
  // from going on guessing.
  EXPECT_EQ(cloud->post("/pos/staff/st_ramesh/verify", {{"pin", "2468"}, {"action", "void"}}, staff).status, 429);
  auto log = cloud->call("GET", "/pos/approvals", "", owner).data()["approvals"];
  // The count needs an empty log at the start. The tests that record approvals on the shared cloud
  // therefore have to stand after this one.
  ASSERT_EQ(log.size(), 1u);  // the one right PIN of a manager; the unlock and the refusals record nothing
  EXPECT_EQ(log[0]["staffId"], "st_hetal");
  EXPECT_EQ(log[0]["via"], "online");
}

TEST_F(Devcloud, OfflineApprovalsAreRecordedOnceAndOnlyFromApprovers) {
  // An approval given at the counter while it had no connection, to be sent up later. The id is
  // made by the counter, so sending it twice can be recognised.
  json a = {{"id", "loc-1"}, {"at", "2026-12-15T10:00:00.000Z"}, {"action", "void"}, {"staffId", "st_hetal"}, {"askedStaffId", "st_kiran"}};
  // Signed as the counter signs it, with the key the manager's PIN derives.
  ASSERT_EQ(cloud->post("/devices/register", {{"deviceId", "till-offline"}, {"platform", "POS"}}, owner).status, 200);
  for (auto& s : cloud->call("GET", "/pos/staff", "", owner, {{"X-Device-Id", "till-offline"}}).data()) {
    if (s["id"] != "st_hetal") continue;
    // The PIN is stretched with the salt and iteration count that a registered counter receives.
    // Of the 64 bytes the second half is the key for the signature.
    auto bits = pbkdf2Sha256("2468", *unhex(s["pin"]["salt"].get<std::string>()), s["pin"]["iterations"].get<int>(), 64);
    // The signed text is the id, time, action and staff id joined by newlines, with two newlines
    // at the end. It must match the server's text byte for byte, so a field changed in a above has
    // to be changed here too.
    a["proof"] = hex(hmacSha256(bits.substr(32), "loc-1\n2026-12-15T10:00:00.000Z\nvoid\nst_hetal\n\n"));
  }
  auto first = cloud->post("/pos/approvals", a, staff);
  ASSERT_EQ(first.status, 201) << first.raw;
  // The same approval sent again gives back the first record's id, so a counter that lost the
  // answer can repeat it without a second entry.
  EXPECT_EQ(cloud->post("/pos/approvals", a, staff).data()["id"], first.data()["id"]);
  // Copied from the accepted approval and given a new id, or it would be taken for a repeat of the
  // first.
  json byCashier = a;
  byCashier["id"] = "loc-2";
  byCashier["staffId"] = "st_kiran";
  EXPECT_EQ(cloud->post("/pos/approvals", byCashier, staff).code(), "NOT_AN_APPROVER");
  json manager = a;
  manager["id"] = "loc-3";
  manager["action"] = "approveCount";  // a manager's cell for it is "no"
  EXPECT_EQ(cloud->post("/pos/approvals", manager, staff).code(), "NOT_AN_APPROVER");
  // Other tests leave online approvals in the shared log, so just the offline ones are counted.
  json all = cloud->call("GET", "/pos/approvals", "", owner).data()["approvals"], log = json::array();
  for (auto& e : all)
    if (e["via"] == "offline") log.push_back(e);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["askedStaffId"], "st_kiran");
  EXPECT_EQ(cloud->call("GET", "/pos/approvals", "", staff).status, 403);
}

TEST_F(Devcloud, GuardedCounterWritesNeedAnApprovalFromAnApprover) {
  // Makes a fresh bill and returns its id, since a cancelled one cannot serve the next case.
  auto bill = [&] { return cloud->post("/invoices", draft("ct_walkin", {{{"productId", "pr_tea"}, {"quantity", "1"}}}), staff).data()["id"].get<std::string>(); };
  // The owner's sign-in may cancel bills; at the counter the person at it decides.
  auto cancel = [&](const std::string& id, json body) { return cloud->post("/invoices/" + id + "/cancel", body, owner); };
  std::string b1 = bill();
  // Two kinds of refusal: the cashier may cancel if somebody approves, while the other person's
  // role may not do it at all, so asking for an approval would not help.
  EXPECT_EQ(cancel(b1, {{"counterStaffId", "st_kiran"}}).code(), "APPROVAL_NEEDED");
  EXPECT_EQ(cancel(b1, {{"counterStaffId", "st_bhavesh"}}).code(), "COUNTER_ROLE");
  // An invented id is treated like no approval.
  EXPECT_EQ(cancel(b1, {{"counterStaffId", "st_kiran"}, {"approvalId", "ap_made_up"}}).code(), "APPROVAL_NEEDED");
  // The approval is tied to an action and to one bill, so the till has to ask for it with the
  // bill's id.
  auto ok = cloud->post("/pos/staff/st_hetal/verify", {{"pin", "2468"}, {"action", "void"}, {"targetId", b1}}, staff).data();
  EXPECT_EQ(cancel(b1, {{"counterStaffId", "st_kiran"}, {"approvalId", ok["approvalId"]}}).status, 200);
  std::string b2 = bill();
  EXPECT_EQ(cancel(b2, {{"counterStaffId", "st_kiran"}, {"approvalId", ok["approvalId"]}}).code(), "APPROVAL_NEEDED");  // used once
  // The right bill but the wrong action: an approval to refund does not allow a cancellation.
  auto refundOk = cloud->post("/pos/staff/st_hetal/verify", {{"pin", "2468"}, {"action", "refund"}, {"targetId", b2}}, staff).data();
  EXPECT_EQ(cancel(b2, {{"counterStaffId", "st_kiran"}, {"approvalId", refundOk["approvalId"]}}).code(), "APPROVAL_NEEDED");  // another action
  // The refusals have left b2 as it was, so it can still be cancelled here.
  EXPECT_EQ(cancel(b2, {{"counterStaffId", "st_hetal"}}).status, 200);  // a manager needs nobody
  EXPECT_EQ(cancel(bill(), json::object()).status, 200);               // not from the counter: the shop role decides
}

TEST_F(Devcloud, ShiftCashIsOpeningPlusCashSalesLessCashRefunds) {
  // The shift opens with 200000 in the drawer; the expected cash at the end is counted from there.
  auto s = cloud->post("/pos-counter-sessions", {{"stationName", "Counter 1"}, {"openingFloatPaise", 200000}, {"counterStaffId", "st_kiran"}}, staff);
  ASSERT_EQ(s.status, 201) << s.raw;
  std::string sid = s.data()["id"];
  EXPECT_EQ(cloud->post("/pos-counter-sessions", {{"stationName", "Counter 2"}, {"counterStaffId", "st_bhavesh"}}, staff).code(), "COUNTER_ROLE");
  std::vector<std::string> pays;
  // Four equal sales of 14000, three in cash and one by UPI. The UPI sale has to count as a sale
  // without adding to the cash in the drawer.
  for (auto mode : {"CASH", "CASH", "CASH", "UPI"}) {
    auto i = cloud->post("/invoices", draft("ct_walkin", {{{"productId", "pr_tea"}, {"quantity", "1"}}}), staff).data()["id"].get<std::string>();
    auto bill = cloud->post("/invoices/" + i + "/issue", json::object(), staff).data();
    // counterSessionId ties the payment to the shift; the bill itself does not name one.
    json body = {{"source", mode}, {"amountPaise", bill["totalPaise"]}, {"contactId", "ct_walkin"}, {"counterSessionId", sid}};
    std::string pid = cloud->post("/payments", body, staff).data()["id"];
    cloud->post("/payments/" + pid + "/allocate", {{"allocations", {{{"invoiceId", i}, {"amountPaise", bill["totalPaise"]}}}}}, staff);
    pays.push_back(pid);
  }
  // Handed back by the shop's sign-in, which holds the refund box, for the cashier at the counter.
  json refund = {{"amountPaise", 4000}, {"counterSessionId", sid}, {"counterStaffId", "st_kiran"}};
  EXPECT_EQ(cloud->post("/payments/" + pays[0] + "/refund", refund, owner).code(), "APPROVAL_NEEDED");
  // An approval is for one payment and one amount, so a new one is fetched for each refund.
  auto approval = [&](const std::string& pid) {
    return cloud->post("/pos/staff/st_hetal/verify", {{"pin", "2468"}, {"action", "refund"}, {"targetId", pid}, {"amountPaise", 4000}}, staff).data()["approvalId"];
  };
  refund["approvalId"] = approval(pays[0]);
  ASSERT_EQ(cloud->post("/payments/" + pays[0] + "/refund", refund, owner).status, 200);
  EXPECT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 1}, {"counterStaffId", "st_bhavesh"}}, staff).code(), "COUNTER_ROLE");
  // The cashier counts 240000. The close is stored with this figure and the report compares it
  // with what should be there.
  ASSERT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 240000}, {"counterStaffId", "st_kiran"}}, staff).status, 200);
  // The same close again (its answer lost) is the same close; another count is refused.
  EXPECT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 240000}}, staff).status, 200);
  // A repeat with another figure is not a lost answer but a change to a finished shift, so it is
  // refused.
  EXPECT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 1}}, staff).code(), "SHIFT_CLOSED");
  auto rep = cloud->call("GET", "/pos-counter-sessions/" + sid + "/shift-report", "", staff).data();
  EXPECT_EQ(rep["cash"]["cashTakenPaise"], 3 * 14000);
  EXPECT_EQ(rep["refundedPaise"], 4000);
  // 200000 + 42000 - 4000 = 238000 should be in the drawer. 240000 was counted, so the difference
  // is 2000 over; a shortage would come out negative.
  EXPECT_EQ(rep["cash"]["expectedPaise"], 200000 + 3 * 14000 - 4000);
  EXPECT_EQ(rep["cash"]["differencePaise"], 240000 - (200000 + 3 * 14000 - 4000));
  EXPECT_EQ(rep["sales"]["issuedCount"], 4);
  // One entry for cash and one for UPI, not one per payment.
  EXPECT_EQ(rep["tenders"].size(), 2u);
  // The approval is valid and the payment has not been refunded, so the closed shift is the one
  // reason left. A later refund would change the cash that was already counted.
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
  // The count equals opening float plus the one cash sale, 50000 + 14000, so the report has to
  // show no difference.
  EXPECT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 64000}}, staff).status, 200);
  auto rep = cloud->call("GET", "/pos-counter-sessions/" + sid + "/shift-report", "", staff).data();
  EXPECT_EQ(rep["session"]["status"], "CLOSED");
  // Other tests have issued many bills on the same cloud; the report must count just the one paid
  // in this shift.
  EXPECT_EQ(rep["sales"]["issuedCount"], 1);
  EXPECT_EQ(rep["cash"]["expectedPaise"], 50000 + 14000);
  EXPECT_EQ(rep["cash"]["differencePaise"], 0);
  EXPECT_EQ(cloud->post("/pos-counter-sessions/" + sid + "/close", {{"closingCashPaise", 1}}, staff).code(), "SHIFT_CLOSED");
}

TEST_F(Devcloud, SyncChangesByCursor) {
  // The cursor is a time and an id together, so a page can end between two records that share a
  // time. It starts at the epoch with no id, which means from the beginning.
  json cursor = {{"since", "1970-01-01T00:00:00.000Z"}, {"sinceId", nullptr}};
  int pages = 0, contacts = 0;
  for (;;) {
    std::string q = "/sync/changes?since=" + cursor["since"].get<std::string>();
    // The id is left out while it is null, as on the first request.
    if (cursor["sinceId"].is_string()) q += "&sinceId=" + cursor["sinceId"].get<std::string>();
    auto r = cloud->call("GET", q, "", owner);
    ASSERT_EQ(r.status, 200);
    ++pages;
    // Added up over the pages. A contact skipped or sent twice at a page border would make the sum
    // differ from contactCount().
    contacts += static_cast<int>(r.data()["changes"]["contacts"].size());
    cursor = r.data()["nextCursor"];
    if (!r.data()["hasMore"]) break;
    // Stops the loop if the cursor does not move on and hasMore stays true; without it the test
    // would hang.
    ASSERT_LT(pages, 50);
  }
  EXPECT_EQ(contacts, contactCount());
  auto c = newContact("After cursor");
  // The cursor left by the loop stands after the last record, so the next call returns the one
  // contact added since. A client keeps this cursor between syncs.
  auto r = cloud->call("GET", "/sync/changes?since=" + cursor["since"].get<std::string>() + "&sinceId=" + cursor["sinceId"].get<std::string>(), "", owner);
  ASSERT_EQ(r.data()["changes"]["contacts"].size(), 1u);
  EXPECT_EQ(r.data()["changes"]["contacts"][0]["id"], c["id"]);
  EXPECT_EQ(r.data()["changes"]["contacts"][0]["tenantId"], "biz_ganesh");
}

TEST_F(Devcloud, FaultSwitches) {
  // The next two requests fail and the third passes. The control call itself does not count, so a
  // test can set a fault without using it up.
  EXPECT_EQ(cloud->control({{"action", "fail"}, {"count", 2}, {"status", 503}}).status, 200);
  EXPECT_EQ(cloud->call("GET", "/contacts", "", owner).status, 503);
  EXPECT_EQ(cloud->call("GET", "/contacts", "", owner).status, 503);
  EXPECT_EQ(cloud->call("GET", "/contacts", "", owner).status, 200);

  cloud->control({{"action", "fail"}, {"count", 1}, {"status", 429}, {"retryAfter", 7}});
  auto limited = cloud->call("GET", "/contacts", "", owner);
  EXPECT_EQ(limited.status, 429);
  // The wait asked for in the control call reaches the client as a header.
  EXPECT_EQ(limited.header("retry-after"), "7");

  // Committed, reply dropped: the retry with the same key gets the stored reply, nothing doubles.
  int before = contactCount();
  cloud->control({{"action", "dropReplies"}, {"count", 1}});
  httplib::Headers key = {{"Idempotency-Key", "dropped-1"}};
  auto lost = cloud->call("POST", "/contacts", R"({"displayName":"Dropped reply"})", owner, key);
  // Status 0 means that no HTTP reply came. The count on the next line shows that the contact was
  // written all the same, which is what a client cannot know.
  EXPECT_EQ(lost.status, 0);
  EXPECT_EQ(contactCount(), before + 1);
  auto retry = cloud->call("POST", "/contacts", R"({"displayName":"Dropped reply"})", owner, key);
  EXPECT_EQ(retry.status, 201);
  EXPECT_EQ(retry.header("Idempotent-Replayed"), "true");
  EXPECT_EQ(contactCount(), before + 1);

  cloud->control({{"action", "offline"}, {"on", true}});
  // Offline differs from a dropped reply: the request gets no answer and nothing is written.
  // contactCount() still works here, and so does the control call that ends it.
  EXPECT_EQ(cloud->call("GET", "/health").status, 0);
  EXPECT_EQ(cloud->post("/contacts", {{"displayName", "Offline"}}, owner).status, 0);
  EXPECT_EQ(contactCount(), before + 1);
  cloud->control({{"action", "offline"}, {"on", false}});
  EXPECT_EQ(cloud->call("GET", "/health").status, 200);

  cloud->control({{"action", "delay"}, {"ms", 150}});
  auto t0 = std::chrono::steady_clock::now();
  cloud->call("GET", "/health");
  // The bound is 10 ms below the delay asked for, which leaves room for timers that are not exact.
  // A steady clock is used because the wall clock can be set during the test.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(140));
  // The cloud is shared, so a delay left on would slow down the tests that follow.
  cloud->control({{"action", "reset"}});

  // A drop aimed at one path's end passes other writes by and waits for that one.
  cloud->control({{"action", "dropReplies"}, {"count", 1}, {"pathEnds", "/allocate"}});
  EXPECT_EQ(cloud->post("/contacts", {{"displayName", "Not dropped"}}, owner).status, 201);
  auto aimed = cloud->call("POST", "/payments/pm_none/allocate", R"({"allocations":[]})", owner);
  EXPECT_EQ(aimed.status, 404);  // a refusal is a reply too: only a committed write is dropped
  // Neither the contact nor the refused allocation has used the drop, so the count is still 1.
  EXPECT_EQ(cloud->control({{"action", "state"}}).data()["dropReplies"], 1);
  // Aimed at a path, the drop also loses the replays of that path under the same key.
  cloud->control({{"action", "dropReplies"}, {"count", 2}, {"pathEnds", "/contacts"}});
  httplib::Headers aimedKey = {{"Idempotency-Key", "aimed-1"}};
  // Two drops are set: the first hides the reply to the write itself, the second the replay. The
  // third try gets the stored reply, and the replay header shows that the contact was written by
  // the first.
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
  // Replaces the list of releases, so the history below has exactly these three.
  cloud->control({{"action", "releases"}, {"releases", {{{"platform", "desktop"}, {"version", "0.7.2"}},
                                                         {{"platform", "desktop"}, {"version", "0.7.3"}, {"important", true}},
                                                         {{"platform", "desktop"}, {"version", "0.7.10"}}}}});
  auto newer = cloud->call("GET", "/app-releases/latest?platform=desktop&version=0.7.2").data();
  EXPECT_EQ(newer["updateAvailable"], true);
  // Versions are compared number by number: 10 is more than 3. Compared as text, 0.7.10 would come
  // before 0.7.2 and not be offered.
  EXPECT_EQ(newer["latest"]["version"], "0.7.10");
  ASSERT_EQ(newer["changesSinceYours"].size(), 2u);
  // The newest comes first, so the important 0.7.3 is in second place. The caller's own 0.7.2 is
  // not in the list.
  EXPECT_EQ(newer["changesSinceYours"][1]["important"], true);
  EXPECT_EQ(cloud->call("GET", "/app-releases/history?platform=desktop").data()["releases"].size(), 3u);
}

TEST_F(Devcloud, PhoneBillsWaitForTheirShiftAndAreClaimedOnce) {
  auto s = cloud->post("/pos-counter-sessions", {{"stationName", "Counter 2"}}, staff).data();
  std::string sid = s["id"];
  // A new shift starts with no bills waiting, even if other shifts have some.
  EXPECT_EQ(cloud->call("GET", "/pos/held-bills?sessionId=" + sid + "&limit=50", "", staff).data()["heldBills"].size(), 0u);
  // The control call plays the part of the phone and sends a bill to one particular shift.
  auto sent = cloud->control({{"action", "phoneBill"}, {"shopId", "biz_ganesh"}, {"sessionId", sid}, {"label", "Phone 1"},
                              {"lines", {{{"productId", "pr_tea"}, {"quantity", "2.500"}, {"name", "Assam tea 250 g"}}}}});
  ASSERT_EQ(sent.status, 200);
  std::string bid = sent.data()["id"];
  auto list = cloud->call("GET", "/pos/held-bills?sessionId=" + sid + "&limit=50", "", staff).data()["heldBills"];
  ASSERT_EQ(list.size(), 1u);
  // The quantity comes back as the text that was sent, 2.500 and not 2.5, so nothing has turned it
  // into a number on the way.
  EXPECT_EQ(list[0]["lines"][0]["quantity"], "2.500");
  // A bill can be claimed only by the shift it was sent to. This refusal leaves it waiting, as the
  // next call shows.
  EXPECT_EQ(cloud->post("/pos/held-bills/" + bid + "/recall", {{"sessionId", "cs_other"}}, staff).code(), "WRONG_SHIFT");
  EXPECT_EQ(cloud->post("/pos/held-bills/" + bid + "/recall", {{"sessionId", sid}}, staff).status, 200);
  // A second claim is refused, even from the same shift, so one bill from the phone cannot be sold
  // twice.
  EXPECT_EQ(cloud->post("/pos/held-bills/" + bid + "/recall", {{"sessionId", sid}}, staff).code(), "ALREADY_RECALLED");
  EXPECT_EQ(cloud->call("GET", "/pos/held-bills?sessionId=" + sid, "", staff).data()["heldBills"].size(), 0u);
  // The shift has to be named; leaving it out does not list the bills of the whole shop.
  EXPECT_EQ(cloud->call("GET", "/pos/held-bills", "", staff).code(), "QUERY_VALUE");
}

TEST_F(Devcloud, CounterConfigAndStores) {
  auto cfg = cloud->call("GET", "/pos/config?storeId=str_main&deviceId=desk-x", "", staff);
  ASSERT_EQ(cfg.status, 200);
  // Nothing has been saved for this device yet, so the shop's default is given, and scope says
  // where the settings came from.
  EXPECT_EQ(cfg.data()["scope"], "default");
  EXPECT_EQ(cfg.data()["config"]["v"], 1);
  // The owner saves settings for one device. The same question from staff then finds these before
  // the default.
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
  // The literal uses R"x( because the body itself contains the two characters that would end a
  // plain R"( literal.
  EXPECT_EQ(cloud->call("PUT", "/products/pr_oil/image", R"x({"imageDataUrl":"javascript:alert(1)"})x", owner).code(), "IMAGE_FORMAT");
  auto put = cloud->call("PUT", "/products/pr_oil/image", R"({"imageDataUrl":"data:image/png;base64,iVBORw0KGgo="})", owner);
  ASSERT_EQ(put.status, 200) << put.raw;
  EXPECT_EQ(cloud->call("GET", "/products/pr_oil", "", owner).data()["imageVersion"], 1);
  // Two items are asked for and one comes back: an item without a picture is left out instead of
  // being returned empty. Staff may read the pictures but, as the last check shows, not set them.
  auto thumbs = cloud->post("/products/thumbs", {{"ids", {"pr_oil", "pr_tea"}}}, staff).data();
  ASSERT_EQ(thumbs.size(), 1u);
  EXPECT_EQ(thumbs[0]["id"], "pr_oil");
  EXPECT_EQ(cloud->call("PUT", "/products/pr_oil/image", R"({"imageDataUrl":"data:image/png;base64,AA=="})", staff).status, 403);

  auto p = cloud->post("/payments", {{"source", "UPI"}, {"amountPaise", 5000}, {"contactId", "ct_sunita"}}, owner).data();
  std::string id = p["id"];
  // Nothing of this payment has been allocated, so correcting the amount from 5000 to 4500 moves
  // the unapplied amount with it.
  auto fixed = cloud->call("PATCH", "/payments/" + id, R"({"amountPaise":4500,"source":"CASH"})", owner);
  ASSERT_EQ(fixed.status, 200);
  EXPECT_EQ(fixed.data()["unappliedAmountPaise"], 4500);
  EXPECT_EQ(fixed.data()["source"], "CASH");
  // A correction to zero is refused; a payment that did not happen is cancelled instead, as in
  // PaymentsAllocateAndCashLimits.
  EXPECT_EQ(cloud->call("PATCH", "/payments/" + id, R"({"amountPaise":0})", owner).code(), "FIELD_VALUE");
}
