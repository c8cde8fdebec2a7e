// The 7-byte recording time of a directory record as a file time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace brosk {

// Years since 1900, month, day, hour, minute, second, and the offset from UTC in signed 15-minute
// units. Nothing for a month outside 1-12, a day outside 1-31, or a time before 1970 UTC. The other
// fields are not checked: they count on through the calendar (31 February is 3 March, hour 25 is 1 AM
// of the next day). Pure.
std::optional<std::uint64_t> iso_record_time(std::span<const std::uint8_t, 7> bytes);

}  // namespace brosk
