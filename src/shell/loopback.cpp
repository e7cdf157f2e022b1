#include "shell/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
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
  listener_.reset();
  return out;
}

bool Loopback::holds() {
  std::lock_guard lock(mu_);
  return listener_.has_value();
}

Loopback::~Loopback() {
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
  std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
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

bool accept_request(const ParsedRequest& req, std::string_view expected_host, std::string_view expected_state,
                    std::string& query_out) {
  std::string_view query;
  if (auto target = nth_word(req.request_line, 1)) {
    auto q = target->find('?');
    if (q != std::string_view::npos) query = target->substr(q + 1);
  }
  if (!req.host || *req.host != expected_host) return false;
  if (expected_state.empty()) return false;
  bool found = false;
  std::size_t pos = 0;
  while (pos <= query.size()) {
    auto amp = query.find('&', pos);
    std::string_view piece = query.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
    auto eq = piece.find('=');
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
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0)
    return Result<int>::failure(os_error_text(errno));
  socklen_t len = sizeof addr;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return Result<int>::failure(os_error_text(errno));
  int port = ntohs(addr.sin_port);
  loopback.put(std::move(fd));
  return Result<int>::success(port);
}

namespace {

// Reads lines from one accepted connection, each read and the whole connection bounded in time,
// each line bounded in length.
class LineReader {
 public:
  enum class Got { Line, Eof, Fail };
  LineReader(int fd, const WaitLimits& limits, Clock::time_point conn_deadline)
      : fd_(fd), limits_(limits), deadline_(conn_deadline) {}

  Got read_line(std::string& out) {
    for (;;) {
      auto nl = buf_.find('\n');
      if (nl != std::string::npos) {
        if (nl + 1 > limits_.line_limit) return Got::Fail;
        out = buf_.substr(0, nl + 1);
        buf_.erase(0, nl + 1);
        return valid_utf8(out) ? Got::Line : Got::Fail;
      }
      if (buf_.size() >= limits_.line_limit) return Got::Fail;  // a line without end in sight
      if (eof_) {
        if (buf_.empty()) return Got::Eof;
        out = std::move(buf_);
        buf_.clear();
        return valid_utf8(out) ? Got::Line : Got::Fail;
      }
      int ms = millis_left(deadline_, limits_.read_timeout);
      if (ms <= 0) return Got::Fail;
      pollfd p{fd_, POLLIN, 0};
      int r = ::poll(&p, 1, ms);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return Got::Fail;  // the read timed out
      char chunk[2048];
      std::size_t room = limits_.line_limit - buf_.size();
      ssize_t n = ::recv(fd_, chunk, std::min(sizeof chunk, room + 1), 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n < 0) return Got::Fail;
      if (n == 0) {
        eof_ = true;
        continue;
      }
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  const WaitLimits& limits_;
  Clock::time_point deadline_;
  std::string buf_;
  bool eof_ = false;
};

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

// Serves one connection; answers the query when the request is the expected redirect.
std::optional<std::string> serve(Fd conn, std::string_view expected_host, const std::string& expected,
                                 const WaitLimits& limits, Clock::time_point wait_deadline) {
  auto conn_deadline = std::min(Clock::now() + limits.connection_limit, wait_deadline);
  LineReader reader(conn.get(), limits, conn_deadline);
  ParsedRequest req;
  if (reader.read_line(req.request_line) != LineReader::Got::Line) return std::nullopt;
  int counted = 0;
  while (counted < limits.header_lines) {
    std::string line;
    auto got = reader.read_line(line);
    if (got == LineReader::Got::Fail) return std::nullopt;
    if (got == LineReader::Got::Eof) break;
    std::string_view l = trim_end_space(line);
    if (l.empty()) break;
    ++counted;
    auto colon = l.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = l.substr(0, colon);
    if (name.size() == 4 && (name[0] | 0x20) == 'h' && (name[1] | 0x20) == 'o' && (name[2] | 0x20) == 's' &&
        (name[3] | 0x20) == 't')
      req.host = std::string(trim_space(l.substr(colon + 1)));
  }
  std::string query;
  if (accept_request(req, expected_host, expected, query)) {
    write_response(conn.get(), "200 OK", "text/html; charset=utf-8", signed_in_page(), limits.read_timeout);
    return query;
  }
  write_response(conn.get(), "404 Not Found", "text/plain; charset=utf-8", "Not found.", limits.read_timeout);
  return std::nullopt;
}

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

  // The deadline is looked at on every turn, so a stream of refused requests cannot keep the
  // listener open past it.
  for (;;) {
    if (loopback && loopback->closing()) return R::failure("Sign-in was stopped because Quorvel is closing");
    if (Clock::now() >= deadline) return R::failure(kRedirectTimeout);
    int c = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) {
      int err = errno;
      if (err == EAGAIN || err == EWOULDBLOCK) {
        pollfd p{listener.get(), POLLIN, 0};
        ::poll(&p, 1, millis_left(deadline, limits.idle_poll));
        continue;
      }
      if (err == EINTR || err == ECONNABORTED) continue;
      return R::failure(os_error_text(err));
    }
    if (auto query = serve(Fd(c), expected_host, expected, limits, deadline)) return R::success(std::move(*query));
  }
}

}  // namespace shell
