/*
 * Provides the two building blocks of Argon2: the compression of two 1 KiB blocks into one, and
 * the variable-length hash H' built on BLAKE2b. The one-shot compress functions go through a
 * function pointer chosen on first use, with the portable version as the fallback. Intermediate
 * blocks and chained digests are wiped after use, as they derive from the password.
 */
#include "argon2id/argon2_block.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/bytes.hpp"
#include "core/wipe.hpp"

namespace brosk {
namespace {

// Adds twice the product of the low 32-bit halves to the sum, modulo 2^64: x = 3 and y = 5 give 3
// + 5 + 2 * 15 = 38.
inline std::uint64_t blamka(std::uint64_t x, std::uint64_t y) {
  const std::uint64_t lo = (x & 0xFFFFFFFFULL) * (y & 0xFFFFFFFFULL);
  return x + y + 2 * lo;
}

inline void mix(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d) {
  a = blamka(a, b);
  d = std::rotr(d ^ a, 32);
  c = blamka(c, d);
  b = std::rotr(b ^ c, 24);
  a = blamka(a, b);
  d = std::rotr(d ^ a, 16);
  c = blamka(c, d);
  b = std::rotr(b ^ c, 63);
}

// The BLAKE2b round without message over sixteen words given by their positions in the block.
inline void permute(std::uint64_t* w, const int (&i)[16]) {
  mix(w[i[0]], w[i[4]], w[i[8]], w[i[12]]);
  mix(w[i[1]], w[i[5]], w[i[9]], w[i[13]]);
  mix(w[i[2]], w[i[6]], w[i[10]], w[i[14]]);
  mix(w[i[3]], w[i[7]], w[i[11]], w[i[15]]);
  // The diagonals need the results of the four column mixes above; within each group of four the
  // calls touch separate words.
  mix(w[i[0]], w[i[5]], w[i[10]], w[i[15]]);
  mix(w[i[1]], w[i[6]], w[i[11]], w[i[12]]);
  mix(w[i[2]], w[i[7]], w[i[8]], w[i[13]]);
  mix(w[i[3]], w[i[4]], w[i[9]], w[i[14]]);
}

Argon2CompressFn choose_compress() {
  if (Argon2CompressFn fastest = argon2_compress_avx512_if_supported()) return fastest;
  if (Argon2CompressFn fast = argon2_compress_avx2_if_supported()) return fast;
  return argon2_compress_portable;
}

void compress_once(const Argon2Block& x, const Argon2Block& y, Argon2Block& out, bool xor_old) {
  Argon2Block scratch[2];
  argon2_compress_impl()(x, y, out, xor_old, scratch);
  secure_wipe(scratch, sizeof scratch);
}

}  // namespace

void argon2_compress_portable(const Argon2Block& x, const Argon2Block& y, Argon2Block& out, bool xor_old,
                              Argon2Block* scratch) {
  Argon2Block& r = scratch[0];
  Argon2Block& q = scratch[1];
  // r keeps x ^ y for the final XOR while q is permuted. Nothing reads x or y after this loop, so
  // here `out` may be one of them.
  for (int k = 0; k < 128; ++k) r.v[k] = q.v[k] = x.v[k] ^ y.v[k];
  for (int row = 0; row < 8; ++row) {
    const int b = 16 * row;
    const int idx[16] = {b,      b + 1,  b + 2,  b + 3,  b + 4,  b + 5,  b + 6,  b + 7,
                         b + 8,  b + 9,  b + 10, b + 11, b + 12, b + 13, b + 14, b + 15};
    permute(q.v, idx);
  }
  // Columns are two words wide and work on the finished rows: col = 1 takes words 2, 3, 18, 19 and
  // so on up to 114, 115.
  for (int col = 0; col < 8; ++col) {
    const int b = 2 * col;
    const int idx[16] = {b,      b + 1,  b + 16, b + 17, b + 32, b + 33,  b + 48,  b + 49,
                         b + 64, b + 65, b + 80, b + 81, b + 96, b + 97, b + 112, b + 113};
    permute(q.v, idx);
  }
  if (xor_old) {
    for (int k = 0; k < 128; ++k) out.v[k] ^= q.v[k] ^ r.v[k];
  } else {
    for (int k = 0; k < 128; ++k) out.v[k] = q.v[k] ^ r.v[k];
  }
}

void argon2_compress(const Argon2Block& x, const Argon2Block& y, Argon2Block& out) {
  compress_once(x, y, out, false);
}

void argon2_compress_xor(const Argon2Block& x, const Argon2Block& y, Argon2Block& out) {
  compress_once(x, y, out, true);
}

Argon2CompressFn argon2_compress_impl() {
  // The static is initialised once, even with several threads calling, so the processor is not
  // examined again.
  static const Argon2CompressFn chosen = choose_compress();
  return chosen;
}

void argon2_hprime(std::span<std::uint8_t> out, std::initializer_list<ByteView> parts) {
  const auto length = static_cast<std::uint32_t>(out.size());
  std::uint8_t prefix[4];
  // The output length is hashed first, so outputs of different lengths are unrelated and not
  // prefixes of each other.
  store_le32(prefix, length);
  if (length <= 64) {
    Blake2b hasher(length);
    hasher.update(prefix);
    for (ByteView part : parts) hasher.update(part);
    hasher.finish(out);
    return;
  }
  // r = ceil(length / 32) - 2 hashes of 64 bytes, each giving its first half, then one of the rest.
  const std::uint32_t r = (length + 31) / 32 - 2;
  std::uint8_t v[64];
  {
    Blake2b hasher(64);
    hasher.update(prefix);
    for (ByteView part : parts) hasher.update(part);
    hasher.finish(v);
  }
  std::uint8_t* dst = out.data();
  std::memcpy(dst, v, 32);
  dst += 32;
  for (std::uint32_t i = 1; i < r; ++i) {
    std::uint8_t next[64];
    blake2b_hash(next, {ByteView(v, 64)});
    std::memcpy(v, next, 64);
    secure_wipe(next, sizeof next);
    std::memcpy(dst, v, 32);
    dst += 32;
  }
  // Between 33 and 64 bytes remain: length 100 gives r = 2, so 64 bytes are written and 36 are
  // left; length 1024 gives r = 30 and leaves 64.
  const std::size_t rest = length - 32 * static_cast<std::size_t>(r);
  blake2b_hash(std::span<std::uint8_t>(dst, rest), {ByteView(v, 64)});
  secure_wipe(v, sizeof v);
}

}  // namespace brosk
