// Numbered volumes read as one seekable byte stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/io.hpp"
#include "platform/file.hpp"

namespace brosk {

// Owns the open volume files. The stream (read, seek) belongs to the thread running the extraction;
// read_at is safe for concurrent use.
class MultiVolumeReader final : public SeekReader, public PositionedReader {
 public:
  // Opens every volume in order and measures it. The first volume that cannot be opened or measured
  // fails the call with its error; the files opened so far are closed.
  static IoResult<MultiVolumeReader> open(std::span<const std::filesystem::path> volumes);

  MultiVolumeReader(MultiVolumeReader&&) = default;
  MultiVolumeReader& operator=(MultiVolumeReader&&) = default;

  // Reads from the one volume that holds the position (never from two in one call); 0 at or past the end,
  // and also where a volume has become shorter than it was when opened. An error leaves the position.
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  // Any offset is accepted, past the end included; reads there return 0.
  IoResult<std::uint64_t> seek(std::uint64_t offset) override;
  IoResult<std::uint64_t> length() override { return total_; }
  std::uint64_t position() const override { return position_; }
  const PositionedReader* positioned() const override { return this; }
  // Reads at offset of the joined stream, across volumes as needed; short at the end, and also where a
  // volume has become shorter than it was when opened.
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buf) const override;

 private:
  MultiVolumeReader() = default;
  std::vector<File> files_;
  std::vector<std::uint64_t> lengths_;
  std::vector<std::uint64_t> starts_;  // ascending, starts_[0] == 0
  std::uint64_t total_ = 0;
  std::uint64_t position_ = 0;
};

}  // namespace brosk
