/*
 * Builds the path of a program under BROSK_ROOT and returns it after checking the file's type and
 * execute permission.
 */
#include "platform/system_programs.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/fs.hpp"
#include "platform/os_error.hpp"

namespace brosk {

IoResult<std::filesystem::path> system_program(std::string_view name) {
  const char* root = std::getenv("BROSK_ROOT");
  // An empty value counts as unset; it would otherwise give the relative path system/name.
  if (root == nullptr || root[0] == '\0') return os_fail(ENOENT);
  const std::filesystem::path path = std::filesystem::path(root) / "system" / name;
  auto meta = file_metadata(path);
  if (!meta) return std::unexpected(std::move(meta).error());
  if (meta->type != FileType::Regular || ::access(path.c_str(), X_OK) != 0) return os_fail(ENOENT);
  return path;
}

}  // namespace brosk
