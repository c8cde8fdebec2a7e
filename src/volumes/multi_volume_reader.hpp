// Numbered volumes read as one seekable byte stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/io.hpp"
#include "platform/file.hpp"

namespace brosk {

// Keeps at most open_volumes of its volumes open: a set of thousands of volumes would otherwise need as
// many descriptors. The stream (read, seek) belongs to the thread running the extraction; read_at is safe
// for concurrent use.
class MultiVolumeReader final : public SeekReader, public PositionedReader {
 public:
  static constexpr std::size_t open_volumes = 8;

  // Opens every volume in order and measures it; only the first open_volumes stay open. The first
  // volume that cannot be opened or measured fails the call with its error; nothing stays open.
  static IoResult<MultiVolumeReader> open(std::span<const std::filesystem::path> volumes);

  MultiVolumeReader(MultiVolumeReader&&) = default;
  MultiVolumeReader& operator=(MultiVolumeReader&&) = default;

  // Reads from the one volume that holds the position (never from two in one call); 0 at or past the end,
  // and also where a volume has become shorter than it was when opened. A closed volume is opened again,
  // closing the least recently read one; failing that, its error. An error leaves the position.
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  // Any offset is accepted, past the end included; reads there return 0.
  IoResult<std::uint64_t> seek(std::uint64_t offset) override;
  IoResult<std::uint64_t> length() override { return total_; }
  std::uint64_t position() const override { return position_; }
  const PositionedReader* positioned() const override { return this; }
  // Reads at offset of the joined stream, across volumes as needed; short at the end, and also where a
  // volume has become shorter than it was when opened. Closed volumes are opened as read does.
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buf) const override;

 private:
  // The open volumes, shared by every thread reading. A reader holds its volume's File while it reads,
  // so closing the least recently read one never pulls a descriptor from under a read in progress.
  struct OpenVolumes {
    std::mutex lock;
    std::vector<std::shared_ptr<const File>> files;  // one per volume; null while closed
    std::vector<std::size_t> recent;                  // the open volumes, least recently read first
  };

  MultiVolumeReader() = default;
  // Volume i, opened when closed; it stays open at least as long as the returned pointer lives.
  IoResult<std::shared_ptr<const File>> volume(std::size_t i) const;
  std::size_t volume_at(std::uint64_t offset) const;

  std::vector<std::filesystem::path> paths_;
  std::unique_ptr<OpenVolumes> open_ = std::make_unique<OpenVolumes>();
  std::vector<std::uint64_t> lengths_;
  std::vector<std::uint64_t> starts_;  // ascending, starts_[0] == 0
  std::uint64_t total_ = 0;
  std::uint64_t position_ = 0;
};

}  // namespace brosk
