#include "platform/program_files.hpp"

#include <unistd.h>

#include <vector>

#include "platform/os_error.hpp"

namespace brosk {

IoResult<std::filesystem::path> own_program_path() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return last_os_fail();
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace brosk
