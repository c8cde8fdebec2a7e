// Temporary files of one pack job that are deleted together when it fails.
#pragma once

#include <filesystem>
#include <vector>

namespace brosk {

// Deletes every file of the list, ignoring failures, and empties the list.
void delete_temp_files(std::vector<std::filesystem::path>& paths);

}  // namespace brosk
