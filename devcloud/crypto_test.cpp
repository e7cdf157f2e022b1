/*
 * Pins the helpers down with a published vector, round trips and refusals. Clock times are passed
 * in as plain numbers, so expiry and drift are tested without waiting.
 */
#include "crypto.h"

#include <gtest/gtest.h>

using namespace dc;

TEST(Crypto, TotpMatchesTheStandardVector) {
  // RFC 6238 SHA-1 test secret "12345678901234567890" at T = 59 s gives 94287082 (8 digits).
  EXPECT_EQ(totpCode("12345678901234567890", 59), "287082");
  // 89 / 30 is step 2, next to step 1 of T = 59; 149 / 30 below is step 4, three steps away.
  EXPECT_TRUE(totpMatches("12345678901234567890", "287082", 59 + 30));  // one step of drift
  EXPECT_FALSE(totpMatches("12345678901234567890", "287082", 59 + 90));
}

TEST(Crypto, JwtSignedAndChecked) {
  Secret key(randomBytes(32));
  auto t = signJwt({{"sub", "u1"}, {"exp", 2000}}, key);
  ASSERT_TRUE(verifyJwt(t, key, 1000));
  EXPECT_EQ((*verifyJwt(t, key, 1000))["sub"], "u1");
  // A token is already refused in the second that equals its exp.
  EXPECT_FALSE(verifyJwt(t, key, 2000));  // expired
  Secret other(randomBytes(32));
  EXPECT_FALSE(verifyJwt(t, other, 1000));
  auto tampered = t;
  // Flips one bit inside the claims part while the signature stays as it was.
  tampered[t.find('.') + 2] ^= 1;
  EXPECT_FALSE(verifyJwt(tampered, key, 1000));
  EXPECT_FALSE(verifyJwt("not-a-token", key, 1000));
}

TEST(Crypto, PasswordsAndEncodings) {
  auto rec = hashPassword("s3cret", 1000);
  EXPECT_TRUE(checkPassword("s3cret", rec));
  EXPECT_FALSE(checkPassword("s3cret ", rec));
  EXPECT_FALSE(checkPassword("x", "garbage"));
  std::string bytes = randomBytes(37);
  EXPECT_EQ(*unbase64url(base64url(bytes)), bytes);
  EXPECT_EQ(*unbase32(base32(bytes)), bytes);
  EXPECT_EQ(*unhex(hex(bytes)), bytes);
  EXPECT_EQ(base32("foobar"), "MZXW6YTBOI");
}
