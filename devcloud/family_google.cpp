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

std::string htmlEscape(const std::string& s) {
  std::string o;
  for (char ch : s) {
    switch (ch) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&#39;"; break;
      default: o.push_back(ch);
    }
  }
  return o;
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
  page(c, 302, "<p><a href=\"" + htmlEscape(to) + "\">Continue</a></p>");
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

  app.route("GET", "/oauth/google/authorize", [](Ctx& c) {
    auto clientId = c.query("client_id");
    auto redirectUri = c.query("redirect_uri");
    // Nothing is sent back to an address that is not a loopback one: the error is shown here.
    if (clientId.empty() || clientId.size() > 200) { page(c, 400, "<p>Missing or unknown client_id.</p>"); return json(); }
    if (!loopbackRedirect(redirectUri)) { page(c, 400, "<p>redirect_uri must be http://127.0.0.1:PORT.</p>"); return json(); }
    auto state = c.query("state");
    auto back = [&](const std::string& q) {
      redirect(c, withQuery(redirectUri, q + (c.hasQuery("state") ? "&state=" + urlEncode(state) : "")));
    };
    auto challenge = c.query("code_challenge");
    if (c.query("response_type") != "code") { back("error=unsupported_response_type"); return json(); }
    if (c.query("code_challenge_method") != "S256" || challenge.size() != 43 || !base64urlText(challenge)) {
      back("error=invalid_request");
      return json();
    }
    if (c.query("deny") == "1") { back("error=access_denied"); return json(); }
    auto hint = c.query("login_hint");
    if (hint.empty()) {
      // The account chooser: one link per account, each the same request with login_hint added.
      std::string list;
      std::string query;
      for (auto& [k, v] : c.req.params) query += (query.empty() ? "" : "&") + urlEncode(k) + "=" + urlEncode(v);
      auto st = c.app.db().prepare("SELECT email, name FROM users ORDER BY email");
      while (st.step()) {
        auto href = "/api/v1/oauth/google/authorize?" + query + "&login_hint=" + urlEncode(st.text(0));
        list += "<li><a href=\"" + htmlEscape(href) + "\">" + htmlEscape(st.text(1)) + " &lt;" + htmlEscape(st.text(0)) +
                "&gt;</a></li>";
      }
      auto deny = "/api/v1/oauth/google/authorize?" + query + "&deny=1";
      page(c, 200, "<h1>Choose an account</h1><ul>" + list + "</ul><p><a href=\"" + htmlEscape(deny) + "\">Cancel</a></p>");
      return json();
    }
    auto userId = c.app.db().oneText("SELECT id FROM users WHERE email=?", {hint});
    if (!userId) { back("error=access_denied"); return json(); }
    auto code = randomToken(24);
    auto& codes = pendingCodes();
    int64_t now = c.app.nowSec();
    for (auto it = codes.begin(); it != codes.end();) it = it->second.expires <= now ? codes.erase(it) : std::next(it);
    codes[code] = PendingCode{*userId, clientId, redirectUri, challenge, now + 600};
    back("code=" + urlEncode(code));
    return json();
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
