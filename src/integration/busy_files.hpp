// Writing the installed files when a running copy may be using them. A file in use (a running program,
// a library the file manager has loaded) is never rewritten in place: it is moved aside under a ".old"
// name and a new file is written, so the running copy keeps what it maps. Leftovers go at the next
// install or uninstall.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "core/result.hpp"

namespace brosk {

// Makes the file hold exactly the bytes, with the permission bits when it is written: an equal file is
// left untouched (a loaded library equal to the new one stays as it is); any other is moved aside first
// and a new file written. Returns the failure of the move or of the write.
IoResult<void> write_file_if_changed(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                     unsigned mode = 0644);

// Gets an existing file out of the way: nothing there is success; a file no one uses is deleted; one in
// use (or one that cannot be deleted) is renamed to its name, a dot, the milliseconds since 1970 and
// ".old", in the user's temporary folder or, when that fails, beside itself (that move's failure is the
// result).
IoResult<void> move_busy_file_aside(const std::filesystem::path& path);

// Deletes every entry of the folder (not below it) whose name ends in ".old"; failures, and a folder that
// cannot be listed, are ignored.
void remove_old_files(const std::filesystem::path& folder);

}  // namespace brosk
