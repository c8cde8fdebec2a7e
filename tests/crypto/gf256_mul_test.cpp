/*
 * Checks 256-bit carry-less multiplication and its reduction against a slow bit-by-bit multiplier.
 * That reference judges the portable product after reduction, and the portable product then judges
 * the processor's one before reduction. The last test does the same for the block hash and flips
 * the portable override, a shared setting that must be off again when the test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "crypto/gf256_mul.hpp"
#include "platform/system_info.hpp"

namespace brosk {
namespace {

// Bit-by-bit reference: shift-and-add with reduction after every shift.
Gf256 reference_mul(const Gf256& a, const Gf256& b) {
  Gf256 r{}, x = a;
  // At the start of each pass x holds a times the bit-th power of the variable, already reduced,
  // so r never outgrows 256 bits and needs no reduction at the end.
  for (int bit = 0; bit < 256; ++bit) {
    if ((b.w[bit / 64] >> (bit % 64)) & 1) {
      for (int i = 0; i < 4; ++i) r.w[i] ^= x.w[i];
    }
    // The top bit is read before the shift drops it. Words then shift from high to low, so each
    // still finds the old top bit of the word below.
    const bool top = x.w[3] >> 63;
    for (int i = 3; i > 0; --i) x.w[i] = (x.w[i] << 1) | (x.w[i - 1] >> 63);
    x.w[0] <<= 1;
    if (top) x.w[0] ^= 0x425;  // x^10 + x^5 + x^2 + 1
  }
  return r;
}

Gf256 random_element(std::mt19937_64& rng) { return Gf256{{rng(), rng(), rng(), rng()}}; }

bool same(const Gf256& a, const Gf256& b) {
  for (int i = 0; i < 4; ++i) {
    if (a.w[i] != b.w[i]) return false;
  }
  return true;
}

bool same(const Gf512& a, const Gf512& b) {
  for (int i = 0; i < 8; ++i) {
    if (a.w[i] != b.w[i]) return false;
  }
  return true;
}

TEST(Gf256, ReductionOfXToThe256) {
  // x^255 * x = x^256 = x^10 + x^5 + x^2 + 1.
  const Gf256 x255{{0, 0, 0, std::uint64_t{1} << 63}};
  const Gf256 x{{2, 0, 0, 0}};
  const Gf256 expected{{0x425, 0, 0, 0}};
  EXPECT_TRUE(same(gf256_reduce(gf256_mul_portable(x255, x)), expected));
}

// All-ones operands fill the top word of the product, so the second fold is needed.
TEST(Gf256, PortableMatchesReferenceIncludingTheSecondFold) {
  std::mt19937_64 rng(256);
  std::vector<std::pair<Gf256, Gf256>> cases = {
      {Gf256{{~0ull, ~0ull, ~0ull, ~0ull}}, Gf256{{~0ull, ~0ull, ~0ull, ~0ull}}},
      {Gf256{{0, 0, 0, ~0ull}}, Gf256{{0, 0, 0, ~0ull}}},
      {Gf256{{1, 0, 0, 0}}, Gf256{{0x123456789ABCDEFull, 7, 8, 9}}},
  };
  for (int n = 0; n < 300; ++n) cases.emplace_back(random_element(rng), random_element(rng));
  for (const auto& [a, b] : cases) {
    ASSERT_TRUE(same(gf256_reduce(gf256_mul_portable(a, b)), reference_mul(a, b)));
  }
}

TEST(Gf256, ClmulAndPortableProductsAgree) {
  if (!cpu_has_clmul()) GTEST_SKIP() << "no carry-less multiply on this processor";
  std::mt19937_64 rng(512);
  for (int n = 0; n < 20000; ++n) {
    Gf256 a = random_element(rng), b = random_element(rng);
    // Dense words hardly occur in random draws, so they are forced: n = 0, 7, 14, 21 fill words 0,
    // 3, 2, 1.
    if (n % 7 == 0) a.w[n % 4] = ~0ull;
    if (n % 11 == 0) b.w[3] = 0;
    ASSERT_TRUE(same(gf256_mul_clmul(a, b), gf256_mul_portable(a, b))) << "case " << n;
  }
}

TEST(Gf256, HashLoopsAgreeAndTheOverrideSwitchesPath) {
  std::mt19937_64 rng(1024);
  std::vector<std::uint8_t> data(32 * 300);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  const Gf256 h = random_element(rng);

  Gf256 portable{};
  gf256_hash_blocks_portable(portable, h, data.data(), 300);
  Gf256 chained{};
  for (int n = 0; n < 300; ++n) {
    Gf256 x;
    std::memcpy(x.w, data.data() + 32 * n, 32);
    // XOR the block into the state first, then multiply by h: the order both hash loops must
    // reproduce.
    for (int i = 0; i < 4; ++i) x.w[i] ^= chained.w[i];
    chained = reference_mul(x, h);
  }
  EXPECT_TRUE(same(portable, chained));

  if (cpu_has_clmul()) {
    Gf256 clmul{};
    gf256_hash_blocks_clmul(clmul, h, data.data(), 300);
    EXPECT_TRUE(same(clmul, portable));
    EXPECT_TRUE(gf256_uses_clmul());
  }
  set_gf256_portable_override(true);
  EXPECT_FALSE(gf256_uses_clmul());
  // A failed EXPECT does not leave the test, so the override is cleared even after a mismatch
  // above.
  set_gf256_portable_override(false);
  EXPECT_EQ(gf256_uses_clmul(), cpu_has_clmul());
}

}  // namespace
}  // namespace brosk
