/*
 * Drives the dispatcher with a fake store, a queued event loop and recorded answers, so each test
 * can tell when and on which thread a reply came. Replies posted to the loop stay queued until the
 * test drains it, which makes "not answered yet" something that can be checked without a race. The
 * sign-in and printing tests use real sockets and threads; the refusal tests use a pool that
 * counts jobs and runs none.
 */
#include "shell/dispatch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "shell/fake_store.h"
#include "shell/test_support.h"

namespace shell {
namespace {

using fw::Json;
using testing::Answer;
using testing::FakeStore;
using testing::QueueLoop;

// Drops each job after counting it, so a command that wrongly reached the pool would show both as
// a count and as a missing answer.
class CountingPool final : public fw::WorkerPool {
 public:
  int submitted = 0;
  void submit(std::function<void()>) override { ++submitted; }
};

// Leaves the runtime unset; tests of the application's handler fill it in themselves.
fw::Invocation invocation(const std::string& name, Json args) {
  fw::Invocation call;
  call.window_label = "main";
  call.command = name;
  call.args = std::move(args);
  return call;
}

// `ctx` refers to the members above it, so they must stay declared before it: members are built in
// order and destroyed in reverse.
struct Fixture {
  QueueLoop loop;
  CountingPool pool;
  FakeStore store;
  NativeContext ctx{loop, pool, store, make_loopback()};
};

// Each row must be refused with its exact text, with no job submitted and nothing written to the
// store.
TEST(DispatchCommand, RefusalsBeforeAnyWork) {
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  // Names are compared whole: a capital letter or a trailing space makes a name unknown. The space
  // is echoed, which is why the second text has two spaces before "not found".
  const Case cases[] = {
      {"Vault_get", "{}", "Command Vault_get not found"},
      {"vault_get ", "{}", "Command vault_get  not found"},
      {"print_raw", R"({"host":"127.0.0.1","port":65536,"bytes":[1]})",
       "invalid args `port` for command `print_raw`: invalid value: integer `65536`, expected u16"},
      {"print_raw", R"({"host":"127.0.0.1","port":-9100,"bytes":[1]})",
       "invalid args `port` for command `print_raw`: invalid value: integer `-9100`, expected u16"},
      {"print_raw", R"({"host":"127.0.0.1","port":9100.5,"bytes":[1]})",
       "invalid args `port` for command `print_raw`: invalid type: floating point `9100.5`, expected u16"},
      {"print_raw", R"({"host":"127.0.0.1","port":9100,"bytes":[27,256]})",
       "invalid args `bytes` for command `print_raw`: invalid value: integer `256`, expected u8"},
      {"print_raw", R"({"host":42,"port":9100,"bytes":[1]})",
       "invalid args `host` for command `print_raw`: invalid type: integer `42`, expected a string"},
      {"print_raw", R"({"port":9100,"bytes":[1]})", "command print_raw missing required key host"},
      {"oauth_await", "{}", "command oauth_await missing required key expected"},
      {"vault_set", "{}", "command vault_set missing required key secret"},
      {"vault_set", R"({"secret":["x"]})",
       "invalid args `secret` for command `vault_set`: invalid type: a sequence, expected a string"},
  };
  for (const auto& c : cases) {
    // A new fixture for each row keeps the counters from carrying over.
    Fixture f;
    Answer a;
    // The fixture owns the context, so the shared pointer gets a deleter that does nothing; the
    // default one would delete a member of a local object.
    auto handler = make_native_handler(std::shared_ptr<NativeContext>(&f.ctx, [](NativeContext*) {}));
    handler(invocation(c.command, Json::parse(c.args)), a.reply());
    // Checked with ASSERT because the lines below dereference the outcome.
    ASSERT_TRUE(a.outcome) << c.command << " " << c.args;
    EXPECT_FALSE(a.outcome->ok);
    EXPECT_EQ(a.outcome->error, c.error);
    EXPECT_EQ(f.pool.submitted, 0) << "no work may start for " << c.args;
    EXPECT_EQ(f.store.writes, 0);
  }
}

TEST(DispatchCommand, UnknownNameIsNotHandled) {
  Fixture f;
  Answer a;
  // This goes to dispatch_command directly: the "not found" text belongs to the handler around it,
  // so no reply may be made here.
  EXPECT_FALSE(dispatch_command(invocation("vault_GET", Json::object()), f.ctx, a.reply()));
  EXPECT_EQ(a.calls, 0);
}

TEST(DispatchCommand, VaultCommandsAnswerBeforeReturning) {
  Fixture f;
  // Copies the outcome out before the local Answer goes. It uses EXPECT because the ASSERT macros
  // work only in functions that return void.
  auto call = [&](const char* name, Json args) {
    Answer a;
    EXPECT_TRUE(dispatch_command(invocation(name, std::move(args)), f.ctx, a.reply()));
    EXPECT_EQ(a.calls, 1) << name;
    EXPECT_EQ(a.thread, std::this_thread::get_id());
    return *a.outcome;
  };
  auto got = call("vault_get", Json::object());
  EXPECT_TRUE(got.ok);
  EXPECT_TRUE(got.value.is_null());  // nothing stored: null, not an error
  EXPECT_TRUE(call("vault_set", {{"secret", "r1"}}).ok);
  EXPECT_EQ(call("vault_get", Json::object()).value, "r1");
  EXPECT_TRUE(call("vault_delete", Json::object()).value.is_null());
  EXPECT_TRUE(call("vault_get", Json::object()).value.is_null());

  // From here on the fake store fails, and its text must reach the page unchanged.
  f.store.fail_with = "Could not read the credential: locked (Secret Service error 2)";
  auto failed = call("vault_get", Json::object());
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, f.store.fail_with);
}

TEST(DispatchCommand, PrintRawAnswersOnTheLoopThread) {
  // A listener on 127.0.0.1 stands in for the printer.
  Fd srv(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // With the port left at zero the system picks a free one, which getsockname() reads back below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(srv.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // No accept() is needed: the system completes connections for a listening socket by itself, and
  // three bytes fit in its buffer.
  ASSERT_EQ(::listen(srv.get(), 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(srv.get(), reinterpret_cast<sockaddr*>(&addr), &len);

  QueueLoop loop;
  testing::ThreadPool pool;
  FakeStore store;
  NativeContext ctx{loop, pool, store, make_loopback()};
  Answer a;
  Json args = {{"host", "127.0.0.1"}, {"port", ntohs(addr.sin_port)}, {"bytes", {27, 64, 10}}};
  ASSERT_TRUE(dispatch_command(invocation("print_raw", args), ctx, a.reply()));
  // Holds even if the job has already finished, because its reply is queued on a loop that has not
  // been drained yet.
  EXPECT_EQ(a.calls, 0);  // still open: the work runs on the pool
  // Fifty rounds of 100 ms allow about five seconds, and the loop stops as soon as the answer
  // arrives.
  for (int i = 0; i < 50 && !a.calls; ++i) loop.drain(std::chrono::milliseconds(100));
  ASSERT_EQ(a.calls, 1);
  EXPECT_TRUE(a.outcome->ok) << a.outcome->error;
  EXPECT_TRUE(a.outcome->value.is_null());
  EXPECT_EQ(a.thread, std::this_thread::get_id());  // the draining thread is the loop's
}

// The first wait takes the one listener, so the second is refused at once while the first runs on
// to its own deadline.
TEST(DispatchCommand, SecondAwaitIsNotStartedWhileTheFirstStaysOpen) {
  QueueLoop loop;
  testing::ThreadPool pool;
  FakeStore store;
  auto loopback = make_loopback();
  NativeContext ctx{loop, pool, store, loopback};
  // Shortened so that the first wait times out well within the three seconds of draining below (30
  // rounds of 100 ms).
  ctx.wait_limits.deadline = std::chrono::milliseconds(600);

  Answer start, first, second;
  ASSERT_TRUE(dispatch_command(invocation("oauth_start", Json::object()), ctx, start.reply()));
  ASSERT_TRUE(start.outcome && start.outcome->ok);
  EXPECT_TRUE(start.outcome->value.is_number_integer());
  dispatch_command(invocation("oauth_await", {{"expected", "S"}}), ctx, first.reply());
  dispatch_command(invocation("oauth_await", {{"expected", "S"}}), ctx, second.reply());
  // No draining has happened, so this answer was given directly by dispatch_command.
  ASSERT_EQ(second.calls, 1);
  EXPECT_EQ(second.outcome->error, "Sign-in was not started");
  EXPECT_EQ(first.calls, 0);
  for (int i = 0; i < 30 && !first.calls; ++i) loop.drain(std::chrono::milliseconds(100));
  ASSERT_EQ(first.calls, 1);
  EXPECT_EQ(first.outcome->error, "Timed out waiting for the Google sign-in redirect");
  // After a timeout the loopback is empty, so another attempt has to begin with oauth_start.
  EXPECT_FALSE(loopback->holds());  // the listener never goes back
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// The loop and the pool are declared outside the inner block, so they outlive the waiting thread,
// which may still use the loop while the context is being destroyed.
TEST(DispatchCommand, EndingTheApplicationEndsAWaitAtOnce) {
  QueueLoop loop;
  testing::ThreadPool pool;
  FakeStore store;
  Answer start, wait;
  auto t0 = std::chrono::steady_clock::now();
  {
    // The context holds the lasting reference to the loopback, so leaving the block destroys it,
    // and that in turn ends and joins the wait.
    NativeContext ctx{loop, pool, store, make_loopback()};  // the full 300 s deadline
    dispatch_command(invocation("oauth_start", fw::Json::object()), ctx, start.reply());
    dispatch_command(invocation("oauth_await", {{"expected", "S"}}), ctx, wait.reply());
  }  // the managed value goes with the application
  // Two seconds against a deadline of 300 shows that the wait was cut short and did not time out.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  // Runs anything that was posted after all; without this a late answer would sit unnoticed in the
  // queue.
  loop.drain(std::chrono::milliseconds(200));
  EXPECT_EQ(wait.calls, 0);  // nobody is left to answer
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// The application's runtime as the bridge hands it to the handler.
class FakeRuntime final : public fw::Runtime {
 public:
  QueueLoop loop_;
  testing::ThreadPool pool_;
  std::shared_ptr<Loopback> loopback;
  fw::EventLoop& loop() override { return loop_; }
  fw::WorkerPool& pool() override { return pool_; }
  const fw::Json& plugin_settings(const std::string&) const override {
    // Static because the method returns a reference, which has to stay valid after the call.
    static const fw::Json none = fw::Json::object();
    return none;
  }
  std::string package_version() const override { return "0.7.2"; }
  void* native_window(const std::string&) const override { return nullptr; }
  void exit(int) override {}
  void restart() override {}

 protected:
  // Knows one type, as the handler asks for no other; for anything else it gives null, like a
  // runtime without that value.
  std::shared_ptr<void> state_by_type(std::type_index type) const override {
    return type == std::type_index(typeid(Loopback)) ? loopback : nullptr;
  }
};

// Goes through the handler the application uses, which finds the loopback by type in the runtime
// and takes the store it was created with.
TEST(NativeHandler, UsesTheRuntimesLoopbackAndVault) {
  FakeRuntime rt;
  rt.loopback = make_loopback();
  auto store = std::make_shared<FakeStore>();
  auto handler = make_native_handler(std::shared_ptr<CredentialStore>(store));
  // Suits calls that are answered before the handler returns, since the outcome is read straight
  // away.
  auto call = [&](const char* name, fw::Json args) {
    Answer a;
    auto inv = invocation(name, std::move(args));
    inv.runtime = &rt;
    handler(inv, a.reply());
    return a;
  };
  EXPECT_TRUE(call("vault_set", {{"secret", "s1"}}).outcome->ok);
  EXPECT_EQ(store->blob, "s1");
  auto start = call("oauth_start", fw::Json::object());
  ASSERT_TRUE(start.outcome && start.outcome->ok);
  EXPECT_TRUE(rt.loopback->holds());  // the managed value, not a private one
  // Refused while decoding, so the missing arguments keep this call away from the thread pool and
  // the network.
  EXPECT_EQ(call("print_raw", fw::Json::object()).outcome->error, "command print_raw missing required key host");
  EXPECT_EQ(call("vault_get ", fw::Json::object()).outcome->error, "Command vault_get  not found");

  Answer orphan;
  // The name is a known one, so the refusal comes from the check for a runtime and not from the
  // name check.
  auto inv = invocation("vault_get", fw::Json::object());  // no runtime: refused, not crashed
  handler(inv, orphan.reply());
  EXPECT_FALSE(orphan.outcome->ok);
}

}  // namespace
}  // namespace shell
