// The test control endpoint: fault switches (delay, fail, dropped replies, offline) and test actions.
#include "server.h"
#include "server_internal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace dc {

// Spends one dropped reply only when the path ends as asked. A request that doesn't match leaves
// the count alone, so count 2 with "/issue" survives other calls in between. An empty ending
// matches nothing here. The test and the decrement share one lock, so two requests can't both take
// the last drop.
bool App::aimedDrop(const std::string& path) {
  std::lock_guard<std::mutex> fg(faultMu_);
  if (dropCount_ <= 0 || dropPathEnd_.empty() || !endsWith(path, dropPathEnd_)) return false;
  --dropCount_;
  return true;
}

// Tries each descriptor above the standard three until one is a connected IPv4 socket whose local
// port, peer port and peer address all fit the request. If none fits, it returns without doing
// anything.
void App::dropConnection(const httplib::Request& req) {
  // cpp-httplib does not hand the socket to handlers: find it by the peer's address and port
  // and shut it down, so the client sees the connection close without an answer.
  for (int fd = 3; fd < 65536; ++fd) {
    sockaddr_storage peer{}, local{};
    socklen_t pl = sizeof peer, ll = sizeof local;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) {
      // Closed numbers below this mark are only gaps, so the search goes on; above it, the first
      // unused number ends the scan early.
      if (errno == EBADF && fd > 4096) break;
      continue;
    }
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
    int lport = 0, pport = 0;
    char addr[INET6_ADDRSTRLEN] = {0};
    if (peer.ss_family == AF_INET) {
      auto p = reinterpret_cast<sockaddr_in*>(&peer);
      pport = ntohs(p->sin_port);
      inet_ntop(AF_INET, &p->sin_addr, addr, sizeof addr);
      lport = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    } else continue;
    if (lport == port_ && pport == req.remote_port && req.remote_addr == addr) {
      // Shutting down ends the traffic both ways but leaves the descriptor open, so its owner
      // still has to close it.
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

// Runs in two stages. Fault switches are handled and answered under faultMu_; the other actions
// run under mu_ after that lock is released, so the two are not held together here.
void App::control(const httplib::Request& req, httplib::Response& res) {
  auto reply = [&](int st, const json& env) { res.status = st; res.set_content(dumpJson(env), "application/json"); };
  auto tok = req.get_header_value("X-Control-Token");
  // With no token configured each request is refused. Hashing both sides gives the comparison
  // digests of equal length, whatever was sent.
  if (cfg_.controlToken.empty() || !sameBytes(sha256(tok), sha256(cfg_.controlToken))) {
    reply(401, envelopeFail("Control token missing or wrong", "CONTROL_TOKEN", {}));
    return;
  }
  if (jsonDeeperThan(req.body, MAX_JSON_DEPTH)) { reply(400, envelopeFail("Body is nested too deeply", "JSON_TOO_DEEP", {})); return; }
  // Parsing without exceptions turns bad text into a discarded value, which is not an object and
  // gets the 400 below. An empty body counts as {} and so has an empty action.
  auto b = json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
  if (!b.is_object()) { reply(400, envelopeFail("Body is not JSON", "BAD_JSON", {})); return; }
  std::string a = b.value("action", "");
  json data = json::object();
  {
    std::lock_guard<std::mutex> g(faultMu_);
    if (a == "delay") delayMs_ = std::max(0, b.value("ms", 0));
    else if (a == "fail") {
      failCount_ = std::max(0, b.value("count", 1));
      failStatus_ = b.value("status", 503);
      // Reads the status set on the line above: 429 gets a default wait of 2, any other status 0.
      failRetryAfter_ = b.value("retryAfter", failStatus_ == 429 ? 2 : 0);
    } else if (a == "dropReplies") {
      dropCount_ = std::max(0, b.value("count", 1));
      dropPathEnd_ = b.value("pathEnds", "");
    }
    else if (a == "offline") offline_ = b.value("on", true);
    else if (a == "reset") { delayMs_ = 0; failCount_ = 0; dropCount_ = 0; dropPathEnd_.clear(); offline_ = false; }
    if (a == "delay" || a == "fail" || a == "dropReplies" || a == "offline" || a == "reset" || a == "state") {
      // The answer carries the values after the change, and "state" reads them without changing
      // any.
      data = {{"delayMs", delayMs_}, {"failCount", failCount_}, {"failStatus", failStatus_},
              {"dropReplies", dropCount_}, {"offline", offline_}};
      reply(200, envelopeOk(data));
      return;
    }
  }
  try {
    std::lock_guard<std::recursive_mutex> g(mu_);
    if (a == "code") {
      auto c = peekCode(b.value("email", ""), b.value("purpose", "login"));
      if (!c) throw ApiFail{404, "No code is waiting for that address", "NO_CODE"};
      data = {{"code", *c}};
    } else if (a == "totp") {
      auto s = db_.oneText("SELECT totp_secret FROM users WHERE email=?", {b.value("email", "")});
      if (!s) throw ApiFail{404, "That user has no authenticator", "NO_TOTP"};
      data = {{"code", totpCode(*unbase32(*s), nowSec())}};
    } else if (a == "copyBills") {
      // Benchmarks of the lists: copies of one stored bill under new ids, written as any record is.
      auto shop = b.value("shopId", ""), from = b.value("invoiceId", "");
      auto src = getShopDoc("invoices", shop, from);
      if (!src) throw ApiFail{404, "No such bill in that shop", "NOT_FOUND"};
      int count = std::clamp(b.value("count", 0), 0, 200000);
      // The copies must not carry the source's creation time.
      src->erase("createdAt");
      // One transaction holds the whole batch, so the copies are committed together after the
      // loop.
      Tx tx(db_);
      for (int i = 0; i < count; ++i) {
        json d = *src;
        d["id"] = newId("in_");
        // A bill without a number stays without one; numbered copies run from COPY/1 up to
        // COPY/count.
        if (d["invoiceNumber"].is_string()) d["invoiceNumber"] = "COPY/" + std::to_string(i + 1);
        putDoc("invoices", shop, d);
        released_.clear();
      }
      tx.commit();
      data = {{"copied", count}};
    } else if (a == "releases") {
      if (!b.contains("releases") || !b["releases"].is_array()) throw ApiFail{400, "releases must be a list", "FIELD_TYPE"};
      releases = b["releases"];
    } else if (extraControl) {
      data = extraControl(b);
    } else throw ApiFail{400, "Unknown control action", "UNKNOWN_ACTION"};
    reply(200, envelopeOk(data));
  } catch (const ApiFail& f) {
    reply(f.status, envelopeFail(f.message, f.code, f.extra));
  }
}

}  // namespace dc
