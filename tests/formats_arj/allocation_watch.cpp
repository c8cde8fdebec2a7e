/*
 * Replaces the program's global operator new and, between start and stop, keeps the largest size
 * requested in an atomic shared by all threads.
 */
#include "formats_arj/allocation_watch.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

}  // namespace

namespace brosk::test {

void start_watching_allocations() {
  largest = 0;
  watching = true;
}

std::size_t stop_watching_allocations() {
  watching = false;
  return largest.load();
}

}  // namespace brosk::test

void* operator new(std::size_t size) {
  if (watching.load(std::memory_order_relaxed)) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so a larger size stored by another thread is not overwritten
    // by a smaller one.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
  }
  // malloc(0) may return null, which would be taken for exhausted memory.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
