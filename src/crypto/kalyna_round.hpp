// The Kalyna round function on four 64-bit columns, inlined into the block and counter-mode loops.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/bytes.hpp"
#include "crypto/kalyna_tables.hpp"

namespace brosk::kalyna_detail {

// Output column c = XOR over rows k of T_k[row k of input column (c - k/2) mod 4]: SubBytes, ShiftRows and
// MixColumns at once. Written per input column: its rows 0-1 go to the same output column, rows 2-3 to the
// next, 4-5 to the one after and 6-7 to the last, and peeling two bytes per shift keeps the byte
// extraction to a few instructions.
[[gnu::always_inline]] inline void spread_column(std::uint64_t column, std::uint64_t& o0, std::uint64_t& o1,
                                                 std::uint64_t& o2, std::uint64_t& o3) {
  const auto& t = kalyna_t_tables;
  o0 ^= t[0][column & 0xFF] ^ t[1][(column >> 8) & 0xFF];
  column >>= 16;
  o1 ^= t[2][column & 0xFF] ^ t[3][(column >> 8) & 0xFF];
  column >>= 16;
  o2 ^= t[4][column & 0xFF] ^ t[5][(column >> 8) & 0xFF];
  column >>= 16;
  o3 ^= t[6][column & 0xFF] ^ t[7][column >> 8];
}

// A block state as four columns held in named variables, so that it stays in registers whatever the
// optimisation level.
struct State {
  std::uint64_t c0, c1, c2, c3;
};

// R(s) ^ key.
[[gnu::always_inline]] inline State round_xor(const State& s, const std::uint64_t key[4]) {
  State o{key[0], key[1], key[2], key[3]};
  spread_column(s.c0, o.c0, o.c1, o.c2, o.c3);
  spread_column(s.c1, o.c1, o.c2, o.c3, o.c0);
  spread_column(s.c2, o.c2, o.c3, o.c0, o.c1);
  spread_column(s.c3, o.c3, o.c0, o.c1, o.c2);
  return o;
}

// out = R(in) ^ key (pass a zero key for R alone).
[[gnu::always_inline]] inline void round_xor(const std::uint64_t in[4], const std::uint64_t key[4],
                                             std::uint64_t out[4]) {
  std::uint64_t o0 = key[0], o1 = key[1], o2 = key[2], o3 = key[3];
  spread_column(in[0], o0, o1, o2, o3);
  spread_column(in[1], o1, o2, o3, o0);
  spread_column(in[2], o2, o3, o0, o1);
  spread_column(in[3], o3, o0, o1, o2);
  out[0] = o0;
  out[1] = o1;
  out[2] = o2;
  out[3] = o3;
}

[[gnu::always_inline]] inline void round(const std::uint64_t in[4], std::uint64_t out[4]) {
  static constexpr std::uint64_t zero[4] = {};
  round_xor(in, zero, out);
}

}  // namespace brosk::kalyna_detail
