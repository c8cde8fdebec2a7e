/*
 * Blocks circulate between one client thread and one writing thread: an output fills a block and
 * queues it, the thread checksums and writes it, and the block returns to the free list for the
 * next fill. One mutex guards the queue, the free list and the state flags, and one condition
 * variable serves every wait. The first write error stays in the writer until a drain or a drop
 * clears it, and meanwhile later blocks are recycled unwritten. Each output must therefore end in
 * finish or discard before the next one uses the same writer.
 */
#include "unzip_pool/write_behind.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "codecs/inflate.hpp"
#include "core/thread_edge.hpp"
#include "platform/threads.hpp"

namespace brosk {

namespace {

// The running value depends on block order, which holds because blocks are written first in, first
// out. A null crc means no checksum is wanted.
void fold_crc(std::uint32_t* crc, const std::vector<std::uint8_t>& block, std::size_t length) {
  if (crc) *crc = zip_crc32(*crc, std::span<const std::uint8_t>(block.data(), length));
}

}  // namespace

BlockWriter::BlockWriter(const WriteBehindShape& shape) : shape_(shape) {
  // The thread hands blocks back without allocating.
  free_.reserve(shape_.blocks);
}

BlockWriter::~BlockWriter() {
  {
    // Set under the lock, so the thread cannot test its wait condition and then miss the wake-up.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::vector<std::uint8_t> BlockWriter::take_block() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !free_.empty() || made_ < shape_.blocks; });
  if (!free_.empty()) {
    std::vector<std::uint8_t> block = std::move(free_.back());
    free_.pop_back();
    return block;
  }
  // Counted while still locked; the allocation, which also zero-fills the block, then runs without
  // holding up the writing thread.
  ++made_;
  lock.unlock();
  return std::vector<std::uint8_t>(shape_.block_size);
}

void BlockWriter::give_back(std::vector<std::uint8_t> block) {
  {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(block));
  }
  changed_.notify_all();
}

IoResult<void> BlockWriter::write_here(std::unique_lock<std::mutex>& lock, File& file, std::vector<std::uint8_t> block,
                                       std::size_t length, std::uint32_t* crc) {
  if (!error_) {
    lock.unlock();
    fold_crc(crc, block, length);
    auto written = write_all(file, std::span<const std::uint8_t>(block.data(), length));
    lock.lock();
    if (!written && !error_) error_ = std::move(written).error();
  }
  // The block is recycled after a failure too; it still counts in made_, so losing it would leave
  // take_block with fewer to wait for.
  free_.push_back(std::move(block));
  changed_.notify_all();
  if (error_) return std::unexpected(*error_);
  return {};
}

IoResult<void> BlockWriter::queue(File& file, std::vector<std::uint8_t> block, std::size_t length, std::uint32_t* crc) {
  std::unique_lock lock(mutex_);
  // A thread that ended on a fault stays joinable until the destructor, so it is not started
  // again; no_thread_ then sends blocks to write_here.
  if (!thread_.joinable() && !no_thread_) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (...) {
      // No thread: the blocks are written here, as they would be without one.
      no_thread_ = true;
    }
  }
  if (no_thread_) return write_here(lock, file, std::move(block), length, crc);
  queue_.push_back(Queued{&file, std::move(block), length, crc});
  std::optional<IoError> failed = error_;
  lock.unlock();
  changed_.notify_all();
  if (failed) return std::unexpected(std::move(*failed));
  return {};
}

IoResult<void> BlockWriter::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.empty() && !writing_; });
  if (auto error = std::exchange(error_, std::nullopt)) return std::unexpected(std::move(*error));
  return {};
}

void BlockWriter::drop() {
  std::unique_lock lock(mutex_);
  // Emptying the queue without saving its blocks would make take_block wait for blocks that no
  // longer exist.
  for (Queued& job : queue_) free_.push_back(std::move(job.block));
  queue_.clear();
  changed_.wait(lock, [&] { return !writing_; });
  error_.reset();
  changed_.notify_all();
}

void BlockWriter::run() {
  run_at_thread_edge(
      [&] {
        set_current_thread_name(shape_.thread_name);
        if (shape_.lower_priority) lower_current_thread_priority();
        std::unique_lock lock(mutex_);
        for (;;) {
          changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
          if (stopping_) return;
          Queued job = std::move(queue_.front());
          queue_.pop_front();
          // Set in the same locked step that pops the job, so drain never sees an empty queue
          // while a block is still unwritten.
          writing_ = true;
          const bool skip = error_.has_value();
          lock.unlock();
          IoResult<void> written;
          if (!skip) fold_crc(job.crc, job.block, job.length);
          if (!skip) written = write_all(*job.file, std::span<const std::uint8_t>(job.block.data(), job.length));
          lock.lock();
          if (!written && !error_) error_ = std::move(written).error();
          writing_ = false;
          free_.push_back(std::move(job.block));
          changed_.notify_all();
        }
      },
      [&] {
        // The file being written fails, the queued blocks are dropped, and what comes later is written
        // on the owner's thread.
        std::lock_guard lock(mutex_);
        if (!error_) error_ = IoError(IoErrorKind::Other, "the output writer failed");
        if (writing_) {
          writing_ = false;
          --made_;  // the block it held went with the fault
        }
        for (Queued& job : queue_) free_.push_back(std::move(job.block));
        queue_.clear();
        no_thread_ = true;
        changed_.notify_all();
      });
}

WriteBehindOutput::~WriteBehindOutput() {
  if (!done_) discard();
  // An unqueued block goes back for the next file to use.
  if (!block_.empty()) writer_.give_back(std::move(block_));
}

IoResult<std::span<std::uint8_t>> WriteBehindOutput::reserve(std::size_t want) {
  if (block_.empty()) {
    block_ = writer_.take_block();
    used_ = 0;
  }
  // A want of 0 counts as 1, and one above the block size as a whole block. With 1,048,576-byte
  // blocks and 1,000,000 used, 48,576 are free, so a want of 65,536 hands the block over first.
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
  // The exchange leaves block_ empty, so the destructor cannot give back a block the writer
  // already owns.
  auto queued = writer_.queue(file_, std::exchange(block_, {}), length, take_crc_ ? &crc_ : nullptr);
  // Taken even when queue reported an error; this may wait until the thread frees a block.
  if (refill) block_ = writer_.take_block();
  return queued;
}

IoResult<void> WriteBehindOutput::finish() {
  done_ = true;
  // Nothing was queued, so the thread never touches crc_ or the file. An empty file comes here
  // with length 0.
  if (!handed_) {
    const std::size_t length = std::exchange(used_, 0);
    if (take_crc_) fold_crc(&crc_, block_, length);
    return write_all(file_, std::span<const std::uint8_t>(block_.data(), length));
  }
  // Drained even when the last block reports an earlier failure, so that nothing of this file is left
  // in the writer for the next one.
  auto queued = hand_over(false);
  auto drained = writer_.drain();
  if (!queued) return queued;
  return drained;
}

void WriteBehindOutput::discard() {
  used_ = 0;
  // Queued jobs point at this output's crc_ and file, so both must stay alive until drop returns.
  if (handed_) writer_.drop();
  done_ = true;
}

}  // namespace brosk
