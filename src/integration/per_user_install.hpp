// Installing the program for the current user, without an installer and without administrator rights:
// a copy of the running program and of the library it carries in one folder of the user's, the shell
// registration of the current user, and an uninstall entry; and removing that copy again.
#pragma once

#include <filesystem>

#include "core/result.hpp"
#include "integration/install_error.hpp"

namespace brosk {

// The installation folder: $LOCALAPPDATA/Programs/BROSK when LOCALAPPDATA is an absolute path (an empty or
// relative one counts as unset, so nothing is ever installed into a folder relative to wherever the
// program was started), else BROSK in the user's data folder ($XDG_DATA_HOME). Fails only when no home
// folder is known.
IoResult<std::filesystem::path> install_dir();

// Installs or reinstalls the current user's copy and returns the installed program's path. Refused with
// the MSI message when an MSI installer's copy exists. Files equal to what they would be become are not
// touched; a changed file in use is moved aside and written anew (busy_files.hpp). Nothing is rolled
// back after a failure: installing again completes it. Runs on the calling thread.
InstallResult<std::filesystem::path> install_per_user();

// Removes the current user's copy: its registration and uninstall entry, then its files (a running copy
// keeps its own until it ends; a file that cannot be deleted is moved aside) and its folder when that is
// left empty. Files are removed only from the installation
// folder itself, never from a portable copy the registration may name. Refused with the MSI message when
// the registered copy is an MSI installer's in the installation folder. Failing to remove a file or the
// folder is not a failure. Runs on the calling thread.
InstallResult<void> uninstall_per_user();

}  // namespace brosk
