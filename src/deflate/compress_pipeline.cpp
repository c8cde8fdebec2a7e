#include "deflate/compress_pipeline.hpp"

#include <algorithm>

namespace brosk {

// Each change wakes only the threads that wait for it: with thousands of small files a wake of every
// thread on every change would cost more than the work. The reader is the one thread every chunk passes
// through, so it wakes a compression thread only once the queue holds a thread's batch (a job with a task
// or a large one is a batch by itself), and before it waits for room; a thread that takes jobs and leaves
// more behind wakes the next one. Small jobs below a batch may wait while the reader opens and reads the
// next file, never longer. The writer is woken only for the chunk whose turn it is.

CompressPipeline::CompressPipeline(unsigned compression_threads, int level, FileTaskMaker task_maker)
    : in_flight_bound_(std::max<std::uint64_t>(4 * std::uint64_t{compression_threads}, 8)),
      batch_limit_(static_cast<std::size_t>(
          std::max<std::uint64_t>(in_flight_bound_ / std::max(compression_threads, 1u), 1))),
      level_(level),
      task_maker_(std::move(task_maker)) {}

bool CompressPipeline::submit(ChunkJob job) {
  std::unique_lock lock(mutex_);
  if (submitted_ - written_ >= in_flight_bound_ && !jobs_.empty()) {
    // The queued jobs must not wait for a wake that this thread, about to wait, cannot give.
    lock.unlock();
    worker_wake_.notify_one();
    lock.lock();
  }
  reader_wake_.wait(lock, [&] { return abort_ || submitted_ - written_ < in_flight_bound_; });
  if (abort_) return false;
  job.number = submitted_++;
  const bool whole_batch = job.task || job.data.size() >= batch_bytes / batch_limit_;
  jobs_.push_back(std::move(job));
  // Only the job that completes a batch wakes: the thread woken for it may not have come yet, and
  // it wakes the next itself when it leaves jobs behind.
  const bool wake = whole_batch || jobs_.size() == batch_limit_;
  lock.unlock();
  if (wake) worker_wake_.notify_one();
  return true;
}

void CompressPipeline::submit_error(ArchiveError error) {
  std::unique_lock lock(mutex_);
  if (abort_) return;
  const bool its_turn = submitted_ == written_;
  results_.insert_or_assign(submitted_++, ChunkOutcome(std::unexpect, std::move(error)));
  lock.unlock();
  if (its_turn) writer_wake_.notify_one();
}

void CompressPipeline::finish_reading() {
  {
    std::lock_guard lock(mutex_);
    reader_done_ = true;
  }
  worker_wake_.notify_all();
  writer_wake_.notify_one();
}

std::uint64_t CompressPipeline::submitted() const {
  std::lock_guard lock(mutex_);
  return submitted_;
}

bool CompressPipeline::aborted() const {
  std::lock_guard lock(mutex_);
  return abort_;
}

std::vector<ChunkJob> CompressPipeline::next_jobs() {
  std::vector<ChunkJob> batch;
  std::unique_lock lock(mutex_);
  worker_wake_.wait(lock, [&] { return abort_ || !jobs_.empty() || reader_done_; });
  if (abort_ || jobs_.empty()) return batch;
  std::size_t bytes = 0;
  do {
    bytes += jobs_.front().data.size();
    batch.push_back(std::move(jobs_.front()));
    jobs_.pop_front();
  } while (!jobs_.empty() && !batch.front().task && !jobs_.front().task && batch.size() < batch_limit_ &&
           bytes + jobs_.front().data.size() <= batch_bytes);
  const bool more = !jobs_.empty();
  lock.unlock();
  if (more) worker_wake_.notify_one();
  return batch;
}

void CompressPipeline::file_results(std::vector<std::pair<std::uint64_t, ChunkOutcome>> outcomes) {
  std::unique_lock lock(mutex_);
  if (abort_) return;
  bool its_turn = false;
  for (auto& [number, outcome] : outcomes) {
    its_turn = its_turn || number == written_;
    results_.insert_or_assign(number, std::move(outcome));
  }
  lock.unlock();
  if (its_turn) writer_wake_.notify_one();
}

void CompressPipeline::file_result(std::uint64_t number, ChunkOutcome outcome) {
  std::unique_lock lock(mutex_);
  if (abort_) return;  // nobody will take it
  const bool its_turn = number == written_;
  results_.insert_or_assign(number, std::move(outcome));
  lock.unlock();
  if (its_turn) writer_wake_.notify_one();
}

void CompressPipeline::set_error(ArchiveError error) {
  std::unique_lock lock(mutex_);
  if (!error_slot_) error_slot_.emplace(std::move(error));
  lock.unlock();
  writer_wake_.notify_one();
}

void CompressPipeline::abort() {
  {
    std::lock_guard lock(mutex_);
    abort_ = true;
    // Queued work is discarded now; the threads see abort at their next step.
    jobs_.clear();
    results_.clear();
  }
  reader_wake_.notify_all();
  worker_wake_.notify_all();
  writer_wake_.notify_all();
}

NextChunk take_next_chunk_in_order(CompressPipeline& pipeline) {
  std::unique_lock lock(pipeline.mutex_);
  for (;;) {
    if (pipeline.error_slot_) {
      ArchiveError error = std::move(*pipeline.error_slot_);
      pipeline.error_slot_.reset();
      return error;
    }
    if (auto found = pipeline.results_.find(pipeline.written_); found != pipeline.results_.end()) {
      ChunkOutcome outcome = std::move(found->second);
      pipeline.results_.erase(found);
      ++pipeline.written_;
      lock.unlock();
      pipeline.reader_wake_.notify_one();
      if (!outcome) return std::move(outcome).error();
      return std::move(*outcome);
    }
    if (pipeline.reader_done_ && pipeline.written_ == pipeline.submitted_) return PipelineEnd{};
    pipeline.writer_wake_.wait(lock);
  }
}

void set_pipeline_error(CompressPipeline& pipeline, std::string text) {
  pipeline.set_error(ArchiveError::message(std::move(text)));
}

}  // namespace brosk
