/*
 * Verifies minisign signatures with libsodium and offers the base64 conversion this is built on.
 * verify_minisign decodes each setting in two layers, since it is base64 of a text file whose key
 * and signature lines are base64 themselves. It checks layout and key id, then verifies two
 * signatures with the same key: one for the data, one for the first signature plus the trusted
 * comment. An empty result means success and a text is the reason for refusal.
 */
#include "framework/plugins/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace fw::plugins {
namespace {

bool sodium_ready() {
  // The static is set once, even with several threads; sodium_init returns 1 when it already ran,
  // which counts as ready.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

// The lines are views into text, so text must outlive them. A closing newline adds no empty last
// line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto nl = text.find('\n', pos);
    std::string_view l = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    out.push_back(l);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  if (!sodium_ready()) return std::nullopt;
  // Enough room for unpadded input too: 8 characters get 9 bytes for at most 6 decoded ones.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  // Line breaks and spaces are skipped. With no end pointer given, sodium fails on anything left
  // unparsed instead of stopping there quietly.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        "\n\r ", &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string base64_encode(std::string_view bytes) {
  sodium_ready();
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<std::string> verify_minisign(std::string_view pubkey_setting, std::string_view signature_setting,
                                           std::string_view bytes) {
  if (!sodium_ready()) return "the signature checker could not start";
  if (trim(pubkey_setting).empty()) return "no update signing key is configured";
  if (trim(signature_setting).empty()) return "the update has no signature";

  // Public key: "Ed" + key id (8) + Ed25519 key (32).
  auto key_file = base64_decode(trim(pubkey_setting));
  if (!key_file) return "the configured update key is not valid base64";
  std::string_view key_line;
  // The first line that is neither empty nor an untrusted comment is taken as the key. If there is
  // none, key_line stays empty and the size test below refuses it.
  for (auto l : lines(*key_file))
    if (!l.empty() && l.substr(0, kUntrusted.size()) != kUntrusted) {
      key_line = trim(l);
      break;
    }
  auto key = base64_decode(key_line);
  // 42 is 2 + 8 + 32, the three parts named above.
  if (!key || key->size() != 42 || key->compare(0, 2, "Ed") != 0) return "the configured update key is not a minisign key";

  auto sig_file = base64_decode(trim(signature_setting));
  if (!sig_file) return "the update signature is not valid base64";
  auto sl = lines(*sig_file);
  // untrusted comment, signature, trusted comment, global signature
  std::vector<std::string_view> body;
  // Blank lines are dropped, so the four parts have fixed positions. The views point into
  // sig_file, which must stay alive until the end.
  for (auto l : sl)
    if (!trim(l).empty()) body.push_back(l);
  if (body.size() < 4 || body[0].substr(0, kUntrusted.size()) != kUntrusted ||
      body[2].substr(0, kTrusted.size()) != kTrusted)
    return "the update signature is not a minisign signature";
  auto sig = base64_decode(trim(body[1]));
  auto global = base64_decode(trim(body[3]));
  // 74 is the algorithm's 2 letters, the key id's 8 bytes and the signature's 64.
  if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return "the update signature is not a minisign signature";

  // "ED" signs the 64-byte BLAKE2b hash of the data, "Ed" the data itself; the case of the second
  // letter decides.
  const bool prehashed = sig->compare(0, 2, "ED") == 0;
  if (!prehashed && sig->compare(0, 2, "Ed") != 0) return "the update signature uses an unknown algorithm";
  // Bytes 2 to 9 hold the key id in both. Comparing them first gives a clearer reason than a
  // failed verification would.
  if (std::memcmp(sig->data() + 2, key->data() + 2, 8) != 0) return "the update was signed with another key";

  const auto* pk = reinterpret_cast<const unsigned char*>(key->data() + 10);
  const auto* sig64 = reinterpret_cast<const unsigned char*>(sig->data() + 10);
  int bad;
  if (prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                       0);
    bad = crypto_sign_verify_detached(sig64, hash, sizeof hash, pk);
  } else {
    bad = crypto_sign_verify_detached(sig64, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), pk);
  }
  if (bad) return "the update's signature does not match its contents";

  // The global signature covers the 64 signature bytes followed by the comment text without its
  // prefix. The text is used untrimmed, because trailing blanks count as signed content.
  std::string trusted(sig->data() + 10, 64);
  trusted += body[2].substr(kTrusted.size());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(trusted.data()), trusted.size(), pk))
    return "the update signature's trusted comment does not match";
  return std::nullopt;
}

}  // namespace fw::plugins
