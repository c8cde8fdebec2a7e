// ARJ method 4, the fastest one: LZ77 with fixed bit codes instead of Huffman tables. A copy length
// and a distance each start with a unary count of extra bits, then those bits.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/lz_output.hpp"
#include "codecs/msb_bit_input.hpp"
#include "core/io.hpp"

namespace brosk::arj {

// A reader of the unpacked_size bytes that packed_size bytes of `packed` decode to. Errors as the LZH
// block decoder's: the source's own unchanged, InvalidData for data that end before the entry is
// complete (exhausted() then true), UnexpectedEof when `packed` ends early. Not safe for concurrent use.
class FastestDecoder final : public Reader {
 public:
  FastestDecoder(Reader& packed, std::uint64_t packed_size, std::uint64_t unpacked_size);

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  bool exhausted() const { return in_.overrun(); }

 private:
  MsbBitInput in_;
  LzOutput out_;
};

}  // namespace brosk::arj
