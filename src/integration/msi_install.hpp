// Copies of the program that an MSI installer put on the machine (which the per-user installation never
// overwrites or removes), the per-user copy the registry names otherwise, and the MSI uninstaller.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brosk {

struct MsiInstallInfo {
  std::optional<std::filesystem::path> shell_dll;  // the installed library
  std::optional<std::filesystem::path> exe;        // the installed program
  std::optional<std::string> version;
  std::optional<std::string> product_code;  // only for a copy an MSI installer made
  bool per_machine = false;                 // that product code is the machine's
};

// With an MSI product code under the current user's, else the machine's, Software\BROSK: that copy's
// folder (InstallDir, the program in it not checked, the library found there) and Version. Without one:
// the library the merged classes view registers, the program beside it, and the version of the current
// user's uninstall entry. Every value that cannot be read is absent; cannot fail.
MsiInstallInfo detect_msi_install();

// Starts the MSI uninstaller of the system folder with "/x" and the product code, each one argument,
// without waiting for it. Fails with the system's error when it cannot be started (NotFound when there
// is no msiexec).
IoResult<void> run_msi_uninstall(std::string_view product_code);

}  // namespace brosk
