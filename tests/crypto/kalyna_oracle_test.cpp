// Our Kalyna-256 against Crypto++'s (256-bit block, 256-bit key) on many keys and blocks.
#include <crypto++/kalyna.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crypto/kalyna.hpp"
#include "kalyna_test_util.hpp"

namespace brosk {
namespace {

KalynaBlock oracle_encrypt(CryptoPP::Kalyna256::Encryption& cipher, const KalynaBlock& in) {
  KalynaBlock out;
  cipher.ProcessBlock(in.data(), out.data());
  return out;
}

void expect_same_as_oracle(const std::array<std::uint8_t, 32>& raw_key, std::mt19937_64& rng, int blocks) {
  KalynaKey key;
  kalyna_expand_key(raw_key, key);
  CryptoPP::Kalyna256::Encryption oracle;
  oracle.SetKey(raw_key.data(), raw_key.size());
  for (int n = 0; n < blocks; ++n) {
    KalynaBlock in;
    for (auto& b : in) b = static_cast<std::uint8_t>(rng());
    ASSERT_EQ(test::to_hex(kalyna_encrypt_block(key, in)), test::to_hex(oracle_encrypt(oracle, in)))
        << "key " << test::to_hex(raw_key) << " block " << test::to_hex(in);
  }
}

TEST(KalynaOracle, RandomKeysAndBlocks) {
  std::mt19937_64 rng(2014);
  for (int k = 0; k < 2000; ++k) {
    std::array<std::uint8_t, 32> raw;
    for (auto& b : raw) b = static_cast<std::uint8_t>(rng());
    expect_same_as_oracle(raw, rng, 8);
  }
}

// Keys whose word 0 is 2^64 - 9 or more wrap when 9 is added to it in the schedule; the carry must go
// nowhere. Together with the all-zero and all-ones keys.
TEST(KalynaOracle, EdgeKeys) {
  std::mt19937_64 rng(7624);
  std::vector<std::array<std::uint8_t, 32>> keys;
  std::array<std::uint8_t, 32> zeros{}, ones;
  ones.fill(0xFF);
  keys.push_back(zeros);
  keys.push_back(ones);
  for (std::uint64_t word0 : {0xFFFFFFFFFFFFFFF6u, 0xFFFFFFFFFFFFFFF7u, 0xFFFFFFFFFFFFFFFAu, 0xFFFFFFFFFFFFFFFFu}) {
    for (int variant = 0; variant < 2; ++variant) {
      std::array<std::uint8_t, 32> raw{};
      if (variant == 1) {
        for (auto& b : raw) b = static_cast<std::uint8_t>(rng());
      }
      for (int i = 0; i < 8; ++i) raw[i] = static_cast<std::uint8_t>(word0 >> (8 * i));
      keys.push_back(raw);
    }
  }
  for (const auto& raw : keys) expect_same_as_oracle(raw, rng, 64);
}

}  // namespace
}  // namespace brosk
