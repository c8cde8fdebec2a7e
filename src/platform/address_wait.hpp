// Sleeping until a 32-bit word changes: the system's wait-on-address, without the spinning and yielding
// that std::atomic::wait does first (on a loaded machine a yield can give the processor away for a whole
// time slice, which costs far more than the sleep it was meant to save).
#pragma once

#include <atomic>
#include <cstdint>

namespace brosk {

// Sleeps while word holds `seen`; returns at once when it does not. May return without a change (a
// signal, a spurious wake-up): callers re-check their state.
void wait_on_address(const std::atomic<std::uint32_t>& word, std::uint32_t seen);
// Wakes one, or every, thread sleeping in wait_on_address on word.
void wake_address_one(const std::atomic<std::uint32_t>& word);
void wake_address_all(const std::atomic<std::uint32_t>& word);

}  // namespace brosk
