/*
 * Passes fixed blocks in a circle between the decoding thread and a writer thread: from current_
 * to full_, to the writer and back through free_. The decoding thread alone touches current_ and
 * used_, while mutex_ guards the queues, the flags and error_. Both threads wait on changed_. A
 * write error is kept in error_ and reaches the owner at a later hand-over or at flush(), so
 * success is known only from what flush() returns.
 */
#include "unzip_pool/overlapped_sink.hpp"

#include <algorithm>
#include <cstring>

#include "core/thread_edge.hpp"
#include "platform/threads.hpp"

namespace brosk {

OverlappedFileSink::OverlappedFileSink(File& file, JobProgress& progress) : file_(file), progress_(progress) {
  for (std::size_t i = 0; i < unzip_overlap_blocks; ++i) {
    blocks_.push_back(std::make_unique<std::uint8_t[]>(unzip_overlap_block));
    free_.push_back(blocks_.back().get());
  }
  current_ = free_.back();
  free_.pop_back();
  try {
    writer_ = std::thread([this] { writer_loop(); });
  } catch (...) {
    // Without a writer thread the blocks are written where they fill.
  }
}

OverlappedFileSink::~OverlappedFileSink() { stop(); }

void OverlappedFileSink::stop() {
  {
    // Set under the lock, so the writer cannot miss it between testing its condition and going to
    // sleep. A write under way still finishes before the join.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void OverlappedFileSink::writer_loop() {
  run_at_thread_edge(
      [&] {
        set_current_thread_name("brosk-unzip-out");
        lower_current_thread_priority();
        std::unique_lock lock(mutex_);
        for (;;) {
          changed_.wait(lock, [&] { return stopping_ || !full_.empty() || closing_; });
          // With closing_ set the loop ends only when full_ is empty, so queued blocks are still
          // written; stopping_ ends it with blocks left.
          if (stopping_ || full_.empty()) return;
          const Full block = full_.front();
          full_.pop_front();
          busy_ = true;
          lock.unlock();
          auto written = write_all(file_, std::span<const std::uint8_t>(block.data, block.size));
          lock.lock();
          busy_ = false;
          free_.push_back(block.data);
          if (!written && !error_) {
            error_ = std::move(written).error();
            // What is queued behind a failed block is not written: the entry fails anyway.
            full_.clear();
            changed_.notify_all();
            return;
          }
          changed_.notify_all();
        }
      },
      [&] {
        std::lock_guard lock(mutex_);
        if (!error_) error_ = IoError(IoErrorKind::Other, "the output writer failed");
        full_.clear();
        changed_.notify_all();
      });
}

IoResult<void> OverlappedFileSink::pending_error() {
  std::lock_guard lock(mutex_);
  // Copied, not moved out, so later calls report the same error.
  if (error_) return std::unexpected(*error_);
  return {};
}

IoResult<void> OverlappedFileSink::write_block(std::span<const std::uint8_t> block) {
  if (!writer_.joinable()) return write_all(file_, block);
  std::unique_lock lock(mutex_);
  if (error_) return std::unexpected(*error_);
  // Only the pointer is queued: the block must not be refilled until it comes back through free_.
  full_.push_back({const_cast<std::uint8_t*>(block.data()), block.size()});
  changed_.notify_all();
  return {};
}

IoResult<void> OverlappedFileSink::hand_over() {
  if (used_ == 0) return {};
  BROSK_TRY(write_block(std::span<const std::uint8_t>(current_, used_)));
  used_ = 0;
  if (!writer_.joinable()) return {};  // the block was written at once and is free again
  std::unique_lock lock(mutex_);
  // While the writer has finished no block, seven hand-overs find a free one and the eighth waits
  // here. An error ends the wait too, since a failed writer takes no more blocks.
  changed_.wait(lock, [&] { return !free_.empty() || error_.has_value(); });
  if (error_) return std::unexpected(*error_);
  current_ = free_.back();
  free_.pop_back();
  return {};
}

IoResult<void> OverlappedFileSink::write(std::span<const std::uint8_t> data) {
  BROSK_TRY(progress_.check_cancel());
  const std::size_t total = data.size();
  while (!data.empty()) {
    // A full block is handed over only when more bytes come: 600 KiB into an empty block makes two
    // hand-overs and leaves 88 KiB for later.
    if (used_ == unzip_overlap_block) BROSK_TRY(hand_over());
    const std::size_t n = std::min(data.size(), unzip_overlap_block - used_);
    std::memcpy(current_ + used_, data.data(), n);
    used_ += n;
    data = data.subspan(n);
  }
  progress_.add_bytes_done(total);
  return {};
}

IoResult<std::span<std::uint8_t>> OverlappedFileSink::reserve(std::size_t want) {
  if (used_ == unzip_overlap_block) BROSK_TRY(hand_over());
  return std::span<std::uint8_t>(current_ + used_, std::min(want, unzip_overlap_block - used_));
}

IoResult<void> OverlappedFileSink::commit(std::size_t n) {
  BROSK_TRY(progress_.check_cancel());
  used_ += std::min(n, unzip_overlap_block - used_);
  progress_.add_bytes_done(n);
  return {};
}

IoResult<void> OverlappedFileSink::flush() {
  BROSK_TRY(pending_error());
  if (used_ > 0) {
    BROSK_TRY(write_block(std::span<const std::uint8_t>(current_, used_)));
    used_ = 0;
  }
  if (writer_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    // After the join no write is running, so the check of error_ below is final.
    writer_.join();
  }
  return pending_error();
}

}  // namespace brosk
