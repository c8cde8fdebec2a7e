/*
 * Converts between calendar fields and 100-ns ticks by way of Unix seconds, leaving the calendar
 * and zone arithmetic to the C library. The two epochs, 1970 and 1601, lie a fixed number of
 * seconds apart, and the milliseconds go around struct tm, which has no field for them. Input
 * passes is_valid first, because mktime and timegm would normalise an impossible date instead of
 * refusing it.
 */
#include "platform/local_time.hpp"

#include <ctime>

#include "core/file_time.hpp"

namespace brosk {
namespace {

constexpr std::uint64_t ticks_per_second = file_time_ticks_per_second;
constexpr std::int64_t seconds_1601_to_1970 = file_time_unix_epoch / file_time_ticks_per_second;

bool is_leap_year(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, as it indexes the table; is_valid checks it before the day for that
// reason.
unsigned days_in_month(unsigned year, unsigned month) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

bool is_valid(const SystemTime& t) {
  if (t.year < 1601 || t.year > 30827) return false;
  if (t.month < 1 || t.month > 12) return false;
  if (t.day < 1 || t.day > days_in_month(t.year, t.month)) return false;
  return t.hour < 24 && t.minute < 60 && t.second < 60 && t.milliseconds < 1000;
}

}  // namespace

std::optional<std::uint64_t> local_systemtime_to_utc(const SystemTime& local) {
  if (!is_valid(local)) return std::nullopt;
  std::tm tm{};
  // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // let the zone's rules for that date decide
  const std::time_t seconds = std::mktime(&tm);
  // -1 is also the error value; it lies before 1970 and is refused either way.
  if (seconds < 0) return std::nullopt;
  return static_cast<std::uint64_t>(seconds + seconds_1601_to_1970) * ticks_per_second +
         std::uint64_t{local.milliseconds} * 10'000;
}

std::optional<std::uint64_t> utc_systemtime_to_file_time(const SystemTime& utc) {
  if (!is_valid(utc)) return std::nullopt;
  std::tm tm{};
  tm.tm_year = utc.year - 1900;
  tm.tm_mon = utc.month - 1;
  tm.tm_mday = utc.day;
  tm.tm_hour = utc.hour;
  tm.tm_min = utc.minute;
  tm.tm_sec = utc.second;
  const std::int64_t seconds = timegm(&tm);
  // timegm is negative before 1970, so the offset is added before the cast to unsigned: 1601-01-01
  // 00:00 gives -11,644,473,600 + 11,644,473,600 = 0.
  return static_cast<std::uint64_t>(seconds + seconds_1601_to_1970) * ticks_per_second +
         std::uint64_t{utc.milliseconds} * 10'000;
}

std::optional<SystemTime> file_time_to_local_systemtime(std::uint64_t file_time) {
  if (file_time > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  const std::time_t seconds = static_cast<std::time_t>(unix_seconds_from_file_time(file_time));
  std::tm tm{};
  if (localtime_r(&seconds, &tm) == nullptr) return std::nullopt;
  const long year = static_cast<long>(tm.tm_year) + 1900;
  if (year < 1601 || year > 30827) return std::nullopt;
  SystemTime t;
  t.year = static_cast<std::uint16_t>(year);
  t.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
  t.day_of_week = static_cast<std::uint16_t>(tm.tm_wday);
  t.day = static_cast<std::uint16_t>(tm.tm_mday);
  t.hour = static_cast<std::uint16_t>(tm.tm_hour);
  t.minute = static_cast<std::uint16_t>(tm.tm_min);
  t.second = static_cast<std::uint16_t>(tm.tm_sec);
  // The epochs lie whole seconds apart, so the part within the second needs no shift: 12,345,678
  // ticks leave 2,345,678, which is 234 ms.
  t.milliseconds = static_cast<std::uint16_t>(file_time % ticks_per_second / 10'000);
  return t;
}

}  // namespace brosk
