// Most-significant-bit-first bit input over a Reader (or a bounded part of one), as the LZH-family
// decoders (ARJ, LZH) and the RAR decoders read their packed data.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/io.hpp"

namespace brosk {

// Serves bits from large reads of at most `limit` bytes of the source. Past the end of the data it
// reads zero bits; overrun() tells a decoder that it consumed more than there was, and truncated() that
// the source ended before `limit` bytes. Not safe for concurrent use.
class MsbBitInput {
 public:
  // Bytes every read of bits may look ahead without a refill.
  static constexpr std::size_t lookahead = 64;

  static constexpr std::uint64_t unlimited = ~std::uint64_t{0};

  MsbBitInput(Reader& source, std::uint64_t limit = unlimited, std::size_t buffer_size = 64 * 1024);
  MsbBitInput(const MsbBitInput&) = delete;
  MsbBitInput& operator=(const MsbBitInput&) = delete;

  // Makes at least `lookahead` bytes readable from the current position, or all that is left. The
  // source's error (Cancelled, for example) is returned as it is.
  IoResult<void> refill();
  // Cheap test for the hot loops: true when refill() should run before the next symbol.
  bool needs_refill() const { return (bit_ >> 3) + lookahead > filled_ && !eof_; }

  // The next 64 bits, the first one in the top bit.
  std::uint64_t peek64() const {
    std::uint64_t v;
    std::memcpy(&v, data_.data() + (bit_ >> 3), 8);
    return __builtin_bswap64(v) << (bit_ & 7);
  }
  // The next 16 bits as a 16-bit number, the next 32 as a 32-bit one.
  std::uint32_t peek16() const { return static_cast<std::uint32_t>(peek64() >> 48); }
  std::uint32_t peek32() const { return static_cast<std::uint32_t>(peek64() >> 32); }
  void skip(unsigned bits) { bit_ += bits; }
  // Reads n bits (0..32) as a number, the first bit the highest.
  std::uint32_t bits(unsigned n) {
    const std::uint32_t v = n == 0 ? 0 : static_cast<std::uint32_t>(peek64() >> (64 - n));
    bit_ += n;
    return v;
  }
  std::uint32_t bit() { return bits(1); }
  void align_to_byte() { bit_ = (bit_ + 7) & ~std::uint64_t{7}; }

  // Position in bits from where the input started.
  std::uint64_t position() const { return base_ * 8 + bit_; }

  // True once more bits were consumed than the data held.
  bool overrun() const { return eof_ && bit_ > filled_ * 8; }
  // True when the data are exhausted and every byte of them was consumed.
  bool at_end() const { return eof_ && (bit_ >> 3) >= filled_; }
  // True when the source ended before `limit` bytes were read from it.
  bool truncated() const { return eof_ && remaining_ != 0; }
  // What a decoder reports after an overrun: UnexpectedEof when the source was truncated, else
  // InvalidData (the data end before what they encode is complete).
  IoError overrun_error() const;
  // Bytes taken from the source so far.
  std::uint64_t bytes_read() const { return base_ + filled_; }

 private:
  Reader& source_;
  std::uint64_t remaining_;         // bytes the source may still give
  std::size_t buffer_size_;
  std::vector<std::uint8_t> data_;  // buffer_size_ bytes, then zero padding for the look-ahead
  std::size_t filled_ = 0;          // valid bytes in data_
  std::size_t dirty_end_ = 0;       // data_ is zero from here on
  std::uint64_t bit_ = 0;           // position inside data_
  std::uint64_t base_ = 0;          // offset in the source of data_[0]
  bool eof_ = false;
};

}  // namespace brosk
