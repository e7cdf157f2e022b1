#pragma once
// The per-process bridge key: 16 random bytes as 20 characters of Z85. Memory only.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fw {

inline constexpr const char kZ85Alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Each 4 bytes, read big-endian, become five digits, most significant first. n % 4 == 0.
std::string z85_encode(const std::uint8_t* data, std::size_t n);

// 16 bytes from the operating system's random source; throws when it cannot be read.
std::string make_bridge_key();

// Random bytes as base64 (nonces for injected scripts).
std::string random_base64(std::size_t bytes);

bool constant_time_equal(const std::string& a, const std::string& b);

}  // namespace fw
