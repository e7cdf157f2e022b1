// Stores, reads and deletes the vault entry through the real Secret Service. Run by
// scripts/test-vault.sh inside a private D-Bus session with its own keyring daemon.
#include <cstdio>
#include <string>

#include "shell/vault.h"

namespace {
int failures = 0;
void check(bool ok, const char* what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
  if (!ok) ++failures;
}
}  // namespace

int main(int argc, char** argv) {
  using namespace shell;
  auto store = make_secret_service_store();
  if (argc > 1 && std::string(argv[1]) == "foreign-bad-entry") {
    // Another program left an entry under the target whose bytes are not text.
    auto bad = vault_get(*store);
    check(!bad.ok && bad.error.find("bad encoding") != std::string::npos, "a stored value that is not text fails");
    check(vault_delete(*store).ok, "delete removes the foreign entry");
    auto gone = vault_get(*store);
    check(gone.ok && gone.value.is_null(), "nothing stored after that");
    return failures ? 1 : 0;
  }
  auto first = vault_get(*store);
  check(first.ok && first.value.is_null(), "nothing stored gives null");
  check(vault_set(*store, SecretText("refresh-\xE0\xA4\x95-1")).ok, "store a secret");
  check(vault_get(*store).value == "refresh-\xE0\xA4\x95-1", "read it back");
  check(vault_set(*store, SecretText("refresh-2")).ok, "replace it");
  check(vault_get(*store).value == "refresh-2", "read the replacement");
  auto too_long = vault_set(*store, SecretText(std::string(1281, 'x')));
  check(!too_long.ok, "a secret over the size limit is refused");
  check(vault_get(*store).value == "refresh-2", "the old secret stays after a refusal");
  check(vault_set(*store, SecretText(std::string(1280, 'y'))).ok, "a secret of exactly the limit is stored");
  check(vault_get(*store).value == std::string(1280, 'y'), "and reads back whole");
  check(vault_delete(*store).ok, "delete");
  auto after = vault_delete(*store);
  check(after.ok && after.value.is_null(), "delete again gives null");
  auto gone = vault_get(*store);
  check(gone.ok && gone.value.is_null(), "nothing stored after delete");
  if (!first.ok) std::printf("store error: %s\n", first.error.c_str());
  return failures ? 1 : 0;
}
