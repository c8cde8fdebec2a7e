// ZIP files built byte by byte for crafted test cases (ZIP64 only for the entry count, past 65,535).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brosk::test {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v);
void put32(std::vector<std::uint8_t>& out, std::uint32_t v);
void put64(std::vector<std::uint8_t>& out, std::uint64_t v);
std::uint32_t crc32_of(const std::vector<std::uint8_t>& data);

struct ZipTestEntry {
  std::string name;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t uncompressed_size = 0;
  std::vector<std::uint8_t> data;  // the stored (compressed) bytes
  std::uint16_t dos_time = 0x6000;  // 12:00:00
  std::uint16_t dos_date = 0x5a21;  // 2025-01-01
  std::vector<std::uint8_t> central_extra;
  std::vector<std::uint8_t> local_extra;
  // The central record points at the local header and data of this earlier entry instead of its own.
  std::optional<std::size_t> shares_data_of;
};

// A stored entry with its real CRC-32 and size.
ZipTestEntry stored_entry(std::string name, std::vector<std::uint8_t> data);
// A raw DEFLATE entry (zlib at the given level) with its real CRC-32 and size.
ZipTestEntry deflated_entry(std::string name, const std::vector<std::uint8_t>& data, int level = 6);
// Local headers and data in order, then the central directory and the end record with the comment.
std::vector<std::uint8_t> build_zip(const std::vector<ZipTestEntry>& entries, const std::string& comment = {});
// "a.txt" and then "z.txt", both `data` deflated, the second with its CRC-32 off by one: an archive whose
// second entry is damaged.
std::vector<std::uint8_t> zip_with_damaged_second_entry(const std::vector<std::uint8_t>& data);

}  // namespace brosk::test
