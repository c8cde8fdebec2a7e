#include "codecs/msb_bit_input.hpp"

#include <algorithm>

namespace brosk {

namespace {
// Zero bytes after the valid data, so that every look-ahead stays inside the buffer.
constexpr std::size_t padding = MsbBitInput::lookahead + 16;
}  // namespace

MsbBitInput::MsbBitInput(Reader& source, std::uint64_t limit, std::size_t buffer_size)
    : source_(source),
      remaining_(limit),
      buffer_size_(std::max(buffer_size, lookahead * 4)),
      data_(buffer_size_ + padding, 0) {}

IoError MsbBitInput::overrun_error() const {
  if (truncated()) return IoError(IoErrorKind::UnexpectedEof, "unexpected end of compressed data");
  return IoError(IoErrorKind::InvalidData, "compressed data end before the entry is complete");
}

IoResult<void> MsbBitInput::refill() {
  if (eof_) return {};
  const auto consumed = static_cast<std::size_t>(std::min<std::uint64_t>(bit_ >> 3, filled_));
  if (consumed > 0) {
    std::memmove(data_.data(), data_.data() + consumed, filled_ - consumed);
    filled_ -= consumed;
    base_ += consumed;
    bit_ -= std::uint64_t{consumed} * 8;
  }
  while (filled_ < buffer_size_) {
    if (remaining_ == 0) {
      eof_ = true;
      break;
    }
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_size_ - filled_, remaining_));
    auto got = source_.read(std::span(data_.data() + filled_, want));
    if (!got) {
      if (got.error().kind() == IoErrorKind::Interrupted) continue;
      dirty_end_ = buffer_size_;  // a failed read may have left bytes anywhere in its span
      return std::unexpected(std::move(got).error());
    }
    if (*got == 0) {
      eof_ = true;
      break;
    }
    filled_ += *got;
    remaining_ -= *got;
    // One read is enough once the look-ahead is served; the rest comes with the next refill.
    if (filled_ >= lookahead * 2) break;
  }
  // Everything after the data reads as zero; only what earlier data left there needs clearing, not
  // the whole buffer on every refill.
  if (dirty_end_ > filled_) std::memset(data_.data() + filled_, 0, dirty_end_ - filled_);
  dirty_end_ = filled_;
  return {};
}

}  // namespace brosk
