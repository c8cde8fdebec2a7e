/*
 * Builds and clears the slots that carry one frame's bytes, counts how many of them exist in the
 * process, and turns a frame job's failure code into an error.
 */
#include "klna/klna_frame.hpp"

#include <atomic>

#include "locales/localized.hpp"

namespace brosk {

namespace {

std::atomic<std::size_t> live_frames{0};
std::atomic<std::size_t> peak_frames{0};

}  // namespace

KlnaFrame::KlnaFrame() : data(klna_frame_buffer_bytes) {
  data.resize(0);
  const std::size_t now = live_frames.fetch_add(1, std::memory_order_relaxed) + 1;
  std::size_t peak = peak_frames.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this thread has stored its count or
  // another has stored one at least as high.
  while (now > peak && !peak_frames.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

KlnaFrame::~KlnaFrame() {
  secure_wipe(std::span(tag));
  live_frames.fetch_sub(1, std::memory_order_relaxed);
}

void KlnaFrame::empty() {
  data.resize(0);
  secure_wipe(std::span(tag));
  result.reset();
  failure = nullptr;
  index = 0;
  last = 0;
}

KlnaFramePtr make_klna_frame() { return std::make_unique<KlnaFrame>(); }

std::size_t klna_frame_buffers_live() { return live_frames.load(std::memory_order_relaxed); }
std::size_t klna_frame_buffers_peak() { return peak_frames.load(std::memory_order_relaxed); }
// Starts again from the live count, not from zero: with 3 slots alive the new peak is 3.
void reset_klna_frame_buffers_peak() { peak_frames.store(klna_frame_buffers_live(), std::memory_order_relaxed); }

KlnaError frame_job_error(FrameJobFailure failure) {
  if (failure == FrameJobFailure::TagMismatch) return KlnaError::auth_failed();
  return KlnaError::damaged(localized("некоректна довжина кадру", "invalid frame length"));
}

}  // namespace brosk
