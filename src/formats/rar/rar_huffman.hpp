// Canonical Huffman decoding as every RAR generation from 2.0 on codes its symbols: codes assigned in
// order of length, then of symbol, read most significant bit first, at most 15 bits long.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "formats/rar/rar_bits.hpp"

namespace brosk::rar {

class HuffmanTable {
 public:
  static constexpr unsigned max_bits = 15;
  static constexpr unsigned max_symbols = 512;
  static constexpr unsigned quick_bits = 10;

  // Builds the table from one code length (0 = unused, 1..15) per symbol; lengths.size() <= max_symbols.
  // Incomplete or over-full length sets still give a table that decodes every bit pattern to some
  // symbol, so that damaged input can only give wrong output, never a wrong memory access.
  void build(std::span<const std::uint8_t> lengths);

  unsigned decode(BitInput& in) const {
    const std::uint32_t field = in.peek16();
    if (field < limit_[quick_bits]) {
      const std::uint32_t q = quick_[field >> (16 - quick_bits)];
      in.skip(q & 0xF);
      return q >> 4;
    }
    return decode_slow(in, field);
  }

 private:
  unsigned decode_slow(BitInput& in, std::uint32_t field) const;

  std::array<std::uint32_t, max_bits + 1> limit_{};      // left-aligned upper code bound per length
  std::array<std::uint32_t, max_bits + 1> first_{};      // index in symbols_ of the first code per length
  std::array<std::uint16_t, max_symbols> symbols_{};     // symbols sorted by code
  std::array<std::uint16_t, 1u << quick_bits> quick_{};  // symbol << 4 | length
  unsigned count_ = 0;
};

}  // namespace brosk::rar
