/*
 * Picks one address on the shop's network for a host and pushes a finished ticket to it over TCP.
 * send_ticket checks the size, has printer_address resolve the host and filter the result through
 * on_shop_network, then connects to that very address, so the name is not looked up again after
 * the check. The connect runs non-blocking to bound its wait; the transfer runs blocking with a
 * send timeout. Failures come back as ready-made sentences.
 */
#include "shell/printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "shell/fd.h"

namespace shell {
namespace {

const char* kTooBig = "There is nothing to print, or the ticket is too big.";

std::string not_found(const std::string& host) { return "Cannot find the printer " + host + ". Check its address."; }
std::string not_local(const std::string& host) {
  return host + " is not on your shop's network, so Quorvel will not print to it.";
}
std::string no_answer(const std::string& host, std::uint16_t port) {
  return "The printer " + host + ":" + std::to_string(port) + " did not answer. Switch it on and check its address.";
}
std::string stopped(const std::string& host, std::uint16_t port) {
  return "The printer " + host + ":" + std::to_string(port) + " stopped answering while the ticket was going.";
}

// A C string stops at the first NUL, so a host with one would be looked up as the part before it;
// no printer name or address holds a control character of any kind (C0, DEL or C1 as UTF-8).
bool has_control_character(const std::string& host) {
  for (std::size_t i = 0; i < host.size(); ++i) {
    auto c = static_cast<unsigned char>(host[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // C1 controls take two bytes in UTF-8, C2 80 to C2 9F, so the lead byte alone decides nothing:
    // C2 85 is refused, while C2 A0 (a no-break space) passes.
    if (c == 0xC2 && i + 1 < host.size() && static_cast<unsigned char>(host[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(host[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

struct AddrInfoFree {
  void operator()(addrinfo* a) const { freeaddrinfo(a); }
};

}  // namespace

SocketAddress ipv4(const char* dotted, std::uint16_t port) {
  SocketAddress a;
  auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
  in->sin_family = AF_INET;
  in->sin_port = htons(port);
  // Text that is not a dotted address gives an empty SocketAddress; its zero length is how
  // printer_address tells a name from a literal.
  if (inet_pton(AF_INET, dotted, &in->sin_addr) != 1) return {};
  a.length = sizeof(sockaddr_in);
  return a;
}

SocketAddress ipv6(const char* text, std::uint16_t port) {
  SocketAddress a;
  auto* in = reinterpret_cast<sockaddr_in6*>(&a.storage);
  in->sin6_family = AF_INET6;
  in->sin6_port = htons(port);
  if (inet_pton(AF_INET6, text, &in->sin6_addr) != 1) return {};
  a.length = sizeof(sockaddr_in6);
  return a;
}

bool on_shop_network(const SocketAddress& a) {
  if (a.family() == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&a.storage);
    std::uint32_t ip = ntohl(in->sin_addr.s_addr);
    unsigned o1 = ip >> 24, o2 = (ip >> 16) & 0xFF;
    return o1 == 10 || o1 == 127 || (o1 == 172 && (o2 & 0xF0) == 16) || (o1 == 192 && o2 == 168) ||
           (o1 == 169 && o2 == 254);
  }
  if (a.family() == AF_INET6) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(&a.storage);
    return IN6_IS_ADDR_LOOPBACK(&in->sin6_addr);  // ::1 only; mapped and link-local are refused
  }
  return false;
}

std::optional<std::size_t> choose_address(const std::vector<SocketAddress>& list) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (on_shop_network(list[i])) return i;
  return std::nullopt;
}

std::variant<SocketAddress, std::string> printer_address(const std::string& host, std::uint16_t port) {
  if (has_control_character(host)) return not_found(host);
  std::vector<SocketAddress> list;
  SocketAddress literal = ipv4(host.c_str(), port);
  if (!literal.length) literal = ipv6(host.c_str(), port);
  if (literal.length) {
    list.push_back(literal);
  } else {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* raw = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &raw) != 0 || !raw) {
      if (raw) freeaddrinfo(raw);
      return not_found(host);
    }
    std::unique_ptr<addrinfo, AddrInfoFree> res(raw);
    for (addrinfo* ai = res.get(); ai; ai = ai->ai_next) {
      // An entry longer than the storage is skipped, which keeps the copy below in bounds.
      if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
      SocketAddress a;
      std::memcpy(&a.storage, ai->ai_addr, ai->ai_addrlen);
      a.length = ai->ai_addrlen;
      list.push_back(a);
    }
  }
  // Literals and looked-up names pass the same rule here, so a name that resolves only to outside
  // addresses is refused too.
  auto pick = choose_address(list);
  if (!pick) return not_local(host);
  return list[*pick];
}

std::optional<std::string> send_ticket(const std::string& host, std::uint16_t port,
                                       const std::vector<std::uint8_t>& bytes, const PrintLimits& limits) {
  if (bytes.empty() || bytes.size() > limits.max_bytes) return std::string(kTooBig);
  auto chosen = printer_address(host, port);
  if (auto* err = std::get_if<std::string>(&chosen)) return *err;
  const SocketAddress& addr = std::get<SocketAddress>(chosen);

  // From here the socket closes on every path when `fd` goes out of scope.
  Fd fd(::socket(addr.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return no_answer(host, port);
  if (limits.send_buffer > 0)
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &limits.send_buffer, sizeof limits.send_buffer);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr.storage), addr.length) != 0) {
    if (errno != EINPROGRESS) return no_answer(host, port);
    pollfd p{fd.get(), POLLOUT, 0};
    int r;
    do r = ::poll(&p, 1, static_cast<int>(limits.connect.count()));
    while (r < 0 && errno == EINTR);
    if (r <= 0) return no_answer(host, port);
    // A writable socket means only that the connect has ended; SO_ERROR tells whether it
    // succeeded, as a refused connection also wakes the poll.
    int soerr = 0;
    socklen_t len = sizeof soerr;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &soerr, &len) != 0 || soerr != 0) return no_answer(host, port);
  }
  // Blocking mode is restored because SO_SNDTIMEO has no effect on a non-blocking socket: there a
  // full buffer would fail the send at once and be reported as a stopped printer.
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return no_answer(host, port);

  timeval tv{};
  tv.tv_sec = limits.send.count() / 1000;
  tv.tv_usec = (limits.send.count() % 1000) * 1000;
  (void)::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);  // a failure here is ignored

  std::size_t done = 0;
  while (done < bytes.size()) {
    // A send may take only part of the rest, so done moves on by what was taken. A timeout shows
    // as -1 and ends the job, but the wait starts anew with each call, so a slow printer that
    // keeps taking data may need longer in total. MSG_NOSIGNAL turns a closed connection into an
    // error instead of a SIGPIPE.
    ssize_t w = ::send(fd.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return stopped(host, port);
    done += static_cast<std::size_t>(w);
  }
  // Unread bytes from the printer (status replies) would turn the close into a reset that can
  // drop the tail of the ticket still queued for sending; take them off first.
  char sink[512];
  while (::recv(fd.get(), sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
  // Success means the system has taken every byte for sending, not that the printer has printed
  // them.
  return std::nullopt;
}

}  // namespace shell
