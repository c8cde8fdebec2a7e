/*
 * Compares the derivation with tags stored in argon2id.txt. The first line holds the tag of the
 * case with a secret and associated data, and the later lines are table rows that carry their own
 * cost and password. Both tests depend on that order.
 */
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "argon2id/argon2id.hpp"
#include "test_util.hpp"

namespace brosk {
namespace {

using test::to_hex;

TEST(Argon2idVectors, Rfc9106WithSecretAndAssociatedData) {
  const auto lines = test::vector_lines("argon2id.txt");
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines[0].substr(0, 4), "tag=");
  std::array<std::uint8_t, 32> password;
  password.fill(0x01);
  std::array<std::uint8_t, 16> salt;
  salt.fill(0x02);
  std::array<std::uint8_t, 8> secret;
  secret.fill(0x03);
  std::array<std::uint8_t, 12> ad;
  ad.fill(0x04);
  std::array<std::uint8_t, 32> out{};
  // 32 KiB is exactly the minimum of 8 KiB for each of four lanes.
  ASSERT_TRUE(argon2id_derive_core({32, 3, 4}, password, salt, secret, ad, out));
  EXPECT_EQ(to_hex(out), lines[0].substr(4));
}

// The table covers the smallest cost, rounding of the memory down to whole lanes (9 and 25 KiB), the
// empty password and more than one lane.
TEST(Argon2idVectors, TableWithoutSecret) {
  const auto lines = test::vector_lines("argon2id.txt");
  ASSERT_GT(lines.size(), 1u);
  std::array<std::uint8_t, 16> salt;
  const std::string salt_text = "0123456789abcdef";
  std::copy(salt_text.begin(), salt_text.end(), salt.begin());
  int rows = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream row(lines[i]);
    Argon2idParams params;
    std::string password, tag;
    // The columns run passes, memory, lanes, unlike the field order in Argon2idParams.
    ASSERT_TRUE(row >> params.passes >> params.memory_kib >> params.lanes >> password >> tag) << lines[i];
    // Reading with >> cannot yield an empty field, so a dash marks the empty password.
    if (password == "-") password.clear();
    std::array<std::uint8_t, 32> out{};
    const ByteView pw(reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
    ASSERT_TRUE(argon2id_derive(params, pw, salt, out)) << lines[i];
    EXPECT_EQ(to_hex(out), tag) << lines[i];
    ++rows;
  }
  // Catches lost rows; adding one means raising this number.
  EXPECT_EQ(rows, 6);
}

}  // namespace
}  // namespace brosk
