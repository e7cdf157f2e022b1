/*
 * Exercises the vault functions against an in-memory `FakeStore`, whose blob, failure text and
 * write counter the tests set or read directly. They cover the round trip, the size limit, the
 * passing on of store errors, and the two text helpers on their own.
 */
#include "shell/vault.h"

#include <gtest/gtest.h>

#include "shell/fake_store.h"

namespace shell {
namespace {

using testing::FakeStore;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Vault, RoundTrips) {
  FakeStore store;
  auto got = vault_get(store);
  ASSERT_TRUE(got.ok);
  EXPECT_TRUE(got.value.is_null());

  EXPECT_TRUE(vault_set(store, SecretText("first")).ok);
  EXPECT_TRUE(vault_set(store, SecretText("second")).ok);
  EXPECT_EQ(vault_get(store).value, "second");

  for (int i = 0; i < 2; ++i) {  // deleting twice is fine both times
    auto del = vault_delete(store);
    EXPECT_TRUE(del.ok);
    EXPECT_TRUE(del.value.is_null());
  }
  EXPECT_TRUE(vault_get(store).value.is_null());
}

TEST(Vault, SizeLimitCountsUtf16UnitsAndKeepsTheOldValue) {
  struct Case {
    std::string secret;
    bool stored;
  };
  const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E: two UTF-16 units
  const std::string devanagari = "\xE0\xA4\x95";  // U+0915: one unit, three bytes
  // The Devanagari case is 3840 bytes yet only 1280 units, so a limit counted in bytes would fail
  // it. 640 clefs make 1280 units and pass; one more "a" makes 1281. In the last case 1279 + 2 =
  // 1281, though it has only 1280 characters.
  const Case cases[] = {
      {std::string(1280, 'a'), true},
      {std::string(1281, 'a'), false},
      {repeat(devanagari, 1280), true},
      {repeat(clef, 640), true},
      {repeat(clef, 640) + "a", false},
      {std::string(1279, 'a') + clef, false},
  };
  for (const auto& c : cases) {
    // A fresh store per case starts the write count anew: one write for "old", and a second only
    // if the secret is accepted.
    FakeStore store;
    ASSERT_TRUE(vault_set(store, SecretText("old")).ok);
    auto r = vault_set(store, SecretText(c.secret));
    EXPECT_EQ(r.ok, c.stored) << c.secret.size();
    EXPECT_EQ(vault_get(store).value, c.stored ? c.secret : "old");
    EXPECT_EQ(store.writes, c.stored ? 2 : 1) << "a refused secret never reaches the store";
  }
}

TEST(Vault, StoreFailuresAndBadEncoding) {
  FakeStore store;
  // C3 announces one continuation byte, but 0x28 does not have the top bits 10.
  store.blob = std::string("\xC3\x28", 2);  // not UTF-8
  auto bad = vault_get(store);
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("bad encoding"), std::string::npos);

  store.blob = "kept";
  store.fail_with = "Could not write the credential: no service (Secret Service error 1)";
  EXPECT_EQ(vault_set(store, SecretText("new")).error, store.fail_with);
  EXPECT_EQ(vault_delete(store).error, store.fail_with);
  // With the failure lifted, the read shows that neither the failed set nor the failed delete
  // changed the stored value.
  store.fail_with.clear();
  EXPECT_EQ(vault_get(store).value, "kept");
}

TEST(Vault, Utf8Checks) {
  EXPECT_TRUE(valid_utf8("plain \xE0\xA4\x95 \xF0\x9D\x84\x9E"));
  EXPECT_FALSE(valid_utf8("\xE0\xA4"));        // cut short
  EXPECT_FALSE(valid_utf8("\xC0\xAF"));        // overlong
  // ED A0 80 decodes to 0xD800, the first surrogate, which is well formed bit by bit but not a
  // character.
  EXPECT_FALSE(valid_utf8("\xED\xA0\x80"));    // a lone surrogate
  // 1 + 1 + 2 units from 1 + 3 + 4 bytes.
  EXPECT_EQ(utf16_units("a\xE0\xA4\x95\xF0\x9D\x84\x9E"), 4u);
}

}  // namespace
}  // namespace shell
