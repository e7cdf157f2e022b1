// Sessions: tokens, members' roles and boxes, one-time codes and the count of wrong tries.
#include "server.h"

#include <iostream>

namespace dc {

namespace {

// Decides who a request comes from and what it may do, and keeps the short-lived secrets around
// signing in. issueTokens hands out a signed access token and a refresh token; later checkToken
// verifies the access token without the database, and authenticate turns its claims into the user,
// shop, role and boxes of the Ctx. Role and boxes are read from members on each request, not from
// the token, so a change there counts at once. Codes, wrong tries, used TOTP steps and verified
// tokens live in memory under their own mutexes, tries and steps sharing one, and are gone after a
// restart.
const std::vector<std::string> ALL_BOXES = {
    "dashboard.read", "billing.read", "billing.write", "billing.cancel", "billing.share", "billing.adjust",
    "billing.refund", "invoice.create", "payments.read", "payments.write", "pos.read", "contacts.read",
    "contacts.write", "contacts.edit", "contacts.delete", "suppliers.read", "catalog.read", "catalog.write",
    "inventory.read", "inventory.write", "purchases.read", "purchases.write", "finance.read", "finance.write",
    "banking.read", "banking.write", "accounting.read", "accounting.write", "accounting.reports", "reports.read",
    "gst.read", "gst.file", "data.export", "exports.read", "settings.read", "modules.read", "documents.read",
    "ai.read", "security.read"};

// Gives the boxes for members without a list of their own. An unknown role matches no branch and
// gets an empty array, so it may do nothing that needs a box.
json roleBoxes(const std::string& role) {
  json out = json::array();
  auto add = [&](std::initializer_list<const char*> l) { for (auto b : l) out.push_back(b); };
  if (role == "owner" || role == "admin") { for (auto& b : ALL_BOXES) out.push_back(b); }
  else if (role == "accountant" || role == "ca") {
    for (auto& b : ALL_BOXES) if (b != "catalog.write" && b != "inventory.write") out.push_back(b);
  } else if (role == "sales") {
    add({"dashboard.read", "billing.read", "billing.write", "billing.share", "invoice.create", "payments.read",
         "payments.write", "pos.read", "contacts.read", "contacts.write", "contacts.edit", "catalog.read",
         "inventory.read", "documents.read", "reports.read"});
  } else if (role == "staff" || role == "captain") {
    add({"billing.read", "billing.write", "billing.share", "invoice.create", "payments.read", "payments.write",
         "pos.read", "contacts.read", "contacts.write", "catalog.read", "inventory.read", "documents.read"});
  } else if (role == "viewer") {
    // Goes by the ending, so a new box ending in ".read" reaches viewers by itself, while
    // "accounting.reports" and "data.export" stay out. The size test keeps the subtraction from
    // wrapping below zero.
    for (auto& b : ALL_BOXES) if (b.size() > 5 && b.substr(b.size() - 5) == ".read") out.push_back(b);
  }
  return out;
}

}  // namespace

std::string App::roleOf(const std::string& userId, const std::string& shopId) {
  return db_.oneText("SELECT role FROM members WHERE user_id=? AND shop_id=?", {userId, shopId}).value_or("");
}

// A member's own list wins over the role, even when it is an empty array. NULL, or text that is
// not a JSON array, falls back to the role's boxes, and someone who is no member gets none.
json App::boxesOf(const std::string& userId, const std::string& shopId) {
  auto st = db_.prepare("SELECT role, boxes FROM members WHERE user_id=? AND shop_id=?");
  st.bindAll({userId, shopId});
  if (!st.step()) return json::array();
  if (!st.isNull(1)) {
    auto b = json::parse(st.text(1), nullptr, false);
    if (b.is_array()) return b;
  }
  return roleBoxes(st.text(0));
}

// An empty shopId gives null businessId and role, which authenticate takes as signed in with no
// shop open. An empty family starts a new one; passing the old one ties the new refresh token to
// it.
json App::issueTokens(const std::string& userId, const std::string& shopId, const std::string& family) {
  int64_t now = nowSec();
  json claims = {{"sub", userId}, {"businessId", shopId.empty() ? json(nullptr) : json(shopId)}, {"ctry", "IN"},
                 {"role", shopId.empty() ? json(nullptr) : json(roleOf(userId, shopId))},
                 {"typ", "access"}, {"iat", now}, {"exp", now + cfg_.accessTtlSec}, {"jti", randomToken(8)}};
  std::string refresh = randomToken(32);
  // Only the hash is stored, so the refresh token itself exists nowhere but in the reply. It lasts
  // 30 * 86400 = 2592000 seconds.
  db_.run("INSERT INTO refresh(hash,user_id,shop_id,family,used,expires) VALUES(?,?,?,?,0,?)",
          {hex(sha256(refresh)), userId, shopId, family.empty() ? randomToken(9) : family, now + 30 * 86400});
  return json{{"accessToken", signJwt(claims, key_)}, {"refreshToken", refresh}, {"expiresIn", cfg_.accessTtlSec}};
}

std::string App::makeCode(const std::string& email, const std::string& purpose) {
  auto code = randomDigits(6);
  {
    std::lock_guard<std::mutex> g(codesMu_);
    // Replaces any earlier code for the same email and purpose and starts its tries at 0, so only
    // the latest code works, for 600 seconds.
    codes_[email + "|" + purpose] = {code, nowSec() + 600, 0};
    // The interactive demo stands in for a console mail backend; nothing else sees the code.
    if (cfg_.printCodes) std::cout << "devcloud: one-time code for " << email << " (" << purpose << "): " << code << std::endl;
  }
  return code;
}

bool App::takeCode(const std::string& email, const std::string& purpose, const std::string& code) {
  std::lock_guard<std::mutex> g(codesMu_);
  auto it = codes_.find(email + "|" + purpose);
  if (it == codes_.end() || it->second.expires < nowSec()) return false;
  if (!sameBytes(it->second.code, code)) {
    if (++it->second.tries >= 5) codes_.erase(it);  // a code survives five wrong tries at most
    return false;
  }
  // A right code works once.
  codes_.erase(it);
  return true;
}

// Looks without using the code up: it counts no try and does not check the expiry.
std::optional<std::string> App::peekCode(const std::string& email, const std::string& purpose) {
  std::lock_guard<std::mutex> g(codesMu_);
  auto it = codes_.find(email + "|" + purpose);
  if (it == codes_.end()) return std::nullopt;
  return it->second.code;
}

// Call this before testing a secret and noteTry after it, with the same key. With a wait ending at
// 1000 and the clock at 940, it refuses with a retry-after of 60; from 1000 on it lets the try
// through.
void App::checkTries(Ctx& c, const std::string& key) {
  std::lock_guard<std::mutex> g(triesMu_);
  auto it = tries_.find(key);
  if (it == tries_.end()) return;
  int64_t now = nowSec();
  if (it->second.second > now) {
    auto wait = it->second.second - now;
    c.headers["retry-after"] = std::to_string(wait);
    throw ApiFail{429, "Too many wrong tries. Wait a few minutes, then try again.", "TOO_MANY_TRIES", {{"retryAfterSeconds", wait}}};
  }
}

// Each entry pairs the count of wrong tries with the time a wait ends, 0 meaning no wait. Reaching
// TRY_LIMIT sets the count back to 0 and starts the wait.
void App::noteTry(const std::string& key, bool right) {
  std::lock_guard<std::mutex> g(triesMu_);
  if (right) { tries_.erase(key); return; }
  int64_t now = nowSec();
  // The sweep keeps only running waits; entries still counting have an end of 0 and go too, so
  // their count starts over.
  if (tries_.size() > 100000)  // unknown names must not grow this without bound
    for (auto it = tries_.begin(); it != tries_.end();) it = it->second.second <= now ? tries_.erase(it) : std::next(it);
  auto& t = tries_[key];
  if (t.second != 0 && t.second <= now) t = {0, 0};  // an earlier wait is over: count afresh
  if (++t.first >= TRY_LIMIT) t = {0, now + TRY_WAIT_SEC};
}

// Steps must rise for each user, so a code already used, or one from an earlier step, is refused.
bool App::takeTotpStep(const std::string& userId, int64_t step) {
  std::lock_guard<std::mutex> g(triesMu_);
  auto& last = totpSteps_[userId];
  if (step <= last) return false;
  last = step;
  return true;
}

std::optional<json> App::checkToken(const std::string& token) {
  int64_t now = nowSec();
  {
    std::lock_guard<std::mutex> g(tokensMu_);
    auto it = tokensSeen_.find(token);
    if (it != tokensSeen_.end()) {
      // The signature was checked when the entry was stored, but time has passed since, so the
      // expiry is tested on each hit.
      if (it->second["exp"].get<int64_t>() <= now) return std::nullopt;
      return it->second;
    }
  }
  // Verified outside the lock so that other requests need not wait. Two threads may verify the
  // same token at once; emplace then keeps the first entry.
  auto claims = verifyJwt(token, key_, now);
  if (claims) {
    std::lock_guard<std::mutex> g(tokensMu_);
    // Emptying the whole map bounds its size and costs no more than verifying the tokens again.
    if (tokensSeen_.size() >= 1024) tokensSeen_.clear();
    tokensSeen_.emplace(token, *claims);
  }
  return claims;
}

void App::authenticate(Ctx& c, const std::optional<json>& claims, bool hadBearer) {
  if (!hadBearer) throw ApiFail{401, "Signed out", "UNAUTHENTICATED"};
  if (!claims || claims->value("typ", "") != "access") throw ApiFail{401, "Session expired. Sign in again.", "TOKEN_INVALID"};
  c.userId = claims->value("sub", "");
  if ((*claims)["businessId"].is_string()) c.shopId = (*claims)["businessId"].get<std::string>();
  if (!c.shopId.empty()) {
    // roleOf and boxesOf in one read of the member row.
    auto st = db_.prepare("SELECT role, boxes FROM members WHERE user_id=? AND shop_id=?");
    st.bindAll({c.userId, c.shopId});
    if (st.step()) c.role = st.text(0);
    // No member row leaves the role empty, so a token still in date stops working for a shop once
    // its user is removed.
    if (c.role.empty()) throw ApiFail{403, "You are no longer a member of this shop.", "NOT_A_MEMBER"};
    json b;
    if (!st.isNull(1)) b = json::parse(st.text(1), nullptr, false);
    c.boxes = b.is_array() ? std::move(b) : roleBoxes(c.role);
  }
}

}  // namespace dc
