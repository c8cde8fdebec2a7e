/*
 * Replaces the non-throwing aligned operator new and the aligned operator delete, so that tests
 * can count large blocks, make one request fail, and see whether a block was zeroed before it was
 * freed. One mutex guards the log, the failure flag and the tracked block. A test resets the log
 * first, runs the code, then reads a copy.
 */
#include "allocation_hook.hpp"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace brosk::test {
namespace {

constexpr std::size_t large = 64 * 1024;

std::mutex& lock() {
  static std::mutex m;
  return m;
}
LargeAllocationLog log_;
bool fail_next_ = false;
void* tracked_ = nullptr;
std::size_t tracked_size_ = 0;

}  // namespace

void reset_large_allocations() {
  std::lock_guard guard(lock());
  log_ = {};
  fail_next_ = false;
}

LargeAllocationLog large_allocations() {
  std::lock_guard guard(lock());
  return log_;
}

void fail_next_large_allocation() {
  std::lock_guard guard(lock());
  fail_next_ = true;
}

}  // namespace brosk::test

using namespace brosk::test;

void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  const auto alignment = static_cast<std::size_t>(align);
  // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128.
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  if (size < large) return std::aligned_alloc(alignment, rounded);
  std::lock_guard guard(lock());
  if (fail_next_) {
    fail_next_ = false;
    return nullptr;
  }
  void* p = std::aligned_alloc(alignment, rounded);
  if (p != nullptr) {
    ++log_.allocations;
    tracked_ = p;
    tracked_size_ = size;
  }
  return p;
}

void operator delete(void* p, std::align_val_t) noexcept {
  if (p == nullptr) return;
  {
    std::lock_guard guard(lock());
    if (p == tracked_) {
      const auto* bytes = static_cast<const std::uint8_t*>(p);
      bool zero = true;
      // Must run before the free; only the requested bytes are checked, not the rounding.
      for (std::size_t i = 0; i < tracked_size_ && zero; ++i) zero = bytes[i] == 0;
      ++(zero ? log_.wiped_releases : log_.unwiped_releases);
      tracked_ = nullptr;
    }
  }
  std::free(p);
}
