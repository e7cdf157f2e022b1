/*
 * Checks the encoders against fixed vectors where the output is known, and by length, alphabet and
 * inequality where it is random.
 */
#include "framework/key.h"

#include <gtest/gtest.h>

#include <string_view>

namespace fw {
namespace {

TEST(BridgeKey, TwentyCharactersOfTheZ85Alphabet) {
  // Keys are random, so many are drawn to make a stray character likely to show.
  for (int i = 0; i < 200; ++i) {
    std::string k = make_bridge_key();
    ASSERT_EQ(k.size(), 20u);
    for (char c : k) EXPECT_NE(std::string_view(kZ85Alphabet).find(c), std::string_view::npos) << k;
  }
}

// Two equal 128-bit keys by chance are too improbable to make this test flaky.
TEST(BridgeKey, TwoKeysDiffer) { EXPECT_NE(make_bridge_key(), make_bridge_key()); }

TEST(Z85, KnownVectorBigEndianMostSignificantDigitFirst) {
  // The reference vector of the Z85 encoding.
  const std::uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello, sizeof hello), "HelloWorld");
  const std::uint8_t zeros[4] = {0, 0, 0, 0};
  EXPECT_EQ(z85_encode(zeros, 4), "00000");
  // The largest 32-bit value, 4294967295, has the leading digit 82, which is '%' in the alphabet.
  const std::uint8_t ones[4] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(z85_encode(ones, 4), "%nSc0");
}

TEST(ConstantTimeEqual, ComparesWholeStrings) {
  EXPECT_TRUE(constant_time_equal("abc", "abc"));
  EXPECT_FALSE(constant_time_equal("abc", "abd"));
  // One string is a prefix of the other, so only the length check tells them apart.
  EXPECT_FALSE(constant_time_equal("abc", "abcd"));
  EXPECT_FALSE(constant_time_equal("", "a"));
}

TEST(RandomBase64, LengthAndVariety) {
  EXPECT_EQ(random_base64(16).size(), 24u);
  EXPECT_NE(random_base64(16), random_base64(16));
}

}  // namespace
}  // namespace fw
