#pragma once
#include <memory>

#include "framework/plugins/platform.h"

namespace fw::plugins {

// HTTP GET through libcurl: https only (plain http only when the request allows it, in tests),
// also for redirects; bounded connect time, stall detection and body size.
std::unique_ptr<HttpClient> make_curl_client();

}  // namespace fw::plugins
