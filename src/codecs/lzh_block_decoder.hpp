// The LZ77 decoder with static Huffman blocks shared by ARJ (methods 1 to 3) and LZH (-lh4- to -lh7-,
// -lhx-): each block carries its own code for the lengths of the main code, the main code (256
// literals and 254 copy lengths of 3 to 256) and the code of the copy distances' bit counts.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/lz_output.hpp"
#include "codecs/msb_bit_input.hpp"
#include "codecs/prefix_code.hpp"
#include "core/io.hpp"

namespace brosk {

// What differs between the formats that use the decoder.
struct LzhBlockFormat {
  // Distance codes: 0 and 1 stand for themselves, code n for an n-1 bit number after a leading one;
  // the highest code is distance_codes - 1 (the dictionary's bits plus one).
  unsigned distance_codes;
  // Bits of the count of distance code lengths in a block header.
  unsigned distance_count_bits;
  // The history before the first byte.
  std::uint8_t fill;
};

// A reader of the unpacked_size bytes that packed_size bytes of `packed` decode to; `packed` is read
// no further. Errors: the source's own, unchanged (Cancelled included); InvalidData for a table or a
// code no encoder writes and for data that end before the entry is complete (exhausted() then tells
// which); UnexpectedEof when `packed` itself ends early. Not safe for concurrent use.
class LzhBlockDecoder final : public Reader {
 public:
  LzhBlockDecoder(Reader& packed, std::uint64_t packed_size, std::uint64_t unpacked_size, LzhBlockFormat format);

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  // True when decoding failed because the packed data were used up before the entry was complete.
  bool exhausted() const { return in_.overrun(); }

 private:
  IoResult<void> read_block_header();
  IoResult<void> read_length_code(PrefixCode& code, unsigned count_bits, unsigned max_symbols, int zeros_after);
  IoResult<void> read_main_code();
  IoResult<void> more_bits();

  LzhBlockFormat format_;
  MsbBitInput in_;
  LzOutput out_;
  std::uint32_t block_left_ = 0;
  PrefixCode lengths_code_{8};
  PrefixCode main_code_{12};
  PrefixCode distance_code_{8};
};

}  // namespace brosk
