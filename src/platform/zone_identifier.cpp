#include "platform/zone_identifier.hpp"

#include <cerrno>
#include <sys/xattr.h>

namespace brosk {
namespace {

constexpr const char* attribute = "user.Zone.Identifier";
// Linux caps attribute values at 64 KiB; a larger one (some network file systems) is still read whole
// up to this bound and then cut.
constexpr std::size_t largest_read = 16 * 1024 * 1024;

}  // namespace

std::optional<std::vector<std::uint8_t>> read_zone_identifier(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes(zone_identifier_limit);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t n = ::getxattr(path.c_str(), attribute, bytes.data(), bytes.size());
    if (n >= 0) {
      if (n == 0) return std::nullopt;
      bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(n), zone_identifier_limit));
      return bytes;
    }
    if (errno == EINTR) continue;
    if (errno != ERANGE) return std::nullopt;  // ENODATA, ENOTSUP, ENOENT, EACCES: no mark
    const ssize_t size = ::getxattr(path.c_str(), attribute, nullptr, 0);
    if (size < 0 || static_cast<std::size_t>(size) > largest_read) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(size) + 1);
  }
  return std::nullopt;
}

void write_zone_identifier(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  (void)::lsetxattr(path.c_str(), attribute, bytes.data(), bytes.size(), 0);
}

void write_zone_identifier(const File& file, std::span<const std::uint8_t> bytes) {
  (void)::fsetxattr(file.fd(), attribute, bytes.data(), bytes.size(), 0);
}

}  // namespace brosk
