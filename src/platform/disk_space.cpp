/*
 * Answers from statvfs unless an override is installed, which is swapped and picked up under one
 * mutex.
 */
#include "platform/disk_space.hpp"

#include <cerrno>
#include <sys/statvfs.h>

#include <memory>
#include <mutex>

namespace brosk {
namespace {

std::mutex override_mutex;
std::shared_ptr<const FreeSpaceQuery> override_query;

}  // namespace

std::optional<std::uint64_t> free_space_of(const std::filesystem::path& path) {
  std::shared_ptr<const FreeSpaceQuery> query;
  {
    std::lock_guard lock(override_mutex);
    // The copied pointer keeps the query alive, so it can run outside the lock even while another
    // thread replaces it.
    query = override_query;
  }
  if (query) return (*query)(path);

  struct statvfs st {};
  int rc;
  do {
    rc = ::statvfs(path.c_str(), &st);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return std::nullopt;
  // Blocks are counted in f_frsize units: 1000 blocks of 4096 bytes give 4,096,000.
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

void set_free_space_override(FreeSpaceQuery query) {
  auto shared = query ? std::make_shared<const FreeSpaceQuery>(std::move(query)) : nullptr;
  std::lock_guard lock(override_mutex);
  override_query = std::move(shared);
}

}  // namespace brosk
