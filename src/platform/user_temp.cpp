#include "platform/user_temp.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/os_error.hpp"
#include "platform/xdg_folders.hpp"

namespace brosk {
namespace {

constexpr mode_t private_mode = 0700;

// A folder of this user that no one else can enter or list.
bool is_private_folder(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Creates one folder level 0700, or accepts an existing folder that is ours (narrowing it to 0700).
IoResult<void> ensure_own_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), private_mode) == 0) return {};
  if (errno != EEXIST) return last_os_fail();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return last_os_fail();
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return os_fail(EACCES);
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), private_mode) != 0) return last_os_fail();
  return {};
}

}  // namespace

IoResult<std::filesystem::path> user_temp_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    const std::filesystem::path path(runtime);
    if (is_private_folder(path)) return path;
  }
  auto cache = xdg_cache_home();
  if (!cache) return std::unexpected(std::move(cache).error());
  // The cache home itself may be shared with other programs; only our two levels are made private.
  std::error_code ignored;
  std::filesystem::create_directories(*cache, ignored);
  const std::filesystem::path brosk = *cache / "brosk";
  BROSK_TRY(ensure_own_folder(brosk));
  const std::filesystem::path temp = brosk / "tmp";
  BROSK_TRY(ensure_own_folder(temp));
  return temp;
}

}  // namespace brosk
