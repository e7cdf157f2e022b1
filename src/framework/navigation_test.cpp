/*
 * Runs the navigation rules against a real Authority and Bridge built from literal settings, with
 * a stub in place of the opener plug-in. Tables of addresses cover the decision and the
 * second-window rule. The hand-over is tested by recording what the stub receives and what the
 * failure callback hears.
 */
#include "framework/navigation.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

// The counter window's grant of open_url with the opener's address rules, as the capability
// resolves them.
Authority opener_authority(bool granted = true) {
  Json resolved = Json::parse(R"({
    "allowed": {},
    "known": ["plugin:opener|open_url"],
    "global_scopes": {"opener": {"allow": [{"url": "mailto:*"}, {"url": "tel:*"}, {"url": "http://*"},
                                           {"url": "https://*"}],
                                 "deny": [{"url": "https://blocked.example/*"}]}}})");
  // The grant names window "main" only; the check from window "other" below depends on that.
  if (granted) resolved["allowed"]["plugin:opener|open_url"] = {{"local", true}, {"windows", {"main"}}};
  return Authority::from_json(resolved);
}

TEST(Navigation, OwnPagesLoadAndOtherAddressesLeaveOrGoNowhere) {
  Authority authority = opener_authority();
  Bridge release("k", "palvento://app", "", &authority, nullptr, nullptr, nullptr);
  // This bridge is also given a development server's address, whose pages then count as its own.
  Bridge dev("k", "palvento://app", "http://127.0.0.1:5174", &authority, nullptr, nullptr, nullptr);
  using C = NavigationChoice;
  // Each address carries two expectations, one for each bridge, since what counts as an own page
  // depends on the bridge.
  struct Case {
    const char* url;
    C release, dev;
  };
  const Case cases[] = {
      {"palvento://app/index.html", C::Load, C::Load},
      {"palvento://app", C::Load, C::Load},
      {"palvento://app/counter?x=1#top", C::Load, C::Load},
      {"blob:palvento://app/5f0c", C::Load, C::Load},
      {"about:srcdoc", C::Load, C::Load},  // the print frame's inline document
      {"about:blank", C::Load, C::Load},
      {"http://127.0.0.1:5174/", C::OpenOutside, C::Load},
      {"https://example.com/help", C::OpenOutside, C::OpenOutside},
      {"http://127.0.0.1:8787/api/v1/oauth/google/authorize?x", C::OpenOutside, C::OpenOutside},
      {"mailto:shop@example.com", C::OpenOutside, C::OpenOutside},
      {"tel:+919800000000", C::OpenOutside, C::OpenOutside},
      // Look-alikes of our origin are other origins.
      {"palvento://app.evil/", C::Refuse, C::Refuse},
      {"palvento://app@evil/", C::Refuse, C::Refuse},
      {"palvento://other/index.html", C::Refuse, C::Refuse},
      {"blob:https://example.com/5f0c", C::Refuse, C::Refuse},
      {"about:srcdocx", C::Refuse, C::Refuse},
      {"about:config", C::Refuse, C::Refuse},
      // Outside the opener's rules: not opened anywhere.
      {"https://blocked.example/x", C::Refuse, C::Refuse},
      {"file:///etc/passwd", C::Refuse, C::Refuse},
      {"data:text/html,<b>x</b>", C::Refuse, C::Refuse},
      {"ftp://example.com/", C::Refuse, C::Refuse},
      {"", C::Refuse, C::Refuse},
  };
  for (const auto& c : cases) {
    // The address is streamed into the message because a failure inside the loop would not
    // otherwise say which row broke.
    EXPECT_EQ(decide_navigation(c.url, release, authority, "main"), c.release) << c.url;
    EXPECT_EQ(decide_navigation(c.url, dev, authority, "main"), c.dev) << c.url << " (development server)";
  }
  // Without the grant, or from another window, nothing leaves; our own pages still load.
  Authority none = opener_authority(false);
  EXPECT_EQ(decide_navigation("https://example.com/", release, none, "main"), C::Refuse);
  // The scope would allow this address; it is the window name that fails the grant.
  EXPECT_EQ(decide_navigation("https://example.com/", release, authority, "other"), C::Refuse);
  // Own pages are accepted before the authority is asked, so a missing grant does not matter.
  EXPECT_EQ(decide_navigation("palvento://app/", release, none, "main"), C::Load);
}

TEST(Navigation, OpenOutsideCallsTheOpenerWithItsAddressRules) {
  Authority authority = opener_authority();
  PluginRegistry plugins;
  std::vector<Invocation> calls;
  Plugin opener{"opener", {}, {}};
  // The stub answers at once and with a failure, so one call shows both the invocation it was
  // given and the way its error travels back.
  opener.command("open_url", [&](const Invocation& inv, Reply r) {
    calls.push_back(inv);
    r(Outcome::failure("no browser here"));
  });
  plugins.add(opener);

  std::vector<std::string> failures;
  auto failed = [&](const std::string& why) { failures.push_back(why); };
  open_outside("https://example.com/help", "main", authority, plugins, nullptr, failed);
  // An assertion rather than an expectation, because the lines below index the first element.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, "plugin:opener|open_url");
  EXPECT_EQ(calls[0].args, (Json{{"url", "https://example.com/help"}}));
  EXPECT_EQ(calls[0].window_label, "main");
  // The deny list reaches the handler along with the call, so the handler has the address rules at
  // hand.
  EXPECT_EQ(calls[0].global_scope["deny"][0]["url"], "https://blocked.example/*");
  EXPECT_EQ(failures, std::vector<std::string>{"no browser here"});

  // Without the grant the opener is not called at all.
  failures.clear();
  open_outside("https://example.com/", "main", opener_authority(false), plugins, nullptr, failed);
  // `calls` was not cleared, unlike `failures`, so a count still at one means the stub was not
  // called again.
  EXPECT_EQ(calls.size(), 1u);
  // The authority's own error text is passed on unchanged.
  EXPECT_EQ(failures, std::vector<std::string>{"plugin:opener|open_url not allowed by ACL"});
}

// Each refused row breaks one part of the rule where it can: the window it comes from, the exact
// query, the path or the origin.
TEST(Navigation, OnlyTheCustomerScreenOpensASecondWindowAndOnlyFromMain) {
  Authority authority = opener_authority();
  Bridge release("k", "palvento://app", "", &authority, nullptr, nullptr, nullptr);
  struct Case {
    const char* url;
    const char* from;
    bool opens;
  };
  // "app=customers" and the extra "&x=1" fail because the whole query is compared, not a prefix.
  // The fragment "#top" is cut off first and does no harm. "about:blank" may load in a window, yet
  // it is not a served page and so cannot open one.
  const Case cases[] = {
      {"palvento://app/index.html?app=customer", "main", true},
      {"palvento://app/?app=customer", "main", true},
      {"palvento://app/index.html?app=customer#top", "main", true},
      {"palvento://app/index.html?app=customer", "customer", false},  // a display opens nothing
      {"palvento://app/index.html?app=customer&x=1", "main", false},
      {"palvento://app/index.html?app=customers", "main", false},
      {"palvento://app/index.html", "main", false},
      {"palvento://app/other.html?app=customer", "main", false},
      {"palvento://app.evil/index.html?app=customer", "main", false},
      {"https://example.com/?app=customer", "main", false},
      {"about:blank?app=customer", "main", false},
  };
  for (const auto& c : cases) EXPECT_EQ(may_open_window(c.url, release, c.from), c.opens) << c.url << " from " << c.from;
}

}  // namespace
}  // namespace fw
