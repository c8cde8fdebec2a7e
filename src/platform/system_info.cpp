#include "platform/system_info.hpp"

#include <atomic>
#include <thread>

namespace brosk {

static std::atomic<unsigned> processor_override{0};

unsigned processor_count() {
  if (unsigned forced = processor_override.load(std::memory_order_relaxed)) return forced;
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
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
