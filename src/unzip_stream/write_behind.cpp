/*
 * Passes filled blocks of output from the extracting thread to a single writing thread through a
 * bounded pool. A block goes from take_block into the producer's buffer, through hand_over and
 * queue into queue_, and back to free_ once run has written or skipped it. One mutex and one
 * condition variable serve both sides, so waiters test their own condition and wake-ups go to all.
 * The first write error stays in error_ until drain collects it, which keeps it from reaching the
 * next file.
 */
#include "unzip_stream/write_behind.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/threads.hpp"

namespace brosk {

BlockWriter::BlockWriter() {
  // The thread hands blocks back without allocating.
  free_.reserve(write_behind_blocks);
}

BlockWriter::~BlockWriter() {
  {
    // Setting the flag under the mutex keeps the thread from missing it between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::vector<std::uint8_t> BlockWriter::take_block() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !free_.empty() || made_ < write_behind_blocks; });
  if (!free_.empty()) {
    std::vector<std::uint8_t> block = std::move(free_.back());
    free_.pop_back();
    return block;
  }
  // Counted before the lock is released, so the limit holds while the 1 MiB block is allocated and
  // zeroed without holding up the writer.
  ++made_;
  lock.unlock();
  return std::vector<std::uint8_t>(write_behind_block);
}

void BlockWriter::give_back(std::vector<std::uint8_t> block) {
  {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(block));
  }
  changed_.notify_all();
}

IoResult<void> BlockWriter::queue(File& file, std::vector<std::uint8_t> block, std::size_t length) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // No thread: the block is written here, as it would be without one.
      if (!error_) {
        lock.unlock();
        auto written = write_all(file, std::span<const std::uint8_t>(block.data(), length));
        lock.lock();
        if (!written && !error_) error_ = std::move(written).error();
      }
      free_.push_back(std::move(block));
      if (error_) return std::unexpected(*error_);
      return {};
    }
  }
  // Queued even after an error: run skips the write but returns the block to free_, so the pool
  // doesn't shrink.
  queue_.push_back(Queued{&file, std::move(block), length});
  std::optional<IoError> failed = error_;
  lock.unlock();
  changed_.notify_all();
  if (failed) return std::unexpected(std::move(*failed));
  return {};
}

IoResult<void> BlockWriter::drain() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: run removes a block before writing it, and writing_ covers that
  // last one.
  changed_.wait(lock, [&] { return queue_.empty() && !writing_; });
  if (auto error = std::exchange(error_, std::nullopt)) return std::unexpected(std::move(*error));
  return {};
}

void BlockWriter::run() {
  set_current_thread_name("brosk-write");
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
    // Reached with an empty queue only when stopping_ is set, so blocks still queued at shutdown
    // are handled first.
    if (queue_.empty()) return;
    Queued job = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    const bool skip = error_.has_value();
    lock.unlock();
    IoResult<void> written;
    if (!skip) written = write_all(*job.file, std::span<const std::uint8_t>(job.block.data(), job.length));
    lock.lock();
    if (!written && !error_) error_ = std::move(written).error();
    writing_ = false;
    free_.push_back(std::move(job.block));
    changed_.notify_all();
  }
}

WriteBehindOutput::~WriteBehindOutput() {
  if (handed_) (void)writer_.drain();
  if (!block_.empty()) writer_.give_back(std::move(block_));
}

IoResult<std::span<std::uint8_t>> WriteBehindOutput::reserve(std::size_t want) {
  if (block_.empty()) {
    block_ = writer_.take_block();
    used_ = 0;
  }
  // With 576 bytes free, a want of 500 fits and a want of 1000 hands the block over. The clamp
  // caps want at the block size, so an empty block satisfies even a larger request.
  if (block_.size() - used_ < std::clamp<std::size_t>(want, 1, block_.size())) BROSK_TRY(hand_over(true));
  return std::span<std::uint8_t>(block_.data() + used_, std::min(want, block_.size() - used_));
}

void WriteBehindOutput::commit(std::size_t n) { used_ += n; }

IoResult<void> WriteBehindOutput::write(std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    auto room = reserve(data.size());
    if (!room) return std::unexpected(std::move(room).error());
    std::memcpy(room->data(), data.data(), room->size());
    commit(room->size());
    data = data.subspan(room->size());
  }
  return {};
}

IoResult<void> WriteBehindOutput::hand_over(bool refill) {
  if (used_ == 0) return {};
  const std::size_t length = std::exchange(used_, 0);
  handed_ = true;
  auto queued = writer_.queue(file_, std::exchange(block_, {}), length);
  if (refill) block_ = writer_.take_block();
  return queued;
}

IoResult<void> WriteBehindOutput::finish() {
  if (!handed_) {
    const std::size_t length = std::exchange(used_, 0);
    return write_all(file_, std::span<const std::uint8_t>(block_.data(), length));
  }
  // If this returns an error, the destructor's drain still waits for the queue and clears the
  // error from the shared writer.
  BROSK_TRY(hand_over(false));
  return writer_.drain();
}

}  // namespace brosk
