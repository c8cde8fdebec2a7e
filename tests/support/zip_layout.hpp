// A strict reading of the ZIP structures an archive holds, for tests that check fields byte by byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/bytes.hpp"

namespace brosk::test {


struct LocalHeader {
  std::uint16_t version = 0, flags = 0, method = 0, time = 0, date = 0;
  std::uint32_t crc = 0, compressed = 0, uncompressed = 0;  // as stored (0xFFFFFFFF marks ZIP64)
  std::string name;
  std::vector<std::uint8_t> extra;
  std::size_t size = 0;  // bytes of the header with name and extra
};
// The local header at `at`, or nothing when there is none.
std::optional<LocalHeader> parse_local_header(std::span<const std::uint8_t> zip, std::uint64_t at);

struct CentralEntry {
  std::uint16_t version_made = 0, version_needed = 0, flags = 0, method = 0, time = 0, date = 0;
  std::uint32_t crc = 0;
  std::uint32_t stored_compressed = 0, stored_uncompressed = 0, stored_offset = 0;  // the 32-bit fields
  std::uint64_t compressed = 0, uncompressed = 0, offset = 0;  // with the ZIP64 extra applied
  std::uint32_t external = 0;
  std::string name;
  std::vector<std::uint8_t> extra;
};

struct EndRecords {
  bool zip64 = false;
  // The end record's own fields.
  std::uint16_t disk_entries = 0, total_entries = 0;
  std::uint32_t cd_size32 = 0, cd_start32 = 0;
  // The values in force (from the ZIP64 record when there is one).
  std::uint64_t count = 0, cd_size = 0, cd_start = 0;
  std::uint64_t zip64_record_offset = 0;
};

struct ZipLayout {
  std::vector<CentralEntry> entries;
  EndRecords end;
};
// The end records and the central directory of an archive without a comment; nothing when any
// structure is missing or does not fit. `zip` may be only the archive's tail when `base` says where in
// the archive it starts.
std::optional<ZipLayout> parse_zip_layout(std::span<const std::uint8_t> zip, std::uint64_t base = 0);

}  // namespace brosk::test
