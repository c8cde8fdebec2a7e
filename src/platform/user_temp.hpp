// The user's private temporary folder: where the context-menu library hands its list files to the
// program and where the program writes its help page copy. Never a shared folder that others could plant
// files in or read from.
#pragma once

#include <filesystem>

#include "core/result.hpp"

namespace brosk {

// $XDG_RUNTIME_DIR when it is set to an absolute path of a folder that belongs to this user and that no
// one else may enter (no group or other permission bits); otherwise brosk/tmp under $XDG_CACHE_HOME (else
// ~/.cache), created with mode 0700 when missing and restricted to 0700 when it is ours but more open.
// Fails with PermissionDenied when that folder (or a link in its place) belongs to someone else or is not
// a folder, NotFound when no home folder is known, or with the system's error. Read from the environment
// on every call; safe for concurrent use.
IoResult<std::filesystem::path> user_temp_folder();

}  // namespace brosk
