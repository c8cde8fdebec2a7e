// Multiplication in GF(2^256) = GF(2)[x] / (x^256 + x^10 + x^5 + x^2 + 1) for the Kalyna tag: a portable
// constant-time product, one with the carry-less multiply instruction, and the reduction both share.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace brosk {

static_assert(std::endian::native == std::endian::little, "field elements are read as little-endian words");

// A field element (or a 512-bit product) as little-endian 64-bit words: bit i of word j is x^(64j + i).
struct Gf256 {
  std::uint64_t w[4];
};
struct Gf512 {
  std::uint64_t w[8];
};

// The unreduced carry-less product, four bits of b at a time with all-ones/all-zeros masks: no branch and
// no memory address depends on the operands. Safe for concurrent use.
Gf512 gf256_mul_portable(const Gf256& a, const Gf256& b);
// The same from sixteen 64 x 64-bit PCLMULQDQ products. Only when cpu_has_clmul(). Safe for concurrent use.
Gf512 gf256_mul_clmul(const Gf256& a, const Gf256& b);

// The product reduced modulo the field polynomial: P = L + x^256 U becomes L + U (1 + x^2 + x^5 + x^10),
// and the at most ten bits that this pushes to x^256 and above are folded once more the same way.
inline Gf256 gf256_reduce(const Gf512& p) {
  const std::uint64_t* u = p.w + 4;
  Gf256 r;
  std::uint64_t carry = 0;  // the bits of U (1 + x^2 + x^5 + x^10) that cross into the next word
  for (int i = 0; i < 4; ++i) {
    r.w[i] = p.w[i] ^ u[i] ^ (u[i] << 2) ^ (u[i] << 5) ^ (u[i] << 10) ^ carry;
    carry = (u[i] >> 62) ^ (u[i] >> 59) ^ (u[i] >> 54);
  }
  r.w[0] ^= carry ^ (carry << 2) ^ (carry << 5) ^ (carry << 10);
  return r;
}

// Whether the tag uses the carry-less path: the processor is asked once per process and the answer kept;
// the portable override (below) turns it off. Safe for concurrent use.
bool gf256_uses_clmul();
// Makes gf256_uses_clmul() false while set, so that tests can compare both paths. Safe for concurrent use.
void set_gf256_portable_override(bool portable);

// The field product a * b on the chosen path.
Gf256 gf256_mul(const Gf256& a, const Gf256& b);

// accumulator = (accumulator + X) * h for each of `blocks` whole 32-byte blocks X of `data`, in order, on
// the chosen path. Keeps nothing between calls.
void gf256_hash_blocks(Gf256& accumulator, const Gf256& h, const std::uint8_t* data, std::size_t blocks);

// The two paths of gf256_hash_blocks; the clmul one only when cpu_has_clmul().
void gf256_hash_blocks_portable(Gf256& accumulator, const Gf256& h, const std::uint8_t* data, std::size_t blocks);
void gf256_hash_blocks_clmul(Gf256& accumulator, const Gf256& h, const std::uint8_t* data, std::size_t blocks);

}  // namespace brosk
