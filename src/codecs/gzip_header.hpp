// Internal to src/codecs: the header of a gzip member, taken in pieces as they arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/result.hpp"

namespace brosk {

// The ten fixed bytes, then the optional extra field, name, comment and header CRC-16 as the flags say.
// Not safe for concurrent use.
class GzipHeaderParser {
 public:
  // Takes what it needs of `in`; returns how many bytes it took. done() tells when the header is whole.
  // InvalidData for a wrong signature, a method other than DEFLATE, reserved flags or a wrong CRC-16.
  IoResult<std::size_t> take(std::span<const std::uint8_t> in);
  bool done() const { return stage_ == Stage::Done; }
  void restart() { *this = GzipHeaderParser(); }

 private:
  enum class Stage : std::uint8_t { Fixed, ExtraLength, Extra, Name, Comment, HeaderCrc, Done };
  void next_stage();

  Stage stage_ = Stage::Fixed;
  std::uint8_t flags_ = 0;
  std::uint8_t held_[10] = {};  // the fixed part, the extra length or the CRC-16 while they arrive
  std::size_t held_count_ = 0;
  std::size_t extra_left_ = 0;
  std::uint32_t crc_ = 0;  // of every header byte before the CRC-16
};

}  // namespace brosk
