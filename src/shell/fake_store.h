#pragma once
// A credential store in memory, behind the same interface as the Secret Service one.
#include <optional>
#include <string>

#include "shell/vault.h"

namespace shell::testing {

class FakeStore final : public CredentialStore {
 public:
  std::optional<std::string> blob;  // raw stored bytes
  int writes = 0;
  std::string fail_with;  // when set, every operation fails with this text

  Status write(std::string_view utf8) override {
    ++writes;
    if (!fail_with.empty()) return {false, fail_with};
    blob = std::string(utf8);
    return {};
  }
  Read read() override {
    if (!fail_with.empty()) return {false, std::nullopt, fail_with};
    if (!blob) return {};
    return {true, SecretText(*blob), {}};
  }
  Status remove() override {
    if (!fail_with.empty()) return {false, fail_with};
    blob.reset();
    return {};
  }
};

}  // namespace shell::testing
