/*
 * Sets up, slides and drains the linear buffer: history first, then the chunk, then max_copy spare
 * bytes.
 */
#include "codecs/lz_output.hpp"

namespace brosk {

LzOutput::LzOutput(std::size_t history, std::uint64_t size, std::uint8_t fill, std::size_t chunk)
    : history_(history),
      limit_(history + chunk),
      remaining_(size),
      // A small entry needs no more room than its own size.
      buf_(history + static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size)) + max_copy, fill),
      pos_(history),
      out_(history) {
  // A copy begun at limit_ - 1 still fits, thanks to the spare bytes.
  limit_ = buf_.size() - max_copy;
}

void LzOutput::make_room() {
  if (out_ != pos_ || pos_ < limit_) return;
  // The ranges may overlap, hence memmove; distances stay valid after the slide.
  std::memmove(buf_.data(), buf_.data() + pos_ - history_, history_);
  pos_ = out_ = history_;
}

std::size_t LzOutput::take(std::span<std::uint8_t> out) {
  const std::size_t n = std::min(out.size(), pos_ - out_);
  std::memcpy(out.data(), buf_.data() + out_, n);
  out_ += n;
  return n;
}

}  // namespace brosk
