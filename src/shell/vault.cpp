/*
 * Moves one secret between its caller and a credential store, turning each store result into an
 * `Outcome`. Setting checks the size before the store is touched, and reading checks the encoding
 * after the bytes come back. Nothing is kept here between calls.
 */
#include "shell/vault.h"

namespace shell {

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
    else return false;
    // n counts continuation bytes, so i + n is the index of the last one: a three-byte sequence at
    // 0 needs index 2 to exist.
    if (i + n >= s.size()) return false;  // sequence cut short
    for (std::size_t k = 1; k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms: C0 AF decodes to 0x2F, which fits in one byte.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// Counts by lead bytes alone and does not validate; "a" plus one four-byte character gives 1 + 2 =
// 3.
std::size_t utf16_units(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += (c >= 0xF0) ? 2 : 1;      // four-byte sequences become a surrogate pair
  }
  return units;
}

fw::Outcome vault_set(CredentialStore& store, SecretText secret) {
  // Checked before the write so that a refused secret leaves the stored one in place; exactly 1280
  // units pass.
  if (utf16_units(secret.view()) > kVaultMaxUnits)
    return fw::Outcome::failure("The secret is too long for the credential store (at most 1280 UTF-16 code units)");
  auto st = store.write(secret.view());
  if (!st.ok) return fw::Outcome::failure(st.error);
  return fw::Outcome::success(nullptr);
}

fw::Outcome vault_get(CredentialStore& store) {
  auto r = store.read();
  if (!r.ok) return fw::Outcome::failure(r.error);
  // Nothing stored is a success with null, and must be handled before the value is dereferenced
  // below.
  if (!r.value) return fw::Outcome::success(nullptr);
  if (!valid_utf8(r.value->view()))
    return fw::Outcome::failure("The stored credential is not valid text (bad encoding)");
  return fw::Outcome::success(std::string(r.value->view()));
}

fw::Outcome vault_delete(CredentialStore& store) {
  auto st = store.remove();
  if (!st.ok) return fw::Outcome::failure(st.error);
  return fw::Outcome::success(nullptr);
}

}  // namespace shell
