// Bounded little-endian reads from one header's bytes. Reading past the end yields zeros and marks the
// cursor failed, so a parser reads a whole record and checks once.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "core/bytes.hpp"

namespace brosk::rar {

class ByteCursor {
 public:
  explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool failed() const { return failed_; }
  std::size_t position() const { return pos_; }
  std::size_t left() const { return bytes_.size() - pos_; }
  void fail() { failed_ = true; }

  std::uint8_t u8() {
    const std::uint8_t* p = take(1);
    return p ? *p : 0;
  }
  std::uint16_t u16() {
    const std::uint8_t* p = take(2);
    return p ? load_le16(p) : 0;
  }
  std::uint32_t u32() {
    const std::uint8_t* p = take(4);
    return p ? load_le32(p) : 0;
  }
  std::uint64_t u64() {
    const std::uint8_t* p = take(8);
    return p ? load_le64(p) : 0;
  }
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
    if (n == 0) return {};
    const std::uint8_t* p = take(n);
    return p ? std::span(p, n) : std::span<const std::uint8_t>();
  }
  void skip(std::size_t n) { (void)bytes(n); }
  void seek(std::size_t pos) {
    if (pos > bytes_.size()) failed_ = true;
    else pos_ = pos;
  }

 private:
  // The next n (> 0) bytes, or nullptr when fewer are left: the cursor fails and stands at the end.
  const std::uint8_t* take(std::size_t n) {
    if (n > left()) {
      failed_ = true;
      pos_ = bytes_.size();
      return nullptr;
    }
    const std::uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace brosk::rar
