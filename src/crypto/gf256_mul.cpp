/*
 * Multiplies and hashes in GF(2^256) with plain integer code, and chooses at run time between that
 * and the carry-less path. The choice is made anew on each gf256_mul or gf256_hash_blocks call,
 * and holds for all blocks of that call. Both paths end in gf256_reduce.
 */
#include "crypto/gf256_mul.hpp"

#include <atomic>
#include <cstring>

#include "core/wipe.hpp"
#include "platform/system_info.hpp"

namespace brosk {

namespace {

std::atomic<bool> portable_override{false};

}  // namespace

Gf512 gf256_mul_portable(const Gf256& a, const Gf256& b) {
  // a, a x, a x^2, a x^3: 260 bits each.
  std::uint64_t multiples[4][5];
  for (int i = 0; i < 4; ++i) multiples[0][i] = a.w[i];
  multiples[0][4] = 0;
  for (int j = 1; j < 4; ++j) {
    // Each shift multiplies by x; the fifth word catches the up to three bits pushed past 256.
    multiples[j][0] = multiples[j - 1][0] << 1;
    for (int i = 1; i < 5; ++i) multiples[j][i] = (multiples[j - 1][i] << 1) | (multiples[j - 1][i - 1] >> 63);
  }

  Gf512 p{};
  // Horner's scheme from the top: p is multiplied by x^4, then the next nibble's product is added.
  // Nibble 17 is bits 4 to 7 of b.w[1].
  for (int nibble = 63; nibble >= 0; --nibble) {
    // Runs downwards so that p.w[i - 1] still holds its unshifted value.
    for (int i = 7; i > 0; --i) p.w[i] = (p.w[i] << 4) | (p.w[i - 1] >> 60);
    p.w[0] <<= 4;
    const std::uint64_t bits = b.w[nibble / 16] >> (4 * (nibble % 16));
    for (int j = 0; j < 4; ++j) {
      const std::uint64_t mask = std::uint64_t{0} - ((bits >> j) & 1);
      for (int i = 0; i < 5; ++i) p.w[i] ^= multiples[j][i] & mask;
    }
  }
  secure_wipe(multiples, sizeof multiples);
  return p;
}

bool gf256_uses_clmul() {
  static const bool has_clmul = cpu_has_clmul();
  // Relaxed order is enough because the flag publishes no other data.
  return has_clmul && !portable_override.load(std::memory_order_relaxed);
}

void set_gf256_portable_override(bool portable) { portable_override.store(portable, std::memory_order_relaxed); }

Gf256 gf256_mul(const Gf256& a, const Gf256& b) {
  return gf256_reduce(gf256_uses_clmul() ? gf256_mul_clmul(a, b) : gf256_mul_portable(a, b));
}

void gf256_hash_blocks_portable(Gf256& accumulator, const Gf256& h, const std::uint8_t* data, std::size_t blocks) {
  Gf256 x;
  for (std::size_t n = 0; n < blocks; ++n, data += 32) {
    std::memcpy(x.w, data, 32);
    for (int i = 0; i < 4; ++i) x.w[i] ^= accumulator.w[i];
    accumulator = gf256_reduce(gf256_mul_portable(x, h));
  }
  secure_wipe(&x, sizeof x);
}

void gf256_hash_blocks(Gf256& accumulator, const Gf256& h, const std::uint8_t* data, std::size_t blocks) {
  if (gf256_uses_clmul()) {
    gf256_hash_blocks_clmul(accumulator, h, data, blocks);
  } else {
    gf256_hash_blocks_portable(accumulator, h, data, blocks);
  }
}

}  // namespace brosk
