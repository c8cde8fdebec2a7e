// Numbered volume sets: name.001, name.002, … read as one archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace brosk {

struct VolumeSetNotNumbered {};
struct VolumeSetNumbered {
  std::filesystem::path archive;               // folder joined with the name less its number
  std::vector<std::filesystem::path> volumes;  // in order, at least one
};
struct VolumeSetMissing {
  std::string name;         // the name less its number, without folder
  std::uint32_t first_missing;
};
using VolumeSet = std::variant<VolumeSetNotNumbered, VolumeSetNumbered, VolumeSetMissing>;

// "x.zip.001" -> ("x.zip", 1). Nothing unless the name ends in "." and at least three ASCII digits (no
// sign) forming a number 1…2^32−1, with a non-empty text before the dot.
std::optional<std::pair<std::string, std::uint32_t>> parse_volume_name(std::string_view file_name);
// The volume file name "{name}.{number:03}".
std::string volume_file_name(std::string_view name, std::uint32_t number);
// The set a path belongs to, found from any one of its volumes' names.
VolumeSet find_volumes(const std::filesystem::path& path);
// "volume {0} of archive “{1}” is missing" for a Missing set, in the interface language.
std::string missing_volume_message(const VolumeSetMissing& missing);

}  // namespace brosk
