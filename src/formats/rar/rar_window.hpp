// The sliding dictionary every RAR LZ decoder writes into: a ring of a power-of-two size addressed by
// absolute output positions, so that solid archives continue in it from entry to entry.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "formats/rar/rar_error.hpp"

namespace brosk::rar {

// Not safe for concurrent use.
class LzWindow {
 public:
  // size: a power of two. Out of memory is a damaged-archive error rather than an exception.
  static RarResult<LzWindow> create(std::uint64_t size);
  LzWindow() = default;

  std::uint64_t size() const { return mask_ + 1; }
  std::uint8_t* data() { return data_.get(); }
  std::uint8_t& at(std::uint64_t pos) { return data_[pos & mask_]; }

  // Appends one byte at pos and advances it.
  void put(std::uint64_t& pos, std::uint8_t byte) { data_[pos++ & mask_] = byte; }

  // Copies `length` bytes from `distance` back to pos and advances pos. `available` is how much of
  // the past may be referred to (output since the stream began, at most the window); a reference
  // beyond it yields zero bytes, as the format's readers agree.
  void copy(std::uint64_t& pos, std::uint64_t distance, std::uint32_t length, std::uint64_t available) {
    if (distance > available || distance == 0) {
      for (std::uint32_t i = 0; i < length; ++i) data_[pos++ & mask_] = 0;
      return;
    }
    std::uint64_t src = (pos - distance) & mask_;
    std::uint64_t dst = pos & mask_;
    pos += length;
    if (src + length <= mask_ && dst + length <= mask_) {
      std::uint8_t* d = data_.get() + dst;
      const std::uint8_t* s = data_.get() + src;
      if (distance >= 8) {
        std::uint32_t i = 0;
        for (; i + 8 <= length; i += 8) std::memcpy(d + i, s + i, 8);
        for (; i < length; ++i) d[i] = s[i];
      } else {
        for (std::uint32_t i = 0; i < length; ++i) d[i] = s[i];
      }
      return;
    }
    for (std::uint32_t i = 0; i < length; ++i) data_[(dst + i) & mask_] = data_[(src + i) & mask_];
  }

  // Copies [from, from + n) of the output out of the ring (n <= size()).
  void read(std::uint64_t from, std::uint8_t* out, std::uint64_t n) const;

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::uint64_t mask_ = 0;
};

// The window size for a stream: the declared dictionary, no more than the output will ever need, at
// least `floor` bytes (room for a whole filter block), rounded up to a power of two.
std::uint64_t window_size_for(std::uint64_t dictionary, std::uint64_t total_output, bool total_known,
                              std::uint64_t floor);

}  // namespace brosk::rar
