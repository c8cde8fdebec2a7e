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

[[gnu::target("pclmul"), gnu::always_inline]] inline Gf512 product(const Gf256& a, const Gf256& b) {
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.w));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.w + 2));
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.w));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.w + 2));
  __m128i l0, h0, l1, h1, m0l, m0h, m1l, m1h;
  mul128(a0, b0, l0, h0);
  mul128(a1, b1, l1, h1);
  mul128(a0, b1, m0l, m0h);
  mul128(a1, b0, m1l, m1h);
  const __m128i ml = _mm_xor_si128(m0l, m1l);
  const __m128i mh = _mm_xor_si128(m0h, m1h);
  Gf512 p;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p.w), l0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p.w + 2), _mm_xor_si128(h0, ml));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p.w + 4), _mm_xor_si128(l1, mh));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p.w + 6), h1);
  return p;
}

}  // namespace

[[gnu::target("pclmul")]] Gf512 gf256_mul_clmul(const Gf256& a, const Gf256& b) { return product(a, b); }

[[gnu::target("pclmul")]] void gf256_hash_blocks_clmul(Gf256& accumulator, const Gf256& h, const std::uint8_t* data,
                                                        std::size_t blocks) {
  Gf256 acc = accumulator;
  Gf256 x;
  for (std::size_t n = 0; n < blocks; ++n, data += 32) {
    std::memcpy(x.w, data, 32);
    for (int i = 0; i < 4; ++i) x.w[i] ^= acc.w[i];
    acc = gf256_reduce(product(x, h));
  }
  accumulator = acc;
  secure_wipe(&acc, sizeof acc);
  secure_wipe(&x, sizeof x);
}

}  // namespace brosk
