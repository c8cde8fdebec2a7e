// The desktop's own registration, done where the registry entries are followed by the notice that
// associations changed: for the scope's XDG data folder, the program's desktop entry and the .klna MIME
// type; the context menu through what GNOME Files loads (for the machine, the context-menu library in
// its extension folder; for the current user, whose extensions it does not load, a "BROSK" scripts
// submenu with the five commands titled in the user's language); then the desktop's caches are rebuilt
// with update-desktop-database and update-mime-database where they are installed.
#pragma once

#include <filesystem>

#include "core/result.hpp"

namespace brosk {

// Writes (or rewrites, when its content changed) every file of the scope, removing scripts of an earlier
// registration in another language. Returns the first file-system failure; what was written stays.
IoResult<void> register_with_desktop(bool machine, const std::filesystem::path& program,
                                     const std::filesystem::path& library);

// Removes what register_with_desktop wrote (only files that carry its mark, and only the library link
// it made), then rebuilds the caches. Nothing there is success.
IoResult<void> unregister_from_desktop(bool machine);

}  // namespace brosk
