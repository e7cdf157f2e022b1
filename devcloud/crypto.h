// Small crypto helpers over OpenSSL: random ids, hashes, signed tokens, password hashing, TOTP.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace dc {

// Bytes that are wiped when released.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string bytes) : b_(std::move(bytes)) {}
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& o) noexcept : b_(std::move(o.b_)) { o.wipe(); }
  Secret& operator=(Secret&& o) noexcept { wipe(); b_ = std::move(o.b_); o.wipe(); return *this; }
  ~Secret() { wipe(); }
  const std::string& bytes() const { return b_; }
  bool empty() const { return b_.empty(); }

 private:
  void wipe();
  std::string b_;
};

std::string randomBytes(size_t n);
std::string randomToken(size_t bytes = 24);  // base64url text
std::string randomDigits(size_t n);
std::string newId(const std::string& prefix);  // prefix + 20 random base32 characters
std::string uuid4();

std::string hex(const std::string& bytes);
std::optional<std::string> unhex(const std::string& text);
std::string base64url(const std::string& bytes);
std::optional<std::string> unbase64url(const std::string& text);
std::string base32(const std::string& bytes);
std::optional<std::string> unbase32(const std::string& text);

std::string sha256(const std::string& data);
std::string hmacSha256(const std::string& key, const std::string& data);
std::string pbkdf2Sha256(const std::string& password, const std::string& salt, int iterations, size_t len);
bool sameBytes(const std::string& a, const std::string& b);  // constant time for equal lengths

// Password record "pbkdf2$<iterations>$<salt hex>$<hash hex>".
std::string hashPassword(const std::string& password, int iterations = 20000);
bool checkPassword(const std::string& password, const std::string& record);

// HS256 JSON web tokens.
std::string signJwt(const nlohmann::json& claims, const Secret& key);
std::optional<nlohmann::json> verifyJwt(const std::string& token, const Secret& key, int64_t nowSec);

// RFC 6238 codes: 6 digits, 30 s steps, HMAC-SHA1.
std::string totpCode(const std::string& secretBytes, int64_t unixSec);
bool totpMatches(const std::string& secretBytes, const std::string& code, int64_t unixSec);
// The time step (unix seconds / 30) whose code this is, within one step of drift.
std::optional<int64_t> totpStepOf(const std::string& secretBytes, const std::string& code, int64_t unixSec);

}  // namespace dc
