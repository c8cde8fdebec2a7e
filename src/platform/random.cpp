#include "platform/random.hpp"

#include <cerrno>
#include <sys/random.h>

#include "platform/os_error.hpp"

namespace brosk {

IoResult<void> random_bytes(std::span<std::uint8_t> buf) {
  std::size_t done = 0;
  while (done < buf.size()) {
    const ssize_t n = getrandom(buf.data() + done, buf.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_fail();
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace brosk
