// The current user's entry in the system's list of installed programs.
#pragma once

#include <filesystem>
#include <string_view>

#include "integration/install_error.hpp"

namespace brosk {

inline constexpr std::string_view uninstall_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\BROSK";

// Registers the shell integration for the current user with the two installed files, then writes the
// uninstall entry's values in order (its size from the two files, one that cannot be read counting 0).
// The first failure is returned; what was written before it stays.
InstallResult<void> write_uninstall_entry(const std::filesystem::path& program, const std::filesystem::path& library);

}  // namespace brosk
