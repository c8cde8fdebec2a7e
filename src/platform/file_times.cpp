/*
 * Converts a file time into the timespec pair that futimens and utimensat take; both overloads
 * share that conversion and differ only in how they reach the file.
 */
#include "platform/file_times.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "core/file_time.hpp"
#include "platform/os_error.hpp"

namespace brosk {
namespace {

// {access: unchanged, modification: the file time}.
void fill_times(std::uint64_t file_time, timespec (&times)[2]) {
  times[0].tv_sec = 0;
  // With UTIME_OMIT the system ignores tv_sec of this entry.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(unix_seconds_from_file_time(file_time));
  // The ticks within the second become nanoseconds: a remainder of 1,234,567 gives 123,456,700.
  times[1].tv_nsec = static_cast<long>(file_time % file_time_ticks_per_second * 100);
}

}  // namespace

IoResult<void> set_file_modified_time(const File& file, std::uint64_t file_time) {
  timespec times[2];
  fill_times(file_time, times);
  if (::futimens(file.fd(), times) != 0) return last_os_fail();
  return {};
}

IoResult<void> set_file_modified_time(const std::filesystem::path& path, std::uint64_t file_time) {
  timespec times[2];
  fill_times(file_time, times);
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return last_os_fail();
  return {};
}

}  // namespace brosk
