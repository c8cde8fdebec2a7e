#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "crypto/pbkdf2_sha1.hpp"

namespace brosk {
namespace {

using test::bytes_of;
using test::hex;

// The derivation through the processor's path, after checking that the portable path agrees.
std::vector<std::uint8_t> derive(std::string_view password, std::string_view salt, unsigned rounds,
                                 std::size_t length) {
  std::vector<std::uint8_t> out(length), portable(length);
  pbkdf2_hmac_sha1(bytes_of(password), bytes_of(salt), rounds, out);
  pbkdf2_hmac_sha1_portable(bytes_of(password), bytes_of(salt), rounds, portable);
  EXPECT_EQ(hex(out), hex(portable)) << "the two paths differ for " << length << " bytes, " << rounds << " rounds";
  return out;
}

// The published test vectors of PBKDF2-HMAC-SHA1: one round, two, many; lengths past one block and
// cut inside one; zero bytes inside password and salt.
TEST(Pbkdf2Sha1, PublishedVectors) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view password, salt;
    unsigned rounds;
    std::size_t length;
    const char* expected;
  } const cases[] = {
      {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {"password", "salt", 2, 20, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
      {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {"pass\0word"sv, "sa\0lt"sv, 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  // More blocks than run side by side: the fifth starts a second group.
  EXPECT_EQ(hex(derive("password", "salt", 2, 100)).substr(0, 40), "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
  for (const Case& c : cases)
    EXPECT_EQ(hex(derive(c.password, c.salt, c.rounds, c.length)), c.expected) << c.password << " " << c.rounds;
}

// The entry keys' form (66 bytes, four blocks, the last cut to 6 bytes, 1000 rounds) against the
// library's own derivation, for empty, short, block-long and longer-than-a-block (hashed) passwords.
TEST(Pbkdf2Sha1, EntryKeyFormMatchesTheLibrary) {
  const std::string salt = "0123456789abcdef";
  for (const std::string& password :
       {std::string(), std::string("pw"), std::string(64, 'k'), std::string(65, 'k'), std::string(200, '\xD1')}) {
    std::vector<std::uint8_t> expected(66);
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                                1000, EVP_sha1(), static_cast<int>(expected.size()), expected.data()),
              1);
    EXPECT_EQ(derive(password, salt, 1000, 66), expected) << "password of " << password.size() << " bytes";
  }
}

}  // namespace
}  // namespace brosk
