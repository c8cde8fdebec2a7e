// The carry-less path of the GF(2^256) product. Only these functions are compiled for PCLMULQDQ; they are
// called only after cpu_has_clmul() said yes.
#include <immintrin.h>

#include <cstring>

#include "core/wipe.hpp"
#include "crypto/gf256_mul.hpp"

namespace brosk {

namespace {

// 128 x 128-bit carry-less product from four 64 x 64-bit ones.
[[gnu::target("pclmul"), gnu::always_inline]] inline void mul128(__m128i x, __m128i y, __m128i& lo, __m128i& hi) {
  const __m128i low = _mm_clmulepi64_si128(x, y, 0x00);
  const __m128i high = _mm_clmulepi64_si128(x, y, 0x11);
  const __m128i middle = _mm_xor_si128(_mm_clmulepi64_si128(x, y, 0x01), _mm_clmulepi64_si128(x, y, 0x10));
  lo = _mm_xor_si128(low, _mm_slli_si128(middle, 8));
  hi = _mm_xor_si128(high, _mm_srli_si128(middle, 8));
}

// a * b carry-less, XORed into the 512-bit sum r[0..3] (low to high): the four 128 x 128-bit products of
// the operands' halves, sixteen 64 x 64-bit ones in all.
[[gnu::target("pclmul"), gnu::always_inline]] inline void add_product(const Gf256& a, const Gf256& b, __m128i r[4]) {
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.w));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.w + 2));
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.w));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.w + 2));
  __m128i l0, h0, l1, h1, m0l, m0h, m1l, m1h;
  mul128(a0, b0, l0, h0);
  mul128(a1, b1, l1, h1);
  mul128(a0, b1, m0l, m0h);
  mul128(a1, b0, m1l, m1h);
  r[0] = _mm_xor_si128(r[0], l0);
  r[1] = _mm_xor_si128(r[1], _mm_xor_si128(h0, _mm_xor_si128(m0l, m1l)));
  r[2] = _mm_xor_si128(r[2], _mm_xor_si128(l1, _mm_xor_si128(m0h, m1h)));
  r[3] = _mm_xor_si128(r[3], h1);
}

[[gnu::target("pclmul"), gnu::always_inline]] inline Gf512 to_gf512(const __m128i r[4]) {
  Gf512 p;
  for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(p.w + 2 * i), r[i]);
  return p;
}

[[gnu::target("pclmul"), gnu::always_inline]] inline Gf512 product(const Gf256& a, const Gf256& b) {
  __m128i r[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  add_product(a, b, r);
  return to_gf512(r);
}

[[gnu::target("pclmul"), gnu::always_inline]] inline Gf256 load_block(const std::uint8_t* data) {
  Gf256 x;
  std::memcpy(x.w, data, 32);
  return x;
}

// Below this many blocks the powers of h cost more than the aggregation saves.
constexpr std::size_t aggregate_from = 16;

}  // namespace

[[gnu::target("pclmul")]] Gf512 gf256_mul_clmul(const Gf256& a, const Gf256& b) { return product(a, b); }

// Four blocks at a time: (((acc + X1) h + X2) h + X3) h + X4) h = (acc + X1) h^4 + X2 h^3 + X3 h^2 + X4 h, so
// the four products are independent and share one reduction; the result is the same as block by block.
[[gnu::target("pclmul")]] void gf256_hash_blocks_clmul(Gf256& accumulator, const Gf256& h, const std::uint8_t* data,
                                                        std::size_t blocks) {
  Gf256 acc = accumulator;
  Gf256 x[4];
  Gf256 powers[4];  // h^4, h^3, h^2, h
  std::size_t n = 0;
  if (blocks >= aggregate_from) {
    powers[3] = h;
    for (int i = 2; i >= 0; --i) powers[i] = gf256_reduce(product(powers[i + 1], h));
    for (; n + 4 <= blocks; n += 4, data += 128) {
      for (int i = 0; i < 4; ++i) x[i] = load_block(data + 32 * i);
      for (int i = 0; i < 4; ++i) x[0].w[i] ^= acc.w[i];
      __m128i r[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
      for (int i = 0; i < 4; ++i) add_product(x[i], powers[i], r);
      acc = gf256_reduce(to_gf512(r));
    }
  }
  for (; n < blocks; ++n, data += 32) {
    x[0] = load_block(data);
    for (int i = 0; i < 4; ++i) x[0].w[i] ^= acc.w[i];
    acc = gf256_reduce(product(x[0], h));
  }
  accumulator = acc;
  secure_wipe(&acc, sizeof acc);
  secure_wipe(x, sizeof x);
  secure_wipe(powers, sizeof powers);
}

}  // namespace brosk
