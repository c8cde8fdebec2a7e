// File times: unsigned counts of 100-nanosecond ticks since 1601-01-01 00:00 UTC.
#pragma once

#include <cstdint>

namespace brosk {

inline constexpr std::uint64_t file_time_unix_epoch = 116444736000000000ULL;
inline constexpr std::uint64_t file_time_ticks_per_second = 10000000ULL;

// A Unix time (seconds and nanoseconds) as a file time; times before 1601 become 0, times past the last
// file time (about the year 60056) become the last one.
constexpr std::uint64_t file_time_from_unix(std::int64_t seconds, std::uint32_t nanoseconds = 0) {
  const std::int64_t min_seconds = -static_cast<std::int64_t>(file_time_unix_epoch / file_time_ticks_per_second);
  if (seconds < min_seconds) return 0;
  constexpr std::uint64_t max_ticks = ~std::uint64_t{0};
  // Unsigned, so that a time near the largest Unix time cannot overflow.
  const std::uint64_t since_1601 = static_cast<std::uint64_t>(seconds) - static_cast<std::uint64_t>(min_seconds);
  const std::uint64_t sub_second = nanoseconds < 1000000000u ? nanoseconds / 100 : file_time_ticks_per_second - 1;
  if (since_1601 > (max_ticks - sub_second) / file_time_ticks_per_second) return max_ticks;
  return since_1601 * file_time_ticks_per_second + sub_second;
}

// Seconds since the Unix epoch of a file time (negative before 1970); the sub-second part is dropped.
constexpr std::int64_t unix_seconds_from_file_time(std::uint64_t ticks) {
  return static_cast<std::int64_t>(ticks / file_time_ticks_per_second) -
         static_cast<std::int64_t>(file_time_unix_epoch / file_time_ticks_per_second);
}

}  // namespace brosk
