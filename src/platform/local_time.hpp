// Calendar times in the process time zone, converted to and from file times (100-ns ticks since
// 1601-01-01 00:00 UTC).
#pragma once

#include <cstdint>
#include <optional>

namespace brosk {

// A calendar date and time with 16-bit fields, as archive headers store them.
struct SystemTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;        // 1-12
  std::uint16_t day_of_week = 0;  // 0 = Sunday; ignored on input
  std::uint16_t day = 0;          // 1-31
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};

// A local time of the process time zone (daylight saving by the rules for that date) as a UTC file
// time. Nothing for an impossible date or time (month 0, 31 April, second 60, …), for a year outside
// 1601-30827, and for any time before 1970-01-01 00:00 UTC. Safe for concurrent use.
std::optional<std::uint64_t> local_systemtime_to_utc(const SystemTime& local);

// A calendar time taken as UTC, whatever the process time zone, as a file time. Nothing for an impossible
// date or time and for a year outside 1601-30827. Pure.
std::optional<std::uint64_t> utc_systemtime_to_file_time(const SystemTime& utc);

// A UTC file time as the local time of the process time zone. Nothing when the value lies outside the
// calendar's range. Safe for concurrent use.
std::optional<SystemTime> file_time_to_local_systemtime(std::uint64_t file_time);

}  // namespace brosk
