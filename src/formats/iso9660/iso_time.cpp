#include "formats/iso9660/iso_time.hpp"

#include "core/file_time.hpp"

namespace brosk {
namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar; a day past its month's
// end simply runs on into the next month.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

}  // namespace

std::optional<std::uint64_t> iso_record_time(std::span<const std::uint8_t, 7> b) {
  if (b[1] < 1 || b[1] > 12 || b[2] < 1 || b[2] > 31) return std::nullopt;
  const std::int64_t days = days_from_civil(1900 + b[0], b[1], b[2]);
  const std::int64_t seconds = days * 86400 + b[3] * 3600 + b[4] * 60 + b[5] -
                               static_cast<std::int64_t>(static_cast<std::int8_t>(b[6])) * 900;
  if (seconds < 0) return std::nullopt;
  return static_cast<std::uint64_t>(seconds) * file_time_ticks_per_second + file_time_unix_epoch;
}

}  // namespace brosk
