#include "platform/system_info.hpp"

#include <sched.h>

#include <cerrno>

#include <atomic>
#include <cstddef>
#include <memory>

namespace brosk {

static std::atomic<unsigned> processor_override{0};

namespace {

// The processors the calling thread may run on, like nproc: a pinned process counts only its own. The
// set grows until the kernel's mask fits in it.
unsigned allowed_processors() {
  for (int count = 1024; count <= (1 << 20); count *= 2) {
    const std::size_t size = CPU_ALLOC_SIZE(count);
    std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(count), [](cpu_set_t* s) { CPU_FREE(s); });
    if (!set) return 1;
    CPU_ZERO_S(size, set.get());
    if (::sched_getaffinity(0, size, set.get()) == 0) {
      const int n = CPU_COUNT_S(size, set.get());
      return n > 0 ? static_cast<unsigned>(n) : 1;
    }
    if (errno != EINVAL) return 1;
  }
  return 1;
}

}  // namespace

unsigned processor_count() {
  if (unsigned forced = processor_override.load(std::memory_order_relaxed)) return forced;
  return allowed_processors();
}

void set_processor_count_override(unsigned count) { processor_override.store(count, std::memory_order_relaxed); }

bool cpu_has_clmul() {
  static const bool has = __builtin_cpu_supports("pclmul");
  return has;
}

bool cpu_has_aes() {
  static const bool has = __builtin_cpu_supports("aes");
  return has;
}

bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool cpu_has_avx512f() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

}  // namespace brosk
