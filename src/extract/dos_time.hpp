// MS-DOS dates and times, as many archive formats store modification times: two 16-bit fields, the
// date (years since 1980, month, day) and the time (hour, minute, seconds / 2).
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/local_time.hpp"

namespace brosk {

// The calendar fields, unchecked (month 0 or second 62 stay as they are).
SystemTime dos_date_time(std::uint16_t date, std::uint16_t time);

// The DOS date and time as a local time of the process time zone, as a UTC file time: nothing for a
// date or time that does not exist or lies before 1970.
std::optional<std::uint64_t> dos_local_time(std::uint16_t date, std::uint16_t time);

// A conversion of a DOS date and time (dos_local_time, or a reader's own variant of it) with each
// distinct date and time converted once: entries packed together share their times, and the local-time
// conversion asks the C library to look at the time-zone file each time. One per run, on one thread.
class DosTimeCache {
 public:
  using Convert = std::optional<std::uint64_t> (*)(std::uint16_t date, std::uint16_t time);
  explicit DosTimeCache(Convert convert = dos_local_time) : convert_(convert) {}
  std::optional<std::uint64_t> local_time(std::uint16_t date, std::uint16_t time);

 private:
  Convert convert_;
  std::unordered_map<std::uint32_t, std::optional<std::uint64_t>> times_;
};

}  // namespace brosk
