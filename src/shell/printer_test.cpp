/*
 * Checks the printer sender in two groups: the address rule, which needs no traffic, and whole
 * sends over loopback. CapturePrinter supplies a real listening socket on a port the system picks,
 * so the send tests can compare received bytes, show that no connection was made, or leave one
 * unread until the sender gives up. Refusal texts are compared in full.
 */
#include "shell/printer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>

#include <future>

#include "shell/fd.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

TEST(ShopNetwork, AddressRule) {
  struct Case {
    const char* address;
    bool accepted;
  };
  const Case cases[] = {
      {"10.0.0.7", true},        {"10.255.255.255", true},  {"127.0.0.1", true},   {"127.9.8.7", true},
      {"172.16.0.1", true},      {"172.31.255.255", true},  {"172.15.255.255", false}, {"172.32.0.1", false},
      {"192.168.1.50", true},    {"192.169.0.1", false},    {"169.254.3.4", true},  {"169.255.0.1", false},
      {"203.0.113.5", false},    {"8.8.8.8", false},        {"0.0.0.0", false},     {"11.0.0.1", false},
      {"::1", true},             {"fe80::1", false},        {"fc00::1", false},     {"fd12::1", false},
      {"::ffff:127.0.0.1", false}, {"::ffff:192.168.1.5", false}, {"2001:db8::1", false}, {"::", false},
  };
  for (const auto& c : cases) {
    SocketAddress a = ipv4(c.address, 9100);
    if (!a.length) a = ipv6(c.address, 9100);
    // A mistyped row would parse to an empty address, which the rule refuses; without this check a
    // row expecting false would pass for the wrong reason.
    ASSERT_TRUE(a.length) << c.address;
    EXPECT_EQ(on_shop_network(a), c.accepted) << c.address;
  }
}

TEST(ShopNetwork, FirstAcceptedAddressInResolverOrder) {
  std::vector<SocketAddress> list = {ipv4("203.0.113.5", 9100), ipv4("10.0.0.7", 9100), ipv4("192.168.0.2", 9100)};
  EXPECT_EQ(choose_address(list), 1u);
  EXPECT_EQ(choose_address({ipv6("::1", 9100), ipv4("127.0.0.1", 9100)}), 0u);
  EXPECT_EQ(choose_address({ipv4("203.0.113.5", 9100), ipv6("fe80::1", 9100)}), std::nullopt);
  EXPECT_EQ(choose_address({}), std::nullopt);
}

TEST(ShopNetwork, LiteralHostsNeedNoLookup) {
  // Literal addresses are decided here without any traffic; the text names the host as typed.
  const std::pair<const char*, const char*> refused[] = {
      {"203.0.113.5", "203.0.113.5 is not on your shop's network, so Quorvel will not print to it."},
      {"172.32.0.1", "172.32.0.1 is not on your shop's network, so Quorvel will not print to it."},
      {"fe80::1", "fe80::1 is not on your shop's network, so Quorvel will not print to it."},
  };
  for (const auto& [host, text] : refused) {
    auto r = printer_address(host, 9100);
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << host;
    EXPECT_EQ(std::get<std::string>(r), text);
  }
  EXPECT_TRUE(std::holds_alternative<SocketAddress>(printer_address("172.31.255.255", 9100)));
}

// A printer stand-in on 127.0.0.1 that keeps everything it receives.
class CapturePrinter {
 public:
  explicit CapturePrinter(int rcvbuf = 0) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (rcvbuf) ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_.get(), 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  // Accepts one connection and reads until the sender closes.
  std::future<std::vector<std::uint8_t>> capture() {
    // The task uses this object's socket, so the printer must outlive the future; declaring the
    // future after the printer ensures that, since a future from std::async waits in its
    // destructor.
    return std::async(std::launch::async, [this] {
      std::vector<std::uint8_t> got;
      pollfd p{fd_.get(), POLLIN, 0};
      // With no connection in 5 seconds the result is empty, so the comparison fails instead of
      // the test hanging.
      if (::poll(&p, 1, 5000) != 1) return got;
      Fd c(::accept(fd_.get(), nullptr, nullptr));
      std::uint8_t buf[65536];
      for (;;) {
        ssize_t n = ::recv(c.get(), buf, sizeof buf, 0);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
      }
      return got;
    });
  }
  // True when a connection is waiting to be accepted.
  bool pending(std::chrono::milliseconds wait) {
    pollfd p{fd_.get(), POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) == 1;
  }
  std::uint16_t port = 0;

 private:
  Fd fd_;
};

std::vector<std::uint8_t> job(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern, so byte 0 is 0 and byte 256
  // is 1 (1793 modulo 256). A lost or repeated 256-byte block thus shows up in the comparison.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return v;
}

TEST(SendTicket, PrinterReceivesExactlyTheJob) {
  // The largest size equals the default max_bytes, which is still allowed; one byte more is
  // refused in SizeIsCheckedFirst.
  for (std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{1'048'576}}) {
    CapturePrinter printer;
    auto got = printer.capture();
    auto bytes = job(size);
    EXPECT_EQ(send_ticket("127.0.0.1", printer.port, bytes), std::nullopt) << size;
    EXPECT_EQ(got.get(), bytes) << size;
  }
}

TEST(SendTicket, SizeIsCheckedFirst) {
  const char* text = "There is nothing to print, or the ticket is too big.";
  // Neither an empty job nor an oversized one gets as far as the name lookup.
  EXPECT_EQ(send_ticket("printer.invalid", 9100, {}), text);
  EXPECT_EQ(send_ticket("printer.invalid", 9100, job(1'048'577)), text);
}

TEST(SendTicket, HostWithAControlCharacterIsRefusedBeforeAnyConnect) {
  // A listening printer at 127.0.0.1: a host cut at its NUL would reach it.
  CapturePrinter printer;
  using namespace std::string_literals;
  // The s suffix keeps the full length of a literal, so a NUL inside it and the bytes after it
  // stay in the host.
  const std::string hosts[] = {
      "127.0.0.1\0.evil.example"s, "127.0.0.1\0"s, "\0127.0.0.1"s, "127.0.0.1\n"s, "127.0.0.1\r\n"s,
      "\t127.0.0.1"s, "127.0.0.1\x1b"s, "127.0.0.1\x7f"s, "local\xc2\x85host"s, "localhost\xc2\x9f"s,
  };
  for (const auto& host : hosts) {
    EXPECT_EQ(send_ticket(host, printer.port, {1, 2, 3}), "Cannot find the printer " + host + ". Check its address.")
        << testing::PrintToString(host);
  }
  // The system completes a connection to a listening socket without an accept, so even an attempt
  // that sent nothing would show here.
  EXPECT_FALSE(printer.pending(200ms)) << "a refused host reached the printer";
  EXPECT_TRUE(std::holds_alternative<SocketAddress>(printer_address("127.0.0.1", 9100)));
}

TEST(SendTicket, ClosedPortDoesNotAnswer) {
  std::uint16_t port;
  {
    CapturePrinter gone;  // bound and closed again: nothing listens there now
    port = gone.port;
  }
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(send_ticket("127.0.0.1", port, {1, 2}),
            "The printer 127.0.0.1:" + std::to_string(port) + " did not answer. Switch it on and check its address.");
  // Loopback refuses at once, so finishing under the default 4 s connect limit shows the refusal
  // was noticed rather than waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 4s);
  EXPECT_EQ(send_ticket("127.0.0.1", 0, {1}),
            "The printer 127.0.0.1:0 did not answer. Switch it on and check its address.");
}

TEST(SendTicket, PrinterThatStopsTakingDataTimesOut) {
  CapturePrinter stuck(4096);  // accepts (in the backlog) but never reads
  PrintLimits limits;
  limits.send = 300ms;
  // Both buffers are kept far smaller than the 1 MiB job, so the sends must fill them and block;
  // the 300 ms limit then ends the job.
  limits.send_buffer = 16384;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(send_ticket("127.0.0.1", stuck.port, job(1'048'576), limits),
            "The printer 127.0.0.1:" + std::to_string(stuck.port) +
                " stopped answering while the ticket was going.");
  // The bound lies under the default 8 s send limit, so it fails if limits.send is not applied.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
}

}  // namespace
}  // namespace shell
