// Most-significant-bit-first bit input over a Reader, as every RAR decoder reads its packed data.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/io.hpp"

namespace brosk::rar {

// Buffers the packed stream in large reads and serves bits from it. Past the end of the data it reads
// zero bits; overrun() tells a decoder that it consumed more than there was. Not safe for concurrent use.
class BitInput {
 public:
  static constexpr std::size_t buffer_size = 1 << 20;
  // Bytes every read of bits may look ahead without a refill.
  static constexpr std::size_t lookahead = 64;

  explicit BitInput(Reader& source);

  // Makes at least `lookahead` bytes readable from the current position (or all that is left). The
  // source's error, for example Cancelled, is returned as it is.
  IoResult<void> refill();
  // Cheap test for the hot loops: true when refill() should run before the next symbol.
  bool needs_refill() const { return (bit_ >> 3) + lookahead > filled_ && !eof_; }

  // The next 16 bits, left-aligned in the low 16 bits of the result.
  std::uint32_t peek16() const { return static_cast<std::uint32_t>(peek64() >> 48); }
  // The next 32 bits.
  std::uint32_t peek32() const { return static_cast<std::uint32_t>(peek64() >> 32); }
  std::uint64_t peek64() const {
    std::uint64_t v;
    std::memcpy(&v, data_.data() + (bit_ >> 3), 8);
    return __builtin_bswap64(v) << (bit_ & 7);
  }
  void skip(unsigned bits) { bit_ += bits; }
  // Reads n bits (0..16).
  std::uint32_t bits(unsigned n) {
    const std::uint32_t v = n == 0 ? 0 : peek16() >> (16 - n);
    bit_ += n;
    return v;
  }
  void align_to_byte() { bit_ = (bit_ + 7) & ~std::uint64_t{7}; }

  // Absolute position in bits from the start of the source.
  std::uint64_t position() const { return base_ * 8 + bit_; }
  // True once more bits were consumed than the source held.
  bool overrun() const { return eof_ && bit_ > filled_ * 8; }
  // True when the source is exhausted and every byte of it was consumed.
  bool at_end() const { return eof_ && (bit_ >> 3) >= filled_; }

 private:
  Reader& source_;
  std::vector<std::uint8_t> data_;  // buffer_size + padding of zero bytes
  std::size_t filled_ = 0;          // valid bytes in data_
  std::uint64_t bit_ = 0;           // position inside data_
  std::uint64_t base_ = 0;          // absolute byte offset of data_[0]
  bool eof_ = false;
};

}  // namespace brosk::rar
