// Hand-made ARJ archives for the cases the archiver does not write: damaged headers, other hosts,
// sizes that lie, unknown methods.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/zip_builder.hpp"

namespace brosk::test {

struct ArjFixtureEntry {
  std::string name;
  std::vector<std::uint8_t> data;  // the entry's bytes, stored unless `packed` is given
  std::uint8_t file_type = 0;
  std::uint8_t method = 0;
  std::uint8_t host_os = 2;
  std::uint8_t flags = 0;
  std::uint32_t modified = 1600000000;
  // The packed bytes as they stand in the archive, for methods other than 0 or for lying sizes.
  std::optional<std::vector<std::uint8_t>> packed;
  std::optional<std::uint32_t> packed_size;    // overrides the size written in the header
  std::optional<std::uint32_t> unpacked_size;  // overrides data.size()
  std::optional<std::uint32_t> crc32;          // overrides the CRC-32 of data
};

// One basic header with its CRC-32 and no extended headers.
std::vector<std::uint8_t> arj_header(std::uint8_t host_os, std::uint8_t flags, std::uint8_t method,
                                     std::uint8_t file_type, std::uint32_t modified, std::uint32_t packed_size,
                                     std::uint32_t unpacked_size, std::uint32_t crc, const std::string& name);
// A main header, the entries and the end marker.
std::vector<std::uint8_t> build_arj(const std::vector<ArjFixtureEntry>& entries);
// The end marker: a header of size 0.
inline const std::vector<std::uint8_t> arj_end_marker{0x60, 0xEA, 0x00, 0x00};

}  // namespace brosk::test
