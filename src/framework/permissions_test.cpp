/*
 * Runs a table of page addresses and requested devices through may_grant_permission against two
 * Bridge objects, one with an empty development address and one with a local server address. Each
 * row carries the answer expected from either bridge, so one case checks both. A grant is expected
 * only for the microphone alone, asked for by the app's own origin or, on the second bridge, by
 * the development server.
 */
#include "framework/permissions.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(Permissions, OnlyTheMicrophoneAndOnlyForOurOwnPages) {
  Bridge release("k", "palvento://app", "", nullptr, nullptr, nullptr, nullptr);
  Bridge dev("k", "palvento://app", "http://127.0.0.1:5174", nullptr, nullptr, nullptr, nullptr);
  using A = PermissionAsk;
  struct Case {
    const char* url;
    A ask;
    // Expected answers of the two bridges with the same names, not inputs.
    bool release, dev;
  };
  const Case cases[] = {
      {"palvento://app/index.html", A::Microphone, true, true},
      {"palvento://app", A::Microphone, true, true},
      {"palvento://app/?desk=voice#x", A::Microphone, true, true},
      {"palvento://app/index.html", A::Camera, false, false},
      {"palvento://app/index.html", A::MicrophoneAndCamera, false, false},
      {"palvento://app/index.html", A::Screen, false, false},
      {"palvento://app/index.html", A::Other, false, false},
      // Look-alikes of our origin.
      {"palvento://app.evil/index.html", A::Microphone, false, false},
      {"palvento://appx/", A::Microphone, false, false},
      {"palvento://app@evil.example/", A::Microphone, false, false},
      {"https://palvento://app/", A::Microphone, false, false},
      // The development server is ours only in a development build.
      {"http://127.0.0.1:5174/", A::Microphone, false, true},
      {"http://127.0.0.1:5174/", A::Camera, false, false},
      {"http://127.0.0.1:51740/", A::Microphone, false, false},
      {"https://example.com/", A::Microphone, false, false},
      {"about:blank", A::Microphone, false, false},
      {"blob:palvento://app/5f0c", A::Microphone, false, false},
      {"", A::Microphone, false, false},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ carries on after a mismatch, so the address and the numeric ask are printed to
    // show which row failed.
    EXPECT_EQ(may_grant_permission(c.url, c.ask, release), c.release) << c.url << " " << static_cast<int>(c.ask);
    EXPECT_EQ(may_grant_permission(c.url, c.ask, dev), c.dev) << c.url << " dev " << static_cast<int>(c.ask);
  }
}

}  // namespace
}  // namespace fw
