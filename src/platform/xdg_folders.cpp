/*
 * Finds the user's base folders from the environment, with the home folder as fallback root. The
 * three xdg functions share base_folder, which asks home_folder only when the variable holds no
 * absolute path.
 */
#include "platform/xdg_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace brosk {
namespace {

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

IoResult<std::filesystem::path> base_folder(const char* variable, const char* below_home) {
  if (const std::string value = env_or_empty(variable); !value.empty() && value.front() == '/')
    return std::filesystem::path(value);
  auto home = home_folder();
  if (!home) return std::unexpected(std::move(home).error());
  // With HOME=/home/u and XDG_DATA_HOME unset, xdg_data_home gives /home/u/.local/share.
  return *home / below_home;
}

}  // namespace

IoResult<std::filesystem::path> home_folder() {
  std::string home = env_or_empty("HOME");
  if (home.empty()) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r returns 0 even when no entry matches, so found is tested too. The strings of the
    // entry lie in buffer, so pw_dir is copied into home before buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
      home = found->pw_dir;
  }
  if (home.empty()) return io_fail(IoErrorKind::NotFound, "no home folder is known");
  return std::filesystem::path(home);
}

IoResult<std::filesystem::path> xdg_config_home() { return base_folder("XDG_CONFIG_HOME", ".config"); }

IoResult<std::filesystem::path> xdg_data_home() { return base_folder("XDG_DATA_HOME", ".local/share"); }

IoResult<std::filesystem::path> xdg_cache_home() { return base_folder("XDG_CACHE_HOME", ".cache"); }

}  // namespace brosk
