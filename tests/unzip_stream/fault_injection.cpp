/*
 * Replaces the global new and delete with forms over malloc and free, and makes chosen allocations
 * fail on demand. Constructing a FailAllocations fills the atomics below and arms them; an
 * allocation then asks refuse, which checks its size and thread and counts a hit. The throwing
 * forms turn a refusal into std::bad_alloc, the nothrow forms into a null pointer. The atomics are
 * shared by the whole program, so a second live object would overwrite the first one's settings.
 */
#include "fault_injection.hpp"

#include <sys/prctl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace brosk::test {
namespace {

std::atomic<bool> armed{false};
std::atomic<int> chosen{0};
std::atomic<std::size_t> threshold{0};
std::atomic<std::size_t> refusals{0};
std::atomic<std::thread::id> caller{};

bool on_a_worker() {
  // Linux keeps at most 15 characters of a thread name plus the ending zero, so 16 bytes hold it
  // whole.
  char name[16] = {};
  ::prctl(PR_GET_NAME, name);
  return std::strncmp(name, "brosk-unzip-", 12) == 0;
}

bool refuse(std::size_t n) {
  if (!armed.load(std::memory_order_acquire) || n < threshold.load(std::memory_order_relaxed)) return false;
  const bool hit = chosen.load(std::memory_order_relaxed) == static_cast<int>(FaultThreads::Workers)
                       ? on_a_worker()
                       : std::this_thread::get_id() == caller.load(std::memory_order_relaxed);
  if (hit) refusals.fetch_add(1, std::memory_order_relaxed);
  return hit;
}

void* allocate(std::size_t n) {
  if (refuse(n)) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for a failure here, so an empty request asks for
  // one byte.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

}  // namespace

FailAllocations::FailAllocations(FaultThreads threads, std::size_t min_size) {
  chosen.store(static_cast<int>(threads));
  threshold.store(min_size);
  caller.store(std::this_thread::get_id());
  refusals.store(0);
  // Stored last, with release: a thread whose acquire load in refuse sees true also sees the
  // settings above.
  armed.store(true, std::memory_order_release);
}

FailAllocations::~FailAllocations() { armed.store(false, std::memory_order_release); }

std::size_t FailAllocations::refused() const { return refusals.load(); }

}  // namespace brosk::test

void* operator new(std::size_t n) { return brosk::test::allocate(n); }
void* operator new[](std::size_t n) { return brosk::test::allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too (std::stable_sort's buffer uses them), so that every allocation and release of
// the program meets the same heap.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (brosk::test::refuse(n)) return nullptr;
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
