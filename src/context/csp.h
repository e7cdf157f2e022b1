#pragma once
// The interface's content security policy, from the deployment values the shell is built with.
#include <string>

namespace palvento::context {

struct Deployment {
  std::string api_base;             // the product's API base ("https://api.example/api/v1")
  std::string maker_api_origin;     // "https://api.maker.example"
  std::string maker_web_origin;     // "https://www.maker.example"
  std::string crash_ingest_domain;  // "ingest.crash.example": every subdomain may be reached
};

// "https://h.example:8443/api/v1" -> "https://h.example:8443". "" for anything that is not a
// plain http(s) address with a host (so a bad setting can never add a source or a directive).
std::string origin_of(const std::string& url);

// A bare host name ("ingest.example"); "" when it is not one.
std::string host_name(const std::string& host);

// Nine directives in their fixed order, separated by "; ". Empty settings add nothing.
// (Pages from the development server are not ours to serve, so they carry no policy of ours.)
std::string content_security_policy(const Deployment& d);

}  // namespace palvento::context
