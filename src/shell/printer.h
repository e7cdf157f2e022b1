#pragma once
// The raw network printer sender behind `print_raw`: finished printer bytes to a raw TCP port on
// the shop's own network (private, loopback and link-local addresses), refusing any other.
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace shell {

struct PrintLimits {
  std::size_t max_bytes = 1'048'576;
  std::chrono::milliseconds connect{4'000};
  std::chrono::milliseconds send{8'000};
  int send_buffer = 0;  // bytes; 0 keeps the system's (tests shrink it to show a stalled printer)
};

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family() const { return storage.ss_family; }
};

SocketAddress ipv4(const char* dotted, std::uint16_t port);
SocketAddress ipv6(const char* text, std::uint16_t port);

// True for 10/8, 127/8, 172.16/12, 192.168/16, 169.254/16 and the IPv6 loopback ::1 only.
bool on_shop_network(const SocketAddress& a);

// The first accepted address in resolver order, if any.
std::optional<std::size_t> choose_address(const std::vector<SocketAddress>& list);

// Turns the host text into the one address to print to, or the refusal text. Literal
// addresses need no lookup; names go to the system resolver. A host holding a control character
// (a NUL among them) is refused as not found, before any lookup.
std::variant<SocketAddress, std::string> printer_address(const std::string& host, std::uint16_t port);

// Null on success, else one of the sender's texts, shown to the clerk unchanged.
std::optional<std::string> send_ticket(const std::string& host, std::uint16_t port,
                                       const std::vector<std::uint8_t>& bytes, const PrintLimits& limits = {});

}  // namespace shell
