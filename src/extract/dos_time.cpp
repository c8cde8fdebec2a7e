/*
 * Unpacks the two fields by shifts and masks, converts them as local time, and remembers each
 * answer under a key made of both.
 */
#include "extract/dos_time.hpp"

namespace brosk {

SystemTime dos_date_time(std::uint16_t date, std::uint16_t time) {
  SystemTime t;
  // Date 0x5A21 unpacks to 45, 1 and 1, which is 1 January 2025.
  t.year = static_cast<std::uint16_t>(1980 + (date >> 9));
  t.month = static_cast<std::uint16_t>((date >> 5) & 0x0F);
  t.day = static_cast<std::uint16_t>(date & 0x1F);
  t.hour = static_cast<std::uint16_t>(time >> 11);
  t.minute = static_cast<std::uint16_t>((time >> 5) & 0x3F);
  t.second = static_cast<std::uint16_t>(2 * (time & 0x1F));
  return t;
}

std::optional<std::uint64_t> dos_local_time(std::uint16_t date, std::uint16_t time) {
  return local_systemtime_to_utc(dos_date_time(date, time));
}

std::optional<std::uint64_t> DosTimeCache::local_time(std::uint16_t date, std::uint16_t time) {
  const std::uint32_t key = (std::uint32_t{date} << 16) | time;
  if (auto found = times_.find(key); found != times_.end()) return found->second;
  // An empty result is stored too, so an impossible date is not converted again.
  return times_.emplace(key, convert_(date, time)).first->second;
}

}  // namespace brosk
