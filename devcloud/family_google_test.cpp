// The stand-in's Google consent page and the desktop code exchange, over real HTTP on loopback.
#include "family_google.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace dc;

namespace {

const char* OWNER = "ramesh@ganesh-kirana.example";
const char* TWO_STEP_ON = "hetal@ganesh-kirana.example";
const char* REDIRECT = "http://127.0.0.1:49152";
const char* PASSWORD = "test-password-1";
// A fixed PKCE pair: the challenge is base64url(SHA-256(verifier)).
const std::string VERIFIER(64, 'v');

std::string challengeOf(const std::string& v) { return base64url(sha256(v)); }

class GoogleCloud : public ::testing::Test {
 protected:
  static Config config() {
    Config c;
    c.demoPassword = PASSWORD;
    c.demoPin = "2468";
    c.controlToken = "control-test";
    return c;
  }
  void SetUp() override {
    app_ = std::make_unique<App>(config());
    registerGoogle(*app_);
    std::ostringstream out;
    ASSERT_TRUE(loadSeed(*app_, DEVCLOUD_SEED_DIR "/demo.json", out).empty());
    port_ = app_->start();
    ASSERT_GT(port_, 0);
  }
  void TearDown() override { app_->stop(); }

  httplib::Result get(const std::string& query) {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_read_timeout(5, 0);
    return cli.Get(("/api/v1/oauth/google/authorize?" + query).c_str());
  }
  std::string authorizeQuery(const std::string& extra, const std::string& redirect = REDIRECT,
                             const std::string& challenge = challengeOf(VERIFIER)) {
    return "client_id=devcloud-test&redirect_uri=" + httplib::detail::encode_query_param(redirect) +
           "&response_type=code&scope=openid%20email%20profile&code_challenge=" + challenge +
           "&code_challenge_method=S256&state=st-1&prompt=select_account" + extra;
  }
  // The query of the redirect back to the loopback listener.
  std::string redirectQuery(const httplib::Result& r) {
    EXPECT_EQ(r->status, 302) << r->body;
    auto loc = r->get_header_value("Location");
    EXPECT_EQ(loc.rfind(std::string(REDIRECT) + "?", 0), 0u) << loc;
    return loc.substr(loc.find('?') + 1);
  }
  // The consent form as the chooser page posts it.
  std::pair<int, json> choose(const std::string& email, const std::string& password, json extra = json::object()) {
    json body = {{"client_id", "devcloud-test"}, {"redirect_uri", REDIRECT}, {"response_type", "code"},
                 {"scope", "openid email profile"}, {"code_challenge", challengeOf(VERIFIER)},
                 {"code_challenge_method", "S256"}, {"state", "st-1"}, {"prompt", "select_account"},
                 {"email", email}, {"password", password}};
    body.update(extra);
    httplib::Client cli("127.0.0.1", port_);
    auto r = cli.Post("/api/v1/oauth/google/authorize", dumpJson(body), "application/json");
    return {r->status, json::parse(r->body, nullptr, false)};
  }
  std::string codeFor(const std::string& email) {
    auto [status, body] = choose(email, PASSWORD);
    EXPECT_EQ(status, 200) << body.dump();
    auto to = body["data"].value("redirectTo", "");
    EXPECT_EQ(to.rfind(std::string(REDIRECT) + "?code=", 0), 0u) << to;
    EXPECT_NE(to.find("&state=st-1"), std::string::npos) << to;
    auto q = to.substr(to.find('?') + 1);
    return q.substr(5, q.find('&') - 5);
  }
  std::pair<int, json> exchange(const std::string& code, const std::string& verifier = VERIFIER,
                                const std::string& redirect = REDIRECT) {
    httplib::Client cli("127.0.0.1", port_);
    json body = {{"code", code}, {"codeVerifier", verifier}, {"redirectUri", redirect}};
    auto r = cli.Post("/api/v1/auth/login/google/desktop", dumpJson(body), "application/json");
    return {r->status, json::parse(r->body, nullptr, false)};
  }

  std::unique_ptr<App> app_;
  int port_ = 0;
};

TEST(GoogleRedirect, OnlyPlainLoopbackAddresses) {
  struct Case { const char* uri; bool ok; };
  for (auto [uri, ok] : std::initializer_list<Case>{
           {"http://127.0.0.1:49152", true}, {"http://127.0.0.1:8080/callback", true}, {"http://127.0.0.1:65535", true},
           {"http://127.0.0.1:65536", false}, {"http://127.0.0.1:0", false}, {"http://127.0.0.1:", false},
           {"http://127.0.0.1", false}, {"https://127.0.0.1:4000", false}, {"http://localhost:4000", false},
           {"http://127.0.0.1.evil.example:4000", false}, {"http://127.0.0.1:4000@evil.example", false},
           {"http://127.0.0.1:4000?x=1", false}, {"http://127.0.0.1:4000/a b", false},
           {"http://127.0.0.1:4000/%2e%2e", false}, {"http://evil.example/http://127.0.0.1:4000", false}})
    EXPECT_EQ(loopbackRedirect(uri), ok) << uri;
}

TEST_F(GoogleCloud, CodeExchangesOnceForTheSignInReply) {
  auto code = codeFor(OWNER);
  ASSERT_FALSE(code.empty());
  auto [status, body] = exchange(code);
  ASSERT_EQ(status, 200) << body.dump();
  auto data = body["data"];
  EXPECT_TRUE(data["accessToken"].is_string());
  EXPECT_TRUE(data["refreshToken"].is_string());
  EXPECT_GT(data.value("expiresIn", 0), 0);
  // The token opens the account it was issued for.
  httplib::Client cli("127.0.0.1", port_);
  auto me = cli.Get("/api/v1/auth/me", {{"Authorization", "Bearer " + data["accessToken"].get<std::string>()}});
  ASSERT_EQ(me->status, 200);
  EXPECT_EQ(json::parse(me->body)["data"].value("email", ""), OWNER);
  // Spent.
  EXPECT_EQ(exchange(code).first, 401);
}

TEST_F(GoogleCloud, ExchangeRefusesWrongVerifierRedirectOrCode) {
  // Each refusal also spends the code: a guessed verifier gets one try.
  std::string other = VERIFIER;
  other.back() = 'w';
  struct Case { std::string verifier, redirect; };
  for (const auto& c : std::vector<Case>{{other, REDIRECT}, {VERIFIER, "http://127.0.0.1:49153"}, {"short", REDIRECT},
                                         {std::string(64, '+'), REDIRECT}}) {
    auto code = codeFor(OWNER);
    auto [status, body] = exchange(code, c.verifier, c.redirect);
    EXPECT_EQ(status, 401) << c.verifier << " " << c.redirect;
    EXPECT_EQ(body["details"].value("code", ""), "GOOGLE_CODE_INVALID");
    EXPECT_EQ(exchange(code).first, 401) << "a refused code stays spent";
  }
  EXPECT_EQ(exchange("made-up-code").first, 401);
  httplib::Client cli("127.0.0.1", port_);
  EXPECT_EQ(cli.Post("/api/v1/auth/login/google/desktop", "{\"code\":\"x\"}", "application/json")->status, 400);
}

TEST_F(GoogleCloud, TwoStepAccountGetsTheSecondStep) {
  auto [status, body] = exchange(codeFor(TWO_STEP_ON));
  ASSERT_EQ(status, 200);
  EXPECT_TRUE(body["data"]["twoStepToken"].is_string());
  EXPECT_EQ(body["data"].value("nextStep", ""), "two_step");
  EXPECT_FALSE(body["data"].contains("accessToken"));
}

TEST_F(GoogleCloud, ConsentPageRefusals) {
  // A bad redirect address is never redirected to.
  auto r = get(authorizeQuery("", "https://evil.example/cb"));
  EXPECT_EQ(r->status, 400);
  EXPECT_FALSE(r->has_header("Location"));
  EXPECT_EQ(get("redirect_uri=http%3A%2F%2F127.0.0.1%3A4000&response_type=code")->status, 400);  // no client id
  EXPECT_EQ(choose(OWNER, PASSWORD, {{"redirect_uri", "http://evil.example:4000"}}).first, 400);
  // Protocol errors go back to the app with the state.
  EXPECT_EQ(redirectQuery(get(authorizeQuery("&deny=1"))), "error=access_denied&state=st-1");
  EXPECT_EQ(redirectQuery(get(authorizeQuery("", REDIRECT, "plain-challenge"))), "error=invalid_request&state=st-1");
  // Nobody is signed in without their password, and an unknown account gets the same answer.
  for (auto [email, password] : std::initializer_list<std::pair<const char*, const char*>>{
           {OWNER, "not-the-password"}, {"nobody@x.example", PASSWORD}}) {
    auto [status, body] = choose(email, password);
    EXPECT_EQ(status, 401) << email;
    EXPECT_FALSE(body["data"].is_object()) << body.dump();
  }
  EXPECT_EQ(choose(OWNER, "").first, 400);  // no password at all
  // The form page: the parameters ride along in the script, with no way to close the tag early.
  auto page = get(authorizeQuery("&x=%3C/script%3E"));
  ASSERT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(page->body.find("&amp;deny=1"), std::string::npos);
  EXPECT_EQ(page->body.find("</script>\""), std::string::npos);
  EXPECT_NE(page->body.find("\\u003c/script>"), std::string::npos);
}

}  // namespace
