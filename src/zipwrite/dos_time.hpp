// MS-DOS date and time fields of ZIP headers.
#pragma once

#include <cstdint>
#include <optional>

namespace brosk {

struct DosDateTime {
  std::uint16_t date = 0x0021;  // 1980-01-01
  std::uint16_t time = 0;
  bool operator==(const DosDateTime&) const = default;
};

// A file time (100-ns ticks since 1601 UTC) as local DOS date and time in the process time zone, seconds
// halved (59 counts as 58). No time, a time before 1970, a failing conversion and a local year outside
// 1980..2107 give 1980-01-01 00:00. Safe for concurrent use.
DosDateTime dos_date_time(std::optional<std::uint64_t> file_time);

}  // namespace brosk
