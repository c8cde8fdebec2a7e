// What an input file is: judged by its content (signatures, a TAR header, a compressed stream and the
// TAR header inside it), with the name consulted only for raw LZMA, which has no signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "core/io.hpp"
#include "extract/archive_kind.hpp"

namespace brosk {

struct DetectedKind {
  ArchiveKind archive = ArchiveKind::Unknown;
  StreamKind stream = StreamKind::None;  // meaningful with Tar and Compressed only
  bool operator==(const DetectedKind&) const = default;
};

// The kind of the archive at `path`; a numbered volume set is judged by its first volume. Never fails:
// a file that cannot be opened, read or sought is Unknown. Reads at most 32774 bytes of the file and
// decodes at most 512 bytes. Thread-safe (each call opens the file itself).
DetectedKind kind_of_path(const std::filesystem::path& path);

// kind_of_path for the file to examine itself, with no volume-set lookup. Same contract.
DetectedKind kind_of_file(const std::filesystem::path& file);

// Opens the file and reads its first byte (an empty file reads fine): the error that made kind_of_file
// call a file Unknown when it could not be read (permission denied, an I/O error), else nothing.
IoResult<void> probe_readable(const std::filesystem::path& file);

// Whether the file's first four bytes are "KLNA". Any failure to open or read: false.
bool is_klna_file(const std::filesystem::path& path);

// Whether `bytes` begin with a valid 512-byte TAR header: "ustar" at offset 257, or else a checksum
// field that parses as octal and equals the header's byte sum, with a non-zero first byte.
bool is_tar_header(std::span<const std::uint8_t> bytes);

// The stream compression that the first bytes of a file show (gzip, bzip2, xz, lzip, zstd, LZ4 frame by
// signature; raw LZMA only by the extension "lzma" or "tlz" of `file_name`); None when nothing matches.
StreamKind detect_stream_kind(std::span<const std::uint8_t> bytes, std::string_view file_name);

}  // namespace brosk
