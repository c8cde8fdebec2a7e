/*
 * Reads the realtime clock and converts its seconds and nanoseconds to a file time.
 */
#include "platform/system_clock.hpp"

#include <time.h>

#include "core/file_time.hpp"

namespace brosk {

std::uint64_t precise_file_time_now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return file_time_from_unix(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec));
}

}  // namespace brosk
