// One local file header of a ZIP stream, read where it stands: the fixed fields, the name, and the ZIP64
// record of the extra field.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "extract/archive_error.hpp"
#include "extract/dos_time.hpp"
#include "unzip_stream/stream_input.hpp"
#include "zipread/zip_entry.hpp"

namespace brosk {

inline constexpr std::uint32_t zip_local_header_signature = 0x04034b50;
inline constexpr std::uint32_t zip_central_header_signature = 0x02014b50;
inline constexpr std::uint32_t zip_end_signature = 0x06054b50;
inline constexpr std::uint32_t zip64_end_signature = 0x06064b50;
inline constexpr std::uint32_t zip_descriptor_signature = 0x08074b50;

struct LocalEntry {
  std::string name;  // UTF-8 when the bytes are, else read in the OEM code page
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  // UTC file time from the NTFS or extended timestamp record, else from the DOS date and time; none when
  // there is no record and the DOS date or time is impossible.
  std::optional<std::uint64_t> modified;
  std::uint32_t crc32 = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  bool zip64 = false;  // the extra field holds a ZIP64 record: a data descriptor has 8-byte sizes

  bool has_descriptor() const { return (flags & zip_flag_data_descriptor) != 0; }
  bool encrypted() const { return (flags & zip_flag_encrypted) != 0; }
  // The name ends with a slash or a backslash.
  bool is_directory() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
};

// Reads the rest of a local header whose signature was just consumed: fixed fields, name, extra field
// (the ZIP64 record applied), and the modification time (an NTFS or extended timestamp record's before the
// DOS time, through `times` when given: dos_modified_time once per distinct value). The
// unexpected-structure Message when the input ends inside it.
std::expected<LocalEntry, ArchiveError> read_local_header(StreamInput& input, DosTimeCache* times = nullptr);

// Applies the ZIP64 record (identifier 1) of an extra field to the entry: sets the zip64 flag, and takes
// the 64-bit uncompressed and then compressed size for each of the header's sizes that is 0xFFFFFFFF,
// as far as the record holds them. Other records are skipped; a record cut short by the field's end is
// read as far as it goes. Pure.
void apply_local_extra(std::span<const std::uint8_t> extra, LocalEntry& entry);

// The UTC file time of a DOS date and time read as local time, or none when the date or time is
// impossible (month 0 or past 12, day 0 or past the month's end, hour 24 or more, minute 60 or more, a
// second field of 31) or cannot be converted (before 1970). A second field of 30 (60 s) reads as 58 s.
std::optional<std::uint64_t> dos_modified_time(std::uint16_t date, std::uint16_t time);

}  // namespace brosk
