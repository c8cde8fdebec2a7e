// The RAR 5.0 key derivation against PBKDF2-HMAC-SHA256 as Python's hashlib computes it: the key at
// 2^n rounds, the checksum key at 2^n + 16, the check value folded from 2^n + 32.
#include <gtest/gtest.h>

#include "formats/rar/rar5_crypto.hpp"
#include "support/test_support.hpp"

namespace brosk::rar {
namespace {

using test::hex;

// One row: the base-2 logarithm of the round count, then the three expected results as lowercase
// hex text.
struct Vector {
  unsigned log2;
  const char *key, *hash_key, *check;
};

// Every row belongs to the password and salt built in the test below, so changing either
// invalidates the table. The row for 4, for instance, means 16 rounds for key, 32 for hash_key and
// 48 for the value folded into check.
constexpr Vector vectors[] = {
    {0, "e1b08f92be8174d9f442d95d89aa4ccdc311231a4d70d0b854d1548de8fabdfd",
     "2235a82d737d569fa9fdaa1be7f40f0d67a5c96f50bc304b6ff32f29e893b528", "e687d44db814b12a"},
    {4, "42972fbb08bb7d5c0c05b3d261eb85106b36f702c5b02f4c3605213180f63792",
     "d5b02b7fecb03357dcee1f17f3a1e5415f1301f4a3d7b26a6973a00966a6ec60", "feec6fdc3ff25cb6"},
    {10, "ee824d980fbcabb70feb163b66031c7674d601472012ea4ae7d25a6371af8277",
     "a0b2a66a60bddf0b5493bd351bd7df462971584cdd54136e4aa896e826dfeeab", "60c106a3855508eb"},
};

TEST(Rar5Crypto, KeysMatchPbkdf2) {
  const std::string password = "password";
  std::array<std::uint8_t, 16> salt;
  for (int i = 0; i < 16; ++i) salt[i] = static_cast<std::uint8_t>(i);
  for (const auto& v : vectors) {
    // The span covers the eight characters without the terminating NUL, which would change the
    // derived keys.
    auto keys = derive_rar5_keys(std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()),
                                 salt, v.log2, CancelToken());
    ASSERT_TRUE(keys) << v.log2;
    EXPECT_EQ(hex(keys->key.span()), v.key) << v.log2;
    EXPECT_EQ(hex(keys->hash_key.span()), v.hash_key) << v.log2;
    EXPECT_EQ(hex(keys->check), v.check) << v.log2;
  }
}

TEST(Rar5Crypto, CostAboveTheFormatsLimitIsRefusedAndCancelStops) {
  std::array<std::uint8_t, 16> salt{};
  auto too_costly = derive_rar5_keys({}, salt, 25, CancelToken());
  ASSERT_FALSE(too_costly);
  EXPECT_EQ(too_costly.error().category(), RarErrorCategory::Other);
  CancelToken token;
  // Set before the call at cost 24, which must then report Cancelled and not the refusal given to
  // 25; this also spares the test 16,777,216 rounds.
  token.set();
  auto cancelled = derive_rar5_keys({}, salt, 24, token);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().category(), RarErrorCategory::Cancelled);
}

}  // namespace
}  // namespace brosk::rar
