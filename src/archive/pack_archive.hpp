// Packing selected paths into a new ZIP archive beside the first of them, end to end: the inputs as the
// pack job builds them, the output under a temporary name (one file, or numbered volumes), the
// creation pipeline, and the move of the finished archive to its first free name.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "actions/action_error.hpp"
#include "core/result.hpp"
#include "inputs/input_walk.hpp"
#include "klna/klna_writer.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

// What a password protects: every file entry of a ZIP archive (AES-256), or the whole ZIP stream in a
// .klna container.
enum class PackEncryption : std::uint8_t { ZipAes, Kalyna };

struct PackArchiveRequest {
  std::vector<std::filesystem::path> inputs;  // in the order given; the archive goes beside the first
  std::optional<std::string> archive_name;    // as typed (validated); none: the proposed default name
  std::optional<std::uint64_t> volume_size;   // numbered volumes of this size (at least 1 MiB)
  // The password (UTF-8 bytes, borrowed for the call); none: a plain ZIP archive.
  std::optional<std::span<const std::uint8_t>> password;
  PackEncryption encryption = PackEncryption::ZipAes;
  KdfParams klna_cost = klna_writer_kdf;  // the key derivation cost of a .klna container
  KlnaSaltSource klna_salts;             // none: the system's random source
  unsigned threads = 0;                  // compression threads of a ZIP archive; 0: one per processor
};

struct PackedArchive {
  std::filesystem::path archive;  // the archive, or its first volume
  std::uint64_t files = 0;        // entries that are not folders
  std::uint64_t input_bytes = 0;  // the sum of the inputs' recorded sizes
  std::uint64_t output_bytes = 0; // the archive's size, all volumes together
  std::uint32_t volumes = 1;
  bool zip_aes = false;
};

// The top-level record of each input (its last path component as its name, made unique ignoring case
// with " (2)", " (3)", … before the extension), and, for a folder, everything below it in sorted order.
// Fails with "path does not exist: <path>" (an input that cannot be examined), "no name: <path>", an I/O
// error of the walk, or Cancelled. Sets the phase Preparing.
std::expected<std::vector<InputEntry>, ActionError> collect_pack_inputs(const std::vector<std::filesystem::path>& inputs,
                                                                         JobProgress& progress);

// Packs the request into "<name>.zip" or "<name>.klna" (or "<name>.zip.001", … for volumes) in the
// first input's folder under its first free name. Advances the progress (phase Compressing or
// CompressingAndEncrypting, after DerivingKey for .klna; bytes done of the inputs' total) and tests its
// cancel flag. On any failure, a cancellation included, every temporary file and volume written is
// deleted, so nothing is left beside the inputs.
std::expected<PackedArchive, ActionError> pack_archive(const PackArchiveRequest& request, JobProgress& progress);

// The sum of the files' sizes, or the first metadata error.
IoResult<std::uint64_t> total_size_of_files(const std::vector<std::filesystem::path>& paths);

}  // namespace brosk
