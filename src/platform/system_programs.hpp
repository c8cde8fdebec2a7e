// The system's own programs that the program starts (certutil, msiexec). They are found only in the
// system folder, by absolute path, never through a search path that could start in a folder someone else
// controls. On this platform the system folder is the emulation's, $BROSK_ROOT/system; without BROSK_ROOT
// there is none, and these programs are simply not there.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace brosk {

// The path of the named program in the system folder; NotFound when it is not there as an executable
// regular file (links followed), or when there is no system folder. Safe for concurrent use.
IoResult<std::filesystem::path> system_program(std::string_view name);

}  // namespace brosk
