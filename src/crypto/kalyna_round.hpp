// The Kalyna round function on four 64-bit columns, inlined into the block and counter-mode loops.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "crypto/kalyna_tables.hpp"

namespace brosk::kalyna_detail {

static_assert(std::endian::native == std::endian::little, "blocks are read as little-endian words");

inline std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline void store_le64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

inline unsigned row(std::uint64_t column, unsigned r) { return static_cast<std::uint8_t>(column >> (8 * r)); }

// Output column c = XOR over rows k of T_k[row k of input column (c - k/2) mod 4]: SubBytes, ShiftRows and
// MixColumns at once.
[[gnu::always_inline]] inline std::uint64_t round_column(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                                         std::uint64_t d) {
  const auto& t = kalyna_t_tables;
  return t[0][row(a, 0)] ^ t[1][row(a, 1)] ^ t[2][row(b, 2)] ^ t[3][row(b, 3)] ^ t[4][row(c, 4)] ^
         t[5][row(c, 5)] ^ t[6][row(d, 6)] ^ t[7][row(d, 7)];
}

[[gnu::always_inline]] inline void round(const std::uint64_t in[4], std::uint64_t out[4]) {
  const std::uint64_t s0 = in[0], s1 = in[1], s2 = in[2], s3 = in[3];
  out[0] = round_column(s0, s3, s2, s1);
  out[1] = round_column(s1, s0, s3, s2);
  out[2] = round_column(s2, s1, s0, s3);
  out[3] = round_column(s3, s2, s1, s0);
}

}  // namespace brosk::kalyna_detail
