// Where the program is: beside this library.
#pragma once

#include <filesystem>
#include <optional>

namespace brosk::shell {

// The folder of the loaded library joined with the program's file name; nothing when the library's own
// path is unknown, not absolute, 4,096 bytes or longer, or has no folder. Whether the program is there is
// not checked. Read anew on every call; safe for concurrent use.
std::optional<std::filesystem::path> locate_program();

}  // namespace brosk::shell
