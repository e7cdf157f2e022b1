/*
 * Socket helpers: a text for an errno value, the time left until a deadline in the form poll
 * takes, and a send that goes on until all bytes are out, the deadline passes or the socket fails.
 * send_all_until gets its poll timeouts from millis_left.
 */
#include "shell/netutil.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace shell {

std::string os_error_text(int err) {
  char buf[256];
  const char* msg = strerror_r(err, buf, sizeof buf);  // GNU form returns the text
  return std::string(msg) + " (os error " + std::to_string(err) + ")";
}

int millis_left(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds cap) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // A passed deadline gives 0, not a negative number, which poll would take as no timeout.
  return static_cast<int>(std::clamp(left.count(), std::int64_t{0}, static_cast<std::int64_t>(cap.count())));
}

bool send_all_until(int fd, const char* data, std::size_t n, std::chrono::steady_clock::time_point deadline) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = ::send(fd, data + done, n - done, MSG_NOSIGNAL);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    // The deadline is looked at here alone, so fd must be non-blocking for it to hold.
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int ms = millis_left(deadline, std::chrono::milliseconds(60'000));
      if (ms <= 0) return false;
      pollfd p{fd, POLLOUT, 0};
      int r = ::poll(&p, 1, ms);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace shell
