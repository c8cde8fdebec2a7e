/*
 * Serves reads from one buffer and turns to the inner reader once that is used up. start_, filled_
 * and cursor_ are updated together, so that after a successful call the inner reader stands at
 * start_ + filled_.
 */
#include "volumes/buffered_reader.hpp"

#include <algorithm>
#include <cstring>

namespace brosk {

BufferedReader::BufferedReader(std::unique_ptr<SeekReader> inner, std::size_t capacity)
    : inner_(std::move(inner)), buffer_(std::max<std::size_t>(capacity, 1)), start_(inner_->position()) {}

IoResult<std::size_t> BufferedReader::read(std::span<std::uint8_t> buf) {
  if (buf.empty()) return 0;
  if (cursor_ == filled_) {
    if (buf.size() >= buffer_.size()) {
      auto n = inner_->read(buf);
      if (!n) return n;
      start_ += filled_ + *n;
      filled_ = cursor_ = 0;
      return n;
    }
    auto n = inner_->read(buffer_);
    if (!n) return n;
    // Moved only after the inner read succeeded, so a failed refill leaves position() unchanged.
    start_ += filled_;
    filled_ = *n;
    cursor_ = 0;
    if (*n == 0) return 0;
  }
  const std::size_t n = std::min(buf.size(), filled_ - cursor_);
  std::memcpy(buf.data(), buffer_.data() + cursor_, n);
  cursor_ += n;
  return n;
}

IoResult<std::uint64_t> BufferedReader::seek(std::uint64_t offset) {
  // The end counts as inside: with start_ 100 and filled_ 50, offset 150 is where the inner reader
  // already stands.
  if (offset >= start_ && offset - start_ <= filled_) {
    cursor_ = static_cast<std::size_t>(offset - start_);
    return offset;
  }
  auto moved = inner_->seek(offset);
  if (!moved) return moved;
  start_ = *moved;
  filled_ = cursor_ = 0;
  return moved;
}

}  // namespace brosk
