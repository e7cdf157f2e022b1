#pragma once
// The one secret the shell keeps for the page: the session's refresh secret, in the operating
// system's credential store under one fixed entry. Nothing of it stays in memory between calls.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/command.h"
#include "shell/secret.h"

namespace shell {

// The fixed entry: service "Quorvel", user "session-refresh", stored under their joined name.
inline constexpr const char* kVaultService = "Quorvel";
inline constexpr const char* kVaultUser = "session-refresh";
inline constexpr const char* kVaultTarget = "session-refresh.Quorvel";
// The limit the Windows store gives this entry: 2,560 bytes of UTF-16, i.e. 1,280 code units.
inline constexpr std::size_t kVaultMaxUnits = 1280;

// The three operations a credential store gives the vault. The stored value is the secret's
// UTF-8 bytes; `read` tells "nothing stored" (nullopt) apart from a failure (error text).
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  struct Status {
    bool ok = true;
    std::string error;
  };
  struct Read {
    bool ok = true;
    std::optional<SecretText> value;
    std::string error;
  };
  virtual Status write(std::string_view utf8) = 0;  // creates or replaces
  virtual Read read() = 0;
  virtual Status remove() = 0;  // nothing stored counts as success
};

// Number of UTF-16 code units the text needs (characters outside the BMP take two).
std::size_t utf16_units(std::string_view utf8);
bool valid_utf8(std::string_view s);

fw::Outcome vault_set(CredentialStore& store, SecretText secret);
fw::Outcome vault_get(CredentialStore& store);
fw::Outcome vault_delete(CredentialStore& store);

// The Secret Service store (libsecret), the desktop's counterpart of the generic credential.
std::unique_ptr<CredentialStore> make_secret_service_store();

}  // namespace shell
