#pragma once
// The sign-in loopback: `oauth_start` opens a listener on 127.0.0.1 at a port the system picks;
// `oauth_await` takes it and waits, off the event loop, for the browser's redirect that carries
// the right Host and the expected state, then hands back the raw query (it holds the sign-in
// code, so it is never logged).
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/command.h"
#include "shell/fd.h"
#include "shell/result.h"

namespace shell {

// The one managed sign-in value: a lock around an optional listener. Dropping it closes the
// listener it holds.
class Loopback {
 public:
  Loopback() = default;
  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;
  // Ends the running waits (each notices within one turn) and waits for their threads.
  ~Loopback();

  // Keeps a new listener, closing the one held before.
  void put(Fd listener);
  // Takes the listener out, leaving the slot empty.
  std::optional<Fd> take();
  bool holds();
  // Ends running waits at their next turn (the process is closing).
  void shut_down() { closing_.store(true); }
  bool closing() const { return closing_.load(); }

  // Runs one wait on a thread of its own. A wait may last minutes, so it must not hold one of
  // the few shared workers that also serve the page. False when no thread could be made.
  bool start_wait(std::function<void()> job);

 private:
  struct Waiter {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mu_;
  std::optional<Fd> listener_;
  std::atomic<bool> closing_{false};
  std::mutex waiters_mu_;
  std::vector<Waiter> waiters_;
};

std::shared_ptr<Loopback> make_loopback();

struct WaitLimits {
  std::chrono::milliseconds deadline{300'000};     // one wait, from its start
  std::chrono::milliseconds idle_poll{100};        // longest sleep while nothing is pending
  std::chrono::milliseconds read_timeout{5'000};   // each read of an accepted connection
  std::chrono::milliseconds connection_limit{10'000};  // one connection, whatever it sends
  std::size_t line_limit = 8192;                   // bytes of one request or header line
  int header_lines = 64;                           // non-empty header lines read at most
  // Connections read at once. Idle or slow ones must not hold up the browser's redirect, so
  // they are read side by side; when this many are open, the oldest is closed for a new one.
  std::size_t connections = 64;
};

// One request as read from a connection: its first line and the Host header, if any.
struct ParsedRequest {
  std::string request_line;
  std::optional<std::string> host;
};

inline constexpr const char* kNotStarted = "Sign-in was not started";
inline constexpr const char* kRedirectTimeout = "Timed out waiting for the Google sign-in redirect";

// Opens the listener and keeps it in `loopback`; answers the port.
Result<int> oauth_start(Loopback& loopback);

// Blocks until an accepted redirect, the deadline, an error, or the loopback closing. The
// listener is closed however it ends.
Result<std::string> wait_for_redirect(Fd listener, const std::string& expected, const WaitLimits& limits,
                                      const Loopback* loopback = nullptr);

// The acceptance rule on one parsed request, apart from the sockets.
// Reads one request line and its header lines from the bytes of a connection as they arrive,
// within the wait's line, header and length limits. The request body is never read.
class RequestReader {
 public:
  enum class State { More, Done, Fail };
  explicit RequestReader(const WaitLimits& limits) : line_limit_(limits.line_limit), header_lines_(limits.header_lines) {}
  // More bytes arrived.
  State feed(std::string_view bytes);
  // The peer closed its side: an unfinished last line still counts; without a request line
  // the connection fails.
  State finish();
  State state() const { return state_; }
  // The request line (with its line end) and the last Host header read.
  const ParsedRequest& request() const { return req_; }

 private:
  State take_lines();
  State take_line(std::string line);

  std::size_t line_limit_;
  int header_lines_;
  std::string buf_;
  ParsedRequest req_;
  bool have_request_line_ = false;
  int counted_ = 0;
  State state_ = State::More;
};

bool accept_request(const ParsedRequest& req, std::string_view expected_host, std::string_view expected_state,
                    std::string& query_out);

// The signed-in page the browser shows after an accepted redirect.
const std::string& signed_in_page();

// Unicode White_Space trimming and splitting over UTF-8 text.
std::string_view trim_end_space(std::string_view s);
std::string_view trim_space(std::string_view s);
std::optional<std::string_view> nth_word(std::string_view s, int n);

}  // namespace shell
