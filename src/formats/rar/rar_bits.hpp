// Most-significant-bit-first bit input, as every RAR decoder reads its packed data: the codec layer's,
// over the whole packed stream in large reads.
#pragma once

#include <cstddef>

#include "codecs/msb_bit_input.hpp"

namespace brosk::rar {

// Past the end of the data it reads zero bits; overrun() tells a decoder that it consumed more than
// there was. Not safe for concurrent use.
class BitInput final : public MsbBitInput {
 public:
  static constexpr std::size_t buffer_size = 1 << 20;

  explicit BitInput(Reader& source) : MsbBitInput(source, unlimited, buffer_size) {}
};

}  // namespace brosk::rar
