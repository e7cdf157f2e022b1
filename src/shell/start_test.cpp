/*
 * Tests the pieces the start is built from: building the context on a thread of its own,
 * assembling the app builder, and naming threads. The context tests pass a callable that records
 * facts about its thread in locals captured by reference. The test reads those locals once the
 * call has returned, so the callable must have finished by then.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <string_view>

#include "framework/key.h"
#include "shell/app_builder.h"

namespace palvento {
namespace {

TEST(ContextThread, RunsOnItsOwnNamedThreadWithAn8MiBStack) {
  pthread_t caller = pthread_self();
  std::size_t stack = 0;
  char name[32] = {};
  bool other_thread = false;
  fw::AppContext ctx = build_on_context_thread([&] {
    other_thread = !pthread_equal(caller, pthread_self());
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
    fw::AppContext c;
    c.identity.product_name = "built";
    return c;
  });
  EXPECT_EQ(ctx.identity.product_name, "built");
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, kContextStack);
  EXPECT_EQ(std::string(name), "generated conte");  // cut to the 15 bytes Linux allows
}

TEST(ContextThread, AThreadThatCannotBeCreatedStopsTheStart) {
  try {
    // 1 << 46 bytes is 64 TiB, so thread creation itself has to fail and the callable never runs.
    // The expected text still says 8MiB because the message does not follow the size passed in.
    build_on_context_thread([] { return fw::AppContext{}; }, std::size_t{1} << 46);
    FAIL() << "a 64 TiB stack was granted";
  } catch (const StartError& e) {
    EXPECT_STREQ(e.what(), "unable to create thread with 8MiB stack");
  }
}

TEST(ContextThreadDeathTest, AFailedContextEndsTheProcessWith101) {
  // The threadsafe style runs the child by starting the test binary afresh instead of only
  // forking, which matters because the statement under test creates a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exception is not rethrown to the caller: its text goes to stderr and the process exits
  // with 101.
  EXPECT_EXIT(build_on_context_thread([]() -> fw::AppContext { throw std::runtime_error("table damaged"); }),
              testing::ExitedWithCode(101), "the generated context failed during creation: table damaged");
}

TEST(AppBuilder, KeyPluginsStateAndHandler) {
  fw::AppBuilder a = make_app_builder();
  fw::AppBuilder b = make_app_builder();
  // Z85 writes 4 bytes as 5 characters, so 20 characters carry a 16-byte key.
  ASSERT_EQ(a.key().size(), 20u);
  for (char c : a.key()) EXPECT_NE(std::string_view(fw::kZ85Alphabet).find(c), std::string_view::npos);
  EXPECT_NE(a.key(), b.key());  // a fresh key per start
  const auto& plugins = a.plugins().all();
  // Must be an ASSERT, since the loop below indexes the first five entries; further plugins may
  // follow them.
  ASSERT_GE(plugins.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(plugins[i].name, kPluginOrder[i]);
#if PALVENTO_HAVE_COMMANDS
  EXPECT_EQ(a.managed_count(), 1u);  // the one Loopback value
  EXPECT_TRUE(a.has_handler());
#endif
}

TEST(ThreadName, CutToThePlatformLimit) {
  // Runs on a scratch thread so that the test runner's own thread keeps its name.
  std::thread t([] {
    set_thread_name("main");
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_STREQ(name, "main");
    // Linux refuses a longer name outright instead of cutting it, so without the cut in
    // `set_thread_name` the thread would still be called "main".
    set_thread_name("a-very-long-thread-description");
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_STREQ(name, "a-very-long-thr");
  });
  t.join();
}

}  // namespace
}  // namespace palvento
