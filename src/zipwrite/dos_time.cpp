/*
 * Packs a file time, once converted to local time, into two 16-bit DOS fields, with one default
 * result for every time they cannot hold.
 */
#include "zipwrite/dos_time.hpp"

#include <algorithm>

#include "core/file_time.hpp"
#include "platform/local_time.hpp"

namespace brosk {

DosDateTime dos_date_time(std::optional<std::uint64_t> file_time) {
  if (!file_time || *file_time < file_time_unix_epoch) return {};
  const auto local = file_time_to_local_systemtime(*file_time);
  if (!local) return {};
  const SystemTime& t = *local;
  if (t.year < 1980 || t.year > 2107 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
      t.minute > 59 || t.second > 60)
    return {};
  DosDateTime dos;
  dos.date = static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  // A leap second of 60 is capped to 58 and stored as 29; uncapped it would be 30.
  dos.time = static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (std::min<unsigned>(t.second, 58) / 2));
  return dos;
}

}  // namespace brosk
