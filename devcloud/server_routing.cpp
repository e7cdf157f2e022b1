// Routing and the request's way through: CORS, fault switches, the rate window, the route match,
// the session, the body, idempotent replays, the handler's transaction and the reply.
#include "server.h"
#include "server_internal.h"

#include "jsonout.h"

#include <algorithm>
#include <chrono>

namespace dc {

namespace {

std::vector<std::string> splitPath(const std::string& p) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : p) {
    if (c == '/') { if (!cur.empty()) out.push_back(cur); cur.clear(); }
    else cur.push_back(c);
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

const char* API = "/api/v1";

// What a repeated request must send again: the body, or for a form upload its parts, since a
// browser sending the same form again draws a new boundary between them.
std::string fingerprintBody(const httplib::Request& req) {
  if (!req.is_multipart_form_data()) return req.body;
  std::string out = "multipart\n";
  for (auto& [name, part] : req.files)
    out += name + '\0' + part.filename + '\0' + std::to_string(part.content.size()) + '\0' + part.content + '\0';
  return out;
}

// envelopeOk(data) as text without copying data into an envelope first; keys in the library's order.
std::string okText(const json& data) {
  std::string out = "{\"data\":";
  appendJson(data, out);
  out += ",\"details\":null,\"error\":null,\"success\":true}";
  return out;
}

}  // namespace

void App::route(const std::string& method, const std::string& pattern, Handler h, RouteOpts o) {
  Route r{method, splitPath(pattern), {}, std::move(h), std::move(o)};
  for (auto& seg : r.segs) r.isParam.push_back(seg == "{id}");
  routes_.push_back(std::move(r));
}

bool App::originAllowed(const std::string& origin) const {
  if (origin.empty()) return false;
  for (auto& o : cfg_.allowOrigins) if (o == origin) return true;
  auto starts = [&](const char* p) { return origin.rfind(p, 0) == 0; };
  auto loopbackHost = [&](const std::string& rest) {
    // rest is what follows "http://": host, optionally ":port", nothing else.
    for (const char* h : {"127.0.0.1", "localhost", "[::1]"}) {
      std::string hs = h;
      if (rest == hs) return true;
      if (rest.rfind(hs + ":", 0) == 0) {
        auto port = rest.substr(hs.size() + 1);
        return !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
      }
    }
    return false;
  };
  if (starts("http://")) return loopbackHost(origin.substr(7));
  if (starts("https://") || starts("file:") || origin == "null") return false;
  // The desktop shell serves its pages from a custom scheme of its own; only programs on this
  // computer can send such an origin, and this server listens on loopback only.
  auto colon = origin.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    char c = origin[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
  }
  return true;
}

// Requests wait on one lock, each holding it well under a millisecond: a waiter that spins a
// little takes the lock as it is let go, where one put to sleep leaves it idle while the
// kernel wakes it (most of the time between two requests on a busy counter).
void App::lockSoon(std::unique_lock<std::recursive_mutex>& g) {
  for (int i = 0; i < 4000; ++i) {
    if (g.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  g.lock();
}

void App::handle(const httplib::Request& req, httplib::Response& res) {
  auto origin = req.get_header_value("Origin");
  if (originAllowed(origin)) {
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Vary", "Origin");
    res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    res.set_header("Access-Control-Allow-Headers",
                   "Authorization, Content-Type, Idempotency-Key, X-Device-Id, X-Edit-Reason, X-Base-Version, "
                   "X-Step-Up, X-Ask-Risk, If-None-Match");
    res.set_header("Access-Control-Expose-Headers", "x-ratelimit-remaining, x-ratelimit-reset, retry-after, ETag");
    res.set_header("Access-Control-Max-Age", "600");
    if (req.has_header("Access-Control-Request-Private-Network")) res.set_header("Access-Control-Allow-Private-Network", "true");
  }
  auto send = [&](int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json; charset=utf-8");
  };
  if (req.path == "/__devcloud/control") {
    if (req.method == "OPTIONS") { res.status = 204; return; }
    control(req, res);
    return;
  }
  int delay;
  {
    std::lock_guard<std::mutex> g(faultMu_);
    if (offline_) { dropConnection(req); res.status = 500; return; }
    delay = delayMs_;
  }
  if (req.method == "OPTIONS") { res.status = 204; return; }
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  {
    std::lock_guard<std::mutex> g(faultMu_);
    if (failCount_ > 0) {
      --failCount_;
      if (failStatus_ == 429) {
        res.set_header("retry-after", std::to_string(failRetryAfter_));
        res.set_header("x-ratelimit-remaining", "0");
        res.set_header("x-ratelimit-reset", std::to_string(failRetryAfter_));
        send(429, dumpJson(envelopeFail("Too many requests", "RATE_LIMITED", {{"retryAfterSeconds", failRetryAfter_}})));
      } else {
        if (failRetryAfter_ > 0) res.set_header("retry-after", std::to_string(failRetryAfter_));
        send(failStatus_, dumpJson(envelopeFail("The service is not available right now", "UNAVAILABLE", {})));
      }
      return;
    }
  }

  std::string path = req.path;
  if (path == "/health") { send(200, dumpJson(envelopeOk({{"status", "ok"}}))); return; }
  if (path.rfind(API, 0) != 0) { send(404, dumpJson(envelopeFail("No such endpoint", "NOT_FOUND", {{"path", path}}))); return; }
  // Split the raw target before decoding, so an encoded "/" inside an id stays within its segment.
  std::string raw = req.target.substr(0, req.target.find('?'));
  std::vector<std::string> segs;
  if (raw.rfind(API, 0) == 0) {
    for (auto& s : splitPath(raw.substr(std::string(API).size()))) segs.push_back(httplib::detail::decode_url(s, false));
  } else {
    segs = splitPath(path.substr(std::string(API).size()));
  }

  // Rate window per client: bearer token or remote address.
  {
    std::lock_guard<std::mutex> g(rateMu_);
    auto keyH = req.get_header_value("Authorization");
    std::string k = keyH.empty() ? req.remote_addr : hex(sha256(keyH)).substr(0, 16);
    int64_t minute = nowSec() / 60;
    auto& w = rate_[k];
    if (w.first != minute) w = {minute, 0};
    ++w.second;
    int left = std::max(0, cfg_.rateLimitPerMinute - w.second);
    int reset = static_cast<int>(60 - nowSec() % 60);
    res.set_header("x-ratelimit-remaining", std::to_string(left));
    res.set_header("x-ratelimit-reset", std::to_string(reset));
    if (w.second > cfg_.rateLimitPerMinute) {
      res.set_header("retry-after", std::to_string(reset));
      send(429, dumpJson(envelopeFail("Too many requests from this shop in the last minute", "RATE_LIMITED",
                                      {{"retryAfterSeconds", reset}})));
      return;
    }
  }

  const Route* found = nullptr;
  std::vector<std::string> params;
  bool pathKnown = false;
  // A path's named segment beats an {id} in the same place (/businesses/team-members before
  // /businesses/{id}), whatever order the families registered them in.
  size_t foundParams = 0;
  for (auto& r : routes_) {
    if (r.segs.size() != segs.size()) continue;
    bool ok = true;
    size_t named = 0;
    for (size_t i = 0; i < segs.size() && ok; ++i) {
      if (r.isParam[i]) ++named;
      else if (r.segs[i] != segs[i]) ok = false;
    }
    if (!ok) continue;
    pathKnown = true;
    if (r.method == req.method && (!found || named < foundParams)) {
      found = &r;
      foundParams = named;
      if (named == 0) break;
    }
  }
  if (found)
    for (size_t i = 0; i < segs.size(); ++i) if (found->isParam[i]) params.push_back(segs[i]);
  if (!found) {
    if (pathKnown) send(405, dumpJson(envelopeFail("Method not allowed here", "METHOD_NOT_ALLOWED", {{"method", req.method}})));
    else send(404, dumpJson(envelopeFail("No such endpoint", "NOT_FOUND", {{"path", path}})));
    return;
  }

  bool write = req.method != "GET";
  bool dropAfter = false;
  // Token check and body parsing need no shared state: done before taking the lock.
  std::optional<json> claims;
  auto bearer = req.get_header_value("Authorization");
  bool hadBearer = bearer.rfind("Bearer ", 0) == 0;
  if (found->o.auth && hadBearer) claims = checkToken(bearer.substr(7));
  json parsed = json::object();
  int bodyProblem = 0;
  // A form upload (a recording) is read by its handler from the parsed parts.
  if (write && !req.body.empty() && !req.is_multipart_form_data()) {
    if (jsonDeeperThan(req.body, MAX_JSON_DEPTH)) bodyProblem = 3;
    else {
      parsed = json::parse(req.body, nullptr, false);
      bodyProblem = parsed.is_discarded() ? 1 : parsed.is_object() ? 0 : 2;
    }
  }
  auto key = req.get_header_value("Idempotency-Key");
  std::string fp;
  if (write && !key.empty() && key.size() <= 200)
    fp = hex(sha256(req.method + " " + path + "\n" + fingerprintBody(req)));  // the same key must come with the same content
  // What the request builds is freed after the lock is let go (declared before the guard).
  std::vector<std::shared_ptr<const json>> released;
  std::optional<Ctx> cx;
  json data;
  {
    std::unique_lock<std::recursive_mutex> g(mu_, std::defer_lock);
    lockSoon(g);
    struct TakeReleased {
      std::vector<std::shared_ptr<const json>>& from;
      std::vector<std::shared_ptr<const json>>& to;
      ~TakeReleased() { to.swap(from); }
    } takeReleased{released_, released};
    Ctx& c = cx.emplace(*this, req, params);
    putTexts_.clear();
    std::optional<Tx> tx;
    c.deviceId = req.get_header_value("X-Device-Id");
    try {
      if (found->o.auth) {
        authenticate(c, claims, hadBearer);
        if (!found->o.box.empty()) {
          if (c.shopId.empty()) throw ApiFail{403, "Open a shop first.", "NO_SHOP"};
          c.needBox(found->o.box);
        }
      }
      if (bodyProblem == 1) throw ApiFail{400, "The request body is not valid JSON.", "BAD_JSON"};
      if (bodyProblem == 2) throw ApiFail{400, "The request body must be a JSON object.", "BAD_BODY"};
      if (bodyProblem == 3)
        throw ApiFail{400, "The request body is nested too deeply.", "JSON_TOO_DEEP", {{"maxDepth", MAX_JSON_DEPTH}}};
      if (write && !req.body.empty() && !req.is_multipart_form_data()) c.body = std::move(parsed);
      const bool replayable = write && !key.empty() && found->o.keepReplay;
      if (replayable) {
        if (key.size() > 200) throw ApiFail{400, "Idempotency-Key is too long", "IDEMPOTENCY_KEY"};
        auto st = db_.prepare("SELECT fingerprint, status, reply FROM idem WHERE shop=? AND user_id=? AND key=?");
        st.bindAll({c.shopId, c.userId, key});
        if (st.step()) {
          if (st.text(0) != fp)
            throw ApiFail{422, "This Idempotency-Key was already used for a different request.", "IDEMPOTENCY_KEY_REUSED"};
          res.set_header("Idempotent-Replayed", "true");
          send(static_cast<int>(st.integer(1)), st.text(2));
          // An aimed drop loses the replays of its path too, as a connection that stays down would.
          if (aimedDrop(path)) dropConnection(req);
          return;
        }
      }
      tx.emplace(db_);
      data = found->h(c);
      if (!c.fileType.empty()) {
        tx->commit();
        for (auto& [k, v] : c.headers) res.set_header(k, v);
        res.status = c.status;
        res.set_content(c.fileBody, c.fileType.c_str());
        return;
      }
      std::string body;
      if (c.replyDoc) {
        const std::string* stored = nullptr;
        for (auto& [doc, text] : putTexts_) if (doc == c.replyDoc) stored = &text;
        if (stored) {
          body.reserve(stored->size() + 64);
          body.append("{\"data\":").append(*stored).append(",\"details\":null,\"error\":null,\"success\":true}");
        } else body = okText(*c.replyDoc);
      } else body = okText(data);
      putTexts_.clear();
      if (replayable)
        db_.run("INSERT INTO idem(shop,user_id,key,fingerprint,status,reply) VALUES(?,?,?,?,?,?)",
                {c.shopId, c.userId, key, fp, int64_t(c.status), body});
      tx->commit();
      for (auto& [k, v] : c.headers) res.set_header(k, v);
      send(c.status, body);
      if (write) {
        std::lock_guard<std::mutex> fg(faultMu_);
        bool matches = dropPathEnd_.empty() || endsWith(path, dropPathEnd_);
        if (dropCount_ > 0 && matches) { --dropCount_; dropAfter = true; }
      }
    } catch (const ApiFail& f) {
      if (f.keepWrites && tx) tx->commit();
      for (auto& [k, v] : c.headers) res.set_header(k, v);
      send(f.status, dumpJson(envelopeFail(f.message, f.code, f.extra)));
    } catch (const json::exception& e) {
      send(400, dumpJson(envelopeFail("A field has the wrong type or shape.", "BAD_INPUT", {{"reason", e.what()}})));
    } catch (const DbError& e) {
      send(500, dumpJson(envelopeFail("Storage error", "STORAGE", {{"reason", e.what()}})));
    } catch (const std::exception& e) {
      send(500, dumpJson(envelopeFail("Internal error", "INTERNAL", {{"reason", e.what()}})));
    }
  }
  if (dropAfter) dropConnection(req);
}

}  // namespace dc
