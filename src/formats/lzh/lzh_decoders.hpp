// The decoders of the older LZH methods: -lh1- (LZ77 with an adaptive Huffman code of literals and
// lengths), and LArc's -lzs- and -lz5- (LZSS addressing a ring by absolute position). The static
// Huffman methods (-lh4- to -lh7-, -lhx-) use the codec layer's block decoder.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codecs/lz_output.hpp"
#include "codecs/msb_bit_input.hpp"
#include "core/io.hpp"

namespace brosk::lzh {

// Each reads packed_size bytes of `packed` at most and yields unpacked_size bytes. Errors: the
// source's own unchanged; UnexpectedEof when `packed` ends early; InvalidData when the data end before
// the entry is complete. Not safe for concurrent use.

class Lh1Decoder final : public Reader {
 public:
  Lh1Decoder(Reader& packed, std::uint64_t packed_size, std::uint64_t unpacked_size);
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  static constexpr unsigned codes = 314;            // 256 literals, copy lengths 3 to 60
  static constexpr unsigned nodes = 2 * codes - 1;  // the tree, its root last
  static constexpr unsigned root = nodes - 1;

  void update(unsigned code);
  void rebuild();

  MsbBitInput in_;
  LzOutput out_;
  // freq is sorted ascending; son[n] is a leaf (code + nodes) or the first of two children; parent
  // holds the parents of the nodes, then those of the leaves.
  std::array<std::uint16_t, nodes + 1> freq_{};
  std::array<std::uint16_t, nodes> son_{};
  std::array<std::uint16_t, nodes + codes> parent_{};
};

// -lzs-: a flag bit, then a literal byte or an 11-bit ring position and a 4-bit length (2 to 17).
class LzsDecoder final : public Reader {
 public:
  LzsDecoder(Reader& packed, std::uint64_t packed_size, std::uint64_t unpacked_size);
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  MsbBitInput in_;
  LzOutput out_;
  std::uint32_t ring_pos_;
};

// -lz5-: a flag byte for eight commands, each a literal byte or two bytes of a 12-bit ring position and
// a 4-bit length (3 to 18), over a ring that starts with a fixed pattern.
class Lz5Decoder final : public Reader {
 public:
  Lz5Decoder(Reader& packed, std::uint64_t packed_size, std::uint64_t unpacked_size);
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  MsbBitInput in_;
  LzOutput out_;
  std::uint32_t ring_pos_;
  unsigned flags_ = 0;
  unsigned flags_left_ = 0;
};

}  // namespace brosk::lzh
