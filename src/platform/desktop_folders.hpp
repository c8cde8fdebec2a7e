// Where the desktop looks for what programs register with it: the XDG data folder of a scope (desktop
// entries, MIME types, file-manager scripts) and the folder the file manager loads extensions from.
//
// Under BROSK_ROOT the machine's folders move below $BROSK_ROOT/machine, so that tests never touch the
// real system; the current user's folder is $XDG_DATA_HOME as always (else $BROSK_ROOT/data-home under
// BROSK_ROOT, so that a test that forgot to set it cannot reach the real home either).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.hpp"

namespace brosk {

// The machine scope: /usr/local/share. The current user: $XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share. NotFound when no home folder is known. Read from the environment on every call.
IoResult<std::filesystem::path> desktop_data_folder(bool machine);

// The folder GNOME Files loads its extensions from, for the machine scope; nothing for the current user,
// whose extensions the file manager does not load.
std::optional<std::filesystem::path> file_manager_extension_folder(bool machine);

// A desktop tool (update-desktop-database, update-mime-database, …) by its name, looked for only in the
// system's own program folders, never through a search path; nothing when it is not installed.
std::optional<std::filesystem::path> desktop_tool(std::string_view name);

}  // namespace brosk
