// The range decoders that drive the PPMd models, and the byte feed they read from.
//
// A model asks a range decoder three things: `threshold(total)` (scales the range to `total` and returns
// where the code lies in it), `decode(start, size)` (consumes the interval [start, start + size) of that
// total) and `decode_binary(size0)` (a binary choice with odds size0 : 2^14 - size0; true for the first,
// more likely, side). `range()` and `total_fits(total)` let a model guard against totals the range can
// no longer carry. Both decoders normalise after every step, pulling bytes from their ByteFeed.
//
// SevenZipRangeDecoder: the coder of 7z's PPMd method (a leading zero byte, then four code bytes).
// CarrylessRangeDecoder: the carryless coder of PPMd variant I (ZIP method 98) and of RAR 2.9-4.x; four
// code bytes, no leading byte. A RAR reader uses it with the variant H model (ppmd_h.hpp) like this:
//
//   class MyFeed final : public ppmd::ByteFeed { ... refill() hands out the next bytes of the block ... };
//   MyFeed feed(...);
//   ppmd::CarrylessRangeDecoder rc(feed);
//   if (!rc.init()) -> damaged
//   model.restart(order) unless the block continues the previous model;
//   int symbol = model.decode_symbol(rc);   // 0-255, or PpmdH::end_mark / PpmdH::data_error
//
// Neither class allocates or fails by itself: a feed that runs dry hands out zeros and remembers it, and
// the owner checks the feed after each symbol. Not safe for concurrent use.
#pragma once

#include <cstdint>

namespace brosk::ppmd {

// Bytes for a range decoder, one at a time from a window that the owner refills.
class ByteFeed {
 public:
  virtual ~ByteFeed() = default;
  std::uint8_t next() { return pos_ != end_ ? *pos_++ : refill(); }

 protected:
  // Called when the window is used up: sets a new window with set_window and returns its first byte
  // (consumed), or, when no bytes are left, returns 0 and records the shortfall for the owner to see.
  virtual std::uint8_t refill() = 0;
  void set_window(const std::uint8_t* begin, const std::uint8_t* end) {
    pos_ = begin;
    end_ = end;
  }

 private:
  const std::uint8_t* pos_ = nullptr;
  const std::uint8_t* end_ = nullptr;
};

inline constexpr std::uint32_t range_top = 1u << 24;
inline constexpr std::uint32_t range_bottom = 1u << 15;
inline constexpr unsigned binary_bits = 14;

class SevenZipRangeDecoder {
 public:
  explicit SevenZipRangeDecoder(ByteFeed& feed) : feed_(feed) {}
  // Reads the five starting bytes; false when they cannot start a stream (first byte not zero, or a
  // code that no encoder writes).
  bool init() {
    code_ = 0;
    range_ = 0xFFFFFFFF;
    if (feed_.next() != 0) return false;
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | feed_.next();
    return code_ != 0xFFFFFFFF;
  }
  std::uint32_t range() const { return range_; }
  // The range never falls below 2^24 here, far above any frequency total.
  static constexpr bool total_fits(std::uint32_t) { return true; }
  std::uint32_t threshold(std::uint32_t total) { return code_ / (range_ /= total); }
  void decode(std::uint32_t start, std::uint32_t size) {
    code_ -= start * range_;
    range_ *= size;
    normalize();
  }
  bool decode_binary(std::uint32_t size0) {
    const std::uint32_t bound = (range_ >> binary_bits) * size0;
    if (code_ < bound) {
      range_ = bound;
      normalize();
      return true;
    }
    code_ -= bound;
    range_ -= bound;
    normalize();
    return false;
  }
  // A stream that was encoded to its end leaves a zero code behind.
  bool finished_cleanly() const { return code_ == 0; }

 private:
  void normalize() {
    if (range_ < range_top) {
      code_ = (code_ << 8) | feed_.next();
      range_ <<= 8;
      if (range_ < range_top) {
        code_ = (code_ << 8) | feed_.next();
        range_ <<= 8;
      }
    }
  }

  ByteFeed& feed_;
  std::uint32_t range_ = 0xFFFFFFFF;
  std::uint32_t code_ = 0;
};

class CarrylessRangeDecoder {
 public:
  explicit CarrylessRangeDecoder(ByteFeed& feed) : feed_(feed) {}
  // Reads the four starting bytes; false for a code that no encoder writes.
  bool init() {
    low_ = 0;
    code_ = 0;
    range_ = 0xFFFFFFFF;
    broken_ = false;
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | feed_.next();
    return code_ != 0xFFFFFFFF;
  }
  std::uint32_t range() const { return range_; }
  // This coder's range can shrink below a frequency total; the model must not divide by it then.
  bool total_fits(std::uint32_t total) const { return total <= range_; }
  std::uint32_t threshold(std::uint32_t total) { return code_ / (range_ /= total); }
  void decode(std::uint32_t start, std::uint32_t size) {
    start *= range_;
    low_ += start;
    code_ -= start;
    range_ *= size;
    normalize();
  }
  bool decode_binary(std::uint32_t size0) {
    const std::uint32_t bound = (range_ >> binary_bits) * size0;
    if (code_ < bound) {
      range_ = bound;
      normalize();
      return true;
    }
    low_ += bound;
    code_ -= bound;
    range_ = (range_ & ~((1u << binary_bits) - 1)) - bound;
    normalize();
    return false;
  }
  bool finished_cleanly() const { return code_ == 0; }
  // True once damaged input drove the range to zero (no encoder can get there); the decoder then keeps
  // a range of one so that nothing divides by zero, and its output is garbage the owner must refuse.
  bool broken() const { return broken_; }

 private:
  void normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= range_top) {
        if (range_ >= range_bottom) return;
        range_ = (0 - low_) & (range_bottom - 1);
        if (range_ == 0) {
          broken_ = true;
          range_ = 1;
        }
      }
      code_ = (code_ << 8) | feed_.next();
      range_ <<= 8;
      low_ <<= 8;
    }
  }

  ByteFeed& feed_;
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFF;
  std::uint32_t code_ = 0;
  bool broken_ = false;
};

}  // namespace brosk::ppmd
