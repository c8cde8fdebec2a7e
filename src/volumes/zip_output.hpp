// The one byte sink of archive creation: a single file or a set of volumes.
#pragma once

#include <utility>
#include <variant>

#include "core/buffered_writer.hpp"
#include "platform/file.hpp"
#include "volumes/volume_writer.hpp"

namespace brosk {

// Dropping a ZipOutput flushes (errors ignored) and closes what is open; written files stay on disk.
// One thread at a time.
class ZipOutput final : public Writer {
 public:
  using SingleFile = BufferedWriter<File>;

  // A single file (already created by the caller) behind a 1 MiB buffer.
  static ZipOutput single_file(File file) { return ZipOutput(SingleFile(std::move(file))); }
  static ZipOutput volumes(VolumeWriter writer) { return ZipOutput(std::move(writer)); }

  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override;

  bool is_volumes() const { return std::holds_alternative<VolumeWriter>(sink_); }
  // Valid only for the matching kind.
  SingleFile take_single_file() { return std::move(std::get<SingleFile>(sink_)); }
  VolumeWriter take_volumes() { return std::move(std::get<VolumeWriter>(sink_)); }

 private:
  explicit ZipOutput(SingleFile file) : sink_(std::move(file)) {}
  explicit ZipOutput(VolumeWriter writer) : sink_(std::move(writer)) {}
  std::variant<SingleFile, VolumeWriter> sink_;
};

// Writes all bytes; Interrupted is retried, a write that takes nothing is WriteZero.
IoResult<void> zip_output_write_all(ZipOutput& output, std::span<const std::uint8_t> bytes);

// Flushes the buffer and hands back the file; on failure the error together with the buffered writer,
// which the caller then drops.
std::expected<File, std::pair<IoError, ZipOutput::SingleFile>> finish_single_file_output(ZipOutput::SingleFile file);

}  // namespace brosk
