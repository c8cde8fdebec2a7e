// ISO 9660 images built sector by sector for crafted test cases: descriptors, directory records with
// their system use entries, and file data placed where the test says.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brosk::test {

using IsoBytes = std::vector<std::uint8_t>;

struct IsoRecordFields {
  IsoRecordFields(std::string identifier, std::uint32_t sector, std::uint32_t length, std::uint8_t flags = 0,
                IsoBytes system_use = {}, std::uint8_t extended_attribute = 0)
      : identifier(std::move(identifier)), sector(sector), length(length), flags(flags),
        system_use(std::move(system_use)), extended_attribute(extended_attribute) {}
  std::string identifier;  // raw bytes; "\0" and "\1" for the directory itself and its parent
  std::uint32_t sector;
  std::uint32_t length;
  std::uint8_t flags;  // 0x02 folder, 0x80 continued in the next record
  IsoBytes system_use;
  std::uint8_t extended_attribute;
  std::array<std::uint8_t, 7> time{120, 1, 1, 0, 0, 0, 0};  // 2020-01-01 00:00 UTC
};

// One directory record, its length byte set (padding after an even-length identifier included).
IsoBytes iso_record(const IsoRecordFields& fields);

// System use entries.
IsoBytes susp_nm(std::string_view name, std::uint8_t flags = 0);
IsoBytes susp_ce(std::uint32_t sector, std::uint32_t offset, std::uint32_t length);
IsoBytes susp_cl(std::uint32_t sector);
IsoBytes susp_re();

// Records laid out as a directory: "." and ".." first, then each record, moved to the next sector when
// it would cross a sector boundary; the result is padded to whole sectors.
IsoBytes iso_directory(std::uint32_t self, std::uint32_t parent, const std::vector<IsoBytes>& records);

class IsoImage {
 public:
  // A primary (type 1) or Joliet (type 2 with an escape sequence) descriptor naming the root.
  IsoImage& primary(std::uint32_t root_sector, std::uint32_t root_length, std::uint32_t at = 16);
  IsoImage& joliet(std::uint32_t root_sector, std::uint32_t root_length, std::uint32_t at = 17);
  // Any descriptor type (0 boot record, 255 terminator) with nothing else in it.
  IsoImage& descriptor(std::uint8_t type, std::uint32_t at);
  // Bytes placed at a sector (they may run over into the following sectors).
  IsoImage& put(std::uint32_t sector, IsoBytes bytes);
  // Writes the image, at least `size` bytes long (the rest sparse zeros).
  void write(const std::filesystem::path& path, std::uint64_t size = 0) const;

 private:
  std::map<std::uint32_t, IsoBytes> sectors_;
};

}  // namespace brosk::test
