// G with AVX2: one row of sixteen words is four registers, so a BLAKE2b round is four lane-wise mixes,
// a rotation of lanes to reach the diagonals, four more mixes and the rotation back. Two columns are
// gathered into that shape with 128-bit lane swaps.
#include "argon2id/argon2_block.hpp"

#include "platform/system_info.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// The target attribute turns AVX2 on for single functions, so the rest of the program can be built
// for a plain processor. Code marked with it must be reached only after the processor test in
// argon2_compress_avx2_if_supported.
#define BROSK_AVX2 __attribute__((target("avx2")))
#define BROSK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace brosk {
namespace {

// Adds x, y and twice the product of their low 32-bit halves, modulo 2^64 in each lane. There is
// no multiply-and-double instruction, so the product is added to itself: 3 and 5 give 3 + 5 + 2 *
// 15 = 38.
BROSK_AVX2_INLINE __m256i blamka(__m256i x, __m256i y) {
  const __m256i lo = _mm256_mul_epu32(x, y);
  return _mm256_add_epi64(_mm256_add_epi64(x, y), _mm256_add_epi64(lo, lo));
}

// Rotating a 64-bit word by 32 is the same as swapping its two halves.
BROSK_AVX2_INLINE __m256i rotr32(__m256i x) { return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)); }

// A rotation by whole bytes is a byte shuffle: result byte 0 takes byte 3 of the same
// little-endian word, and so on round. The shuffle works within 128-bit halves, which is why the
// 16 indices are written twice.
BROSK_AVX2_INLINE __m256i rotr24(__m256i x) {
  const __m256i mask = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10,  //
                                        3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
  return _mm256_shuffle_epi8(x, mask);
}

BROSK_AVX2_INLINE __m256i rotr16(__m256i x) {
  const __m256i mask = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9,  //
                                        2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
  return _mm256_shuffle_epi8(x, mask);
}

// Rotating right by 63 is rotating left by 1: x + x shifts left and the shift by 63 brings the top
// bit back to bit 0. The two parts share no bits, so XOR joins them: 0x8000000000000001 gives 1
// xor 2 = 3.
BROSK_AVX2_INLINE __m256i rotr63(__m256i x) { return _mm256_xor_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x)); }

// Four independent quarter-rounds, one per lane. Every step uses the result of the one before, so
// their order is fixed.
BROSK_AVX2_INLINE void mix(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
  a = blamka(a, b);
  d = rotr32(_mm256_xor_si256(d, a));
  c = blamka(c, d);
  b = rotr24(_mm256_xor_si256(b, c));
  a = blamka(a, b);
  d = rotr16(_mm256_xor_si256(d, a));
  c = blamka(c, d);
  b = rotr63(_mm256_xor_si256(b, c));
}

// a = words 0..3, b = 4..7, c = 8..11, d = 12..15 of the sixteen the round works on.
BROSK_AVX2_INLINE void round(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
  mix(a, b, c, d);
  // Lines the diagonals up as lanes: b becomes words 5, 6, 7, 4, c becomes 10, 11, 8, 9 and d
  // becomes 15, 12, 13, 14, so lane 0 now mixes words 0, 5, 10, 15.
  b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
  c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
  mix(a, b, c, d);
  // Undoes the rotation with the shuffles of b and d exchanged; the one of c moves by two lanes
  // and is its own inverse.
  b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
  c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

// `out` is first touched in the closing loop, after x and y have been read in full, which is what
// allows it to alias them. The scratch blocks must not overlap any of the three. The aligned loads
// rely on the 64-byte alignment of Argon2Block.
BROSK_AVX2 void compress_avx2(const Argon2Block& x, const Argon2Block& y, Argon2Block& out, bool xor_old,
                              Argon2Block* scratch) {
  auto* xs = reinterpret_cast<const __m256i*>(x.v);
  auto* ys = reinterpret_cast<const __m256i*>(y.v);
  auto* r = reinterpret_cast<__m256i*>(scratch[0].v);
  auto* q = reinterpret_cast<__m256i*>(scratch[1].v);
  for (int row = 0; row < 8; ++row) {
    __m256i a = _mm256_xor_si256(_mm256_load_si256(xs + 4 * row), _mm256_load_si256(ys + 4 * row));
    __m256i b = _mm256_xor_si256(_mm256_load_si256(xs + 4 * row + 1), _mm256_load_si256(ys + 4 * row + 1));
    __m256i c = _mm256_xor_si256(_mm256_load_si256(xs + 4 * row + 2), _mm256_load_si256(ys + 4 * row + 2));
    __m256i d = _mm256_xor_si256(_mm256_load_si256(xs + 4 * row + 3), _mm256_load_si256(ys + 4 * row + 3));
    // X xor Y is kept in r before the round overwrites the registers, because the final step needs
    // it again.
    _mm256_store_si256(r + 4 * row, a);
    _mm256_store_si256(r + 4 * row + 1, b);
    _mm256_store_si256(r + 4 * row + 2, c);
    _mm256_store_si256(r + 4 * row + 3, d);
    round(a, b, c, d);
    _mm256_store_si256(q + 4 * row, a);
    _mm256_store_si256(q + 4 * row + 1, b);
    _mm256_store_si256(q + 4 * row + 2, c);
    _mm256_store_si256(q + 4 * row + 3, d);
  }
  // Columns 2j and 2j+1 hold words 4j..4j+3 of every row: register j of each row.
  for (int j = 0; j < 4; ++j) {
    __m256i w[8];
    for (int k = 0; k < 8; ++k) w[k] = _mm256_load_si256(q + 4 * k + j);
    // Selector 0x20 joins the low halves and 0x31 the high halves. For j = 0, a0 holds block words
    // 0, 1, 16, 17 and a1 holds 2, 3, 18, 19, the first four inputs of two neighbouring column
    // rounds.
    __m256i a0 = _mm256_permute2x128_si256(w[0], w[1], 0x20), a1 = _mm256_permute2x128_si256(w[0], w[1], 0x31);
    __m256i b0 = _mm256_permute2x128_si256(w[2], w[3], 0x20), b1 = _mm256_permute2x128_si256(w[2], w[3], 0x31);
    __m256i c0 = _mm256_permute2x128_si256(w[4], w[5], 0x20), c1 = _mm256_permute2x128_si256(w[4], w[5], 0x31);
    __m256i d0 = _mm256_permute2x128_si256(w[6], w[7], 0x20), d1 = _mm256_permute2x128_si256(w[6], w[7], 0x31);
    round(a0, b0, c0, d0);
    round(a1, b1, c1, d1);
    // The same two selectors applied to the pair restore the row layout, so the words go back to
    // the places they came from.
    w[0] = _mm256_permute2x128_si256(a0, a1, 0x20), w[1] = _mm256_permute2x128_si256(a0, a1, 0x31);
    w[2] = _mm256_permute2x128_si256(b0, b1, 0x20), w[3] = _mm256_permute2x128_si256(b0, b1, 0x31);
    w[4] = _mm256_permute2x128_si256(c0, c1, 0x20), w[5] = _mm256_permute2x128_si256(c0, c1, 0x31);
    w[6] = _mm256_permute2x128_si256(d0, d1, 0x20), w[7] = _mm256_permute2x128_si256(d0, d1, 0x31);
    for (int k = 0; k < 8; ++k) _mm256_store_si256(q + 4 * k + j, w[k]);
  }
  auto* o = reinterpret_cast<__m256i*>(out.v);
  if (xor_old) {
    for (int k = 0; k < 32; ++k) {
      const __m256i v = _mm256_xor_si256(_mm256_load_si256(q + k), _mm256_load_si256(r + k));
      _mm256_store_si256(o + k, _mm256_xor_si256(_mm256_load_si256(o + k), v));
    }
  } else {
    // The old content of `out` is not read here, so the block may still be uninitialised.
    for (int k = 0; k < 32; ++k) _mm256_store_si256(o + k, _mm256_xor_si256(_mm256_load_si256(q + k), _mm256_load_si256(r + k)));
  }
}

}  // namespace

Argon2CompressFn argon2_compress_avx2_if_supported() { return cpu_has_avx2() ? compress_avx2 : nullptr; }

}  // namespace brosk

#else

namespace brosk {
Argon2CompressFn argon2_compress_avx2_if_supported() { return nullptr; }
}  // namespace brosk

#endif
