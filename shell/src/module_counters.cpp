#include "module_counters.hpp"

#include <atomic>

namespace brosk::shell {

namespace {
std::atomic<std::int64_t> live_objects{0};
std::atomic<std::int64_t> server_locks{0};
}  // namespace

void object_made() { live_objects.fetch_add(1, std::memory_order_relaxed); }
// Release order: whatever the gone object did before is visible to the thread that then sees 0 and
// unloads the library.
void object_gone() { live_objects.fetch_sub(1, std::memory_order_release); }
void lock_server(bool lock) { server_locks.fetch_add(lock ? 1 : -1, std::memory_order_acq_rel); }

bool module_unused() {
  if (live_objects.load(std::memory_order_acquire) > 0) return false;
  return server_locks.load(std::memory_order_acquire) <= 0;
}

}  // namespace brosk::shell
