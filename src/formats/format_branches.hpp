// What extract_by_format hands to the branch of one archive kind, and the branches it keeps beside
// itself; the readers with their own folder (7z, RAR, CAB, LZH, ARJ, ISO 9660) declare their branch there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "extract/archive_kind.hpp"
#include "extract/extract_run.hpp"
#include "formats/extract_by_format.hpp"
#include "progress/progress_reader.hpp"

namespace brosk {

// One run of one archive, borrowed by the branch for the time of the call.
struct FormatRun {
  SeekReader& archive;    // the archive's bytes, for a branch that counts its progress itself
  ProgressReader& input;  // the same bytes, every read counted and tested for a cancel
  ExtractRun& run;        // the working copy of the request (with the run's guard), the guard, the progress
  ArchiveKind kind;
  StreamKind stream;
  std::string_view archive_name;
  std::optional<std::span<const std::uint8_t>> password;
};

// The compressed bytes a stream decoder draws per read: as large as the archive reader's buffer, so
// that its reads pass that buffer by and the compressed data are copied once fewer.
inline constexpr std::size_t stream_input_block = std::size_t{1} << 20;

// TAR, plain or through the stream decoder: files and folders written, every other entry passed over.
// The reader's errors, the decoder's and the output's as map_io_error makes them.
FormatResult extract_tar(FormatRun& run);

// A single compressed file, named after the archive without its compression extension. Unlike the other
// branches it folds its own result: a decoder that cannot be opened is reported as it is.
FormatResult extract_single_stream(FormatRun& run);

}  // namespace brosk
