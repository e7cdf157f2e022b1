#pragma once
// Checks a minisign signature (Ed25519) over the exact bytes of a download with the configured
// public key. Both the signature and the signed trusted comment must verify.
#include <optional>
#include <string>
#include <string_view>

namespace fw::plugins {

// `pubkey_setting`: base64 of the minisign public-key file (comment line and key line).
// `signature_setting`: base64 of the minisign signature file, as the release manifest gives it.
// Returns nothing when the bytes are signed by that key, else the reason.
std::optional<std::string> verify_minisign(std::string_view pubkey_setting, std::string_view signature_setting,
                                           std::string_view bytes);

std::optional<std::string> base64_decode(std::string_view text);
std::string base64_encode(std::string_view bytes);

}  // namespace fw::plugins
