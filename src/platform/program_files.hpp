// The running program's own location. (The deliverables' file names are in deliverables.hpp.)
#pragma once

#include <filesystem>

#include "core/result.hpp"

namespace brosk {

// The absolute path of the running program's file (through /proc/self/exe), or the system's error.
IoResult<std::filesystem::path> own_program_path();

}  // namespace brosk
