// The Mark of the Web: the zone record that downloads carry, kept in the extended attribute
// user.Zone.Identifier.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/file.hpp"

namespace brosk {

inline constexpr std::size_t zone_identifier_limit = 64 * 1024;

// The zone bytes of a file, unparsed, at most zone_identifier_limit of them (more is cut off). Nothing
// when the file has none, they are empty, or they cannot be read (a file system without extended
// attributes included). Safe for concurrent use.
std::optional<std::vector<std::uint8_t>> read_zone_identifier(const std::filesystem::path& path);

// Gives a file these zone bytes, replacing any it had. Failures are ignored: the mark is best effort.
// The path form never follows a symbolic link.
void write_zone_identifier(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void write_zone_identifier(const File& file, std::span<const std::uint8_t> bytes);

}  // namespace brosk
