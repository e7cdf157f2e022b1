#include "shell/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <system_error>

#include "shell/netutil.h"
#include "shell/vault.h"  // valid_utf8

namespace shell {

using Clock = std::chrono::steady_clock;

void Loopback::put(Fd listener) {
  std::lock_guard lock(mu_);
  listener_.reset();  // the older listener closes here
  listener_.emplace(std::move(listener));
}

std::optional<Fd> Loopback::take() {
  std::lock_guard lock(mu_);
  std::optional<Fd> out = std::move(listener_);
  // A moved-from optional still has a value, here an Fd of -1, so without this reset holds() would
  // answer true for an empty slot.
  listener_.reset();
  return out;
}

bool Loopback::holds() {
  std::lock_guard lock(mu_);
  return listener_.has_value();
}

Loopback::~Loopback() {
  // The flag must be set before the joins: a wait that watches this Loopback ends at its next
  // turn, where it could otherwise run on to its deadline.
  shut_down();
  std::lock_guard lock(waiters_mu_);
  for (auto& w : waiters_)
    if (w.thread.joinable()) w.thread.join();
}

bool Loopback::start_wait(std::function<void()> job) {
  std::lock_guard lock(waiters_mu_);
  // Reap the waits that have ended.
  for (auto it = waiters_.begin(); it != waiters_.end();) {
    if (it->done->load()) {
      // The thread sets done as its last step, so this join returns almost at once. It can't be
      // left out, since erasing a thread that is still joinable calls std::terminate.
      it->thread.join();
      it = waiters_.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread t([job = std::move(job), done] {
      job();
      done->store(true);
    });
    waiters_.push_back({std::move(t), done});
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

std::shared_ptr<Loopback> make_loopback() { return std::make_shared<Loopback>(); }

namespace {

// Decodes one code point of valid UTF-8 at s[i]; returns its length.
std::size_t decode(std::string_view s, std::size_t i, std::uint32_t& cp) {
  auto c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length, and the shift below keeps its payload bits. E2 80 83 has n = 3
  // and mask 0x0F, so cp goes 0x2, 0x80, 0x2003, the em space.
  std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
  // A sequence cut off by the end of the text is shortened to the bytes present, so neither the
  // loop nor the caller's next index runs past the end.
  if (i + n > s.size()) n = s.size() - i;
  cp = n == 1 ? c : c & (0xFF >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return n;
}

bool is_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// Index of the next code point boundary and whether the code point there is white space.
struct Cp {
  std::size_t len;
  bool space;
};
Cp at(std::string_view s, std::size_t i) {
  std::uint32_t cp = 0;
  std::size_t n = decode(s, i, cp);
  return {n, is_space(cp)};
}

}  // namespace

// Walks forward, as code point lengths are read from lead bytes, and moves end only past code
// points that aren't blank. For "a b\r\n" end goes 1, 1, 3, 3, 3. The result is a view into s.
std::string_view trim_end_space(std::string_view s) {
  std::size_t end = 0, i = 0;
  while (i < s.size()) {
    Cp c = at(s, i);
    i += c.len;
    if (!c.space) end = i;
  }
  return s.substr(0, end);
}

std::string_view trim_space(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    Cp c = at(s, i);
    if (!c.space) break;
    i += c.len;
  }
  return trim_end_space(s.substr(i));
}

// Counts words from 0, so n = 1 on a request line gives its target. Too few words, or a negative
// n, gives nullopt.
std::optional<std::string_view> nth_word(std::string_view s, int n) {
  std::size_t i = 0;
  int word = 0;
  while (i < s.size()) {
    while (i < s.size()) {  // skip blanks
      Cp c = at(s, i);
      if (!c.space) break;
      i += c.len;
    }
    if (i >= s.size()) break;
    std::size_t start = i;
    while (i < s.size()) {
      Cp c = at(s, i);
      if (c.space) break;
      i += c.len;
    }
    if (word == n) return s.substr(start, i - start);
    ++word;
  }
  return std::nullopt;
}

// A request passes when Host matches byte for byte and some query piece has the key state with the
// expected value. Nothing is percent-decoded and the method isn't looked at. query_out is written
// on success alone.
bool accept_request(const ParsedRequest& req, std::string_view expected_host, std::string_view expected_state,
                    std::string& query_out) {
  std::string_view query;
  if (auto target = nth_word(req.request_line, 1)) {
    auto q = target->find('?');
    if (q != std::string_view::npos) query = target->substr(q + 1);
  }
  if (!req.host || *req.host != expected_host) return false;
  // Without this an empty expectation would be met by a bare "state=" in the query.
  if (expected_state.empty()) return false;
  bool found = false;
  std::size_t pos = 0;
  // The bound is inclusive because pos equals the size for an empty query or one ending in '&';
  // find then returns npos and the loop stops after that empty piece.
  while (pos <= query.size()) {
    auto amp = query.find('&', pos);
    std::string_view piece = query.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
    auto eq = piece.find('=');
    // Only the first '=' splits a piece, so state=S= has the value S= and doesn't match S. A piece
    // that doesn't match is passed over, so state=X&state=S is accepted for S.
    if (eq != std::string_view::npos && piece.substr(0, eq) == "state" && piece.substr(eq + 1) == expected_state) {
      found = true;
      break;
    }
    if (amp == std::string_view::npos) break;
    pos = amp + 1;
  }
  if (!found) return false;
  query_out.assign(query);
  return true;
}

const std::string& signed_in_page() {
  static const std::string page =
      "<!doctype html><meta charset=\"utf-8\"><title>Quorvel</title>"
      "<body style=\"font-family:system-ui;padding:3rem;text-align:center;color:#201e1c\">"
      "<h2 style=\"font-weight:600\">You are signed in.</h2>"
      "<p>You can close this tab and go back to Quorvel.";
  return page;
}

Result<int> oauth_start(Loopback& loopback) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return Result<int>::failure(os_error_text(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = 0;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd.get(), 128) != 0)
    return Result<int>::failure(os_error_text(errno));
  int flags = ::fcntl(fd.get(), F_GETFL);
  // wait_for_redirect accepts until the queue answers EAGAIN; on a blocking listener that last
  // accept would hang the whole loop.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0)
    return Result<int>::failure(os_error_text(errno));
  socklen_t len = sizeof addr;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return Result<int>::failure(os_error_text(errno));
  int port = ntohs(addr.sin_port);
  // From here the slot owns the socket; on the earlier returns fd closes it. It listens already,
  // so a browser that connects before the wait begins is queued.
  loopback.put(std::move(fd));
  return Result<int>::success(port);
}

RequestReader::State RequestReader::feed(std::string_view bytes) {
  // Done and Fail are final: bytes that come later, such as a body, are dropped.
  if (state_ != State::More) return state_;
  buf_.append(bytes);
  return state_ = take_lines();
}

RequestReader::State RequestReader::finish() {
  if (state_ != State::More) return state_;
  if (!buf_.empty()) {
    std::string last = std::move(buf_);
    buf_.clear();
    if (!valid_utf8(last)) return state_ = State::Fail;
    if ((state_ = take_line(std::move(last))) != State::More) return state_;
  }
  // Without a request line there is nothing to answer; otherwise the close ends the headers.
  return state_ = have_request_line_ ? State::Done : State::Fail;
}

RequestReader::State RequestReader::take_lines() {
  for (;;) {
    auto nl = buf_.find('\n');
    // The limit includes the newline. With 8192, that many bytes without one must fail, since the
    // line would have at least 8193.
    if (nl == std::string::npos) return buf_.size() >= line_limit_ ? State::Fail : State::More;  // no end in sight
    if (nl + 1 > line_limit_) return State::Fail;
    std::string line = buf_.substr(0, nl + 1);
    buf_.erase(0, nl + 1);
    if (!valid_utf8(line)) return State::Fail;
    if (State s = take_line(std::move(line)); s != State::More) return s;
  }
}

RequestReader::State RequestReader::take_line(std::string line) {
  if (!have_request_line_) {
    have_request_line_ = true;
    req_.request_line = std::move(line);
    return counted_ < header_lines_ ? State::More : State::Done;
  }
  std::string_view l = trim_end_space(line);
  if (l.empty()) return State::Done;
  ++counted_;
  auto colon = l.find(':');
  if (colon != std::string_view::npos) {
    std::string_view name = l.substr(0, colon);
    // OR with 0x20 folds ASCII case, so hOsT matches. The length must be exactly 4, so a name with
    // a blank before or after it isn't Host. A later Host replaces an earlier one.
    if (name.size() == 4 && (name[0] | 0x20) == 'h' && (name[1] | 0x20) == 'o' && (name[2] | 0x20) == 's' &&
        (name[3] | 0x20) == 't')
      req_.host = std::string(trim_space(l.substr(colon + 1)));
  }
  return counted_ < header_lines_ ? State::More : State::Done;
}

namespace {

void write_response(int fd, const char* status, const char* content_type, const std::string& body,
                    std::chrono::milliseconds limit) {
  std::string text = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + content_type +
                     "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  (void)send_all_until(fd, text.data(), text.size(), Clock::now() + limit);  // a failed answer is ignored
  // Unread request bytes would turn the close into a reset that can wipe the answer in the
  // browser; end our side and take off what is already there.
  ::shutdown(fd, SHUT_WR);
  char sink[4096];
  for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
  }
}

// One accepted connection being read, with the limits of its current read and of its whole life.
struct Connection {
  Fd fd;
  RequestReader reader;
  Clock::time_point read_by;
  // Set once at accept, so trickled bytes can't extend it.
  Clock::time_point close_by;
};

}  // namespace

Result<std::string> wait_for_redirect(Fd listener, const std::string& expected, const WaitLimits& limits,
                                      const Loopback* loopback) {
  using R = Result<std::string>;
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return R::failure(os_error_text(errno));
  const std::string expected_host = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  const auto deadline = Clock::now() + limits.deadline;
  const std::size_t most = std::max<std::size_t>(limits.connections, 1);

  // Connections in the order they were accepted. They are read side by side, so one that stays
  // silent or trickles its bytes holds up nobody; each keeps its own read and life limits.
  std::deque<Connection> open;
  std::vector<pollfd> polled;
  // The deadline is looked at on every turn, so a stream of refused requests cannot keep the
  // listener open past it.
  for (;;) {
    if (loopback && loopback->closing()) return R::failure("Sign-in was stopped because Quorvel is closing");
    auto now = Clock::now();
    if (now >= deadline) return R::failure(kRedirectTimeout);

    // Take what is pending, a bounded number each turn so that reading goes on under a flood.
    for (std::size_t taken = 0; taken < most; ++taken) {
      int c = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c < 0) {
        int err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK) break;
        if (err == EINTR || err == ECONNABORTED) continue;
        return R::failure(os_error_text(err));
      }
      if (open.size() >= most) open.pop_front();  // the oldest makes room, closed without an answer
      open.push_back(Connection{Fd(c), RequestReader(limits), now + limits.read_timeout,
                                std::min(now + limits.connection_limit, deadline)});
    }

    // Sleeps until the nearest limit, but no longer than idle_poll, which bounds how late a
    // closing Loopback is noticed.
    auto wake = std::min(now + limits.idle_poll, deadline);
    // Slot 0 is the listener, so open[i] belongs to polled[i + 1]. The listener's own events
    // aren't checked, as the next turn tries accept in any case.
    polled.assign(1, pollfd{listener.get(), POLLIN, 0});
    for (const auto& conn : open) {
      polled.push_back(pollfd{conn.fd.get(), POLLIN, 0});
      wake = std::min({wake, conn.read_by, conn.close_by});
    }
    int r = ::poll(polled.data(), polled.size(), millis_left(wake, limits.idle_poll));
    if (r < 0 && errno != EINTR) return R::failure(os_error_text(errno));
    now = Clock::now();

    std::size_t i = 0;
    // i moves on for a dropped connection too, because polled keeps its entry; otherwise later
    // connections would read their neighbour's events.
    for (auto it = open.begin(); it != open.end(); ++i) {
      Connection& conn = *it;
      bool drop = false;
      if (r > 0 && (polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
        char chunk[4096];
        ssize_t n = ::recv(conn.fd.get(), chunk, sizeof chunk, 0);
        if (n > 0) {
          conn.reader.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
          conn.read_by = now + limits.read_timeout;
        } else if (n == 0) {
          conn.reader.finish();
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          drop = true;  // reset or broken: closed without an answer
        }
      }
      auto state = conn.reader.state();
      if (!drop && state == RequestReader::State::Done) {
        std::string query;
        if (accept_request(conn.reader.request(), expected_host, expected, query)) {
          write_response(conn.fd.get(), "200 OK", "text/html; charset=utf-8", signed_in_page(), limits.read_timeout);
          return R::success(std::move(query));
        }
        write_response(conn.fd.get(), "404 Not Found", "text/plain; charset=utf-8", "Not found.", limits.read_timeout);
        drop = true;
      }
      if (state == RequestReader::State::Fail || now >= conn.read_by || now >= conn.close_by) drop = true;
      it = drop ? open.erase(it) : std::next(it);
    }
  }
}

}  // namespace shell
