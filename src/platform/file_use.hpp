// Whether a running program uses a file as code: its program file, or a library it has loaded. Such a
// file is never rewritten in place (the process would run changed code); it may be replaced by a new file
// under its name.
#pragma once

#include <filesystem>

namespace brosk {

// True when some process this one may inspect runs the file or has it mapped (/proc/<pid>/exe and
// /proc/<pid>/maps, compared by device and inode); false for a file that does not exist. Processes of
// other users that cannot be inspected are not seen. Reads the process table afresh on every call.
bool file_in_use(const std::filesystem::path& path);

}  // namespace brosk
