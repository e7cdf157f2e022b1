// Google sign-in of the desktop app: the stand-in plays Google's consent page as well, so a
// test's "browser" can finish the loopback redirect without leaving 127.0.0.1.
#include "family_google.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace dc {

namespace {

struct PendingCode {
  std::string userId, clientId, redirectUri, challenge;
  int64_t expires = 0;
};

// Codes live in memory only, one use each, ten minutes; guarded by app.mu() like every handler.
std::map<std::string, PendingCode>& pendingCodes() {
  static std::map<std::string, PendingCode> codes;
  return codes;
}

std::string urlEncode(const std::string& s) {
  static const char* hexd = "0123456789ABCDEF";
  std::string o;
  for (unsigned char ch : s) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') o.push_back(static_cast<char>(ch));
    else { o.push_back('%'); o.push_back(hexd[ch >> 4]); o.push_back(hexd[ch & 15]); }
  }
  return o;
}

bool base64urlText(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_';
  });
}

// PKCE verifier: 43 to 128 characters of the unreserved set.
bool verifierShape(const std::string& v) {
  return v.size() >= 43 && v.size() <= 128 && std::all_of(v.begin(), v.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '.' || ch == '_' || ch == '~';
  });
}

std::string withQuery(const std::string& base, const std::string& query) {
  return base + (base.find('?') == std::string::npos ? "?" : "&") + query;
}

void page(Ctx& c, int status, const std::string& body) {
  c.status = status;
  c.fileType = "text/html; charset=utf-8";
  c.fileBody = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign in</title></head><body>" + body +
               "</body></html>";
}

void redirect(Ctx& c, const std::string& to) {
  c.headers["Location"] = to;
  c.headers["Cache-Control"] = "no-store";
  page(c, 302, "<p><a href=\"" + markupEscape(to) + "\">Continue</a></p>");
}

json desktopReply(App& app, const std::string& userId) {
  auto st = app.db().prepare("SELECT totp_on, two_step_required FROM users WHERE id=?");
  st.bind(1, userId);
  if (!st.step()) throw ApiFail{401, "Google sign-in could not be completed. Please try again.", "GOOGLE_CODE_INVALID"};
  bool totpOn = st.integer(0) != 0, required = st.integer(1) != 0;
  if (totpOn || required) {
    json claims = {{"sub", userId}, {"typ", "two_step"}, {"exp", app.nowSec() + 600}};
    return json{{"twoStepToken", signJwt(claims, app.signingKey())}, {"nextStep", totpOn ? "two_step" : "two_step_setup"}};
  }
  auto shop = app.db().oneText("SELECT shop_id FROM members WHERE user_id=? ORDER BY rowid LIMIT 1", {userId}).value_or("");
  if (shop.empty()) {
    json claims = {{"sub", userId}, {"businessId", nullptr}, {"ctry", "IN"}, {"role", nullptr}, {"typ", "access"},
                   {"exp", app.nowSec() + 900}};
    return json{{"onboardingToken", signJwt(claims, app.signingKey())}};
  }
  return app.issueTokens(userId, shop);
}

}  // namespace

bool loopbackRedirect(const std::string& uri) {
  const std::string head = "http://127.0.0.1:";
  if (uri.rfind(head, 0) != 0 || uri.size() > 300) return false;
  size_t i = head.size(), start = i;
  while (i < uri.size() && std::isdigit(static_cast<unsigned char>(uri[i]))) ++i;
  if (i == start || i - start > 5 || uri[start] == '0') return false;
  if (std::stol(uri.substr(start, i - start)) > 65535) return false;
  if (i == uri.size()) return true;
  if (uri[i] != '/') return false;
  // A plain path: no query, fragment, white space or escapes to re-read.
  return std::none_of(uri.begin() + static_cast<long>(i), uri.end(), [](char ch) {
    return ch == '?' || ch == '#' || ch == '%' || ch == '\\' || static_cast<unsigned char>(ch) <= ' ' || ch == 0x7f;
  });
}

void registerGoogle(App& app) {
  RouteOpts open{false, ""};

  // The consent page. GET shows the account form (or sends a protocol error back to the app);
  // POST is the form: the same parameters as JSON plus the account's e-mail and password, so the
  // stand-in signs nobody in without their password. It answers where the browser goes next.
  auto authorize = [](Ctx& c, bool chosen) {
    auto param = [&](const char* k) {
      return chosen ? optString(c.body, k, 500).value_or("") : c.query(k);
    };
    auto clientId = param("client_id");
    auto redirectUri = param("redirect_uri");
    // Nothing is sent back to an address that is not a loopback one: the error is shown here.
    if (clientId.empty() || clientId.size() > 200) throw ApiFail{400, "Missing or unknown client_id.", "OAUTH_CLIENT"};
    if (!loopbackRedirect(redirectUri)) throw ApiFail{400, "redirect_uri must be http://127.0.0.1:PORT.", "OAUTH_REDIRECT"};
    auto state = param("state");
    bool hasState = chosen ? c.body.contains("state") : c.hasQuery("state");
    auto back = [&](const std::string& q) {
      return withQuery(redirectUri, q + (hasState ? "&state=" + urlEncode(state) : ""));
    };
    auto challenge = param("code_challenge");
    if (param("response_type") != "code") return back("error=unsupported_response_type");
    if (param("code_challenge_method") != "S256" || challenge.size() != 43 || !base64urlText(challenge))
      return back("error=invalid_request");
    if (param("deny") == "1") return back("error=access_denied");
    if (!chosen) return std::string();
    auto email = trimmed(needString(c.body, "email", 200));
    auto password = needString(c.body, "password", 200);
    std::string tryKey = "password\n";  // the same count as the password sign-in's
    for (char ch : email) tryKey.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    c.app.checkTries(c, tryKey);
    auto st = c.app.db().prepare("SELECT id, password FROM users WHERE email=?");
    st.bind(1, email);
    bool right = st.step() && !st.text(1).empty() && checkPassword(password, st.text(1));
    c.app.noteTry(tryKey, right);
    if (!right) throw ApiFail{401, "That e-mail and password do not match an account.", "INVALID_CREDENTIALS"};
    auto code = randomToken(24);
    auto& codes = pendingCodes();
    int64_t now = c.app.nowSec();
    for (auto it = codes.begin(); it != codes.end();) it = it->second.expires <= now ? codes.erase(it) : std::next(it);
    codes[code] = PendingCode{st.text(0), clientId, redirectUri, challenge, now + 600};
    return back("code=" + urlEncode(code));
  };

  app.route("GET", "/oauth/google/authorize", [authorize](Ctx& c) {
    std::string to;
    try {
      to = authorize(c, false);
    } catch (const ApiFail& f) {
      page(c, f.status, "<p>" + markupEscape(f.message) + "</p>");
      return json();
    }
    if (!to.empty()) { redirect(c, to); return json(); }
    json params = json::object();
    for (auto& [k, v] : c.req.params) params[k] = v;
    std::string query;
    for (auto& [k, v] : c.req.params) query += (query.empty() ? "" : "&") + urlEncode(k) + "=" + urlEncode(v);
    auto deny = "/api/v1/oauth/google/authorize?" + query + "&deny=1";
    // The form posts the parameters back as JSON; the JSON text is kept out of the markup's reach.
    std::string data = dumpJson(params);
    std::string safe;
    for (char ch : data) safe += ch == '<' ? "\\u003c" : std::string(1, ch);
    page(c, 200,
         "<h1>Choose an account</h1><form id=\"f\"><input name=\"email\" type=\"email\" placeholder=\"E-mail\">"
         "<input name=\"password\" type=\"password\" placeholder=\"Password\"><button>Continue</button></form>"
         "<p id=\"e\"></p><p><a href=\"" + markupEscape(deny) + "\">Cancel</a></p><script>const p=" + safe +
         ";document.getElementById('f').onsubmit=async(ev)=>{ev.preventDefault();const f=ev.target;"
         "const r=await fetch(location.pathname,{method:'POST',headers:{'Content-Type':'application/json'},"
         "body:JSON.stringify({...p,email:f.email.value,password:f.password.value})});const b=await r.json();"
         "if(r.ok)location.href=b.data.redirectTo;else document.getElementById('e').textContent=b.error||'Refused';};"
         "</script>");
    return json();
  }, open);

  app.route("POST", "/oauth/google/authorize", [authorize](Ctx& c) {
    return json{{"redirectTo", authorize(c, true)}};
  }, open);

  app.route("POST", "/auth/login/google/desktop", [](Ctx& c) {
    auto code = needString(c.body, "code", 200);
    auto verifier = needString(c.body, "codeVerifier", 200);
    auto redirectUri = needString(c.body, "redirectUri", 300);
    const ApiFail refused{401, "Google sign-in could not be completed. Please try again.", "GOOGLE_CODE_INVALID"};
    auto& codes = pendingCodes();
    auto it = codes.find(code);
    if (it == codes.end()) throw refused;
    // A code is spent by its first exchange, right or wrong, as Google does.
    PendingCode p = it->second;
    codes.erase(it);
    if (p.expires <= c.app.nowSec() || p.redirectUri != redirectUri) throw refused;
    if (!verifierShape(verifier) || base64url(sha256(verifier)) != p.challenge) throw refused;
    return desktopReply(c.app, p.userId);
  }, open);
}

}  // namespace dc
