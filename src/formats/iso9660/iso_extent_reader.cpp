#include "formats/iso9660/iso_extent_reader.hpp"

#include <algorithm>

namespace brosk {

IoResult<std::size_t> IsoExtentReader::read(std::span<std::uint8_t> buf) {
  if (buf.empty()) return 0;
  while (remaining_ == 0) {
    if (next_ == extents_.size()) return 0;
    const IsoExtent& extent = extents_[next_++];
    offset_ = std::uint64_t{extent.sector} * iso_sector_size;
    if (direct_ == nullptr) BROSK_TRY(image_.seek(offset_));
    remaining_ = extent.length;
  }
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), remaining_));
  IoResult<std::size_t> n = 0;
  if (direct_ != nullptr) {
    BROSK_TRY(progress_->check_cancel());
    n = direct_->read_at(offset_, buf.first(want));
    if (n) progress_->add_bytes_done(*n);
  } else {
    n = image_.read(buf.first(want));
  }
  if (!n) return n;
  if (*n == 0) return io_fail(IoErrorKind::UnexpectedEof, "ISO: the image ends inside a file");
  offset_ += *n;
  remaining_ -= *n;
  return n;
}

}  // namespace brosk
