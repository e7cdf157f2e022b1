// The stand-in cloud under test: real HTTP on a free loopback port, one server per suite.
// Shared by every family's test file, so each family keeps its tests beside it.
#pragma once
#include "server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <regex>

#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "billing.h"
#include "sales_docs.h"

using namespace dc;

namespace dc_test {

// The claims of a signed-in session's access token.
inline json claimsOf(const std::string& token) {
  // The claims are the part between the two dots: in "aa.bbb.c" a is 2 and b is 6, so the cut
  // starts at 3 and is 6-2-1 = 3 characters long. A token without both dots or with a part that
  // does not decode breaks this helper.
  auto a = token.find('.'), b = token.find('.', a + 1);
  return json::parse(*unbase64url(token.substr(a + 1, b - a - 1)));
}

inline const char* const PASSWORD = "test-password-1";  // the demo password setting, as a test gives it
inline const char* const OWNER = "ramesh@ganesh-kirana.example";
inline const char* const STAFF = "kiran@ganesh-kirana.example";
inline const char* const TWO_STEP_ON = "hetal@ganesh-kirana.example";
inline const char* const TWO_STEP_SETUP = "anil@sai-stores.example";

// One answer as the tests see it: `raw` keeps the exact text, which also serves as the message
// when a check fails, and `body` the same text parsed.
struct Reply {
  int status = 0;  // 0: the connection closed without an answer
  json body;
  std::string raw;
  httplib::Headers headers;
  std::string header(const char* k) const {
    auto it = headers.find(k);
    return it == headers.end() ? "" : it->second;
  }
  std::string code() const { return body.is_object() && body["details"].is_object() ? body["details"].value("code", "") : ""; }
  // A missing "data" key gives null. The body must be a JSON object, since json::value throws on
  // other types.
  json data() const { return body.value("data", json()); }
};

class Cloud {
 public:
  // The seed goes in before start(), so the first request already finds the demo data. The port is
  // known only once start() returns it.
  explicit Cloud(Config cfg = config()) : app_(std::move(cfg)) {
    std::ostringstream out;
    auto problems = loadSeed(app_, DEVCLOUD_SEED_DIR "/demo.json", out);
    EXPECT_TRUE(problems.empty());
    port_ = app_.start();
  }
  static Config config() {
    Config c;
    c.demoPassword = PASSWORD;
    c.demoPin = "2468";
    c.controlToken = "control-test";
    return c;
  }

  // Paths are written without the API prefix: "/contacts" becomes "/api/v1/contacts", while
  // "/health" and paths starting with "/__" go out as they are. `body` is not sent for GET or
  // OPTIONS.
  Reply call(const std::string& method, const std::string& path, const std::string& body = "", const std::string& token = "",
             httplib::Headers extra = {}) {
    httplib::Client cli("127.0.0.1", port_);
    // A server that stops answering fails the call after five seconds instead of hanging the
    // suite.
    cli.set_read_timeout(5, 0);
    httplib::Headers h = extra;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    std::string full = path.rfind("/__", 0) == 0 || path == "/health" ? path : "/api/v1" + path;
    // A method outside the chain below leaves this error in place, so the caller gets status 0.
    httplib::Result r{nullptr, httplib::Error::Unknown};
    if (method == "GET") r = cli.Get(full.c_str(), h);
    else if (method == "POST") r = cli.Post(full.c_str(), h, body, "application/json");
    else if (method == "PUT") r = cli.Put(full.c_str(), h, body, "application/json");
    else if (method == "PATCH") r = cli.Patch(full.c_str(), h, body, "application/json");
    else if (method == "DELETE") r = cli.Delete(full.c_str(), h, body, "application/json");
    else if (method == "OPTIONS") r = cli.Options(full.c_str(), h);
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.raw = r->body;
    out.headers = r->headers;
    // With exceptions off, an answer that is not JSON gives a discarded value; the test can still
    // look at `raw` and the status.
    out.body = json::parse(r->body, nullptr, false);
    return out;
  }
  Reply post(const std::string& path, const json& body, const std::string& token = "", httplib::Headers extra = {}) {
    return call("POST", path, dumpJson(body), token, extra);
  }
  std::string login(const std::string& email) {
    auto r = post("/auth/login/password", {{"identifier", email}, {"password", PASSWORD}});
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.data().value("accessToken", "");
  }
  // Control calls carry their own header, not a session token. The default must match controlToken
  // in config(); another value lets a test try a wrong one.
  Reply control(const json& body, const std::string& token = "control-test") {
    return call("POST", "/__devcloud/control", dumpJson(body), "", {{"X-Control-Token", token}});
  }
  App& app() { return app_; }
  int port() const { return port_; }

 private:
  App app_;
  int port_ = 0;
};

class Devcloud : public ::testing::Test {
 protected:
  // Runs once per suite: the tests share this server and these two tokens, which is why TearDown
  // sends a reset after each test.
  static void SetUpTestSuite() {
    cloud = std::make_unique<Cloud>();
    owner = cloud->login(OWNER);
    staff = cloud->login(STAFF);
  }
  static void TearDownTestSuite() { cloud.reset(); }
  void TearDown() override { cloud->control({{"action", "reset"}}); }
  inline static std::unique_ptr<Cloud> cloud;
  inline static std::string owner, staff;

  static json newContact(const std::string& name) {
    auto r = cloud->post("/contacts", {{"displayName", name}, {"type", "CUSTOMER"}, {"stateCode", "24"}}, owner);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  // Counts in the store itself, not over HTTP, so it takes the app's mutex against the server's
  // own threads.
  static int contactCount() {
    std::lock_guard<std::recursive_mutex> g(cloud->app().mu());
    return static_cast<int>(cloud->app().listDocs("contacts", "biz_ganesh").size());
  }
  static json draft(const std::string& contact, json lines) { return {{"contactId", contact}, {"lines", lines}}; }
  // A call with a JSON body (none for a GET), and one that must succeed, answering its data.
  static Reply send(const std::string& method, const std::string& path, const json& body = json::object(), const std::string& token = owner) {
    return cloud->call(method, path, method == "GET" ? "" : dumpJson(body), token);
  }
  // EXPECT does not stop the test: a refused call is reported with its method, path and answer,
  // and the code then goes on to read the data.
  static json ok(const std::string& method, const std::string& path, const json& body = json::object(), const std::string& token = owner) {
    auto r = send(method, path, body, token);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << method << " " << path << " " << r.raw;
    return r.data();
  }
};
}  // namespace dc_test
