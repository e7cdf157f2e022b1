#pragma once
// Answers the window's requests on the shell's own scheme from the embedded resources.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/context.h"

namespace fw {

// The one origin the interface is served from. Storage (IndexedDB, localStorage) is keyed by
// it: it must never change, or every shop's offline data is left behind.
inline constexpr const char kScheme[] = "palvento";
inline constexpr const char kOrigin[] = "palvento://app";

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The request path of an address on our origin ("palvento://app/a/b?x#y" -> "/a/b"), with
// percent-escapes decoded; "" when the address is not on our origin.
std::string request_path(std::string_view url);

// The policy with its script-src extended by `sources` (hashes and nonces).
std::string extend_script_src(const std::string& policy, const std::vector<std::string>& sources);

// Lookup order: the path, the path + "/index.html", then the start page. HTML answers carry
// the policy with the script hashes, the page's inline hashes and the injected scripts' nonces.
SchemeResponse serve(const AppContext& ctx, std::string_view path,
                     const std::vector<std::string>& injected_nonces);

}  // namespace fw
