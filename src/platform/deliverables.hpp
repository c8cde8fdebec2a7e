// The file names of the two deliverables, which are installed side by side in one folder: the program
// and the context-menu library that the file manager loads and that starts the program.
#pragma once

#include <string_view>

namespace brosk {

inline constexpr std::string_view program_file_name = "brosk";
inline constexpr std::string_view shell_library_file_name = "libbrosk_shell.so";

// The program's version: shown to the user, and part of the library's versioned name
// ("libbrosk_shell_1.9.0.so"), which is preferred where both names are found.
inline constexpr std::string_view program_version = "1.9.0";
inline constexpr std::string_view versioned_shell_library_file_name = "libbrosk_shell_1.9.0.so";

}  // namespace brosk
