// The program's real services for the command line: the system, the desktop's error box and the window.
#pragma once

#include <memory>

#include "bin/brosk/app/window_shell.hpp"
#include "bin/brosk/startup/command_line.hpp"

namespace brosk {

// Builds the services of a normal run: the unavailable integration until the real one exists, the
// desktop's font locator (made when the first window opens) and no job starter until jobs exist.
std::unique_ptr<StartupServices> make_program_services();

}  // namespace brosk
