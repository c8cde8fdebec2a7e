// Canonical prefix codes read most significant bit first, with code lengths of at most 16 bits: the
// codes of the LZH family (ARJ and LZH static Huffman blocks) are assigned in order of length, then of
// symbol, so the lengths alone define the code.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codecs/msb_bit_input.hpp"

namespace brosk {

// A decoding table: a first level of root_bits, then second-level tables for longer codes. Not safe for
// concurrent use while it is being built; decoding only reads it.
class PrefixCode {
 public:
  static constexpr unsigned max_length = 16;

  explicit PrefixCode(unsigned root_bits) : root_bits_(root_bits) {}

  // Builds the code of lengths (0: the symbol has no code). False, leaving no usable code, when a
  // length exceeds 16 or the lengths claim more codes than there are; a code that leaves some bit
  // patterns unused is accepted, and decoding such a pattern fails.
  bool build(std::span<const std::uint8_t> lengths);
  // Every input decodes to symbol, consuming no bits (a block with one symbol in use).
  void set_single(std::uint16_t symbol);

  // The next symbol, its bits consumed; -1 (nothing consumed) for a pattern no symbol has. The input
  // must hold at least 16 readable bits.
  int decode(MsbBitInput& in) const {
    const std::uint32_t window = in.peek16();
    std::uint32_t e = table_[window >> (16 - root_bits_)];
    if (e & link_flag) {
      const unsigned sub_bits = e & length_mask;
      e = table_[(e >> 16) + ((window >> (16 - root_bits_ - sub_bits)) & ((1u << sub_bits) - 1))];
    }
    if (!(e & valid_flag)) return -1;
    in.skip(e & length_mask);
    return static_cast<int>(e >> 16);
  }

 private:
  static constexpr std::uint32_t length_mask = 0x1F;
  static constexpr std::uint32_t valid_flag = 0x20;
  static constexpr std::uint32_t link_flag = 0x40;

  unsigned root_bits_;
  // Entries: symbol (or a second-level table's offset) in the top 16 bits, then the flags and the code
  // length (or a second-level table's index bits).
  std::vector<std::uint32_t> table_;
};

}  // namespace brosk
