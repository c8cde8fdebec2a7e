// Starting the program without waiting for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace brosk::shell {

// Executes the program file by its path with argument 0 the path and then the arguments, each passed
// as it is (no shell, no quoting); it inherits the environment and the current folder, and nothing of
// the caller's open files. Returns once the program has been executed, or with the system's error when
// it could not be (a missing file, no permission, an argument list past the system's limit). The program
// is never waited for and never left behind as a child of the caller. Safe for concurrent use.
IoResult<void> start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace brosk::shell
