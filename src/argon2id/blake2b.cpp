/*
 * Computes unkeyed BLAKE2b digests of 1 to 64 bytes. Input gathers in a 128-byte buffer that
 * update passes to blake2b_compress whenever it is full and more bytes follow; finish pads what is
 * left and compresses it with the final flag. The chaining state and the byte counter travel
 * between these calls in Blake2bState. A hasher gives one digest: finish wipes its state, so
 * nothing may be added afterwards.
 */
#include "argon2id/blake2b.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bytes.hpp"
#include "core/wipe.hpp"

namespace brosk {
namespace {

constexpr std::array<std::uint64_t, 8> iv = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

// One row per round, giving the order in which the 16 message words are used. Rows 10 and 11
// repeat rows 0 and 1.
constexpr std::uint8_t sigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

void mix(std::uint64_t* v, int a, int b, int c, int d, std::uint64_t x, std::uint64_t y) {
  v[a] = v[a] + v[b] + x;
  v[d] = std::rotr(v[d] ^ v[a], 32);
  v[c] = v[c] + v[d];
  v[b] = std::rotr(v[b] ^ v[c], 24);
  v[a] = v[a] + v[b] + y;
  v[d] = std::rotr(v[d] ^ v[a], 16);
  v[c] = v[c] + v[d];
  v[b] = std::rotr(v[b] ^ v[c], 63);
}

// The counter is 128 bits in two words. An unsigned sum smaller than what was added has wrapped:
// 2^64 - 64 plus 128 leaves 64, so the high word goes up by one.
void add_count(Blake2bState& state, std::uint64_t n) {
  state.counter[0] += n;
  if (state.counter[0] < n) ++state.counter[1];
}

[[noreturn]] void bad_length() {
  std::fputs("довжина BLAKE2b 1…64\n", stderr);
  std::abort();
}

}  // namespace

// Reads 128 bytes from block. The caller must have counted this block's bytes already, since the
// counter is mixed in here.
void blake2b_compress(Blake2bState& state, const std::uint8_t* block, bool last) {
  std::uint64_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = load_le64(block + 8 * i);
  std::uint64_t v[16];
  for (int i = 0; i < 8; ++i) {
    v[i] = state.h[i];
    v[i + 8] = iv[i];
  }
  v[12] ^= state.counter[0];
  v[13] ^= state.counter[1];
  // Inverting this word separates the last block from the same bytes in the middle of a message.
  if (last) v[14] = ~v[14];
  for (const auto& s : sigma) {
    mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
    mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
    mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
    mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
    // The first four calls mix the columns of the 4 by 4 state, these four its diagonals.
    mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
    mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
    mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
    mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  for (int i = 0; i < 8; ++i) state.h[i] ^= v[i] ^ v[i + 8];
  secure_wipe(m, sizeof m);
  secure_wipe(v, sizeof v);
}

Blake2b::Blake2b(std::size_t out_length) : out_length_(out_length) {
  // The length becomes part of the starting state, so a 32-byte digest is not the beginning of the
  // 64-byte one.
  if (out_length == 0 || out_length > 64) bad_length();
  state_.h = iv;
  // Parameter block word 0: digest length, key length 0, fanout 1, depth 1.
  state_.h[0] ^= 0x01010000ULL | out_length;
}

Blake2b::~Blake2b() {
  secure_wipe(&state_, sizeof state_);
  secure_wipe(buffer_, sizeof buffer_);
}

// With 130 bytes, 128 fill the buffer, are compressed because 2 remain, and those 2 stay buffered.
// With exactly 128, nothing is compressed until finish.
void Blake2b::update(ByteView bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // A full buffer is compressed only once more input arrives, so the last block gets the final flag.
    if (filled_ == sizeof buffer_) {
      add_count(state_, sizeof buffer_);
      blake2b_compress(state_, buffer_, false);
      filled_ = 0;
    }
    const std::size_t take = std::min(left, sizeof buffer_ - filled_);
    std::memcpy(buffer_ + filled_, p, take);
    filled_ += take;
    p += take;
    left -= take;
  }
}

void Blake2b::finish(std::span<std::uint8_t> out) {
  if (out.size() != out_length_) bad_length();
  // Counts only real input, not the zero padding added next. An empty message is therefore one
  // zero block with a count of 0.
  add_count(state_, filled_);
  std::memset(buffer_ + filled_, 0, sizeof buffer_ - filled_);
  blake2b_compress(state_, buffer_, true);
  std::uint8_t digest[64];
  for (int i = 0; i < 8; ++i) {
    std::uint64_t w = state_.h[i];
    if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
    std::memcpy(digest + 8 * i, &w, 8);
  }
  // The digest is built in full and cut to the requested length.
  std::memcpy(out.data(), digest, out.size());
  secure_wipe(digest, sizeof digest);
  secure_wipe(&state_, sizeof state_);
  secure_wipe(buffer_, sizeof buffer_);
  filled_ = 0;
}

// Parts are joined with no separator, so a caller that needs their boundaries to count must hash
// the lengths too, as derive_h0 does.
void blake2b_hash(std::span<std::uint8_t> out, std::initializer_list<ByteView> parts) {
  Blake2b hasher(out.size());
  for (ByteView part : parts) hasher.update(part);
  hasher.finish(out);
}

}  // namespace brosk
