#include "platform/address_wait.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace brosk {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

std::uint32_t* word_of(const std::atomic<std::uint32_t>& word) {
  return const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(&word));
}

void wake(const std::atomic<std::uint32_t>& word, int count) {
  (void)::syscall(SYS_futex, word_of(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

}  // namespace

void wait_on_address(const std::atomic<std::uint32_t>& word, std::uint32_t seen) {
  if (word.load(std::memory_order_acquire) != seen) return;
  (void)::syscall(SYS_futex, word_of(word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void wake_address_one(const std::atomic<std::uint32_t>& word) { wake(word, 1); }

void wake_address_all(const std::atomic<std::uint32_t>& word) { wake(word, INT_MAX); }

}  // namespace brosk
