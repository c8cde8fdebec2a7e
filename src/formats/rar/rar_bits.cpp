#include "formats/rar/rar_bits.hpp"

#include <algorithm>

namespace brosk::rar {

namespace {
// Zero bytes after the valid data, so that every look-ahead stays inside the buffer.
constexpr std::size_t padding = BitInput::lookahead + 16;
}  // namespace

BitInput::BitInput(Reader& source) : source_(source), data_(buffer_size + padding, 0) {}

IoResult<void> BitInput::refill() {
  if (eof_) return {};
  std::size_t consumed = static_cast<std::size_t>(std::min<std::uint64_t>(bit_ >> 3, filled_));
  if (consumed > 0) {
    std::memmove(data_.data(), data_.data() + consumed, filled_ - consumed);
    filled_ -= consumed;
    base_ += consumed;
    bit_ -= std::uint64_t{consumed} * 8;
  }
  while (filled_ < buffer_size) {
    auto got = source_.read(std::span(data_.data() + filled_, buffer_size - filled_));
    if (!got) {
      if (got.error().kind() == IoErrorKind::Interrupted) continue;
      return std::unexpected(std::move(got).error());
    }
    if (*got == 0) {
      eof_ = true;
      break;
    }
    filled_ += *got;
    // One read is enough once the look-ahead is served; the rest comes with the next refill.
    if (filled_ >= lookahead * 2) break;
  }
  std::fill(data_.begin() + static_cast<std::ptrdiff_t>(filled_), data_.end(), 0);
  return {};
}

}  // namespace brosk::rar
