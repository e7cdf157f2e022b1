#include "context/csp.h"

#include <gtest/gtest.h>

namespace palvento::context {
namespace {

TEST(Policy, NineDirectivesInOrder) {
  Deployment d{"https://api.shop.example/api/v1", "https://api.maker.example", "https://www.maker.example",
               "ingest.crash.example"};
  EXPECT_EQ(content_security_policy(d),
            "default-src 'self'; base-uri 'self'; object-src 'none'; form-action 'self'; "
            "connect-src 'self' https://api.shop.example https://api.maker.example https://www.maker.example "
            "https://*.ingest.crash.example; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
            "font-src 'self'; script-src 'self' 'wasm-unsafe-eval'");
}

TEST(Policy, EmptyDefaultsAddNothing) {
  EXPECT_EQ(content_security_policy({}),
            "default-src 'self'; base-uri 'self'; object-src 'none'; form-action 'self'; connect-src 'self'; "
            "img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self'; "
            "script-src 'self' 'wasm-unsafe-eval'");
}

TEST(Policy, LocalStandInCloudAndDuplicates) {
  Deployment d{"http://127.0.0.1:8787/api/v1", "http://127.0.0.1:8787", "", ""};
  std::string p = content_security_policy(d);
  EXPECT_NE(p.find("connect-src 'self' http://127.0.0.1:8787; img-src"), std::string::npos) << p;
}

TEST(Policy, BadSettingsNeverAddSources) {
  Deployment d{"https://a.example; script-src *", "javascript:alert(1)", "https://", "bad domain"};
  std::string p = content_security_policy(d);
  EXPECT_NE(p.find("connect-src 'self'; img-src"), std::string::npos) << p;
}

TEST(Origin, OfAnAddress) {
  struct Case {
    const char* url;
    const char* origin;
  } cases[] = {
      {"https://api.example/api/v1", "https://api.example"},
      {"https://API.Example:8443/x?y#z", "https://api.example:8443"},
      {"http://127.0.0.1:8787/api/v1", "http://127.0.0.1:8787"},
      {"https://api.example", "https://api.example"},
      {"ftp://api.example", ""},
      {"https://", ""},
      {"https://a b.example/", ""},
      {"https://a.example:99999999/", ""},
      {"https://a.example:/", ""},
      {"https://user@a.example/", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_of(c.url), c.origin) << c.url;
}

}  // namespace
}  // namespace palvento::context
