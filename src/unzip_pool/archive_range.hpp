// An entry's compressed bytes where they lie in the archive, and a reader of them through positioned
// reads, so that a worker reads its own entry while the calling thread goes on through the directory.
#pragma once

#include <cstdint>
#include <span>

#include "core/io.hpp"

namespace brosk {

// A byte range of the archive; the source outlives every job that names it.
struct ArchiveRange {
  const PositionedReader* source = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Reads one range a buffer-full at a time (the decoders read in small pieces); a read at least as large
// as the buffer goes straight into the caller's memory. The range ends early where the archive does.
// Errors of the source pass through unchanged. One per thread; the buffer is the caller's.
class ArchiveRangeReader final : public Reader {
 public:
  ArchiveRangeReader(const ArchiveRange& range, std::span<std::uint8_t> buffer) : range_(range), buffer_(buffer) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  ArchiveRange range_;  // what is left of it
  std::span<std::uint8_t> buffer_;
  std::span<const std::uint8_t> held_;
};

}  // namespace brosk
