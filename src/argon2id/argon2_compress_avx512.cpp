// G with AVX-512: one register holds the same four words of two rows (or of two columns), so a round
// covers two of the sixteen-word groups at once; lane rotations within each 256-bit half reach the
// diagonals, and the rotations of the mix are single instructions.
#include "argon2id/argon2_block.hpp"

#include "platform/system_info.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// GCC 12's AVX-512 headers seed "undefined" registers with a self-initialisation that -Wuninitialized
// reports at every use of those intrinsics; the value is never read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#define BROSK_AVX512 __attribute__((target("avx512f")))
#define BROSK_AVX512_INLINE __attribute__((target("avx512f"), always_inline)) inline

namespace brosk {
namespace {

BROSK_AVX512_INLINE __m512i blamka(__m512i x, __m512i y) {
  const __m512i lo = _mm512_mul_epu32(x, y);
  return _mm512_add_epi64(_mm512_add_epi64(x, y), _mm512_add_epi64(lo, lo));
}

BROSK_AVX512_INLINE void mix(__m512i& a, __m512i& b, __m512i& c, __m512i& d) {
  a = blamka(a, b);
  d = _mm512_ror_epi64(_mm512_xor_si512(d, a), 32);
  c = blamka(c, d);
  b = _mm512_ror_epi64(_mm512_xor_si512(b, c), 24);
  a = blamka(a, b);
  d = _mm512_ror_epi64(_mm512_xor_si512(d, a), 16);
  c = blamka(c, d);
  b = _mm512_ror_epi64(_mm512_xor_si512(b, c), 63);
}

// Each 256-bit half of a, b, c, d is words 0..3, 4..7, 8..11, 12..15 of one sixteen-word group.
BROSK_AVX512_INLINE void round(__m512i& a, __m512i& b, __m512i& c, __m512i& d) {
  mix(a, b, c, d);
  b = _mm512_permutex_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
  c = _mm512_permutex_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm512_permutex_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
  mix(a, b, c, d);
  b = _mm512_permutex_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
  c = _mm512_permutex_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm512_permutex_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

BROSK_AVX512_INLINE __m512i join(const __m256i* lo, const __m256i* hi) {
  return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_load_si256(lo)), _mm256_load_si256(hi), 1);
}

BROSK_AVX512_INLINE void split(__m512i v, __m256i* lo, __m256i* hi) {
  _mm256_store_si256(lo, _mm512_castsi512_si256(v));
  _mm256_store_si256(hi, _mm512_extracti64x4_epi64(v, 1));
}

// Swaps the middle two 128-bit lanes: turns (words 0..3 of row k, of row k+1) into (words 0,1 of row
// k and k+1 for one column, words 2,3 of both for the next) and back.
BROSK_AVX512_INLINE __m512i swap_middle(__m512i v) { return _mm512_shuffle_i64x2(v, v, _MM_SHUFFLE(3, 1, 2, 0)); }

BROSK_AVX512 void compress_avx512(const Argon2Block& x, const Argon2Block& y, Argon2Block& out, bool xor_old,
                                  Argon2Block* scratch) {
  auto* xs = reinterpret_cast<const __m512i*>(x.v);
  auto* ys = reinterpret_cast<const __m512i*>(y.v);
  auto* r = reinterpret_cast<__m512i*>(scratch[0].v);
  auto* q = reinterpret_cast<__m256i*>(scratch[1].v);
  for (int k = 0; k < 16; ++k) _mm512_store_si512(r + k, _mm512_xor_si512(_mm512_load_si512(xs + k), _mm512_load_si512(ys + k)));
  const auto* rr = reinterpret_cast<const __m256i*>(scratch[0].v);
  // Rows 2p and 2p+1; register i of a row holds words 4i..4i+3.
  for (int p = 0; p < 4; ++p) {
    const __m256i* row0 = rr + 8 * p;
    const __m256i* row1 = row0 + 4;
    __m512i a = join(row0, row1), b = join(row0 + 1, row1 + 1), c = join(row0 + 2, row1 + 2),
            d = join(row0 + 3, row1 + 3);
    round(a, b, c, d);
    __m256i* out0 = q + 8 * p;
    __m256i* out1 = out0 + 4;
    split(a, out0, out1);
    split(b, out0 + 1, out1 + 1);
    split(c, out0 + 2, out1 + 2);
    split(d, out0 + 3, out1 + 3);
  }
  // Columns 2j and 2j+1 are register j of every row.
  for (int j = 0; j < 4; ++j) {
    __m512i a = swap_middle(join(q + j, q + 4 + j));
    __m512i b = swap_middle(join(q + 8 + j, q + 12 + j));
    __m512i c = swap_middle(join(q + 16 + j, q + 20 + j));
    __m512i d = swap_middle(join(q + 24 + j, q + 28 + j));
    round(a, b, c, d);
    split(swap_middle(a), q + j, q + 4 + j);
    split(swap_middle(b), q + 8 + j, q + 12 + j);
    split(swap_middle(c), q + 16 + j, q + 20 + j);
    split(swap_middle(d), q + 24 + j, q + 28 + j);
  }
  auto* o = reinterpret_cast<__m512i*>(out.v);
  const auto* qq = reinterpret_cast<const __m512i*>(scratch[1].v);
  for (int k = 0; k < 16; ++k) {
    __m512i v = _mm512_xor_si512(_mm512_load_si512(qq + k), _mm512_load_si512(r + k));
    if (xor_old) v = _mm512_xor_si512(v, _mm512_load_si512(o + k));
    _mm512_store_si512(o + k, v);
  }
}

}  // namespace

Argon2CompressFn argon2_compress_avx512_if_supported() { return cpu_has_avx512f() ? compress_avx512 : nullptr; }

}  // namespace brosk

#pragma GCC diagnostic pop

#else

namespace brosk {
Argon2CompressFn argon2_compress_avx512_if_supported() { return nullptr; }
}  // namespace brosk

#endif
