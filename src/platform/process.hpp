// Starting other programs. A program is always named by its path and handed its arguments as a vector,
// each one argument exactly as given: no shell, no quoting, no search path, so nothing in an argument can
// change what runs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace brosk {

enum class ChildOutput : std::uint8_t {
  Inherit,  // the caller's own standard output or error
  Discard,  // the null device
};

struct LaunchOptions {
  // Variables set in the child's environment on top of the caller's (replacing one of the same name).
  std::vector<std::pair<std::string, std::string>> environment;
  ChildOutput standard_output = ChildOutput::Inherit;
  ChildOutput standard_error = ChildOutput::Inherit;
};

// Runs argv[0] with the arguments argv[1…] (argv[0] is also the program's own argument 0) and waits for it
// without a time limit. Returns its exit code, or 128 plus the signal that ended it; fails with the
// system's error when it cannot be started (a missing file, no permission, an empty argv). Standard input
// is inherited; no other descriptor of the caller reaches the program. Safe for concurrent use.
IoResult<int> run_and_wait(const std::vector<std::string>& argv, const LaunchOptions& options = {});

// Starts the program the same way without waiting for it. It is never left behind as an uncollected child
// of the caller (it is handed to the system at once). Returns once the program has been executed, or the
// system's error when it could not be. Safe for concurrent use.
IoResult<void> start_detached(const std::vector<std::string>& argv, const LaunchOptions& options = {});

}  // namespace brosk
