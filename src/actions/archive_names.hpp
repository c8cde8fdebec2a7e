// Names proposed for and typed by the user for a new archive.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace brosk {

// The name proposed for a new archive, without extension. One selected folder gives its whole name, one
// file its stem (the name before its last dot; names without a dot, or whose only dot leads, and ".."
// stay whole); several paths give the first one's parent folder's name. No name at all gives the localised
// "Archive". The selection holds at least one path. Never fails.
std::string default_archive_name(const std::vector<std::filesystem::path>& selected);

// The cleaned name (without extension) or, as the error, the message to show in the interface language.
// Trims white space, drops a final ".zip" and then a final ".klna" (ASCII case ignored), then trailing dots
// and spaces; refuses an empty result and control characters or any of \ / : * ? " < > |.
std::expected<std::string, std::string> validate_archive_name(std::string_view typed);

}  // namespace brosk
