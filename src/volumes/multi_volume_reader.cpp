#include "volumes/multi_volume_reader.hpp"

#include <algorithm>
#include <limits>

namespace brosk {

IoResult<MultiVolumeReader> MultiVolumeReader::open(std::span<const std::filesystem::path> volumes) {
  MultiVolumeReader reader;
  for (const auto& path : volumes) {
    auto file = File::open_read(path);
    if (!file) return std::unexpected(std::move(file).error());
    auto length = file->length();
    if (!length) return std::unexpected(std::move(length).error());
    if (*length > std::numeric_limits<std::uint64_t>::max() - reader.total_) {
      return io_fail(IoErrorKind::InvalidData, "volume set too large");
    }
    reader.starts_.push_back(reader.total_);
    reader.lengths_.push_back(*length);
    reader.files_.push_back(std::move(*file));
    reader.total_ += *length;
  }
  return reader;
}

IoResult<std::size_t> MultiVolumeReader::read(std::span<std::uint8_t> buf) {
  if (buf.empty() || position_ >= total_) return 0;
  // The last volume starting at or before the position; empty volumes share their start with the next
  // one and are passed over.
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), position_);
  const auto i = static_cast<std::size_t>(next - starts_.begin()) - 1;
  const std::uint64_t offset = position_ - starts_[i];
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), lengths_[i] - offset));
  auto n = files_[i].read_at(offset, buf.first(want));
  if (!n) return n;
  position_ += *n;
  return n;
}

IoResult<std::size_t> MultiVolumeReader::read_at(std::uint64_t offset, std::span<std::uint8_t> buf) const {
  std::size_t done = 0;
  while (done < buf.size() && offset < total_) {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const auto i = static_cast<std::size_t>(next - starts_.begin()) - 1;
    const std::uint64_t inside = offset - starts_[i];
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buf.size() - done, lengths_[i] - inside));
    auto n = files_[i].read_at(inside, buf.subspan(done, want));
    if (!n) return n;
    done += *n;
    offset += *n;
    if (*n < want) break;  // the volume is shorter now than when it was opened
  }
  return done;
}

IoResult<std::uint64_t> MultiVolumeReader::seek(std::uint64_t offset) {
  position_ = offset;
  return offset;
}

}  // namespace brosk
