/*
 * Presents a file's extents as one continuous stream, by ordinary reads or by blocks copied from
 * file to file. Both ways share the same position, so a caller may switch between them at any
 * block. next_extent loads the position and counted advances it once bytes have been delivered.
 */
#include "formats/iso9660/iso_extent_reader.hpp"

#include <algorithm>

namespace brosk {

IoResult<bool> IsoExtentReader::next_extent() {
  // A loop, so that extents of length zero are skipped and not taken for the end of the file.
  while (remaining_ == 0) {
    if (next_ == extents_.size()) return false;
    const IsoExtent& extent = extents_[next_++];
    offset_ = std::uint64_t{extent.sector} * iso_sector_size;
    if (direct_.reads == nullptr) BROSK_TRY(image_.seek(offset_));
    remaining_ = extent.length;
  }
  return true;
}

IoResult<std::size_t> IsoExtentReader::counted(std::size_t n) {
  if (n == 0) return io_fail(IoErrorKind::UnexpectedEof, "ISO: the image ends inside a file");
  offset_ += n;
  remaining_ -= n;
  delivered_ += n;
  return n;
}

IoResult<std::size_t> IsoExtentReader::read(std::span<std::uint8_t> buf) {
  if (buf.empty()) return 0;
  auto more = next_extent();
  if (!more) return std::unexpected(std::move(more).error());
  if (!*more) return 0;
  // A read stops at the end of its extent, as the next one may lie elsewhere.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), remaining_));
  IoResult<std::size_t> n = 0;
  if (direct_.reads != nullptr) {
    BROSK_TRY(progress_->check_cancel());
    n = direct_.reads->read_at(offset_, buf.first(want));
    if (n) progress_->add_bytes_done(*n);
  } else {
    n = image_.read(buf.first(want));
  }
  if (!n) return n;
  return counted(*n);
}

std::optional<std::size_t> IsoExtentReader::stored_block(std::size_t max) {
  if (direct_.stored == nullptr || *direct_.refused || max == 0) return std::nullopt;
  // Only moving to the next extent, which cannot fail on this path: it never seeks.
  if (!next_extent().value_or(false)) return 0;
  // Unsigned wrap does no harm, 4096 being a divisor of 2^64. At the start of a file, sector 20
  // (offset 40960) lines up, while sector 21 (43008) is 2048 off.
  if (remaining_ < stored_minimum || (offset_ - delivered_) % copy_alignment != 0) return std::nullopt;
  return static_cast<std::size_t>(std::min<std::uint64_t>(max, remaining_));
}

IoResult<bool> IsoExtentReader::copy_block(File& out, std::size_t size) {
  // size must come from the stored_block call just before, as it is not checked against remaining_
  // again.
  BROSK_TRY(progress_->check_cancel());
  auto n = out.copy_from(*direct_.stored, offset_, size);
  if (!n && n.error().kind() == IoErrorKind::Unsupported) {
    *direct_.refused = true;
    // The position has not moved, so read() can deliver the same bytes.
    return false;
  }
  if (!n) return std::unexpected(std::move(n).error());
  progress_->add_bytes_done(*n);
  if (*n < size) {
    offset_ += *n;
    remaining_ -= *n;
    return io_fail(IoErrorKind::UnexpectedEof, "ISO: the image ends inside a file");
  }
  BROSK_TRY(counted(*n));
  return true;
}

}  // namespace brosk
