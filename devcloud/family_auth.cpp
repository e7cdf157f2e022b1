// Sign-in family: password, e-mailed one-time code, two-step (TOTP), refresh with rotation,
// logout, the signed-in user, the app lock and the PIN step-up.
#include <algorithm>
#include <cctype>

#include "server.h"

namespace dc {

namespace {

std::string lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // of non-ASCII text can be.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string trim(const std::string& s) {
  auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

struct UserRow {
  std::string id, email, name, password, totpSecret, recovery, appLock;
  bool totpOn = false, twoStepRequired = false;
};

// col is joined into the SQL text, so it must be a column name fixed in the code ("id" or "email"
// here); only v is bound.
std::optional<UserRow> userBy(App& app, const char* col, const std::string& v) {
  auto st = app.db().prepare(std::string("SELECT id,email,name,password,totp_secret,totp_on,two_step_required,recovery,app_lock "
                                         "FROM users WHERE ") + col + "=?");
  st.bind(1, v);
  if (!st.step()) return std::nullopt;
  // Filled by position: the strings are columns 0 to 4, 7 and 8, with the two flags between them
  // set below. Keep the SELECT list, these indexes and the field order of UserRow in step. NULL
  // text arrives as "".
  UserRow u{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(7), st.text(8)};
  u.totpOn = st.integer(5) != 0;
  u.twoStepRequired = st.integer(6) != 0;
  return u;
}

// Picks the membership with the lowest rowid; "" means the user belongs to no shop yet, which
// callers answer with an onboarding token.
std::string firstShop(App& app, const std::string& userId) {
  return app.db().oneText("SELECT shop_id FROM members WHERE user_id=? ORDER BY rowid LIMIT 1", {userId}).value_or("");
}

// Turns a verified first factor into the sign-in reply.
std::map<std::string, int64_t> lastSignIn;  // user -> when a sign-in last gave tokens; under app.mu()
constexpr int64_t kFreshSignInSec = 600;    // a new PIN without the old one is taken this long after it

// Gives one of three replies: a 10-minute two-step token when a second factor is on or required, a
// 15-minute onboarding token when the user has no shop, or full tokens for the first shop. Only
// the last counts as a fresh sign-in here, since the two-step route records its own.
json signInReply(App& app, const UserRow& u) {
  if (u.totpOn || u.twoStepRequired) {
    json claims = {{"sub", u.id}, {"typ", "two_step"}, {"exp", app.nowSec() + 600}};
    return json{{"twoStepToken", signJwt(claims, app.signingKey())},
                {"nextStep", u.totpOn ? "two_step" : "two_step_setup"}};
  }
  auto shop = firstShop(app, u.id);
  if (shop.empty()) {
    json claims = {{"sub", u.id}, {"businessId", nullptr}, {"ctry", "IN"}, {"role", nullptr}, {"typ", "access"},
                   {"exp", app.nowSec() + 900}};
    return json{{"onboardingToken", signJwt(claims, app.signingKey())}};
  }
  lastSignIn[u.id] = app.nowSec();
  return app.issueTokens(u.id, shop);
}

UserRow twoStepUser(App& app, const json& body) {
  auto t = needString(body, "twoStepToken", 4000);
  auto claims = verifyJwt(t, app.signingKey(), app.nowSec());
  // Access, step-up and two-step tokens are signed with the same key, so typ is what keeps one
  // kind from standing in for another.
  if (!claims || claims->value("typ", "") != "two_step") throw ApiFail{401, "Sign in again.", "TWO_STEP_EXPIRED"};
  // The user is read again rather than trusted from the token, so callers see the current secret,
  // flags and recovery list.
  auto u = userBy(app, "id", claims->value("sub", ""));
  if (!u) throw ApiFail{401, "Sign in again.", "TWO_STEP_EXPIRED"};
  return *u;
}

std::string emailOf(const json& body) {
  auto ch = optString(body, "channel", 20).value_or("email");
  if (ch != "email") throw ApiFail{400, "Codes are sent by e-mail only.", "CHANNEL_UNSUPPORTED", {{"field", "channel"}}};
  return lower(trim(needString(body, "email", 200)));
}

bool pinShape(const std::string& p) {
  return p.size() >= 4 && p.size() <= 6 && std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Held in memory only, so a restart clears both counts and locks.
std::map<std::string, std::pair<int, int64_t>> appLockTries;  // user -> (fails, locked until); under app.mu()

// A wrong PIN answers `wrongStatus`: 400 for a check, 403 for a change that carries the PIN as proof.
void checkAppLockPin(App& app, const std::string& userId, const std::string& pin, int wrongStatus = 400) {
  auto rec = app.db().oneText("SELECT app_lock FROM users WHERE id=?", {userId});
  // A NULL column gives a null json and unreadable text a discarded one; neither is an object, so
  // both count as no PIN set.
  auto lock = rec ? json::parse(*rec, nullptr, false) : json();
  if (!lock.is_object()) throw ApiFail{400, "Set an app-lock PIN first.", "NO_APP_LOCK"};
  auto& t = appLockTries[userId];
  int64_t now = app.nowSec();
  // Tested before the PIN itself, so even the right PIN is refused until the lock runs out.
  if (t.second > now) {
    // Rounds up to whole minutes: 61 seconds left gives (61 + 59) / 60 = 2, and 1 second gives 1.
    int64_t minutes = (t.second - now + 59) / 60;
    throw ApiFail{429, "Too many wrong PINs. Try again in " + std::to_string(minutes) + (minutes == 1 ? " minute." : " minutes."),
                  "PIN_LOCKED", {{"retryAfterSeconds", t.second - now}}};
  }
  if (!pinShape(pin) || !checkPassword(pin, lock.value("hash", ""))) {
    // The fifth wrong PIN in a row locks for 300 seconds and puts the count back to 0, so a full
    // set of tries is available afterwards. A malformed PIN counts as a wrong one.
    if (++t.first >= 5) { t = {0, now + 300}; }
    throw ApiFail{wrongStatus, "That PIN is not right.", "PIN_WRONG", {{"triesLeft", 5 - t.first}}};
  }
  t = {0, 0};
}

}  // namespace

// Routes registered with `open` learn who is calling from the body, by password, code or token.
// The others work on c.userId.
void registerAuth(App& app) {
  RouteOpts open{false, ""};

  app.route("POST", "/auth/login/password", [](Ctx& c) {
    auto id = lower(trim(needString(c.body, "identifier", 200)));
    // Unlike the identifier, the password is not trimmed: spaces at its ends are part of it.
    auto pw = needString(c.body, "password", 200);
    // Counted by the name typed, so an unknown account waits as a known one does.
    c.app.checkTries(c, "password\n" + id);
    auto u = userBy(c.app, "email", id);
    // The same refusal for an unknown account and a wrong password.
    bool right = u && !u->password.empty() && checkPassword(pw, u->password);
    // Noted before the throw below, or wrong passwords would go uncounted.
    c.app.noteTry("password\n" + id, right);
    if (!right) throw ApiFail{401, "That e-mail and password do not match an account.", "INVALID_CREDENTIALS"};
    return signInReply(c.app, *u);
  }, open);

  app.route("POST", "/auth/otp/send", [](Ctx& c) {
    auto email = emailOf(c.body);
    auto purpose = optString(c.body, "purpose", 40).value_or("login");
    if (purpose != "login" && purpose != "password_reset")
      throw ApiFail{400, "Unknown purpose", "FIELD_VALUE", {{"field", "purpose"}}};
    // An unknown address gets the same answer, so the call does not tell who has an account.
    if (userBy(c.app, "email", email)) c.app.makeCode(email, purpose);
    return json(nullptr);
  }, open);

  app.route("POST", "/auth/otp/verify", [](Ctx& c) {
    auto email = emailOf(c.body);
    auto code = trim(needString(c.body, "code", 20));
    auto purpose = optString(c.body, "purpose", 40).value_or("login");
    // Reset codes have their own route; this one goes on to sign the user in, so it takes login
    // codes only.
    if (purpose != "login") throw ApiFail{400, "Unknown purpose", "FIELD_VALUE", {{"field", "purpose"}}};
    auto u = userBy(c.app, "email", email);
    if (!u || !c.app.takeCode(email, purpose, code))
      throw ApiFail{401, "That code is not right or has expired. Ask for a new one.", "OTP_INVALID"};
    auto r = signInReply(c.app, *u);
    // Tokens given directly are repeated under "tokens"; a two-step or onboarding reply has no
    // accessToken and passes unchanged.
    if (r.contains("accessToken")) r["tokens"] = {{"accessToken", r["accessToken"]}, {"refreshToken", r["refreshToken"]},
                                                  {"expiresIn", r["expiresIn"]}};
    return r;
  }, open);

  app.route("POST", "/auth/login/two-step/setup", [](Ctx& c) {
    auto u = twoStepUser(c.app, c.body);
    // Without this, a caller holding only the first factor could replace a working secret with a
    // new one.
    if (u.totpOn) throw ApiFail{409, "Two-step sign-in is already set up.", "TWO_STEP_ALREADY_ON"};
    auto secret = base32(randomBytes(20));
    // The secret is stored but totp_on stays 0 until /auth/login/two-step sees a right code.
    // Calling setup again overwrites it, and the QR code shown earlier stops matching.
    c.app.db().run("UPDATE users SET totp_secret=? WHERE id=?", {secret, u.id});
    std::string uri = "otpauth://totp/Quorvel:" + u.email + "?secret=" + secret + "&issuer=Quorvel";
    return json{{"secret", secret}, {"qrDataUrl", qrSvgDataUrl(uri)}, {"otpauthUri", uri}};
  }, open);

  // Serves both the first code after setup, which turns two-step on and hands out recovery codes,
  // and each later sign-in by app code or recovery code.
  app.route("POST", "/auth/login/two-step", [](Ctx& c) {
    auto u = twoStepUser(c.app, c.body);
    // Keyed by user and not by token, so asking for a new two-step token does not start a new
    // count.
    c.app.checkTries(c, "two-step\n" + u.id);
    // Spaces are dropped and letters lowered, so "123 456" works as an app code and "ABCD-EFGH"
    // can match a recovery code, which is hashed in lower case.
    std::string code;
    for (char ch : needString(c.body, "code", 40))
      if (!std::isspace(static_cast<unsigned char>(ch))) code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    auto secret = u.totpSecret.empty() ? std::optional<std::string>() : unbase32(u.totpSecret);
    auto step = secret ? totpStepOf(*secret, code, c.app.nowSec()) : std::nullopt;
    // A code signs in once: the same one (or an older one) seen again is refused as wrong.
    bool ok = step && c.app.takeTotpStep(u.id, *step);
    json recovery = json::array();
    // Recovery codes count only once two-step is on; the setup itself has to be proved with a code
    // from the app.
    if (!ok && u.totpOn) {
      auto list = json::parse(u.recovery.empty() ? "[]" : u.recovery, nullptr, false);
      auto h = hex(sha256(code));
      for (auto it = list.begin(); list.is_array() && it != list.end(); ++it)
        if (it->get<std::string>() == h) { list.erase(it); ok = true; break; }
      // The matched hash is already out of the list, so saving the rest makes each recovery code
      // work once.
      if (ok) c.app.db().run("UPDATE users SET recovery=? WHERE id=?", {dumpJson(list), u.id});
    }
    c.app.noteTry("two-step\n" + u.id, ok);
    if (!ok) throw ApiFail{401, "That code is not right. Try the newest code from your app.", "TWO_STEP_CODE"};
    if (!u.totpOn) {
      json hashes = json::array();
      for (int i = 0; i < 8; ++i) {
        // 5 random bytes are 40 bits, or 8 base32 characters, split as "abcd-efgh". The hash
        // covers the hyphen, so it has to be typed too.
        auto r = lower(base32(randomBytes(5)));
        auto rc = r.substr(0, 4) + "-" + r.substr(4, 4);
        // The plain codes go out in this reply only; the table keeps their hashes.
        recovery.push_back(rc);
        hashes.push_back(hex(sha256(rc)));
      }
      c.app.db().run("UPDATE users SET totp_on=1, recovery=? WHERE id=?", {dumpJson(hashes), u.id});
    }
    // signInReply cannot be used here: with two-step on or required it would answer with another
    // two-step token.
    auto shop = firstShop(c.app, u.id);
    json r = shop.empty() ? json{{"onboardingToken", signJwt({{"sub", u.id}, {"typ", "access"}, {"ctry", "IN"},
                                                             {"exp", c.app.nowSec() + 900}}, c.app.signingKey())}}
                          : c.app.issueTokens(u.id, shop);
    lastSignIn[u.id] = c.app.nowSec();
    if (!recovery.empty()) r["recoveryCodes"] = recovery;
    return r;
  }, open);

  app.route("POST", "/auth/token/refresh", [](Ctx& c) {
    auto tok = needString(c.body, "refreshToken", 400);
    auto st = c.app.db().prepare("SELECT user_id, shop_id, family, used, expires FROM refresh WHERE hash=?");
    // The table holds only hashes of refresh tokens, so the token sent is hashed to find its row.
    st.bind(1, hex(sha256(tok)));
    if (!st.step()) throw ApiFail{401, "Session expired. Sign in again.", "REFRESH_INVALID"};
    std::string user = st.text(0), shop = st.text(1), family = st.text(2);
    bool used = st.integer(3) != 0;
    int64_t exp = st.integer(4);
    // Reuse is tested before expiry, so an old copy that has also expired still ends the chain.
    if (used) {
      // A rotated token came back: someone holds a copy. End the whole chain.
      c.app.db().run("DELETE FROM refresh WHERE family=?", {family});
      throw ApiFail{401, "Session expired. Sign in again.", "REFRESH_REUSED", json::object(), true};
    }
    if (exp < c.app.nowSec()) throw ApiFail{401, "Session expired. Sign in again.", "REFRESH_EXPIRED"};
    // A businessId moves the session to another shop, provided the user has a role there.
    if (auto b = optString(c.body, "businessId", 100); b && !b->empty()) {
      if (c.app.roleOf(user, *b).empty()) throw ApiFail{403, "You are not a member of that shop.", "NOT_A_MEMBER"};
      shop = *b;
    }
    // Checked at each refresh because a membership can end after the token was issued; a session
    // without a shop skips it.
    if (!shop.empty() && c.app.roleOf(user, shop).empty())
      throw ApiFail{403, "You are no longer a member of this shop.", "NOT_A_MEMBER"};
    // The row is marked and kept, not deleted: a later replay must be found as used to be told
    // from an unknown token.
    c.app.db().run("UPDATE refresh SET used=1 WHERE hash=?", {hex(sha256(tok))});
    // Passing the family on keeps the new token in the same chain, which reuse or logout ends as a
    // whole.
    return c.app.issueTokens(user, shop, family);
  }, open);

  app.route("POST", "/auth/logout", [](Ctx& c) {
    if (auto t = optString(c.body, "refreshToken", 400)) {
      // An unknown token is not an error; logout answers the same either way.
      auto fam = c.app.db().oneText("SELECT family FROM refresh WHERE hash=?", {hex(sha256(*t))});
      if (fam) c.app.db().run("DELETE FROM refresh WHERE family=?", {*fam});
    }
    return json(nullptr);
  }, open);

  app.route("GET", "/auth/me", [](Ctx& c) {
    auto u = userBy(c.app, "id", c.userId);
    if (!u) throw ApiFail{401, "Signed out", "UNAUTHENTICATED"};
    return json{{"id", u->id}, {"email", u->email}, {"name", u->name}, {"twoStepEnabled", u->totpOn},
                {"businessId", c.shopId.empty() ? json(nullptr) : json(c.shopId)},
                {"role", c.role.empty() ? json(nullptr) : json(c.role)}};
  });

  app.route("POST", "/auth/reset-password", [](Ctx& c) {
    auto email = emailOf(c.body);
    auto code = trim(needString(c.body, "code", 20));
    auto pw = needString(c.body, "newPassword", 200);
    // Checked before the code is taken, so a password that is too short does not cost the user the
    // code.
    if (pw.size() < 8) throw ApiFail{400, "Use at least 8 characters for the password.", "PASSWORD_SHORT", {{"field", "newPassword"}}};
    if (!userBy(c.app, "email", email) || !c.app.takeCode(email, "password_reset", code))
      throw ApiFail{400, "That code is not right or has expired. Ask for a new one.", "OTP_INVALID"};
    c.app.db().run("UPDATE users SET password=? WHERE email=?", {hashPassword(pw), email});
    auto id = c.app.db().oneText("SELECT id FROM users WHERE email=?", {email});
    c.app.db().run("DELETE FROM refresh WHERE user_id=?", {*id});  // every old session ends
    return json(nullptr);
  }, open);

  app.route("GET", "/auth/app-lock", [](Ctx& c) {
    auto rec = c.app.db().oneText("SELECT app_lock FROM users WHERE id=?", {c.userId});
    auto lock = rec ? json::parse(*rec, nullptr, false) : json();
    if (!lock.is_object()) return json(nullptr);
    // Gives out the length and date but not the hash.
    return json{{"length", lock["length"]}, {"updatedAt", lock["updatedAt"]}};
  });

  // A first PIN needs no proof. Replacing one takes the current PIN or a recent sign-in.
  app.route("PUT", "/auth/app-lock", [](Ctx& c) {
    auto pin = needString(c.body, "pin", 10);
    if (!pinShape(pin)) throw ApiFail{400, "Enter your 4 to 6 digit PIN.", "PIN_SHAPE", {{"field", "pin"}}};
    auto rec = c.app.db().oneText("SELECT app_lock FROM users WHERE id=?", {c.userId});
    if (rec && json::parse(*rec, nullptr, false).is_object()) {
      auto current = optString(c.body, "currentPin", 10).value_or("");
      // Signed in again moments ago (a forgotten PIN): the new PIN needs no old one.
      auto signedIn = lastSignIn.find(c.userId);
      // Strictly less: after a sign-in at 1000, the time 1599 is fresh and 1600 is not.
      bool fresh = signedIn != lastSignIn.end() && c.app.nowSec() - signedIn->second < kFreshSignInSec;
      if (current.empty() && !fresh) throw ApiFail{403, "Enter your current PIN to change it.", "PIN_PROOF_REQUIRED"};
      // A current PIN that was sent is checked even after a fresh sign-in, and a wrong one counts
      // towards the lock.
      if (!current.empty()) checkAppLockPin(c.app, c.userId, current, 403);
    }
    auto now = c.app.nowIso();
    // The length is stored beside the hash because it cannot be read back from it, and GET reports
    // it.
    json lock = {{"hash", hashPassword(pin, 5000)}, {"length", static_cast<int>(pin.size())}, {"updatedAt", now}};
    c.app.db().run("UPDATE users SET app_lock=? WHERE id=?", {dumpJson(lock), c.userId});
    return json{{"updatedAt", now}};
  });

  app.route("DELETE", "/auth/app-lock", [](Ctx& c) {
    auto current = optString(c.body, "currentPin", 10).value_or("");
    // A missing PIN is refused before the check, so it does not use up a try. A fresh sign-in is
    // no substitute here.
    if (current.empty()) throw ApiFail{403, "Enter your PIN to turn off the app lock.", "PIN_PROOF_REQUIRED"};
    checkAppLockPin(c.app, c.userId, current, 403);
    c.app.db().run("UPDATE users SET app_lock=NULL WHERE id=?", {c.userId});
    return json(nullptr);
  });

  app.route("POST", "/auth/app-lock/verify", [](Ctx& c) {
    checkAppLockPin(c.app, c.userId, needString(c.body, "pin", 10));
    return json(nullptr);
  });

  app.route("POST", "/auth/step-up/pin", [](Ctx& c) {
    auto purpose = optString(c.body, "purpose", 40), subject = optString(c.body, "subject", 100);
    checkAppLockPin(c.app, c.userId, needString(c.body, "pin", 10));
    // The proof lasts 5 minutes and names both the user and the shop it was given in.
    json claims = {{"sub", c.userId}, {"businessId", c.shopId}, {"typ", "step_up"}, {"exp", c.app.nowSec() + 300}};
    // A PIN typed for one act (cancelling this dish) proves that act only.
    if (purpose) claims["purpose"] = *purpose;
    if (subject) claims["subject"] = *subject;
    return json{{"stepUpToken", signJwt(claims, c.app.signingKey())}};
  });
}

}  // namespace dc
