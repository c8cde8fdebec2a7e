// Hand-made cabinets: several folders, stored or MSZIP data, chosen names, attributes and DOS times,
// for the cases the installed tools do not make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brosk::test {

struct CabFixtureFile {
  std::string name;  // stored bytes
  std::string data;
  std::uint16_t date = (41 << 9) | (6 << 5) | 1;  // 2021-06-01
  std::uint16_t time = 12 << 11;                  // 12:00:00
  std::uint16_t attributes = 0x20;
};

struct CabFixtureFolder {
  std::uint16_t type = 0;  // 0 stored, 1 MSZIP, 2 Quantum (its data are left as stored bytes), 3 LZX
  std::vector<CabFixtureFile> files;
  bool damage_data = false;  // the first data block's bytes are changed after it was made
};

struct CabLayout {
  std::size_t file_table = 0;   // offset of the first file entry
  std::size_t first_data = 0;   // offset of the first data block
};

// The cabinet bytes; layout, when given, receives where the tables went.
std::vector<std::uint8_t> build_cab(const std::vector<CabFixtureFolder>& folders, CabLayout* layout = nullptr);

// A DOS date and time.
std::uint16_t dos_date(int year, int month, int day);
std::uint16_t dos_time(int hour, int minute, int second);

}  // namespace brosk::test
