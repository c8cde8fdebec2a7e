// The progress object shared by the window, the job thread and the workers of one job.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/result.hpp"

namespace brosk {

enum class Phase : std::uint8_t {
  Preparing = 0,
  DerivingKey = 1,
  Compressing = 2,
  CompressingAndEncrypting = 3,
  Decrypting = 4,
  Extracting = 5,
};

// The text the window shows for a phase value (any unknown value reads as Preparing), or the cancelling
// text while a cancel is requested. In the interface language.
const char* phase_text(std::uint8_t phase_value, bool cancel_requested);

// Shared through std::shared_ptr. Every member is safe for concurrent use: the counters, the phase and
// the cancel flag are atomics (the window may read the two counters from different moments, which
// fraction() tolerates); the current name is guarded by its own lock.
class JobProgress {
 public:
  JobProgress() = default;
  JobProgress(const JobProgress&) = delete;
  JobProgress& operator=(const JobProgress&) = delete;

  // Name of the archive or entry being processed.
  void set_current_name(std::string name);
  std::string current_name() const;
  // The name as the window shows it: a single space when it is empty.
  std::string display_name() const;

  void add_bytes_done(std::uint64_t count) { bytes_done_.fetch_add(count, std::memory_order_relaxed); }
  std::uint64_t bytes_done() const { return bytes_done_.load(std::memory_order_relaxed); }
  void set_bytes_done(std::uint64_t count) { bytes_done_.store(count, std::memory_order_relaxed); }
  std::uint64_t bytes_expected() const { return bytes_expected_.load(std::memory_order_relaxed); }
  void set_bytes_expected(std::uint64_t count) { bytes_expected_.store(count, std::memory_order_relaxed); }
  // A stage that starts counting afresh: bytes done 0, bytes expected as given (0 = not known).
  void start_stage(std::uint64_t expected) {
    set_bytes_done(0);
    set_bytes_expected(expected);
  }
  // bytes done / bytes expected, at most 1; 0 while bytes expected is 0.
  double fraction() const;

  void set_phase(Phase phase) { set_phase_value(static_cast<std::uint8_t>(phase)); }
  void set_phase_value(std::uint8_t value) { phase_.store(value, std::memory_order_relaxed); }
  std::uint8_t phase_value() const { return phase_.load(std::memory_order_relaxed); }
  // phase_text() for the current state.
  const char* status_text() const { return phase_text(phase_value(), cancel_requested()); }

  // One-way: nothing clears it.
  // Release and acquire: a thread that sees the cancel and ends may let its owner free this object,
  // which must come after the canceller's store.
  void request_cancel() { cancel_requested_.store(true, std::memory_order_release); }
  bool cancel_requested() const { return cancel_requested_.load(std::memory_order_acquire); }
  // The cancellable-step test: the cancellation error when a cancel was requested.
  IoResult<void> check_cancel() const;

 private:
  mutable std::mutex name_mutex_;
  std::string current_name_;
  std::atomic<std::uint64_t> bytes_done_{0};
  std::atomic<std::uint64_t> bytes_expected_{0};
  std::atomic<std::uint8_t> phase_{0};
  std::atomic<bool> cancel_requested_{false};
};

}  // namespace brosk
