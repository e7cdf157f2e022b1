#include "context/csp.h"

#include <cctype>
#include <vector>

namespace palvento::context {

namespace {
bool host_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; }
}  // namespace

std::string host_name(const std::string& host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.' || host.front() == '-') return "";
  for (char c : host)
    if (!host_char(c)) return "";
  std::string lower;
  for (char c : host) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string origin_of(const std::string& url) {
  std::string scheme;
  if (url.rfind("https://", 0) == 0) scheme = "https://";
  else if (url.rfind("http://", 0) == 0) scheme = "http://";
  else return "";
  std::string rest = url.substr(scheme.size());
  std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  std::string host = authority, port;
  if (auto colon = authority.rfind(':'); colon != std::string::npos && authority.find(']') == std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5) return "";
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c))) return "";
  }
  host = host_name(host);
  if (host.empty()) return "";
  return scheme + host + (port.empty() ? "" : ":" + port);
}

std::string content_security_policy(const Deployment& d) {
  std::string connect = "'self'";
  std::vector<std::string> added;
  auto add = [&](const std::string& src) {
    if (src.empty()) return;
    for (const auto& a : added)
      if (a == src) return;
    added.push_back(src);
    connect += " " + src;
  };
  add(origin_of(d.api_base));
  add(origin_of(d.maker_api_origin));
  add(origin_of(d.maker_web_origin));
  if (std::string h = host_name(d.crash_ingest_domain); !h.empty()) add("https://*." + h);
  return "default-src 'self'; base-uri 'self'; object-src 'none'; form-action 'self'; connect-src " + connect +
         "; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self'; "
         "script-src 'self' 'wasm-unsafe-eval'";
}

}  // namespace palvento::context
