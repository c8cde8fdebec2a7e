/*
 * Serves reads at absolute offsets from one seekable stream shared by several users. RangeReader
 * keeps its own offset and remaining count and goes through SharedSource, so several ranges can be
 * read in turn without disturbing each other.
 */
#include "formats/rar/rar_source.hpp"

#include <algorithm>

#include "progress/cancelled.hpp"

namespace brosk::rar {

IoResult<std::size_t> SharedSource::read_at(std::uint64_t offset, std::span<std::uint8_t> buf) {
  // Held across both seek and read; otherwise another thread could move the stream between them.
  std::lock_guard lock(mutex_);
  if (stream_.position() != offset) BROSK_TRY(stream_.seek(offset));
  return read_full(stream_, buf);
}

RarResult<void> SharedSource::read_exact(std::uint64_t offset, std::span<std::uint8_t> buf) {
  auto got = read_at(offset, buf);
  if (!got) return rar_fail(RarError::from_io(got.error()));
  if (*got != buf.size()) return rar_damaged("the archive is truncated");
  return {};
}

IoResult<std::size_t> RangeReader::read(std::span<std::uint8_t> buf) {
  if (token_.is_set()) return std::unexpected(cancelled_io_error());
  if (left_ == 0 || buf.empty()) return 0;
  // Capped at the range's end, so bytes after the entry are never returned.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left_));
  auto got = source_.read_at(offset_, buf.first(want));
  if (!got) return got;
  // left_ is still above zero here, so passing the 0 on would look like a normal end of the entry.
  if (*got == 0) return io_fail(IoErrorKind::UnexpectedEof, "the archive ends inside an entry");
  offset_ += *got;
  left_ -= *got;
  return got;
}

}  // namespace brosk::rar
