/*
 * Serves a byte range through positioned reads, handing out buffered bytes before fetching more.
 */
#include "unzip_pool/archive_range.hpp"

#include <algorithm>
#include <cstring>

namespace brosk {

IoResult<std::size_t> ArchiveRangeReader::read(std::span<std::uint8_t> buf) {
  if (buf.empty()) return 0;
  if (held_.empty()) {
    if (range_.size == 0) return 0;
    // A read as large as the buffer goes straight into the caller's memory.
    const bool direct = buf.size() >= buffer_.size();
    const std::span<std::uint8_t> target = direct ? buf : buffer_;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(target.size(), range_.size));
    auto n = range_.source->read_at(range_.offset, target.first(want));
    if (!n) return n;
    range_.offset += *n;
    // A short read marks the archive's end: 60 bytes for a want of 100 leave size 0, so later
    // fetches return 0.
    range_.size = *n < want ? 0 : range_.size - *n;
    if (direct) return *n;
    // held_ points into buffer_, which is refilled only once held_ is empty.
    held_ = std::span<const std::uint8_t>(buffer_).first(*n);
  }
  const std::size_t n = std::min(buf.size(), held_.size());
  std::memcpy(buf.data(), held_.data(), n);
  held_ = held_.subspan(n);
  return n;
}

}  // namespace brosk
