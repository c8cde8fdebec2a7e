/*
 * Multiplies the page count by the page size as sysconf reports them, unless a non-zero override
 * is stored.
 */
#include "platform/memory_info.hpp"

#include <unistd.h>

#include <atomic>

namespace brosk {

static std::atomic<std::uint64_t> memory_override{0};

std::uint64_t physical_memory_bytes() {
  if (std::uint64_t forced = memory_override.load(std::memory_order_relaxed)) return forced;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, which the unsigned product would turn into a meaningless size.
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

void set_physical_memory_override(std::uint64_t bytes) { memory_override.store(bytes, std::memory_order_relaxed); }

}  // namespace brosk
