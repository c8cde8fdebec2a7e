/*
 * Maps offsets of the joined stream to a volume and an offset inside it, using the start and
 * length of each volume recorded by open. Both read and read_at find the volume with volume_at,
 * then get its File from volume, which reopens it if needed and closes the least recently read one
 * to stay within the limit. The recorded lengths are not measured again, so a volume that shrinks
 * later shows up as a short read.
 */
#include "volumes/multi_volume_reader.hpp"

#include <algorithm>
#include <limits>

namespace brosk {

IoResult<MultiVolumeReader> MultiVolumeReader::open(std::span<const std::filesystem::path> volumes) {
  MultiVolumeReader reader;
  reader.open_->files.resize(volumes.size());
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    auto file = File::open_read(volumes[i]);
    if (!file) return std::unexpected(std::move(file).error());
    auto length = file->length();
    if (!length) return std::unexpected(std::move(length).error());
    // Tested by subtraction because the sum itself could wrap around; starts_ must stay ascending
    // for the search in volume_at.
    if (*length > std::numeric_limits<std::uint64_t>::max() - reader.total_) {
      return io_fail(IoErrorKind::InvalidData, "volume set too large");
    }
    reader.paths_.push_back(volumes[i]);
    reader.starts_.push_back(reader.total_);
    reader.lengths_.push_back(*length);
    reader.total_ += *length;
    if (reader.open_->recent.size() < open_volumes) {
      reader.open_->files[i] = std::make_shared<const File>(std::move(*file));
      reader.open_->recent.push_back(i);
    }
  }
  return reader;
}

IoResult<std::shared_ptr<const File>> MultiVolumeReader::volume(std::size_t i) const {
  // Guards files and recent only. Callers read after it is released, kept safe from a close by
  // their shared_ptr.
  std::lock_guard hold(open_->lock);
  auto& recent = open_->recent;
  if (open_->files[i]) {
    const auto at = std::find(recent.begin(), recent.end(), i);
    // Reading volume 5 turns {3, 5, 7} into {3, 7, 5}, so 3 is the next to be closed.
    std::rotate(at, at + 1, recent.end());  // now the most recently read
    return open_->files[i];
  }
  // Opened before another volume is closed, so a failure leaves the open set as it was.
  auto file = File::open_read(paths_[i]);
  if (!file) return std::unexpected(std::move(file).error());
  if (recent.size() >= open_volumes) {
    open_->files[recent.front()].reset();  // closed once its last reader is done with it
    recent.erase(recent.begin());
  }
  open_->files[i] = std::make_shared<const File>(std::move(*file));
  recent.push_back(i);
  return open_->files[i];
}

std::size_t MultiVolumeReader::volume_at(std::uint64_t offset) const {
  // The last volume starting at or before the offset; empty volumes share their start with the next
  // one and are passed over.
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
  // Lengths 100, 0, 50 give starts 0, 100, 100: offset 99 finds volume 0 and offset 100 finds
  // volume 2. Callers check offset < total_ first, so the volume found really holds the offset.
  return static_cast<std::size_t>(next - starts_.begin()) - 1;
}

IoResult<std::size_t> MultiVolumeReader::read(std::span<std::uint8_t> buf) {
  if (buf.empty() || position_ >= total_) return 0;
  const auto i = volume_at(position_);
  const std::uint64_t offset = position_ - starts_[i];
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), lengths_[i] - offset));
  auto file = volume(i);
  if (!file) return std::unexpected(std::move(file).error());
  auto n = (*file)->read_at(offset, buf.first(want));
  if (!n) return n;
  position_ += *n;
  return n;
}

IoResult<std::size_t> MultiVolumeReader::read_at(std::uint64_t offset, std::span<std::uint8_t> buf) const {
  std::size_t done = 0;
  while (done < buf.size() && offset < total_) {
    const auto i = volume_at(offset);
    const std::uint64_t inside = offset - starts_[i];
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buf.size() - done, lengths_[i] - inside));
    auto file = volume(i);
    if (!file) return std::unexpected(std::move(file).error());
    auto n = (*file)->read_at(inside, buf.subspan(done, want));
    if (!n) return n;
    done += *n;
    offset += *n;
    // Without the break, a read of 0 bytes would repeat at the same offset without end.
    if (*n < want) break;  // the volume is shorter now than when it was opened
  }
  return done;
}

IoResult<std::uint64_t> MultiVolumeReader::seek(std::uint64_t offset) {
  position_ = offset;
  return offset;
}

}  // namespace brosk
