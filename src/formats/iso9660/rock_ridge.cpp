/*
 * Collects a record's name, link and relocation data in up to two passes over one shared Walk:
 * first the system use area, then the continuation it names. Sharing the Walk lets name pieces
 * split between the two areas join in order. The result is built only after both passes, since the
 * second can still add a piece or set the flag that drops the name.
 */
#include "formats/iso9660/rock_ridge.hpp"

#include <algorithm>

#include "core/bytes.hpp"
#include "core/utf8.hpp"
#include "formats/iso9660/iso_format.hpp"

namespace brosk {
namespace {

struct Walk {
  std::string name;
  bool has_name = false;
  bool self_or_parent = false;
  std::optional<std::uint32_t> child_link;
  bool relocated = false;
  bool has_continuation = false;
  std::uint32_t continuation_sector = 0;
  std::uint32_t continuation_offset = 0;
  std::uint32_t continuation_length = 0;
};

bool is(std::span<const std::uint8_t> entry, char a, char b) { return entry[0] == a && entry[1] == b; }

void walk_entries(std::span<const std::uint8_t> area, Walk& w, bool follow_continuation) {
  std::size_t a = 0;
  while (a + 4 <= area.size()) {
    const std::size_t length = area[a + 2];
    // A length of 0 would leave the position unchanged and loop forever, and one past the end
    // would make subspan read outside the area.
    if (length < 4 || a + length > area.size()) break;
    const auto entry = area.subspan(a, length);
    if (is(entry, 'N', 'M') && length > 4) {
      if ((entry[4] & 0x06) != 0) w.self_or_parent = true;
      // The piece starts after the flags byte at 4, so a 5-byte entry adds no text but still sets
      // has_name.
      w.name.append(entry.begin() + 5, entry.end());
      w.has_name = true;
    } else if (is(entry, 'C', 'L') && length >= 8) {
      w.child_link = load_le32(entry, 4);
    } else if (is(entry, 'R', 'E')) {
      w.relocated = true;
    } else if (is(entry, 'C', 'E') && length >= 28 && follow_continuation && !w.has_continuation) {
      w.has_continuation = true;
      w.continuation_sector = load_le32(entry, 4);
      w.continuation_offset = load_le32(entry, 12);
      w.continuation_length = load_le32(entry, 20);
    }
    a += length;
  }
}

}  // namespace

IoResult<RockRidge> read_rock_ridge(std::span<const std::uint8_t> area, const ContinuationRead& read_continuation) {
  Walk w;
  walk_entries(area, w, true);
  if (w.has_continuation && w.continuation_length > 0) {
    // With a stated length of 5000 only 2048 bytes are read; an entry cut off there fails the
    // length check and ends the walk.
    const std::uint32_t length = std::min(w.continuation_length, rock_ridge_continuation_cap);
    auto more = read_continuation(w.continuation_sector, w.continuation_offset, length);
    if (!more) return std::unexpected(std::move(more).error());
    walk_entries(*more, w, false);
  }
  RockRidge out;
  if (w.has_name && !w.self_or_parent) out.name = utf8_lossy(w.name);
  out.child_link = w.child_link;
  out.relocated = w.relocated;
  return out;
}

}  // namespace brosk
