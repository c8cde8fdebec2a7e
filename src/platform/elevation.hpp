// Running a copy of a program with administrator rights, the way a user confirms a system prompt.
//
// Under BROSK_ROOT the prompt is emulated: the copy runs with BROSK_ELEVATED=1 (the emulation's elevation
// flag), and a file $BROSK_ROOT/elevation-prompt holding "decline" makes the user decline. On the real
// system a process that already runs as root starts the copy itself; any other has no way to elevate.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace brosk {

// Starts the program with the arguments (each one argument, never split or interpreted), with its standard
// output and error discarded, waits for it without a time limit and returns its exit code (128 plus the
// signal for a copy that was killed). Fails with the ECANCELED system error when the user declines,
// Unsupported when elevation is not available, or the system's error when the copy cannot be started.
// Blocks the calling thread; safe for concurrent use.
IoResult<int> run_elevated_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace brosk
