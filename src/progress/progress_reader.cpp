/*
 * Forwards reads to the inner source, with a cancel test before and byte counting after each.
 */
#include "progress/progress_reader.hpp"

namespace brosk {

IoResult<std::size_t> ProgressReader::read(std::span<std::uint8_t> buf) {
  // A cancel that arrives during the inner read shows only at the next call; those bytes still
  // count.
  BROSK_TRY(progress_.check_cancel());
  auto n = inner_.read(buf);
  if (!n) return n;
  progress_.add_bytes_done(*n);
  count_ += *n;
  return n;
}

IoResult<std::uint64_t> ProgressReader::seek(std::uint64_t offset) {
  if (seekable_ == nullptr) return io_fail(IoErrorKind::Unsupported, "the source cannot seek");
  return seekable_->seek(offset);
}

IoResult<std::uint64_t> ProgressReader::length() {
  if (seekable_ == nullptr) return io_fail(IoErrorKind::Unsupported, "the source has no known length");
  return seekable_->length();
}

}  // namespace brosk
