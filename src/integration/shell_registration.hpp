// The registry entries through which the file manager finds the archiver: the COM class of the
// context-menu library, the cascading "BROSK" verb for every file and for folders, and the .klna type;
// and, in the same step, the desktop's own registration (desktop_registration.hpp).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "integration/install_error.hpp"
#include "platform/registry.hpp"

namespace brosk {

inline constexpr std::string_view shell_extension_clsid = "{799E32A8-947F-4561-A266-18E772E832BB}";
inline constexpr std::string_view klna_prog_id = "BROSK.Encrypted";

// The scope's root: the machine's classes (HKEY_LOCAL_MACHINE) or the current user's.
inline RegHive scope_hive(bool machine) { return machine ? RegHive::LocalMachine : RegHive::CurrentUser; }

// Writes every entry of the scope in its fixed order, then registers with the desktop. A missing program
// or library gives the "not found:" message and writes nothing. The first registry failure is returned
// at once (an Io error; PermissionDenied for the machine scope when not elevated): what was written
// stays, the desktop is not told, and registering again completes it. Registering twice leaves the same
// entries as once. Runs on the calling thread; not safe to run twice at once for one scope.
InstallResult<void> register_shell_integration(bool machine, const std::filesystem::path& program,
                                               const std::filesystem::path& library);

// Removes the scope's entries (the .klna key only while it still names BROSK.Encrypted), then removes
// what desktop registration wrote. Nothing registered is success. The first failure other than a missing
// key is returned at once and later entries stay.
InstallResult<void> unregister_shell_integration(bool machine);

// Deletes the keys older versions registered under the root; failures are ignored.
void remove_legacy_registrations(RegHive root);

// The context-menu library in the folder: the versioned name first, then the plain one; only a plain file
// counts (not a folder, not a link). Nothing when neither is there.
std::optional<std::filesystem::path> find_shell_dll(const std::filesystem::path& folder);

}  // namespace brosk
