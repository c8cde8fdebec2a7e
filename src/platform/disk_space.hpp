// Free space on the volume that holds a path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace brosk {

// Bytes free for the calling user (reserved blocks and quotas excluded) on the volume that holds path;
// nothing when the query fails. Safe for concurrent use.
std::optional<std::uint64_t> free_space_of(const std::filesystem::path& path);

using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;
// Makes free_space_of answer through query instead of the system (an empty query restores the system).
// For tests; safe for concurrent use with free_space_of.
void set_free_space_override(FreeSpaceQuery query);

}  // namespace brosk
