/*
 * Picks the byte source of an archive, the joined volumes when a list is given and otherwise the
 * one file, and puts a BufferedReader in front so that callers see the same SeekReader either way.
 */
#include "volumes/archive_reader.hpp"

#include "platform/file.hpp"
#include "volumes/buffered_reader.hpp"
#include "volumes/multi_volume_reader.hpp"

namespace brosk {

IoResult<std::unique_ptr<SeekReader>> open_archive_reader(
    const std::filesystem::path& path, const std::optional<std::vector<std::filesystem::path>>& volumes) {
  std::unique_ptr<SeekReader> inner;
  // The test is on the optional itself, so a set of one volume still goes through
  // MultiVolumeReader.
  if (volumes) {
    auto joined = MultiVolumeReader::open(*volumes);
    if (!joined) return std::unexpected(std::move(joined).error());
    inner = std::make_unique<MultiVolumeReader>(std::move(*joined));
  } else {
    auto file = File::open_read(path);
    if (!file) return std::unexpected(std::move(file).error());
    inner = std::make_unique<File>(std::move(*file));
  }
  return std::make_unique<BufferedReader>(std::move(inner));
}

IoResult<std::unique_ptr<SeekReader>> open_archive_reader(const ArchiveSource& source) {
  return open_archive_reader(source.archive, source.volumes);
}

}  // namespace brosk
