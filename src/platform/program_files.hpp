// The names of the two deliverables and the program's own location.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace brosk {

// The program (the windowed archiver) and the context-menu library, as installed side by side.
inline constexpr std::string_view program_file_name = "brosk";
inline constexpr std::string_view shell_library_file_name = "libbrosk_shell.so";

// The absolute path of the running program's file (through /proc/self/exe), or the system's error.
IoResult<std::filesystem::path> own_program_path();

}  // namespace brosk
