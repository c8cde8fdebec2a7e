/*
 * Forwards writes to whichever sink is held and finishes the single-file kind.
 */
#include "volumes/zip_output.hpp"

namespace brosk {

IoResult<std::size_t> ZipOutput::write(std::span<const std::uint8_t> data) {
  return std::visit([&](auto& sink) { return sink.write(data); }, sink_);
}

IoResult<void> zip_output_write_all(ZipOutput& output, std::span<const std::uint8_t> bytes) {
  return write_all(output, bytes);
}

std::expected<File, std::pair<IoError, ZipOutput::SingleFile>> finish_single_file_output(ZipOutput::SingleFile file) {
  // Flushing is a separate first step so that, on failure, file can still be moved into the error
  // pair.
  if (auto flushed = file.flush(); !flushed)
    return std::unexpected(std::make_pair(std::move(flushed).error(), std::move(file)));
  auto inner = file.into_inner();
  // into_inner only flushes again, which cannot fail with an empty buffer.
  return std::move(*inner);
}

}  // namespace brosk
