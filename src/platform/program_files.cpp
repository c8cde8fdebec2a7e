#include "platform/program_files.hpp"

#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/os_error.hpp"

namespace brosk {
namespace {

std::mutex override_mutex;
std::optional<std::filesystem::path> path_override;

}  // namespace

IoResult<std::filesystem::path> own_program_path() {
  {
    const std::lock_guard lock(override_mutex);
    if (path_override) return *path_override;
  }
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return last_os_fail();
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
    buffer.resize(buffer.size() * 2);
  }
}

void set_own_program_path_for_testing(std::optional<std::filesystem::path> path) {
  const std::lock_guard lock(override_mutex);
  path_override = std::move(path);
}

}  // namespace brosk
