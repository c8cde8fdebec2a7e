/*
 * Scans the volume descriptors for the root directory that the walk starts from. The scan covers
 * sectors 16 to 79 at most and ends early at the terminator or at a sector without the "CD001"
 * mark, keeping the roots found so far. A Joliet root wins over the primary one wherever it
 * stands.
 */
#include "formats/iso9660/iso_volume.hpp"

#include <array>
#include <cstring>
#include <optional>

#include "core/bytes.hpp"
#include "formats/iso9660/iso_format.hpp"

namespace brosk {
namespace {

constexpr std::uint32_t first_descriptor = 16;
constexpr std::uint32_t last_descriptor = 79;

IsoRoot root_of(std::span<const std::uint8_t> descriptor, bool joliet) {
  // The root's directory record sits at offset 156: its extent at +2, its length at +10.
  return IsoRoot{load_le32(descriptor, 158), load_le32(descriptor, 166), joliet};
}

// These escape sequences mark the three Joliet levels; other supplementary volumes are ignored.
bool has_joliet_escape(std::span<const std::uint8_t> d) {
  return d[88] == 0x25 && d[89] == 0x2F && (d[90] == 0x40 || d[90] == 0x43 || d[90] == 0x45);
}

}  // namespace

IoResult<IsoRoot> find_iso_root(SeekReader& image) {
  std::optional<IsoRoot> primary;
  std::optional<IsoRoot> joliet;
  std::array<std::uint8_t, iso_sector_size> d{};
  for (std::uint32_t s = first_descriptor; s <= last_descriptor; ++s) {
    BROSK_TRY(image.seek(std::uint64_t{s} * iso_sector_size));
    BROSK_TRY(read_exact(image, d));
    if (std::memcmp(d.data() + 1, "CD001", 5) != 0) break;
    const std::uint8_t type = d[0];
    if (type == 255) break;
    // The first primary descriptor is kept, whereas a later Joliet one replaces an earlier.
    if (type == 1 && !primary) primary = root_of(d, false);
    if (type == 2 && has_joliet_escape(d)) joliet = root_of(d, true);
  }
  if (joliet) return *joliet;
  if (primary) return *primary;
  return std::unexpected(
      iso_error(TextPair{"не знайдено томів ISO 9660 (можливо, лише UDF)", "no ISO 9660 volumes found (possibly UDF only)"}));
}

}  // namespace brosk
