// Giving a finished set of volumes its final names.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace brosk {

// True when the item `name` in folder exists, or `name` followed by ".001" does (tested without
// following a link at the last component; a failed test counts as free).
bool volume_name_taken(const std::filesystem::path& folder, std::string_view name);

// Renames finished volumes into place as "<stem>.<extension>" (one volume: no number) or
// "<stem>.<extension>.001", ".002", … (several), taking "<stem> (k).<extension>" for k = 2, 3, … when the
// name is taken. Returns the archive's path or its first volume's. A rename never replaces: when a target
// is taken by then, the operation fails with that error, and the volumes renamed before it are renamed
// back to their temporary names (or deleted when that fails), so no partial set is left under final names.
// No volumes: an Other error "no volumes".
IoResult<std::filesystem::path> finalize_volume_names(const std::vector<std::filesystem::path>& volumes,
                                                      const std::filesystem::path& folder, std::string_view stem,
                                                      std::string_view extension);

}  // namespace brosk
