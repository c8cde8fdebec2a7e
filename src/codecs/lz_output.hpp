// The output side of the LZ77 decoders of the LZH family: the history that copies refer to and the
// bytes decoded since the caller last took some, in one linear buffer that slides forward.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace brosk {

// Holds `history` bytes before the current position (initially all `fill`) and produces exactly `size`
// bytes in all. A decoder calls make_room(), adds literals and copies until full(), then hands bytes out
// with take(). Not safe for concurrent use.
class LzOutput {
 public:
  // The longest copy one call may add.
  static constexpr std::size_t max_copy = 1024;

  LzOutput(std::size_t history, std::uint64_t size, std::uint8_t fill, std::size_t chunk = 256 * 1024);
  LzOutput(const LzOutput&) = delete;
  LzOutput& operator=(const LzOutput&) = delete;

  // The history before the first byte, for a format whose initial history is not one byte repeated.
  // Only before anything was added.
  std::span<std::uint8_t> initial_history() { return std::span(buf_).first(history_); }

  // True when no more bytes should be added before take(): the entry is complete, the buffer's chunk is
  // used up, or `wanted` bytes wait to be taken.
  bool full(std::size_t wanted) const { return remaining_ == 0 || pos_ >= limit_ || pos_ - out_ >= wanted; }
  bool complete() const { return remaining_ == 0; }
  std::uint64_t remaining() const { return remaining_; }

  void literal(std::uint8_t byte) {
    buf_[pos_++] = byte;
    --remaining_;
  }
  // Appends length (at most max_copy) bytes copied from distance bytes back (1 = the last byte), cut to
  // what the entry still lacks. False, adding nothing, for a distance beyond the history.
  bool copy(std::size_t distance, std::size_t length) {
    if (distance == 0 || distance > history_) return false;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(std::min(length, max_copy), remaining_));
    std::uint8_t* d = buf_.data() + pos_;
    const std::uint8_t* s = d - distance;
    if (distance >= length) {
      std::memcpy(d, s, length);
    } else if (distance >= 8) {
      std::size_t i = 0;
      for (; i + 8 <= length; i += 8) std::memcpy(d + i, s + i, 8);
      for (; i < length; ++i) d[i] = s[i];
    } else {
      for (std::size_t i = 0; i < length; ++i) d[i] = s[i];
    }
    pos_ += length;
    remaining_ -= length;
    return true;
  }

  // Before a decoder adds bytes: once everything was taken from a used-up chunk, keeps the history and
  // starts the chunk again.
  void make_room();
  // Moves decoded bytes into out; returns how many (0 only when nothing is waiting).
  std::size_t take(std::span<std::uint8_t> out);
  // Bytes waiting to be taken.
  std::size_t waiting() const { return pos_ - out_; }

 private:
  std::size_t history_;
  std::size_t limit_;  // history_ + chunk: where adding stops until the buffer slides
  std::uint64_t remaining_;
  std::vector<std::uint8_t> buf_;
  std::size_t pos_;  // where the next byte goes
  std::size_t out_;  // the next byte take() hands out
};

}  // namespace brosk
