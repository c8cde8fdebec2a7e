/*
 * Keeps one pending redraw instant and a wake function in a mutex-guarded state that copies of the
 * handle share. A request stores its instant if it is the earliest, then calls the wake function,
 * if one is attached. The window side looks at the instant with next_due and consumes it with
 * take_due.
 */
#include "bin/brosk/app/redraw.hpp"

#include <mutex>

namespace brosk {

struct RedrawHandle::State {
  mutable std::mutex mutex;
  std::optional<Clock::time_point> due;
  std::function<void()> wake;
};

RedrawHandle::RedrawHandle() : state_(std::make_shared<State>()) {}

void RedrawHandle::request() { request_after(Clock::duration::zero()); }

void RedrawHandle::request_after(Clock::duration delay) {
  const Clock::time_point at = Clock::now() + delay;
  std::lock_guard lock(state_->mutex);
  // With a frame due in 50 ms, a request for 33 ms replaces it and one for 80 ms changes nothing.
  if (!state_->due || at < *state_->due) state_->due = at;
  // Runs under the mutex, which is not recursive, so the wake function must not call back into the
  // handle.
  if (state_->wake) state_->wake();
}

std::optional<RedrawHandle::Clock::time_point> RedrawHandle::take_due(Clock::time_point now) {
  std::lock_guard lock(state_->mutex);
  if (!state_->due || *state_->due > now) return std::nullopt;
  const auto due = state_->due;
  state_->due.reset();
  return due;
}

std::optional<RedrawHandle::Clock::time_point> RedrawHandle::next_due() const {
  std::lock_guard lock(state_->mutex);
  return state_->due;
}

void RedrawHandle::attach(std::function<void()> wake) {
  std::lock_guard lock(state_->mutex);
  state_->wake = std::move(wake);
}

void RedrawHandle::detach() {
  std::lock_guard lock(state_->mutex);
  state_->wake = nullptr;
}

}  // namespace brosk
