// Setting the last-write time of a file from a file time (100-ns ticks since 1601-01-01 00:00 UTC).
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/result.hpp"
#include "platform/file.hpp"

namespace brosk {

// Sets the last-write time of an open file; the access time is left alone. The OS error on failure.
IoResult<void> set_file_modified_time(const File& file, std::uint64_t file_time);
// The same by path, on the item itself (a symbolic link is never followed).
IoResult<void> set_file_modified_time(const std::filesystem::path& path, std::uint64_t file_time);

}  // namespace brosk
