#include "shell/loopback.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <thread>

namespace shell {
namespace {

using namespace std::chrono_literals;

// A browser stand-in: connects to 127.0.0.1:port, sends `request` and reads the whole answer.
std::string browser_call(int port, const std::string& request, bool read_answer = true) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return "connect failed";
  ::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL);
  if (!read_answer) return {};
  std::string answer;
  char buf[4096];
  for (;;) {
    pollfd p{fd.get(), POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0) break;
    ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  return answer;
}

struct Wait {
  int port = 0;
  std::future<Result<std::string>> result;
};

// The listener leaves lb before the thread starts, and the wait gets no Loopback to watch, so
// closing lb doesn't end it. The port can be used at once, as the socket listens already.
Wait start_wait(Loopback& lb, std::string expected, WaitLimits limits = {}) {
  auto port = oauth_start(lb);
  EXPECT_TRUE(port.ok()) << port.error;
  auto listener = lb.take();
  Wait w;
  w.port = *port.value;
  // Captures of a lambda that isn't mutable are const; going through a shared_ptr still gives an
  // Fd that can be moved into the call, which then owns the socket.
  w.result = std::async(std::launch::async, [l = std::make_shared<Fd>(std::move(*listener)), expected, limits] {
    return wait_for_redirect(std::move(*l), expected, limits);
  });
  return w;
}

std::string host_line(int port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

const std::string kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 10\r\n"
    "Connection: close\r\n\r\nNot found.";

TEST(LoopbackWait, RefusedRequestsGet404AndTheWaitGoesOn) {
  Loopback lb;
  WaitLimits limits;
  limits.deadline = 20s;
  auto w = start_wait(lb, "S", limits);
  const std::string right = host_line(w.port);
  const std::string refused[] = {
      "GET /?code=abc&state=S HTTP/1.1\r\nHost: localhost:" + std::to_string(w.port) + "\r\n\r\n",
      "GET /?code=abc&state=T HTTP/1.1\r\n" + right + "\r\n",
      "GET /?code=abc&STATE=S HTTP/1.1\r\n" + right + "\r\n",
      "GET /?code=abc&state=%53 HTTP/1.1\r\n" + right + "\r\n",
      "GET /?code=abc&state=S HTTP/1.1\r\n\r\n",                       // no host at all
      "GET /?code=abc&state=S HTTP/1.1\r\n Host: 127.0.0.1:" + std::to_string(w.port) + "\r\n\r\n",
      "GET /?code=abc&state=S HTTP/1.1\r\n" + [] {
        std::string many;
        for (int i = 0; i < 64; ++i) many += "X-Filler: " + std::to_string(i) + "\r\n";
        return many;
      }() + right + "\r\n",
  };
  for (const auto& req : refused) EXPECT_EQ(browser_call(w.port, req), kNotFound) << req;

  // Silent and over-long connections are closed without an answer and do not end the wait.
  EXPECT_EQ(browser_call(w.port, "GET /?" + std::string(9000, 'a')), "");
  // Accepted in spite of the method, the path, the mixed-case header name, the extra blanks around
  // the host and an earlier state that doesn't match.
  std::string answer = browser_call(w.port, "POST /any/path?state=X&state=S&code=abc HTTP/1.1\r\nhOsT:  127.0.0.1:" +
                                            std::to_string(w.port) + " \r\n\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                             std::to_string(signed_in_page().size()) + "\r\nConnection: close\r\n\r\n",
                         0),
            0u);
  EXPECT_EQ(answer.substr(answer.size() - signed_in_page().size()), signed_in_page());
  auto r = w.result.get();
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(*r.value, "state=X&state=S&code=abc");
  // get() above returned once the wait was over, and the listener it owned was closed by then, so
  // this connect is refused.
  EXPECT_EQ(browser_call(w.port, "GET / HTTP/1.1\r\n\r\n"), "connect failed");  // the listener is closed
}

TEST(LoopbackWait, RightStateReturnsTheRawQuery) {
  Loopback lb;
  auto w = start_wait(lb, "S");
  auto answer = browser_call(w.port, "GET /?code=a%2Fb&state=S HTTP/1.1\r\n" + host_line(w.port) + "\r\n");
  EXPECT_NE(answer.find("You are signed in."), std::string::npos);
  EXPECT_EQ(w.result.get().value, "code=a%2Fb&state=S");
}

TEST(LoopbackWait, SilentConnectionIsDroppedAfterTheReadLimit) {
  Loopback lb;
  WaitLimits limits;
  limits.read_timeout = 300ms;
  auto w = start_wait(lb, "S", limits);
  auto t0 = std::chrono::steady_clock::now();
  Fd silent(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(w.port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(silent.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  char c;
  pollfd p{silent.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 3000), 1);
  EXPECT_EQ(::recv(silent.get(), &c, 1, 0), 0);  // closed, nothing said
  // The limit is 300 ms, with 50 ms of slack here. The 3 s poll above is shorter than the default
  // 5 s, so it is the shortened limit that closed the connection.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms);
  // ...and the wait still takes the real redirect.
  browser_call(w.port, "GET /?state=S HTTP/1.1\r\n" + host_line(w.port) + "\r\n");
  EXPECT_EQ(w.result.get().value, "state=S");
}

TEST(LoopbackWait, DeadlineEndsTheWaitEvenUnderRefusedTraffic) {
  Loopback lb;
  WaitLimits limits;
  limits.deadline = 500ms;
  auto w = start_wait(lb, "", limits);  // an empty expected state never matches
  // The value sent equals the empty expectation, so it is the separate check for an empty state in
  // accept_request that refuses it. All three calls must finish within the 500 ms deadline.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(browser_call(w.port, "GET /?state= HTTP/1.1\r\n" + host_line(w.port) + "\r\n"), kNotFound);
  auto r = w.result.get();
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error, "Timed out waiting for the Google sign-in redirect");
}

TEST(LoopbackState, NewStartClosesTheOlderListener) {
  Loopback lb;
  auto first = oauth_start(lb);
  auto second = oauth_start(lb);
  ASSERT_TRUE(first.ok() && second.ok());
  // oauth_start binds the second socket before put closes the first, so both ports are taken for a
  // moment and can't be equal.
  EXPECT_NE(*first.value, *second.value);
  EXPECT_EQ(browser_call(*first.value, "GET / HTTP/1.1\r\n\r\n"), "connect failed");
  EXPECT_TRUE(lb.take().has_value());
  EXPECT_FALSE(lb.take().has_value());
}

TEST(LoopbackWait, ClosingEndsARunningWait) {
  Loopback lb;
  auto w = start_wait(lb, "S");
  auto l = std::make_shared<Loopback>();
  // The wait above has no loopback to watch; run one that does.
  auto port = oauth_start(*l);
  auto listener = l->take();
  auto fut = std::async(std::launch::async, [l, fd = std::make_shared<Fd>(std::move(*listener))] {
    return wait_for_redirect(std::move(*fd), "S", WaitLimits{}, l.get());
  });
  // The flag stays set, so it works whether or not the thread has entered its loop yet; a turn
  // with nothing to do sleeps at most 100 ms.
  l->shut_down();
  EXPECT_EQ(fut.wait_for(3s), std::future_status::ready);
  EXPECT_FALSE(fut.get().ok());
  // Ends the first wait, which shut_down on another Loopback didn't touch; its future would
  // otherwise block at the end of the test until the five-minute deadline.
  browser_call(w.port, "GET /?state=S HTTP/1.1\r\n" + host_line(w.port) + "\r\n");
  EXPECT_TRUE(w.result.get().ok());
  (void)port;
}

// A connected socket to the wait that sends `prefix` and then nothing more.
Fd open_connection(int port, const std::string& prefix = "") {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  if (!prefix.empty()) ::send(fd.get(), prefix.data(), prefix.size(), MSG_NOSIGNAL);
  return fd;
}

// Closed by the wait without an answer: the next read sees the end at once, with no bytes.
bool closed_unanswered(const Fd& fd, std::chrono::milliseconds wait) {
  pollfd p{fd.get(), POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) != 1) return false;
  char c;
  return ::recv(fd.get(), &c, 1, MSG_DONTWAIT) == 0;
}

TEST(LoopbackWait, IdleAndSlowConnectionsDoNotHoldUpTheRedirect) {
  Loopback lb;
  auto w = start_wait(lb, "S");  // the ordinary limits: 5 s for each read, 10 s for a connection
  std::vector<Fd> idle, slow;
  // 87 idle or half-sent connections and 43 slow ones, 130 against a bound of 64, so the oldest
  // are also closed to make room along the way.
  for (int i = 0; i < 130; ++i) {
    if (i % 3 == 0) idle.push_back(open_connection(w.port));
    else if (i % 3 == 1) idle.push_back(open_connection(w.port, "GET /?state=S HTTP/1.1\r\nX-Half: "));
    else slow.push_back(open_connection(w.port, "G"));
  }
  // The slow ones send a byte now and then, each time well inside the read limit.
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop.load()) {
      // Some of these sockets may be closed by the wait already; MSG_NOSIGNAL turns that into an
      // ignored error instead of a signal that would end the process.
      for (auto& fd : slow) ::send(fd.get(), "E", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(100ms);
    }
  });
  auto t0 = std::chrono::steady_clock::now();
  auto answer = browser_call(w.port, "GET /?code=c&state=S HTTP/1.1\r\n" + host_line(w.port) + "\r\n");
  auto took = std::chrono::steady_clock::now() - t0;
  stop.store(true);
  // Joined before the first ASSERT, which returns from the test on failure and would destroy a
  // joinable thread, ending the program.
  trickle.join();
  EXPECT_NE(answer.find("You are signed in."), std::string::npos);
  // Two seconds is below the 5 s read limit, so a wait that read one connection at a time would
  // fail here.
  EXPECT_LT(took, 2s) << "the redirect waited behind idle connections";
  ASSERT_EQ(w.result.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(w.result.get().value, "code=c&state=S");
}

TEST(LoopbackWait, AtTheBoundTheOldestConnectionMakesRoom) {
  Loopback lb;
  WaitLimits limits;
  limits.connections = 3;
  auto w = start_wait(lb, "S", limits);
  std::vector<Fd> conns;
  for (int i = 0; i < 5; ++i) {
    conns.push_back(open_connection(w.port, "GET / HTTP/1.1\r\n"));
    std::this_thread::sleep_for(30ms);  // accepted in this order
  }
  // With room for 3, the fourth connection closes conns[0] and the fifth conns[1].
  EXPECT_TRUE(closed_unanswered(conns[0], 2s));
  EXPECT_TRUE(closed_unanswered(conns[1], 2s));
  // Checked before the redirect below, whose arrival finds conns[2] the oldest and closes it.
  for (int i = 2; i < 5; ++i) EXPECT_FALSE(closed_unanswered(conns[i], 100ms)) << i;
  // The newest of all, the redirect, is read at once.
  auto answer = browser_call(w.port, "GET /?state=S HTTP/1.1\r\n" + host_line(w.port) + "\r\n");
  EXPECT_NE(answer.find("You are signed in."), std::string::npos);
  EXPECT_EQ(w.result.get().value, "state=S");
}

TEST(LoopbackReader, LinesHeadersAndLimits) {
  const std::string filler = [] {
    std::string many;
    for (int i = 0; i < 64; ++i) many += "X-Filler: " + std::to_string(i) + "\r\n";
    return many;
  }();
  struct Case {
    const char* name;
    std::string bytes;
    bool closed;  // the peer closes after the bytes
    RequestReader::State state;
    std::optional<std::string> host;
  };
  using S = RequestReader::State;
  const Case cases[] = {
      {"host read", "GET /?state=S HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\nbody", false, S::Done, "127.0.0.1:1"},
      {"later host wins", "GET / HTTP/1.1\r\nhost: a\r\nHOST:\t b \r\n\r\n", false, S::Done, "b"},
      {"headers unfinished", "GET / HTTP/1.1\r\nHost: a\r\n", false, S::More, "a"},
      {"close ends the headers", "GET / HTTP/1.1\r\nHost: a", true, S::Done, "a"},
      {"close before any line end", "GET / HTTP/1.1", true, S::Done, std::nullopt},
      {"close with nothing", "", true, S::Fail, std::nullopt},
      {"64 lines before the host", "GET / HTTP/1.1\r\n" + filler + "Host: a\r\n\r\n", false, S::Done, std::nullopt},
      {"line past the limit", "GET /" + std::string(8200, 'a') + "\r\n", false, S::Fail, std::nullopt},
      {"no line end in sight", "GET /" + std::string(8200, 'a'), false, S::Fail, std::nullopt},
      {"not UTF-8", "GET /\xff HTTP/1.1\r\n\r\n", false, S::Fail, std::nullopt},
      {"not UTF-8 at the close", "GET / HTTP/1.1\r\nHost: \xc3", true, S::Fail, std::nullopt},
  };
  for (const auto& c : cases) {
    // Whole, and a byte at a time as a slow peer sends it: the same outcome.
    for (std::size_t piece : {c.bytes.size() + 1, std::size_t{1}}) {
      RequestReader reader{WaitLimits{}};
      // Pieces go in even after the reader is Done or Fail, which shows that both states hold.
      for (std::size_t i = 0; i < c.bytes.size(); i += piece)
        reader.feed(std::string_view(c.bytes).substr(i, piece));
      auto state = c.closed ? reader.finish() : reader.state();
      EXPECT_EQ(state, c.state) << c.name << " in pieces of " << piece;
      if (state == S::Done || state == S::More) {
        EXPECT_EQ(reader.request().host, c.host) << c.name;
      }
    }
  }
}

TEST(LoopbackText, WhiteSpaceAndWords) {
  EXPECT_EQ(trim_space("\t x \xC2\xA0\xE3\x80\x80"), "x");  // NBSP and ideographic space
  EXPECT_EQ(trim_end_space("a b\r\n"), "a b");
  // E2 80 83 is one blank of three bytes, so word 1 begins at the slash.
  EXPECT_EQ(nth_word("GET\xE2\x80\x83/p?q HTTP/1.1", 1), "/p?q");  // em space separates
  EXPECT_FALSE(nth_word("GET", 1).has_value());
  std::string q;
  EXPECT_FALSE(accept_request({"GET", std::string("127.0.0.1:1")}, "127.0.0.1:1", "S", q));
  EXPECT_TRUE(accept_request({"GET /x?state=S", std::string("127.0.0.1:1")}, "127.0.0.1:1", "S", q));
  EXPECT_EQ(q, "state=S");
  EXPECT_FALSE(accept_request({"GET /x?state=S=", std::string("127.0.0.1:1")}, "127.0.0.1:1", "S", q));
}

}  // namespace
}  // namespace shell
