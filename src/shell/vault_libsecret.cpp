// The vault's store on the Secret Service (libsecret). The item is the counterpart of the generic
// credential: label and `target` attribute "session-refresh.Quorvel", in the default collection
// (kept on disk, not the session collection). There is no fallback store: when the service is
// unavailable the command fails and the page treats the secret as not saved.
#include <libsecret/secret.h>

#include <cstring>

#include "shell/vault.h"

namespace shell {
namespace {

// Written with every attribute; read and cleared by target alone, whatever schema wrote it.
const SecretSchema* write_schema() {
  static const SecretSchema schema = {
      "com.morvanta.Quorvel.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

const SecretSchema* target_schema() {
  static const SecretSchema schema = {
      "com.morvanta.Quorvel.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

struct ErrorBox {
  GError* e = nullptr;
  ~ErrorBox() {
    if (e) g_error_free(e);
  }
  std::string text(const char* what) const {
    std::string s = std::string(what) + ": ";
    s += e ? e->message : "unknown failure";
    s += " (Secret Service error " + std::to_string(e ? e->code : -1) + ")";
    return s;
  }
};

// Releases the value and wipes our copy of the bytes; the service library keeps its own copy in
// non-pageable memory and wipes that itself.
struct ValueBox {
  SecretValue* v = nullptr;
  ~ValueBox() {
    if (v) secret_value_unref(v);
  }
};

void wipe_and_free(gpointer p) {
  auto* s = static_cast<char*>(p);
  explicit_bzero(s, std::strlen(s));
  g_free(s);
}

class SecretServiceStore final : public CredentialStore {
 public:
  Status write(std::string_view utf8) override {
    // The value takes ownership of a copy that it wipes when released.
    char* copy = static_cast<char*>(g_malloc(utf8.size() + 1));
    std::memcpy(copy, utf8.data(), utf8.size());
    copy[utf8.size()] = '\0';
    ValueBox value{secret_value_new_full(copy, static_cast<gssize>(utf8.size()), "text/plain", wipe_and_free)};
    ErrorBox err;
    gboolean ok = secret_password_store_binary_sync(write_schema(), SECRET_COLLECTION_DEFAULT, kVaultTarget,
                                                    value.v, nullptr, &err.e, "target", kVaultTarget, "service",
                                                    kVaultService, "user", kVaultUser, nullptr);
    if (!ok) return {false, err.text("Could not write the credential")};
    return {};
  }

  Read read() override {
    ErrorBox err;
    ValueBox value{secret_password_lookup_binary_sync(target_schema(), nullptr, &err.e, "target", kVaultTarget,
                                                      nullptr)};
    if (err.e) return {false, std::nullopt, err.text("Could not read the credential")};
    if (!value.v) return {true, std::nullopt, {}};
    gsize n = 0;
    const gchar* bytes = secret_value_get(value.v, &n);
    return {true, SecretText(bytes, n), {}};
  }

  Status remove() override {
    ErrorBox err;
    secret_password_clear_sync(target_schema(), nullptr, &err.e, "target", kVaultTarget, nullptr);
    if (err.e) return {false, err.text("Could not delete the credential")};
    return {};  // nothing to delete is success too
  }
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store() { return std::make_unique<SecretServiceStore>(); }

}  // namespace shell
