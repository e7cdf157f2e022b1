/*
 * Sorts addresses into those that load in the window, those that go to the opener plug-in and
 * those that are refused, and performs the hand-over. The decision and the hand-over each ask the
 * authority about the same command, so the grant is checked again when the address is opened. Only
 * the decision matches the address against the scope here; the hand-over passes the scopes on to
 * the plug-in's handler. Opening a second window follows a separate, narrower rule.
 */
#include "framework/navigation.h"

#include <memory>

#include "framework/scope.h"

namespace fw {

namespace {
// "about:srcdoc" and "about:blank" (the print frame's document, an empty frame), with nothing
// after them but a query or fragment.
bool local_document(const std::string& url) {
  for (const char* doc : {"about:blank", "about:srcdoc"}) {
    std::string_view d = doc;
    // The character after the name must end it, so "about:srcdocx" does not match. The size test
    // comes first and guards the index.
    if (url.compare(0, d.size(), d) == 0 && (url.size() == d.size() || url[d.size()] == '?' || url[d.size()] == '#'))
      return true;
  }
  return false;
}
}  // namespace

NavigationChoice decide_navigation(const std::string& url, const Bridge& bridge, const Authority& authority,
                                   const std::string& window) {
  if (bridge.is_served(url) || local_document(url)) return NavigationChoice::Load;
  if (url.rfind("blob:", 0) == 0 && bridge.is_served(url.substr(5))) return NavigationChoice::Load;
  Verdict v = authority.check(kOpenUrlCommand, window, /*local=*/true);
  if (v.ok && scope_allows_url(v.global_scope, url)) return NavigationChoice::OpenOutside;
  return NavigationChoice::Refuse;
}

void open_outside(const std::string& url, const std::string& window, const Authority& authority,
                  const PluginRegistry& plugins, Runtime* runtime, std::function<void(const std::string&)> failed) {
  Verdict v = authority.check(kOpenUrlCommand, window, /*local=*/true);
  const Handler* h = plugins.handler("opener", "open_url");
  if (!v.ok || !h) {
    // A refusal by the authority is reported ahead of a missing handler. `failed` may be empty.
    if (failed) failed(v.ok ? "no opener" : v.error);
    return;
  }
  Invocation inv;
  inv.window_label = window;
  inv.command = kOpenUrlCommand;
  inv.args = Json{{"url", url}};
  inv.command_scope = std::move(v.command_scope);
  inv.global_scope = std::move(v.global_scope);
  inv.runtime = runtime;
  (*h)(inv, [failed = std::move(failed)](Outcome o) {
    if (!o.ok && failed) failed(o.error);
  });
}

bool is_customer_page(const std::string& url, const Bridge& bridge) {
  if (!bridge.is_served(url)) return false;
  auto q = url.find('?');
  if (q == std::string::npos) return false;
  auto scheme_end = url.find("://");
  // The search starts past "://" so that its slashes are not taken for the path.
  auto path_start = url.find('/', scheme_end == std::string::npos ? 0 : scheme_end + 3);
  std::string path = path_start == std::string::npos || path_start > q ? "/" : url.substr(path_start, q - path_start);
  if (path != "/" && path != "/index.html") return false;
  std::string query = url.substr(q + 1);
  if (auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
  return query == "app=customer";
}

bool may_open_window(const std::string& url, const Bridge& bridge, const std::string& from_window) {
  return from_window == Bridge::kMainWindow && is_customer_page(url, bridge);
}

}  // namespace fw
