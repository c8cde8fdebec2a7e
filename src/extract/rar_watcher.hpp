// The watcher thread of RAR extraction: the RAR reader writes through its own sinks, so progress, the
// extraction guard and cancellation reach it only through this thread's regular look at shared state.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "core/result.hpp"
#include "extract/cancel_token.hpp"
#include "extract/extract_guard.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

inline constexpr std::chrono::milliseconds rar_watch_tick{50};

// The current entry's name, written by the entry callback and read by the watcher. Safe for concurrent use.
class NameSlot {
 public:
  void set(std::string name);
  std::string get() const;

 private:
  mutable std::mutex mutex_;
  std::string name_;
};

// What the watcher shares with the RAR branch. The branch keeps it alive until the watcher has ended.
struct RarWatchState {
  RarWatchState(JobProgress& progress, ExtractGuard* guard, CancelToken token)
      : progress(progress), guard(guard), token(std::move(token)) {}

  std::atomic<bool> done{false};  // set by the branch once the reader has returned
  // Wakes the watcher from its pause when done is set, so that the branch need not wait out a tick.
  std::mutex wake_mutex;
  std::condition_variable wake;
  std::shared_ptr<std::atomic<std::uint64_t>> written = std::make_shared<std::atomic<std::uint64_t>>(0);
  JobProgress& progress;
  ExtractGuard* guard;  // optional
  CancelToken token;    // polled by the RAR reader
  std::shared_ptr<NameSlot> name = std::make_shared<NameSlot>();
};

// The watcher's body. Every tick: adds the bytes written since the last tick to the progress and to the
// guard, publishes the entry name, and sets the token when the guard refuses the bytes (the stop message
// stays recorded in the guard) or the user cancels. Returns at the first tick after done is set, or as
// soon as finish() wakes it; bytes of the last pause are not published.
void rar_watcher(RarWatchState& state);

// Runs rar_watcher on its own thread from start() until finish(), which sets done and joins; the
// destructor finishes too. Not safe for concurrent use.
class RarWatcher {
 public:
  // Starts the thread; an Other error when the system cannot start one (nothing is left running).
  static IoResult<RarWatcher> start(RarWatchState& state);
  RarWatcher(RarWatcher&& other) noexcept
      : state_(std::exchange(other.state_, nullptr)), thread_(std::move(other.thread_)) {}
  RarWatcher& operator=(RarWatcher&&) noexcept = delete;
  ~RarWatcher() { finish(); }

  void finish();

 private:
  RarWatcher(RarWatchState& state, std::jthread thread) : state_(&state), thread_(std::move(thread)) {}
  RarWatchState* state_;
  std::jthread thread_;
};

}  // namespace brosk
