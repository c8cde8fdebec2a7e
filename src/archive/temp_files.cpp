/*
 * Deletes the listed files in turn; clearing the list makes a second call do nothing.
 */
#include "archive/temp_files.hpp"

#include "platform/fs.hpp"

namespace brosk {

void delete_temp_files(std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) {
    (void)remove_file(path);
  }
  paths.clear();
}

}  // namespace brosk
