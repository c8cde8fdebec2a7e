// The file names of the two deliverables, which are installed side by side in one folder: the program
// and the context-menu library that the file manager loads and that starts the program.
#pragma once

#include <string_view>

namespace brosk {

inline constexpr std::string_view program_file_name = "brosk";
inline constexpr std::string_view shell_library_file_name = "libbrosk_shell.so";

}  // namespace brosk
