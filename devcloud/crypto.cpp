/*
 * Wraps OpenSSL for random values, hashing, password records, signed tokens and one-time codes,
 * with the text encodings these need. Digests and random bytes travel as raw byte strings, and the
 * callers here encode them only when building text. Password records and tokens are each written
 * and checked by a matching pair of functions, so a change to one side must be made to the other.
 * Decoders return nothing on bad input, while failures of the random source or key derivation
 * throw.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace dc {

void Secret::wipe() {
  // Clearing alone only resets the length and leaves the bytes in memory; OPENSSL_cleanse
  // overwrites them in a way the compiler does not drop.
  if (!b_.empty()) OPENSSL_cleanse(b_.data(), b_.size());
  b_.clear();
}

std::string randomBytes(size_t n) {
  std::string out(n, '\0');
  // A failing generator throws, so the zero-filled buffer is never handed out as random data.
  if (n && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("no random bytes");
  return out;
}

std::string randomToken(size_t bytes) { return base64url(randomBytes(bytes)); }

std::string randomDigits(size_t n) {
  std::string out;
  while (out.size() < n) {
    auto b = static_cast<unsigned char>(randomBytes(1)[0]);
    // 0 to 249 cover each digit 25 times. Bytes 250 to 255 would favour 0 to 5, so they are
    // dropped and another is drawn.
    if (b < 250) out.push_back(static_cast<char>('0' + b % 10));  // no modulo bias
  }
  return out;
}

std::string newId(const std::string& prefix) {
  static const char* A = "abcdefghijklmnopqrstuvwxyz234567";
  auto r = randomBytes(20);
  std::string out = prefix;
  // 256 is a multiple of 32, so the low five bits pick each letter equally often. Twenty letters
  // carry 100 random bits.
  for (unsigned char c : r) out.push_back(A[c & 31]);
  return out;
}

std::string uuid4() {
  auto b = randomBytes(16);
  // These two bytes carry the version 4 and variant marks, which leaves 122 random bits.
  b[6] = static_cast<char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);
  auto h = hex(b);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string hex(const std::string& bytes) {
  static const char* D = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) { out.push_back(D[c >> 4]); out.push_back(D[c & 15]); }
  return out;
}

std::optional<std::string> unhex(const std::string& t) {
  // An odd length cannot form whole bytes, and refusing it here also keeps t[i + 1] in range.
  if (t.size() % 2) return std::nullopt;
  auto v = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < t.size(); i += 2) {
    int hi = v(t[i]), lo = v(t[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

// Writes no padding: one leftover byte gives two characters and two bytes give three. The single
// byte 0x4D becomes "TQ".
std::string base64url(const std::string& in) {
  static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += A[(n >> 18) & 63]; out += A[(n >> 12) & 63]; out += A[(n >> 6) & 63]; out += A[n & 63];
  }
  if (in.size() - i == 1) {
    uint32_t n = uint8_t(in[i]) << 16;
    out += A[(n >> 18) & 63]; out += A[(n >> 12) & 63];
  } else if (in.size() - i == 2) {
    uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += A[(n >> 18) & 63]; out += A[(n >> 12) & 63]; out += A[(n >> 6) & 63];
  }
  return out;
}

std::optional<std::string> unbase64url(const std::string& in) {
  auto v = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
  };
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    int x = v(c);
    if (x < 0) return std::nullopt;
    // Old bits shift out at the top of acc, which is harmless because only the lowest pending bits
    // are read.
    acc = (acc << 6) | uint32_t(x);
    bits += 6;
    if (bits >= 8) { bits -= 8; out.push_back(static_cast<char>((acc >> bits) & 0xff)); }
  }
  // A lone last character holds six bits, too few for a byte, so no valid encoding has this
  // length.
  if (in.size() % 4 == 1) return std::nullopt;
  return out;
}

std::string base32(const std::string& in) {
  static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 5) { bits -= 5; out.push_back(A[(acc >> bits) & 31]); }
  }
  // Remaining bits are padded with zeros on the right: 0x66 gives 12 and then 110 widened to
  // 11000, so "MY".
  if (bits > 0) out.push_back(A[(acc << (5 - bits)) & 31]);
  return out;
}

// Accepts either case and skips spaces and equals signs, so a secret typed in groups decodes the
// same.
std::optional<std::string> unbase32(const std::string& in) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    int x;
    if (c >= 'A' && c <= 'Z') x = c - 'A';
    else if (c >= 'a' && c <= 'z') x = c - 'a';
    else if (c >= '2' && c <= '7') x = c - '2' + 26;
    else if (c == '=' || c == ' ') continue;
    else return std::nullopt;
    acc = (acc << 5) | uint32_t(x);
    bits += 5;
    if (bits >= 8) { bits -= 8; out.push_back(static_cast<char>((acc >> bits) & 0xff)); }
  }
  return out;
}

// Returns the 32 raw digest bytes, not hex.
std::string sha256(const std::string& data) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
  return std::string(reinterpret_cast<char*>(md), sizeof md);
}

static std::string hmacWith(const EVP_MD* md, const std::string& key, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string hmacSha256(const std::string& key, const std::string& data) { return hmacWith(EVP_sha256(), key, data); }

std::string pbkdf2Sha256(const std::string& password, const std::string& salt, int iterations, size_t len) {
  std::string out(len, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(len),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    throw std::runtime_error("pbkdf2 failed");
  return out;
}

// The comparison takes the same time wherever the bytes differ; only a difference in length
// returns early.
bool sameBytes(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The record holds the method, iteration count, salt and hash, separated by dollar signs. As the
// count is stored, it can be raised for new passwords while older records still check.
std::string hashPassword(const std::string& password, int iterations) {
  auto salt = randomBytes(16);
  return "pbkdf2$" + std::to_string(iterations) + "$" + hex(salt) + "$" +
         hex(pbkdf2Sha256(password, salt, iterations, 32));
}

bool checkPassword(const std::string& password, const std::string& record) {
  auto p1 = record.find('$'), p2 = record.find('$', p1 + 1), p3 = record.find('$', p2 + 1);
  if (p1 == std::string::npos || p2 == std::string::npos || p3 == std::string::npos) return false;
  if (record.substr(0, p1) != "pbkdf2") return false;
  int it = std::stoi(record.substr(p1 + 1, p2 - p1 - 1));
  auto salt = unhex(record.substr(p2 + 1, p3 - p2 - 1));
  auto want = unhex(record.substr(p3 + 1));
  if (!salt || !want || it <= 0) return false;
  // Derives with the salt, count and length read from the record, so the settings used when it was
  // made are repeated.
  return sameBytes(pbkdf2Sha256(password, *salt, it, want->size()), *want);
}

std::string signJwt(const nlohmann::json& claims, const Secret& key) {
  std::string head = base64url(R"({"alg":"HS256","typ":"JWT"})");
  std::string body = base64url(claims.dump());
  // The signature covers the encoded text, dot included, not the JSON behind it.
  std::string sig = base64url(hmacSha256(key.bytes(), head + "." + body));
  return head + "." + body + "." + sig;
}

std::optional<nlohmann::json> verifyJwt(const std::string& token, const Secret& key, int64_t nowSec) {
  auto d1 = token.find('.');
  // Without a first dot the search starts at npos and finds nothing, so both cases meet in the
  // next check.
  auto d2 = token.find('.', d1 == std::string::npos ? d1 : d1 + 1);
  if (d1 == std::string::npos || d2 == std::string::npos) return std::nullopt;
  auto sig = unbase64url(token.substr(d2 + 1));
  // The signature is checked over the text exactly as received, before any of it is parsed.
  if (!sig || !sameBytes(*sig, hmacSha256(key.bytes(), token.substr(0, d2)))) return std::nullopt;
  auto head = unbase64url(token.substr(0, d1));
  auto body = unbase64url(token.substr(d1 + 1, d2 - d1 - 1));
  if (!head || !body) return std::nullopt;
  auto h = nlohmann::json::parse(*head, nullptr, false);
  // Only HS256 is accepted, so the header cannot choose another method.
  if (!h.is_object() || h.value("alg", "") != "HS256") return std::nullopt;
  auto claims = nlohmann::json::parse(*body, nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  // An expiry is required and must be an integer; a token is already expired in the very second
  // exp names.
  if (!claims.contains("exp") || !claims["exp"].is_number_integer() || claims["exp"].get<int64_t>() <= nowSec)
    return std::nullopt;
  return claims;
}

std::string totpCode(const std::string& secret, int64_t unixSec) {
  uint64_t counter = static_cast<uint64_t>(unixSec / 30);
  std::string msg(8, '\0');
  // The 30-second counter is written as eight bytes, highest first.
  for (int i = 7; i >= 0; --i) { msg[i] = static_cast<char>(counter & 0xff); counter >>= 8; }
  auto h = hmacWith(EVP_sha1(), secret, msg);
  // The last four bits pick an offset from 0 to 15, so the four bytes read end at index 18 at
  // most, inside the 20-byte SHA-1 result.
  int off = h.back() & 0x0f;
  uint32_t bin = ((uint8_t(h[off]) & 0x7f) << 24) | (uint8_t(h[off + 1]) << 16) | (uint8_t(h[off + 2]) << 8) |
                 uint8_t(h[off + 3]);
  std::string code = std::to_string(bin % 1000000);
  // Leading zeros are kept, so 42 becomes "000042".
  return std::string(6 - code.size(), '0') + code;
}

// Returns the step that matched, which lets a caller tell which code was used. At second 59 it
// tries steps 0, 1 and 2, earliest first.
std::optional<int64_t> totpStepOf(const std::string& secret, const std::string& code, int64_t unixSec) {
  for (int d = -1; d <= 1; ++d)  // one step of clock drift either way
    if (sameBytes(totpCode(secret, unixSec + d * 30), code)) return unixSec / 30 + d;
  return std::nullopt;
}

bool totpMatches(const std::string& secret, const std::string& code, int64_t unixSec) {
  return totpStepOf(secret, code, unixSec).has_value();
}

}  // namespace dc
