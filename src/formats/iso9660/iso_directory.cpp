/*
 * Turns the raw bytes of one directory into entries in a single forward pass. Each record's length
 * byte leads to the next record, and its bounds are checked before its fields are used. A
 * multi-extent file spans several records: the first one makes the entry, the following ones only
 * add their extents. The image itself is touched only through read_continuation, when a Rock Ridge
 * area goes on elsewhere.
 */
#include "formats/iso9660/iso_directory.hpp"

#include "core/bytes.hpp"
#include "core/utf8.hpp"
#include "formats/iso9660/iso_time.hpp"
#include "platform/utf16.hpp"

namespace brosk {
namespace {

constexpr std::size_t min_record = 34;

std::string joliet_name(std::span<const std::uint8_t> id) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < id.size(); i += 2)
    units.push_back(static_cast<char16_t>(id[i] << 8 | id[i + 1]));
  return utf16_to_utf8(units);
}

// The version suffix (";1") and trailing dots ("NOEXT.") are not part of the name.
void trim_name(std::string& name) {
  // The semicolon goes first, as the cut can uncover a dot: "README.;1" becomes "README." and then
  // "README". A name of dots alone ends up empty.
  if (const auto semicolon = name.find(';'); semicolon != std::string::npos) name.resize(semicolon);
  while (!name.empty() && name.back() == '.') name.pop_back();
}

}  // namespace

IoResult<std::vector<IsoEntry>> read_iso_directory(std::span<const std::uint8_t> bytes, bool joliet,
                                                   const ContinuationRead& read_continuation) {
  std::vector<IsoEntry> entries;
  bool continued = false;
  std::size_t p = 0;
  while (p < bytes.size()) {
    const std::size_t r = bytes[p];
    if (r == 0) {
      // Moves to the next sector even from a sector's first byte, so the loop always advances:
      // 2000 gives 2048, and 2048 gives 4096.
      p = (p / iso_sector_size + 1) * iso_sector_size;
      continue;
    }
    // p is below the size here, so the subtraction cannot wrap. The minimum of 34 makes the fixed
    // offsets used below valid.
    if (r < min_record || r > bytes.size() - p)
      return std::unexpected(iso_error(TextPair{"пошкоджений запис каталогу", "damaged directory record"}));
    const auto record = bytes.subspan(p, r);
    const std::size_t n = record[32];
    if (33 + n > r) return std::unexpected(iso_error(TextPair{"пошкоджене ім'я в каталозі", "damaged name in directory"}));
    const auto id = record.subspan(33, n);
    if (n == 1 && (id[0] == 0 || id[0] == 1)) {
      p += r;
      continue;
    }
    // Added in 64 bits so that a sum past 32 bits is seen instead of wrapping to a low sector.
    const std::uint64_t sector = std::uint64_t{load_le32(record, 2)} + record[1];
    if (sector > UINT32_MAX)
      return std::unexpected(iso_error(TextPair{"пошкоджений запис каталогу", "damaged directory record"}));
    const IsoExtent extent{static_cast<std::uint32_t>(sector), load_le32(record, 10)};
    const std::uint8_t flags = record[25];

    if (continued && !entries.empty()) {
      entries.back().extents.push_back(extent);
    } else {
      IsoEntry entry;
      if (joliet) {
        entry.name = joliet_name(id);
      } else {
        // An identifier of even length is followed by a pad byte, so the area starts at an even
        // offset: 42 for 8 bytes, 40 for 7.
        const std::size_t area_start = 33 + n + (n % 2 == 0 ? 1 : 0);
        const auto area = area_start < r ? record.subspan(area_start) : std::span<const std::uint8_t>();
        auto rr = read_rock_ridge(area, read_continuation);
        if (!rr) return std::unexpected(std::move(rr).error());
        entry.name = rr->name ? std::move(*rr->name)
                              : utf8_lossy(std::string_view(reinterpret_cast<const char*>(id.data()), id.size()));
        entry.child_link = rr->child_link;
        entry.relocated = rr->relocated;
      }
      trim_name(entry.name);
      entry.extents.push_back(extent);
      entry.time = iso_record_time(record.subspan<18, 7>());
      entry.is_dir = (flags & 0x02) != 0;
      entries.push_back(std::move(entry));
    }
    continued = (flags & 0x80) != 0;
    p += r;
  }
  return entries;
}

}  // namespace brosk
