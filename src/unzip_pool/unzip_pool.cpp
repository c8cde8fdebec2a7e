#include "unzip_pool/unzip_pool.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "core/thread_edge.hpp"
#include "locales/localized.hpp"
#include "platform/address_wait.hpp"
#include "platform/file_times.hpp"
#include "platform/fs.hpp"
#include "platform/system_info.hpp"
#include "platform/threads.hpp"
#include "progress/cancelled.hpp"
#include "unzip_pool/extract_zip.hpp"
#include "zipread/zip_archive.hpp"

namespace brosk {
namespace {

// A guard stop explains whatever error it caused further down; otherwise the usual folding.
ArchiveError fold_block_error(const ExtractGuard& guard, IoError error) {
  if (auto stop = guard.take_stop_message()) return ArchiveError::message(std::move(*stop));
  return map_io_error(std::move(error));
}

ArchiveResult reset_inflater(StepDecoder& inflater) {
  if (auto reset = inflater.reset(); !reset) return std::unexpected(map_io_error(std::move(reset).error()));
  return {};
}

void delete_output(std::optional<EntryFile>& output) {
  if (!output) return;
  output->file = File();
  (void)remove_file(output->path);
  output.reset();
}

// A job that never ran: the file made for it, if one was made, goes.
void drop_job_output(UnzipJob& job) {
  delete_output(job.output);
  if (job.slot) OutputPlacement::discard(*job.slot);
}

// The compressed bytes a job holds in memory.
std::uint64_t held_bytes(const UnzipJob& job) {
  std::uint64_t size = job.data.size();
  for (const auto& piece : job.pieces) size += piece ? piece->bytes().size() : 0;
  return size;
}

// A job that keeps a worker for a while: over one block of compressed bytes, or one for the archive
// reader (encrypted or large).
bool job_is_large(const UnzipJob& job) {
  const std::uint64_t size = job.range ? job.range->size : held_bytes(job);
  return job.entry != nullptr || size >= unzip_copy_block;
}

// Holds an open output file while it waits (made when the entry was placed).
bool job_holds_file(const UnzipJob& job) { return job.output || (job.slot && job.slot->created); }

// The lane of a job: its output folder (the path up to the last separator); a test run has one lane.
std::size_t folder_key(const UnzipJob& job) {
  const std::filesystem::path* path = nullptr;
  if (job.output) path = &job.output->path;
  if (job.slot && job.slot->path) path = &*job.slot->path;
  if (path == nullptr) return 0;
  const std::string_view text(path->native());
  const auto cut = text.rfind('/');
  return std::hash<std::string_view>{}(cut == std::string_view::npos ? std::string_view() : text.substr(0, cut));
}

// Decoded by a method whose state may be large (see unzip_heavy_job_budget).
bool job_is_heavy(const UnzipJob& job) {
  if (job.entry == nullptr) return false;
  const std::uint16_t method = job.entry->real_method();
  return method != zip_method_stored && method != zip_method_deflate && method != zip_method_deflate64;
}

// The compressed bytes of one plain job, a piece at a time: the bytes it holds in memory (whole or in
// pieces), or its range of the archive read into the thread's input block.
class JobInput {
 public:
  // budget: the pool whose queue budget each freed piece leaves, its bytes counted in `released`; none
  // for a job run directly, which was never in it.
  JobInput(UnzipJob& job, std::span<std::uint8_t> block, UnzipPool* budget, std::uint64_t& released)
      : block_(block), pieces_(job.pieces), budget_(budget), released_(released) {
    if (job.range) {
      range_ = *job.range;
    } else {
      held_ = job.data;
    }
  }

  // The bytes not taken yet: the next piece, or what is read from the archive, when none are left.
  IoResult<std::span<const std::uint8_t>> pending() {
    while (held_.empty() && next_piece_ < pieces_.size()) {
      release_current();
      in_piece_ = true;
      held_ = pieces_[next_piece_++]->bytes().subspan(piece_offset_);
      piece_offset_ = 0;
    }
    if (held_.empty() && range_.size > 0) BROSK_TRY(read_more());
    return held_;
  }
  void consume(std::size_t n) { held_ = held_.subspan(n); }
  // Nothing follows the pending bytes.
  bool ends() const { return range_.size == 0 && next_piece_ == pieces_.size(); }
  // Every byte was taken.
  bool exhausted() const { return held_.empty() && ends(); }
  // More bytes after the pending ones, for a decoder that could not step on what it was given. False
  // when none can come: nothing follows, or the pending bytes fill the whole block.
  IoResult<bool> extend() {
    if (ends() || held_.size() >= block_.size()) return false;
    if (next_piece_ < pieces_.size()) {
      join_next_piece();
      return true;
    }
    BROSK_TRY(read_more());
    return true;
  }

 private:
  // The pending bytes, then as much of the next piece as fits, in the block.
  void join_next_piece() {
    const std::size_t kept = held_.size();
    if (kept > 0 && held_.data() != block_.data()) std::memmove(block_.data(), held_.data(), kept);
    release_current();
    const auto next = pieces_[next_piece_]->bytes().subspan(piece_offset_);
    const std::size_t n = std::min(block_.size() - kept, next.size());
    std::memcpy(block_.data() + kept, next.data(), n);
    piece_offset_ += n;
    if (piece_offset_ == pieces_[next_piece_]->bytes().size()) {
      release(next_piece_++);
      piece_offset_ = 0;
    }
    held_ = std::span<const std::uint8_t>(block_).first(kept + n);
  }

  // The piece the pending bytes lay in, once none of them are left there.
  void release_current() {
    if (std::exchange(in_piece_, false)) release(next_piece_ - 1);
  }
  void release(std::size_t i) {
    const std::uint64_t size = pieces_[i]->bytes().size();
    pieces_[i].reset();
    if (budget_ == nullptr) return;
    released_ += size;
    budget_->release_bytes(size);
  }

  // Moves the pending bytes to the block's start and reads from the archive after them.
  IoResult<void> read_more() {
    const std::size_t kept = held_.size();
    if (kept > 0 && held_.data() != block_.data()) std::memmove(block_.data(), held_.data(), kept);
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block_.size() - kept, range_.size));
    auto n = range_.source->read_at(range_.offset, block_.subspan(kept, want));
    if (!n) return std::unexpected(std::move(n).error());
    range_.offset += *n;
    // Short only where the archive ends: the range ends there too.
    range_.size = *n < want ? 0 : range_.size - *n;
    held_ = std::span<const std::uint8_t>(block_).first(kept + *n);
    return {};
  }

  std::span<std::uint8_t> block_;
  ArchiveRange range_;
  std::span<const std::uint8_t> held_;
  std::span<std::unique_ptr<HeldPiece>> pieces_;
  UnzipPool* budget_;
  std::uint64_t& released_;
  bool in_piece_ = false;               // the pending bytes lie in the piece before next_piece_
  std::size_t next_piece_ = 0;          // the first piece not yet pending
  std::size_t piece_offset_ = 0;        // bytes of that piece already copied into the block
};

}  // namespace

unsigned unzip_worker_count() { return std::clamp(processor_count(), 1u, unzip_max_workers); }

std::string damaged_entry_message(std::string_view name) {
  return fmt::format("{}: {}", localized("пошкоджений запис архіву", "damaged archive entry"), name);
}

std::string worker_fault_message() { return localized("збій потоку розпакування", "extraction thread failed"); }

FileSink::FileSink(File& file, JobProgress& progress)
    : out_(WriterRef(file), unzip_file_buffer), progress_(progress) {}

IoResult<void> FileSink::write(std::span<const std::uint8_t> data) {
  BROSK_TRY(progress_.check_cancel());
  BROSK_TRY(write_all(out_, data));
  progress_.add_bytes_done(data.size());
  return {};
}

IoResult<std::span<std::uint8_t>> FileSink::reserve(std::size_t want) { return out_.reserve(want); }

IoResult<void> FileSink::commit(std::size_t n) {
  BROSK_TRY(progress_.check_cancel());
  out_.commit(n);
  progress_.add_bytes_done(n);
  return {};
}

IoResult<void> FileSink::flush() { return out_.flush(); }

WriteBehindSink::WriteBehindSink(File& file, JobProgress& progress, bool take_crc)
    : progress_(progress), writer_(unzip_write_behind), output_(file, writer_, take_crc) {}

IoResult<void> WriteBehindSink::write(std::span<const std::uint8_t> data) {
  BROSK_TRY(progress_.check_cancel());
  BROSK_TRY(output_.write(data));
  progress_.add_bytes_done(data.size());
  return {};
}

IoResult<std::span<std::uint8_t>> WriteBehindSink::reserve(std::size_t want) { return output_.reserve(want); }

IoResult<void> WriteBehindSink::commit(std::size_t n) {
  BROSK_TRY(progress_.check_cancel());
  output_.commit(n);
  progress_.add_bytes_done(n);
  return {};
}

IoResult<void> WriteBehindSink::flush() { return output_.finish(); }

IoResult<void> CountOnlySink::write(std::span<const std::uint8_t> data) {
  BROSK_TRY(progress_.check_cancel());
  progress_.add_bytes_done(data.size());
  return {};
}

UnzipScratch::UnzipScratch(InflateBackend inflate)
    : buffer(unzip_copy_block, 0), input(unzip_copy_block, 0), inflater(make_inflater(inflate)) {}

IoResult<void> copy_entry(Reader& entry, std::span<std::uint8_t> buffer, ExtractGuard& guard, UnzipSink& sink,
                          const std::function<bool()>& stop) {
  for (;;) {
    if (stop && stop()) return std::unexpected(cancelled_io_error());
    // Straight into the sink's buffer where it has one: one copy of every byte fewer.
    auto room = sink.reserve(buffer.size());
    if (!room) return std::unexpected(std::move(room).error());
    const bool in_sink = !room->empty();
    const std::span<std::uint8_t> target = in_sink ? *room : buffer;
    auto n = entry.read(target);
    if (!n) {
      if (n.error().kind() == IoErrorKind::Interrupted) continue;
      return std::unexpected(std::move(n).error());
    }
    if (*n == 0) return {};
    BROSK_TRY(guard.add_written(*n));
    if (in_sink) {
      BROSK_TRY(sink.commit(*n));
    } else {
      BROSK_TRY(sink.write(buffer.first(*n)));
    }
  }
}

ArchiveResult decode_job(UnzipPool& pool, UnzipJob& job, UnzipSink& sink, UnzipScratch& scratch) {
  // A queued job's bytes leave the budget as they are decoded; one run directly (seq 0) was never in it.
  JobInput input(job, scratch.input, job.seq != 0 ? &pool : nullptr, scratch.released_bytes);
  const std::span<std::uint8_t> buffer = scratch.buffer;
  StepDecoder& inflater = *scratch.inflater;
  if (job.deflated) BROSK_TRY(reset_inflater(inflater));
  auto damaged = [&] { return std::unexpected(ArchiveError::message(damaged_entry_message(job.name))); };
  auto undecodable = [&] {
    if (!job.exact_end) return damaged();
    return std::unexpected(ArchiveError::message(job.undecodable_message));
  };
  // The sink may take the CRC-32 on its writer thread: a large entry's decoding thread is its bottleneck.
  const bool sink_crc = sink.takes_crc();
  std::uint32_t crc = 0;
  std::uint64_t count = 0;
  for (;;) {
    if (pool.stops(job.seq) || pool.progress().cancel_requested()) return std::unexpected(ArchiveError::cancelled());

    // Next block of decoded bytes: a piece of the stored data itself, or what the decoder gives, put
    // straight into the sink's buffer where it has one.
    std::span<std::uint8_t> target = buffer;
    bool in_sink = false;
    if (job.deflated) {
      auto room = sink.reserve(buffer.size());
      if (!room) return std::unexpected(map_io_error(std::move(room).error()));
      if (!room->empty()) {
        target = *room;
        in_sink = true;
      }
    }
    std::span<const std::uint8_t> block;
    for (;;) {
      auto pending = input.pending();
      if (!pending) return std::unexpected(map_io_error(std::move(pending).error()));
      if (!job.deflated) {
        block = pending->first(std::min(pending->size(), buffer.size()));
        input.consume(block.size());
        break;
      }
      auto step = inflater.decode(*pending, target, input.ends());
      if (!step) {
        const auto kind = step.error().kind();
        if (kind == IoErrorKind::InvalidData || kind == IoErrorKind::InvalidInput) return undecodable();
        return std::unexpected(map_io_error(std::move(step).error()));
      }
      input.consume(step->consumed);
      if (step->finished && job.exact_end && (step->overread != 0 || !input.exhausted())) return undecodable();
      block = std::span<const std::uint8_t>(target).first(step->produced);
      if (step->produced > 0 || step->finished) break;
      if (step->consumed == 0) {
        // No progress on what was given: more input, or, when none can come, the stream ends early.
        auto extended = input.extend();
        if (!extended) return std::unexpected(map_io_error(std::move(extended).error()));
        if (!*extended) return undecodable();
      }
    }

    if (block.empty()) {
      if (count != job.uncompressed_size || (!sink_crc && crc != job.crc32)) return damaged();
      return {};
    }
    count += block.size();
    if (count > job.uncompressed_size) return damaged();
    if (!sink_crc) crc = zip_crc32(crc, block);
    if (auto counted = pool.guard().add_written(block.size()); !counted)
      return std::unexpected(fold_block_error(pool.guard(), std::move(counted).error()));
    auto written = in_sink ? sink.commit(block.size()) : sink.write(block);
    if (!written) return std::unexpected(map_io_error(std::move(written).error()));
  }
}

ArchiveResult decode_entry_job(UnzipPool& pool, const UnzipJob& job, UnzipSink& sink, UnzipScratch& scratch) {
  std::unique_ptr<Reader> raw;
  if (job.range) {
    raw = std::make_unique<ArchiveRangeReader>(*job.range, scratch.input);
  } else {
    raw = std::make_unique<MemoryReader>(job.data);
  }
  auto opened = open_entry_decoder(*job.entry, std::move(raw), job.password, scratch.inflater.get(), !sink.takes_crc());
  if (!opened) return std::unexpected(fold_zip_error(std::move(opened).error()));
  auto stop = [&pool, seq = job.seq] { return pool.stops(seq); };
  if (auto copied = copy_entry(**opened, scratch.buffer, pool.guard(), sink, stop); !copied)
    return std::unexpected(fold_entry_read_error(*job.entry, job.name, pool.guard(), std::move(copied).error()));
  return {};
}

namespace {

// Decodes the job into its open output through sink, flushes it and sets the file's time. The sink
// lives only here, so that whatever it still writes has ended before a failed file is deleted.
template <class Sink, class Decode>
ArchiveResult write_output(EntryFile& output, const UnzipJob& job, Sink& sink, const Decode& decode) {
  ArchiveResult result = decode(sink);
  if (result) {
    if (auto flushed = sink.flush(); !flushed) result = std::unexpected(map_io_error(std::move(flushed).error()));
  }
  if (result && job.modified) (void)set_file_modified_time(output.file, *job.modified);
  return result;
}

}  // namespace

ArchiveResult run_unzip_job(UnzipPool& pool, UnzipJob job, UnzipScratch& scratch) {
  auto decode = [&](UnzipSink& sink) {
    return job.entry ? decode_entry_job(pool, job, sink, scratch) : decode_job(pool, job, sink, scratch);
  };
  if (job.slot) {
    if (pool.stops(job.seq) || pool.progress().cancel_requested()) {
      OutputPlacement::discard(*job.slot);
      return std::unexpected(ArchiveError::cancelled());
    }
    auto opened = OutputPlacement::open(std::move(*job.slot), pool.request().zone);
    job.slot.reset();
    if (!opened) return std::unexpected(std::move(opened).error());
    job.output = std::move(*opened);
  }
  if (!job.output) {
    CountOnlySink sink(pool.progress());
    return decode(sink);
  }
  auto output = std::move(job.output);
  job.output.reset();
  ArchiveResult result;
  if (job.uncompressed_size >= unzip_overlap_size) {
    // A large entry: its blocks are written by a thread of their own while the next are decoded.
    // The CRC-32 is left to the writer thread and compared once every byte is written: decoding is
    // what one large entry waits for.
    WriteBehindSink sink(output->file, pool.progress(), true);
    result = write_output(*output, job, sink, decode);
    const bool crc_checked = !job.entry || entry_crc_checked(*job.entry);
    if (result && crc_checked && sink.crc() != job.crc32) {
      result =
          std::unexpected(job.entry ? fold_entry_read_error(*job.entry, job.name, pool.guard(), entry_crc_mismatch())
                                    : ArchiveError::message(damaged_entry_message(job.name)));
    }
  } else {
    FileSink sink(output->file, pool.progress());
    result = write_output(*output, job, sink, decode);
  }
  if (result) {
    // A close that reports a deferred write error means the data did not all arrive.
    if (auto closed = output->file.close(); !closed) result = std::unexpected(map_io_error(std::move(closed).error()));
  }
  if (!result) delete_output(output);
  return result;
}

UnzipPool::UnzipPool(ExtractRun& run, InflateBackend inflate) : run_(run), inflate_(inflate) {}

UnzipPool::~UnzipPool() {
  if (!finished_) (void)finish(std::unexpected(ArchiveError::cancelled()));
}

void UnzipPool::start_workers(unsigned count) {
  count = std::min(count, unzip_max_workers);
  threads_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    try {
      threads_.emplace_back([this, i] { unzip_worker(*this, i); });
    } catch (...) {
      // A thread that cannot start is left out; the others carry the work.
    }
  }
  if (threads_.empty()) run_inline_ = true;
}

void UnzipPool::wait_for_change(std::unique_lock<std::mutex>& lock, std::atomic<std::uint32_t>& counter,
                                std::uint32_t seen) {
  lock.unlock();
  wait_on_address(counter, seen);
  lock.lock();
}

void UnzipPool::bump(std::atomic<std::uint32_t>& counter) {
  counter.fetch_add(1, std::memory_order_acq_rel);
  wake_address_all(counter);
}

bool UnzipPool::caller_may_go_on() const {
  const bool idle = idle_locked();
  switch (caller_waits_) {
    case CallerWait::None: return false;
    case CallerWait::Idle: return idle;
    case CallerWait::Room:
      return idle || ((!full_count_ || queued_ + in_progress_ <= unzip_lookahead_budget / 2) &&
                      (!full_files_ || open_files_ <= unzip_job_budget / 2) &&
                      (!full_bytes_ || queued_bytes_ <= unzip_queue_budget / 2) && (!full_heavy_ || heavy_jobs_ == 0));
  }
  return true;
}

void UnzipPool::release_bytes(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  queued_bytes_ -= bytes;
  if (caller_may_go_on()) {
    lock.unlock();
    bump(wake_);
  }
}

void UnzipPool::wake_all() {
  bump(wake_);
  bump(work_wake_);
}

void UnzipPool::set_abort() {
  abort_.store(true, std::memory_order_release);
  wake_all();
}

void UnzipPool::record_error(ArchiveError error, std::uint64_t seq) {
  {
    std::lock_guard lock(mutex_);
    if (!error_ || (error_seq_ != 0 && (seq == 0 || seq < error_seq_))) {
      error_ = std::move(error);
      error_seq_ = seq;
      has_error_.store(true, std::memory_order_release);
    }
    if (seq != 0 && seq < stop_after_.load(std::memory_order_relaxed))
      stop_after_.store(seq, std::memory_order_release);
  }
  wake_all();
}

std::optional<ArchiveError> UnzipPool::take_error_locked() {
  if (!error_ || (error_seq_ != 0 && !idle_locked())) return std::nullopt;
  ArchiveError taken = std::move(*error_);
  error_ = ArchiveError::cancelled();
  error_seq_ = 0;
  return taken;
}

std::optional<ArchiveError> UnzipPool::take_error() {
  // The common case, no error, without taking the lock that the workers use after every job.
  if (!has_error_.load(std::memory_order_acquire)) return std::nullopt;
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::uint32_t seen = wake_.load(std::memory_order_acquire);
    if (auto error = take_error_locked()) return error;
    // An earlier job may still fail in its place: the error stands once every job has ended.
    caller_waits_ = CallerWait::Idle;
    wait_for_change(lock, wake_, seen);
    caller_waits_ = CallerWait::None;
  }
}

void UnzipPool::enqueue_locked(std::unique_ptr<UnzipJob> job) {
  const std::size_t key = folder_key(*job);
  auto found = lane_of_.find(key);
  if (found == lane_of_.end()) {
    lanes_.push_back(Lane{key, {}, 0});
    found = lane_of_.emplace(key, std::prev(lanes_.end())).first;
  }
  found->second->jobs.push_back(std::move(job));
  ++queued_;
}

std::optional<UnzipPool::LaneIt> UnzipPool::pick_lane_locked(std::optional<std::size_t> last) {
  // The folder the worker has just written in, while nobody else writes there: its blocks are still
  // at hand.
  if (last) {
    if (auto found = lane_of_.find(*last); found != lane_of_.end()) {
      const LaneIt lane = found->second;
      if (!lane->jobs.empty() && lane->running == 0) return lane;
    }
  }
  // Enough lanes for every worker to have one of its own; the scan stays short under the lock.
  constexpr std::size_t lanes_looked_at = 2 * unzip_max_workers;
  std::optional<LaneIt> best;
  std::size_t looked = 0;
  for (auto it = lanes_.begin(); it != lanes_.end() && looked < lanes_looked_at; ++it) {
    if (it->jobs.empty()) continue;
    ++looked;
    if (it->running == 0) return it;
    if (!best || it->running < (*best)->running) best = it;
  }
  return best;
}

void UnzipPool::lane_done_locked(LaneIt lane) {
  if (lane->jobs.empty() && lane->running == 0) {
    lane_of_.erase(lane->key);
    lanes_.erase(lane);
  }
}

void UnzipPool::drop_queued_jobs() {
  std::list<Lane> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(lanes_);
    lane_of_.clear();
    queued_ = 0;
    open_files_ = 0;
    queued_bytes_ = 0;
    heavy_jobs_ = 0;
  }
  for (auto& lane : dropped) {
    for (auto& job : lane.jobs) drop_job_output(*job);
  }
}

ArchiveResult UnzipPool::finish(ArchiveResult loop_result) {
  finished_ = true;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  if (!loop_result) abort_.store(true, std::memory_order_release);
  wake_all();
  ArchiveResult result = std::move(loop_result);
  if (result) result = wait_for_jobs(*this);
  set_abort();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
  drop_queued_jobs();
  return result;
}

ArchiveResult submit_job(UnzipPool& pool, UnzipJob job) {
  if (pool.run_inline_) {
    if (!pool.inline_scratch_) pool.inline_scratch_ = std::make_unique<UnzipScratch>(pool.inflate_);
    return run_unzip_job(pool, std::move(job), *pool.inline_scratch_);
  }
  const std::uint64_t size = held_bytes(job);
  const bool heavy = job_is_heavy(job);
  const bool holds_file = job_holds_file(job);
  const bool large = job_is_large(job);
  // On the heap before the lock is taken: the queue then moves a pointer, and the job's memory is
  // freed by the worker after it ran, outside the lock.
  auto owned = std::make_unique<UnzipJob>(std::move(job));
  std::unique_lock lock(pool.mutex_);
  owned->seq = pool.next_seq_++;
  for (;;) {
    const std::uint32_t seen = pool.wake_.load(std::memory_order_acquire);
    if (pool.error_) {
      if (auto error = pool.take_error_locked()) {
        lock.unlock();
        drop_job_output(*owned);
        return std::unexpected(std::move(*error));
      }
      // An earlier job may still fail in the recorded error's place: wait for every job to end.
      pool.caller_waits_ = UnzipPool::CallerWait::Idle;
      pool.wait_for_change(lock, pool.wake_, seen);
      pool.caller_waits_ = UnzipPool::CallerWait::None;
      continue;
    }
    const bool bytes_fit = pool.queued_bytes_ == 0 || pool.queued_bytes_ + size <= unzip_queue_budget;
    const bool count_fits = pool.queued_ + pool.in_progress_ < unzip_lookahead_budget;
    const bool files_fit = !holds_file || pool.open_files_ < unzip_job_budget;
    const bool memory_fits = !heavy || pool.heavy_jobs_ < unzip_heavy_job_budget;
    if (bytes_fit && count_fits && files_fit && memory_fits) {
      pool.enqueue_locked(std::move(owned));
      pool.queued_bytes_ += size;
      pool.heavy_jobs_ += heavy ? 1 : 0;
      pool.open_files_ += holds_file ? 1 : 0;
      // Every worker that is awake looks at the queue again before it sleeps, so a sleeping one is
      // woken only when the queue holds more jobs than the awake workers will take soon: for a small
      // job a busy worker counts too (it is free again within microseconds, and a wake-up would cost
      // more than the job), for a large one only the workers between jobs do. Waking one (not all:
      // only idle workers wait on this counter, and any of them can take the job) keeps sixteen
      // workers from costing more than the small entries they decode.
      const std::size_t awake = pool.threads_.size() - pool.sleeping_workers_;
      const std::size_t takers = large ? awake - std::min(awake, pool.in_progress_) : awake;
      const bool wake_one = pool.sleeping_workers_ > 0 && pool.queued_ > takers;
      lock.unlock();
      pool.work_wake_.fetch_add(1, std::memory_order_acq_rel);
      if (wake_one) wake_address_one(pool.work_wake_);
      return {};
    }
    // Woken once half the room is free, not for every job that ends.
    pool.caller_waits_ = UnzipPool::CallerWait::Room;
    pool.full_count_ = !count_fits;
    pool.full_files_ = !files_fit;
    pool.full_bytes_ = !bytes_fit;
    pool.full_heavy_ = !memory_fits;
    pool.wait_for_change(lock, pool.wake_, seen);
    pool.caller_waits_ = UnzipPool::CallerWait::None;
  }
}

ArchiveResult wait_for_jobs(UnzipPool& pool) {
  std::unique_lock lock(pool.mutex_);
  for (;;) {
    const std::uint32_t seen = pool.wake_.load(std::memory_order_acquire);
    if (auto error = pool.take_error_locked()) return std::unexpected(std::move(*error));
    if (pool.idle_locked()) return {};
    pool.caller_waits_ = UnzipPool::CallerWait::Idle;
    pool.wait_for_change(lock, pool.wake_, seen);
    pool.caller_waits_ = UnzipPool::CallerWait::None;
  }
}

ArchiveResult UnzipPool::run_taken_job(UnzipJob& job, UnzipScratch& scratch) {
  // Kept so that a fault in the middle of the job can still remove its partial file.
  std::optional<std::filesystem::path> path;
  if (job.output) path = job.output->path;
  if (job.slot) path = job.slot->path;
  return run_at_thread_edge(
      [&]() -> ArchiveResult {
        // After an earlier job's failure a later one is not begun.
        if (stops(job.seq)) {
          drop_job_output(job);
          return std::unexpected(ArchiveError::cancelled());
        }
        return run_unzip_job(*this, std::move(job), scratch);
      },
      [&]() -> ArchiveResult {
        if (path) (void)remove_file(*path);
        return std::unexpected(ArchiveError::message(worker_fault_message()));
      });
}

void UnzipPool::worker_loop(UnzipScratch& scratch) {
  std::optional<std::size_t> last_lane;
  std::vector<std::unique_ptr<UnzipJob>> batch;
  batch.reserve(unzip_small_job_batch);
  // What the jobs of the batch just run held, given back with the next look at the queue.
  struct Held {
    std::optional<LaneIt> lane;
    std::size_t jobs = 0, heavy = 0, files = 0;
    std::uint64_t bytes = 0;
  } held;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (held.lane) {
      queued_bytes_ -= held.bytes;
      heavy_jobs_ -= held.heavy;
      open_files_ -= held.files;
      in_progress_ -= held.jobs;
      --(*held.lane)->running;
      lane_done_locked(*held.lane);
      held = Held{};
      // Only the calling thread waits for jobs to end, and only for some ends; idle workers are not
      // woken for it.
      if (caller_may_go_on()) {
        lock.unlock();
        bump(wake_);
        lock.lock();
      }
    }
    const std::uint32_t seen = work_wake_.load(std::memory_order_acquire);
    if (abort_.load(std::memory_order_acquire)) return;
    if (auto lane = pick_lane_locked(last_lane)) {
      last_lane = (*lane)->key;
      // Small jobs are taken several at a time: one look at the queue, under the lock, for all of them.
      auto& jobs = (*lane)->jobs;
      do {
        batch.push_back(std::move(jobs.front()));
        jobs.pop_front();
      } while (batch.size() < unzip_small_job_batch && !jobs.empty() && !job_is_large(*batch.back()) &&
               !job_is_large(*jobs.front()));
      queued_ -= batch.size();
      ++(*lane)->running;
      in_progress_ += batch.size();
      held.lane = lane;
      held.jobs = batch.size();
      lock.unlock();
      for (auto& job : batch) {
        held.bytes += held_bytes(*job);
        held.heavy += job_is_heavy(*job) ? 1 : 0;
        held.files += job_holds_file(*job) ? 1 : 0;
        const std::uint64_t seq = job->seq;
        ArchiveResult result = run_taken_job(*job, scratch);
        job.reset();
        held.bytes -= std::exchange(scratch.released_bytes, 0);
        // Later jobs stop with Cancelled on seeing it (dropped, as theirs come later); earlier ones
        // run on, and a failure of theirs takes this one's place.
        if (!result) record_error(std::move(result).error(), seq);
      }
      batch.clear();
      lock.lock();
      continue;
    }
    if (closed_) return;
    // No spinning: an idle worker sleeps at once, so that it takes no processor from the others; the
    // calling thread wakes one only when the queue holds more than the awake workers will take soon.
    ++sleeping_workers_;
    wait_for_change(lock, work_wake_, seen);
    --sleeping_workers_;
  }
}

void unzip_worker(UnzipPool& pool, unsigned index) {
  run_at_thread_edge(
      [&] {
        set_current_thread_name(fmt::format("brosk-unzip-{}", index));
        lower_current_thread_priority();
        UnzipScratch scratch(pool.inflate_);
        pool.worker_loop(scratch);
      },
      [&] {
        // A fault outside a job (its buffer could not be had): the extraction must not wait for this
        // worker's share, so it ends with the fault.
        pool.record_error(ArchiveError::message(worker_fault_message()));
        pool.set_abort();
      });
}

}  // namespace brosk
