// The wall clock.
#pragma once

#include <cstdint>

namespace brosk {

// The current time as a file time (100-ns ticks since 1601-01-01 00:00 UTC), at the clock's full
// resolution. Cannot fail; safe for concurrent use.
std::uint64_t precise_file_time_now();

}  // namespace brosk
