/*
 * Works out the desktop's registration folders and finds its tools. Environment variables are read
 * afresh on each call, and an empty one counts as unset. BROSK_ROOT redirects the folders but not
 * desktop_tool, which searches the real program folders.
 */
#include "platform/desktop_folders.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/fs.hpp"
#include "platform/xdg_folders.hpp"

#ifndef BROSK_FILE_MANAGER_EXTENSION_DIR
// Used only when the build does not define a folder of its own.
#define BROSK_FILE_MANAGER_EXTENSION_DIR "/usr/lib/x86_64-linux-gnu/nautilus/extensions-4"
#endif

namespace brosk {
namespace {

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// A system path as this process sees it: below $BROSK_ROOT/machine in the emulation.
std::filesystem::path machine_path(const std::filesystem::path& absolute) {
  const std::string root = env_or_empty("BROSK_ROOT");
  if (root.empty()) return absolute;
  // Appending an absolute path would replace the root, so the leading slash is dropped first: with
  // root "/tmp/t", "/usr/local/share" becomes "/tmp/t/machine/usr/local/share".
  return std::filesystem::path(root) / "machine" / absolute.relative_path();
}

}  // namespace

IoResult<std::filesystem::path> desktop_data_folder(bool machine) {
  if (machine) return machine_path("/usr/local/share");
  // A relative XDG_DATA_HOME is treated like an unset one, so under BROSK_ROOT it is redirected
  // too.
  if (const std::string data = env_or_empty("XDG_DATA_HOME"); data.empty() || data.front() != '/')
    if (const std::string root = env_or_empty("BROSK_ROOT"); !root.empty())
      return std::filesystem::path(root) / "data-home";
  return xdg_data_home();
}

std::optional<std::filesystem::path> file_manager_extension_folder(bool machine) {
  if (!machine) return std::nullopt;
  return machine_path(BROSK_FILE_MANAGER_EXTENSION_DIR);
}

std::optional<std::filesystem::path> desktop_tool(std::string_view name) {
  for (const char* folder : {"/usr/bin", "/bin"}) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    auto metadata = file_metadata(candidate);
    if (metadata && metadata->type == FileType::Regular && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

}  // namespace brosk
