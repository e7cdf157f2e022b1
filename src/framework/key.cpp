/*
 * Makes random text for keys and nonces, and compares strings without stopping at the first
 * difference. Both generators fill a buffer from the kernel, then encode it as Z85 or base64. The
 * fill either completes or throws, so no partly random buffer is ever encoded.
 */
#include "framework/key.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace fw {

std::string z85_encode(const std::uint8_t* data, std::size_t n) {
  std::string out;
  out.reserve(n / 4 * 5);
  for (std::size_t i = 0; i + 4 <= n; i += 4) {
    std::uint32_t v = (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
                      (std::uint32_t{data[i + 2]} << 8) | std::uint32_t{data[i + 3]};
    char digits[5];
    // The remainder yields the least significant digit first, so the array is filled from the end.
    // Five digits suffice because 85^5 is 4437053125, more than 2^32.
    for (int d = 4; d >= 0; --d) {
      digits[d] = kZ85Alphabet[v % 85];
      v /= 85;
    }
    out.append(digits, 5);
  }
  return out;
}

namespace {
void fill_random(std::uint8_t* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(buf + got, n - got, 0);
    if (r < 0) {
      // A signal interrupted the call before it delivered anything; try again.
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot read the system random source");
    }
    // A call may return fewer bytes than asked for, so the loop continues from there.
    got += static_cast<std::size_t>(r);
  }
}
}  // namespace

std::string make_bridge_key() {
  std::uint8_t bytes[16];
  fill_random(bytes, sizeof bytes);
  std::string key = z85_encode(bytes, sizeof bytes);
  // Volatile keeps the compiler from dropping writes to an array that is not read again.
  volatile std::uint8_t* p = bytes;  // the raw bytes are not kept
  for (std::size_t i = 0; i < sizeof bytes; ++i) p[i] = 0;
  return key;
}

std::string random_base64(std::size_t n) {
  static constexpr char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> buf(n);
  fill_random(buf.data(), n);
  std::string out;
  // 16 bytes make five full groups and one of a single byte, which ends in "==": 24 characters.
  for (std::size_t i = 0; i < n; i += 3) {
    std::uint32_t v = std::uint32_t{buf[i]} << 16;
    if (i + 1 < n) v |= std::uint32_t{buf[i + 1]} << 8;
    if (i + 2 < n) v |= buf[i + 2];
    out += b64[(v >> 18) & 63];
    out += b64[(v >> 12) & 63];
    out += i + 1 < n ? b64[(v >> 6) & 63] : '=';
    out += i + 2 < n ? b64[v & 63] : '=';
  }
  return out;
}

bool constant_time_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences accumulate over the whole length, so the loop count does not show where the
  // strings diverge.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace fw
