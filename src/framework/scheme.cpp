/*
 * Turns an address on the shell's origin into a decoded path, and that path into a full response.
 * request_path cuts and decodes the address, serve looks the path up in the context's resources
 * and builds the headers, and extend_script_src adds the script hashes and nonces to the policy
 * sent with HTML. None of them keeps state between calls.
 */
#include "framework/scheme.h"

namespace fw {

namespace {
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string request_path(std::string_view url) {
  std::string_view origin = kOrigin;
  if (url.substr(0, origin.size()) != origin) return "";
  std::string_view rest = url.substr(origin.size());
  if (!rest.empty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#') return "";
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // An escape needs two hex digits: "%20" gives 2*16+0 = 32, a space, while "%zz" is kept as it
    // stands.
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      out += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      out += rest[i];
    }
  }
  if (out.empty() || out[0] != '/') out.insert(out.begin(), '/');
  return out;
}

std::string extend_script_src(const std::string& policy, const std::vector<std::string>& sources) {
  if (sources.empty()) return policy;
  std::string extra;
  for (const auto& s : sources) extra += " " + s;
  auto at = policy.find("script-src");
  if (at == std::string::npos) return policy + "; script-src 'self'" + extra;
  auto end = policy.find(';', at);
  // With no ';' after it, script-src is the last directive, so the end of the policy is its end.
  if (end == std::string::npos) return policy + extra;
  return policy.substr(0, end) + extra + policy.substr(end);
}

SchemeResponse serve(const AppContext& ctx, std::string_view path,
                     const std::vector<std::string>& injected_nonces) {
  SchemeResponse r;
  const auto& res = ctx.resources;
  std::optional<Asset> asset;
  if (res) {
    std::string p(path.empty() ? "/" : path);
    asset = res->get(p);
    if (!asset) {
      std::string dir = p;
      // "/help/" and "/help" both become "/help/index.html"; "/" becomes "/index.html".
      if (!dir.empty() && dir.back() == '/') dir.pop_back();
      asset = res->get(dir + "/index.html");
    }
    if (!asset) asset = res->get("/index.html");
  }
  if (!asset) {
    r.status = 404;
    r.content_type = "text/plain; charset=utf-8";
    r.body = "The interface is not part of this build.";
    return r;
  }
  r.content_type = std::string(asset->content_type);
  r.body = std::move(asset->bytes);
  r.headers.emplace_back("Cache-Control", "no-cache");
  // Module scripts and fonts are fetched in CORS mode, from our own origin only.
  r.headers.emplace_back("Access-Control-Allow-Origin", kOrigin);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (r.content_type.rfind("text/html", 0) == 0) {
    std::vector<std::string> sources = res->script_hashes();
    // Uses the path of the asset found, not the requested one: "/help" may have resolved to
    // "/help/index.html".
    for (auto& h : res->page_hashes(asset->path)) sources.push_back(h);
    for (const auto& n : injected_nonces) sources.push_back("'nonce-" + n + "'");
    r.headers.emplace_back("Content-Security-Policy", extend_script_src(ctx.csp, sources));
  }
  return r;
}

}  // namespace fw
