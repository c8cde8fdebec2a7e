// Entry names from archives made into relative paths that stay inside the destination.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brosk {

// The relative path an archive entry name may be written to, or nothing when the name has no safe form.
// Slashes and backslashes both separate; empty and "." components are dropped; a ".." component refuses
// the whole name. In what is left, control characters and " * : < > ? | become "_", trailing spaces and
// dots are stripped (a component left empty becomes "_"), and a reserved device name before the first
// dot gets a "_" in front ("con.txt" -> "_con.txt"). Never absolute, never empty. Pure.
std::optional<std::filesystem::path> safe_relative_path(std::string_view name);

// True when text, compared ASCII case-insensitively and at equal length, is a reserved device name
// (CON, CONIN$, CONOUT$, PRN, AUX, NUL, COM0-9, COM¹²³, LPT0-9, LPT¹²³).
bool is_reserved_device_name(std::string_view text);

// Whether an entry at safe_path is selected: no selection selects everything; otherwise some selected
// path (split at slashes and backslashes) must be a prefix of safe_path, whole component by whole
// component ("a" selects "a" and "a/b.txt", not "ab.txt").
bool is_selected(const std::optional<std::vector<std::string>>& selection, const std::filesystem::path& safe_path);

}  // namespace brosk
