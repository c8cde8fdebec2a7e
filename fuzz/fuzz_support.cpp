/*
 * Pulls decoded bytes through readers and throws them away, and gives file-writing targets one
 * scratch folder per process. The budget's drain builds on the free one, passing its remainder as
 * the cap.
 */
#include "fuzz_support.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace brosk::fuzz {

IoResult<std::uint64_t> drain(Reader& reader, std::uint64_t cap) {
  // Reused by later calls, since the contents are never looked at.
  static std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  std::uint64_t total = 0;
  while (total < cap) {
    auto n = read_some(reader, buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    total += *n;
  }
  return total;
}

bool DrainBudget::drain(Reader& reader) {
  auto n = fuzz::drain(reader, left_);
  if (!n) return false;
  left_ -= *n;
  return left_ > 0;
}

const std::filesystem::path& fresh_scratch_dir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    // The error_code overload turns a failed lookup into false, which falls back to the temporary
    // folder.
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                 : std::filesystem::temp_directory_path();
    return base / ("brosk-fuzz-" + std::to_string(::getpid()));
  }();
  static const bool cleanup_registered = [] {
    // Registered after dir is built, so at exit this handler runs before dir is destroyed.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    return true;
  }();
  (void)cleanup_registered;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace brosk::fuzz
