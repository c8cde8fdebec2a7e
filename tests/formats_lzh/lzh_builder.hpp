// Hand-made LZH archives: headers of every level with chosen fields and extended headers, stored data,
// for the cases the installed archiver does not write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brosk::test {

struct LzhExtension {
  std::uint8_t type;
  std::vector<std::uint8_t> data;
};

struct LzhFixtureEntry {
  int level = 2;
  std::string method = "-lh0-";
  std::string name;                 // the name field (levels 0, 1) or the filename extension (2, 3)
  std::optional<std::string> folder;  // a folder extension, "/" written as 0xFF
  std::string data;                 // the unpacked bytes, stored as they are unless `packed` is given
  std::optional<std::string> packed;
  std::optional<std::uint16_t> crc;  // overrides the CRC-16 of data
  std::uint32_t time = 1622548800;   // DOS date and time for levels 0 and 1, Unix seconds for 2 and 3
  std::uint8_t os = 'U';
  std::vector<LzhExtension> extensions;
  bool common_crc = true;  // level 2 and 3: a common extended header with the header's CRC-16
};

// One header and its data.
std::vector<std::uint8_t> lzh_entry(const LzhFixtureEntry& e);
// Entries one after another, then the end marker.
std::vector<std::uint8_t> build_lzh(const std::vector<LzhFixtureEntry>& entries);
// The CRC-16 the format uses.
std::uint16_t lzh_crc16(std::string_view bytes);
// A DOS date and time in one 32-bit field, the time in the low half.
std::uint32_t dos_stamp(int year, int month, int day, int hour, int minute, int second);

}  // namespace brosk::test
