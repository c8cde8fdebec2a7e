/*
 * Polls shared state on a thread of its own while a reader runs elsewhere: the growing byte count
 * becomes deltas for the progress and the guard, and a refusal or a cancel request becomes a set
 * token. The thread holds only a reference to that state, so the state must outlive finish(),
 * which raises done, wakes the thread and joins it.
 */
#include "extract/rar_watcher.hpp"

#include <system_error>

#include "core/thread_edge.hpp"

namespace brosk {

void NameSlot::set(std::string name) {
  std::lock_guard lock(mutex_);
  // The old text leaves in the parameter, so it is freed after the lock is released.
  name_.swap(name);
}

std::string NameSlot::get() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void rar_watcher(RarWatchState& state) {
  if (state.done.load(std::memory_order_acquire)) return;
  std::uint64_t previous = 0;
  for (;;) {
    const std::uint64_t current = state.written->load(std::memory_order_relaxed);
    // The count is a running total: 100 at the last look and 250 now report 150.
    const std::uint64_t delta = current - previous;
    state.progress.add_bytes_done(delta);
    if (state.guard != nullptr && !state.guard->add_written(delta)) state.token.set();
    if (std::string name = state.name->get(); !name.empty()) state.progress.set_current_name(std::move(name));
    if (state.progress.cancel_requested()) state.token.set();
    {
      std::unique_lock lock(state.wake_mutex);
      state.wake.wait_for(lock, rar_watch_tick, [&state] { return state.done.load(std::memory_order_acquire); });
    }
    if (state.done.load(std::memory_order_acquire)) return;
    previous = current;
  }
}

IoResult<RarWatcher> RarWatcher::start(RarWatchState& state) {
  try {
    std::jthread thread([&state] {
      // A watcher that fails must still stop the reader, or the branch would wait for nothing.
      run_at_thread_edge([&state] { rar_watcher(state); }, [&state] { state.token.set(); });
    });
    return RarWatcher(state, std::move(thread));
  } catch (const std::system_error& e) {
    return io_fail(IoErrorKind::Other, e.what());
  }
}

void RarWatcher::finish() {
  if (state_ == nullptr) return;
  {
    // Setting done under the wait's mutex keeps the wake-up from falling between the watcher's
    // check of done and its sleep, which would cost the join a full tick.
    std::lock_guard lock(state_->wake_mutex);
    state_->done.store(true, std::memory_order_release);
  }
  state_->wake.notify_all();
  if (thread_.joinable()) thread_.join();
  state_ = nullptr;
}

}  // namespace brosk
