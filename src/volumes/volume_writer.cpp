/*
 * Cuts a byte stream into files created one after another. A write takes at most what the open
 * volume still has room for, so the caller must loop over short writes. It ends with
 * finish_zip_output, which reports errors from flushing and closing the last volume.
 */
#include "volumes/volume_writer.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace brosk {

std::filesystem::path volume_path(const std::filesystem::path& base, std::uint32_t number) {
  return std::filesystem::path(fmt::format("{}.{:03}", base.native(), number));
}

VolumeWriter::VolumeWriter(std::filesystem::path base_path, std::uint64_t volume_size, VolumeCreated on_created)
    : base_(std::move(base_path)), volume_size_(std::max(volume_size, min_volume_size)), on_created_(std::move(on_created)) {}

IoResult<void> VolumeWriter::open_next_volume() {
  if (open_) {
    // open_ is emptied before anything can fail, so an error leaves no half-closed volume in the
    // writer.
    auto closing = std::move(*open_);
    open_.reset();
    auto file = closing.into_inner();
    if (!file) return std::unexpected(std::move(file).error());
    BROSK_TRY(file->close());
  }
  const auto path = volume_path(base_, static_cast<std::uint32_t>(paths_.size() + 1));
  auto file = File::create_new(path);
  if (!file) return std::unexpected(std::move(file).error());
  // The path is recorded only after creation succeeds, so a failed attempt does not use up a
  // number.
  paths_.push_back(path);
  if (on_created_) on_created_(path);
  open_.emplace(std::move(*file));
  in_open_ = 0;
  return {};
}

IoResult<std::size_t> VolumeWriter::write(std::span<const std::uint8_t> data) {
  if (data.empty()) return 0;
  if (!open_ || in_open_ >= volume_size_) BROSK_TRY(open_next_volume());
  // With 1048576-byte volumes and 1048000 bytes already in one, a 1000-byte write takes 576.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(volume_size_ - in_open_, data.size()));
  auto written = open_->write(data.first(n));
  if (written) in_open_ += *written;
  return written;
}

IoResult<std::vector<std::filesystem::path>> finish_zip_output(VolumeWriter writer) {
  if (!writer.open_) BROSK_TRY(writer.open_next_volume());
  auto file = writer.open_->into_inner();
  writer.open_.reset();
  if (!file) return std::unexpected(std::move(file).error());
  BROSK_TRY(file->close());
  return std::move(writer.paths_);
}

}  // namespace brosk
