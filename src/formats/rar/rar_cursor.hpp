// Bounded little-endian reads from one header's bytes. Reading past the end yields zeros and marks the
// cursor failed, so a parser reads a whole record and checks once.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace brosk::rar {

class ByteCursor {
 public:
  explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool failed() const { return failed_; }
  std::size_t position() const { return pos_; }
  std::size_t left() const { return bytes_.size() - pos_; }
  void fail() { failed_ = true; }

  std::uint8_t u8() { return static_cast<std::uint8_t>(fixed(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(fixed(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(fixed(4)); }
  std::uint64_t u64() { return fixed(8); }
  // A RAR 5.0 variable-length integer: 7 bits a byte, low bits first, at most 10 bytes.
  std::uint64_t vint() {
    std::uint64_t v = 0;
    for (unsigned shift = 0; shift < 70; shift += 7) {
      if (pos_ >= bytes_.size()) break;
      const std::uint8_t b = bytes_[pos_++];
      if (shift == 63 && (b & 0x7E) != 0) break;  // more than 64 bits
      v |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return v;
    }
    failed_ = true;
    return 0;
  }
  std::span<const std::uint8_t> bytes(std::size_t n) {
    if (n > left()) {
      failed_ = true;
      pos_ = bytes_.size();
      return {};
    }
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  void skip(std::size_t n) { (void)bytes(n); }
  void seek(std::size_t pos) {
    if (pos > bytes_.size()) failed_ = true;
    else pos_ = pos;
  }

 private:
  std::uint64_t fixed(unsigned n) {
    if (n > left()) {
      failed_ = true;
      pos_ = bytes_.size();
      return 0;
    }
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= std::uint64_t{bytes_[pos_ + i]} << (8 * i);
    pos_ += n;
    return v;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace brosk::rar
