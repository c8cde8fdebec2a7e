// The running program's own location. (The deliverables' file names are in deliverables.hpp.)
#pragma once

#include <filesystem>
#include <optional>

#include "core/result.hpp"

namespace brosk {

// The absolute path of the running program's file (through /proc/self/exe), or the system's error.
IoResult<std::filesystem::path> own_program_path();

// Makes own_program_path answer with this path (nullopt: the real one again). For tests, which run as test
// programs but act as the program. Safe for concurrent use.
void set_own_program_path_for_testing(std::optional<std::filesystem::path> path);

}  // namespace brosk
