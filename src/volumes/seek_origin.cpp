/*
 * Turns an origin and a signed offset into one absolute, range-checked position before the reader
 * is asked to move.
 */
#include "volumes/seek_origin.hpp"

#include <limits>

namespace brosk {

IoResult<std::uint64_t> seek_from(SeekReader& reader, SeekOrigin origin, std::int64_t offset) {
  std::uint64_t base = 0;
  if (origin == SeekOrigin::Current) base = reader.position();
  if (origin == SeekOrigin::End) {
    auto length = reader.length();
    if (!length) return std::unexpected(std::move(length).error());
    base = *length;
  }
  if (offset < 0) {
    // Negated as unsigned: -5 becomes 5, and the lowest int64 gives 2^63, which has no positive
    // signed counterpart.
    const std::uint64_t back = std::uint64_t{0} - static_cast<std::uint64_t>(offset);
    if (back > base) return io_fail(IoErrorKind::InvalidInput, seek_before_start_text);
    return reader.seek(base - back);
  }
  const auto forward = static_cast<std::uint64_t>(offset);
  if (forward > std::numeric_limits<std::uint64_t>::max() - base) {
    return io_fail(IoErrorKind::InvalidInput, "seek position out of range");
  }
  return reader.seek(base + forward);
}

}  // namespace brosk
