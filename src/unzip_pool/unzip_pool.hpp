// The worker pool of ZIP extraction: the calling thread queues entries with their output files already
// created, and up to 16 workers decode them, check them and write them. A job's compressed bytes are
// either held in memory or read by the worker itself from its range of the archive (positioned reads,
// so that large and encrypted entries need no memory of their size). Used by extraction from a seekable
// archive and by extraction from a forward-only stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/buffered_writer.hpp"
#include "extract/archive_error.hpp"
#include "extract/dir_cache.hpp"
#include "extract/entry_output.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_request.hpp"
#include "extract/extract_run.hpp"
#include "extract/output_placement.hpp"
#include "platform/file.hpp"
#include "progress/job_progress.hpp"
#include "codecs/inflate.hpp"
#include "unzip_pool/archive_range.hpp"
#include "unzip_pool/write_behind.hpp"
#include "zipread/zip_entry.hpp"

namespace brosk {

inline constexpr unsigned unzip_max_workers = 16;
// Largest compressed size held in memory for the pool's own decoding; a larger plain entry, when the
// archive offers positioned reads, goes to a worker as a range for the archive reader to decode.
inline constexpr std::uint64_t unzip_worker_entry_limit = 16ULL << 20;
inline constexpr std::uint64_t unzip_queue_budget = 64ULL << 20;  // compressed bytes held in memory by jobs
// Jobs queued or running that hold an open output file (made when the entry was placed): many tiny
// entries must not exhaust the process's descriptors (a soft limit of 256 leaves room for this, the
// one file each worker opens for the job it runs, and the archive's own files).
inline constexpr std::size_t unzip_job_budget = 64;
// Small jobs a worker takes from its folder's queue at one look (under the pool's lock).
inline constexpr std::size_t unzip_small_job_batch = 8;
// Jobs queued or running in all: enough to hold the entries of several folders at once (an archive
// usually lists a folder's files together), so that the workers create files in different folders
// instead of queueing on one folder's lock. A job that opens its own file costs a few hundred bytes.
inline constexpr std::size_t unzip_lookahead_budget = 4096;
// Jobs queued or running whose method may take much memory to decode (anything but stored, DEFLATE and
// Deflate64: an LZMA dictionary, a PPMd model, an xz or zstd window): one, so that these decoders take no
// more memory than when the calling thread decoded them one after another.
inline constexpr std::size_t unzip_heavy_job_budget = 1;
inline constexpr std::size_t unzip_copy_block = 256 * 1024;
inline constexpr std::size_t unzip_file_buffer = 1024 * 1024;
// An entry at least this large (decoded) is written by a thread of its own while the worker decodes
// on: eight 256 KiB blocks in turn, small enough that the writer copies them out of the shared cache,
// not from memory (1 MiB blocks cost the writer half as much system time again).
inline constexpr std::uint64_t unzip_overlap_size = 8ULL << 20;
inline constexpr WriteBehindShape unzip_write_behind{
    .block_size = 256 * 1024, .blocks = 8, .thread_name = "brosk-unzip-out", .lower_priority = true};

// One per processor, at least 1, at most 16.
unsigned unzip_worker_count();

// "damaged archive entry: <name>" in the interface language.
std::string damaged_entry_message(std::string_view name);
// "extraction thread failed" in the interface language.
std::string worker_fault_message();

// Compressed bytes that a job holds in memory it owns or shares, freed with the job or before: a received
// chunk handed over as it is instead of copied, or a part of a block that small entries share.
class HeldPiece {
 public:
  virtual ~HeldPiece() = default;
  virtual std::span<const std::uint8_t> bytes() const = 0;
};

// One entry handed to the workers. Move-only (it may own an open file).
struct UnzipJob {
  std::string name;                  // the safe relative path, for messages
  std::vector<std::uint8_t> data;    // the compressed bytes, when held in memory
  // Or, for a stored or deflated entry the pool decodes itself, the compressed bytes in pieces, in order;
  // each but the last is freed, and leaves the queue budget, as soon as it is decoded.
  std::vector<std::unique_ptr<HeldPiece>> pieces;
  std::optional<ArchiveRange> range; // else where the worker reads them
  // An entry that the archive reader decodes (encrypted, another method, or over 16 MiB compressed):
  // decrypted, decoded and checked by it, its failures answered as on the calling thread. Nothing: a
  // stored or deflated entry that the pool decodes and checks itself. Borrowed from the archive, as is
  // the password.
  const ZipEntry* entry = nullptr;
  std::optional<std::span<const std::uint8_t>> password;
  std::optional<EntryFile> output;   // nothing in a test run
  // Else the file to open where the job runs (its name settled by the calling thread), instead of an
  // open output.
  std::optional<OutputSlot> slot;
  std::uint64_t uncompressed_size = 0;
  std::optional<std::uint64_t> modified;
  std::uint32_t crc32 = 0;
  bool deflated = false;             // false: stored
  // Its place in the order of submission (entry order), given by submit_job; 0 for a job run directly.
  std::uint64_t seq = 0;
  // The DEFLATE stream must end exactly where the held bytes end (a stream whose end was placed by
  // its data descriptor before it was decoded); else the entry is damaged.
  bool exact_end = false;
  // With exact_end: the message for data that does not decode or does not end there (the reader that
  // found the end reports such data as damaged structure, not as a damaged entry).
  std::string undecodable_message;
};

// Where decoded bytes go. Every sink tests the cancel flag before each write and adds what it accepts to
// the progress's bytes done.
class UnzipSink {
 public:
  virtual ~UnzipSink() = default;
  virtual IoResult<void> write(std::span<const std::uint8_t> data) = 0;
  // Room of up to want bytes in the sink's own buffer, for a decoder to put its bytes there itself
  // instead of having them copied in; empty when the sink keeps no buffer (then write is used). Valid
  // until the next call; commit takes the first n bytes of it as written.
  virtual IoResult<std::span<std::uint8_t>> reserve(std::size_t want) {
    (void)want;
    return std::span<std::uint8_t>();
  }
  virtual IoResult<void> commit(std::size_t n) {
    (void)n;
    return {};
  }
  // Whether the sink takes the CRC-32 of what it writes itself, off the decoding thread; the decoder then
  // leaves the check to whoever flushes the sink.
  virtual bool takes_crc() const { return false; }
};

// file_sink_write: a 1 MiB buffer in front of the output file.
class FileSink final : public UnzipSink {
 public:
  FileSink(File& file, JobProgress& progress);
  // What was not flushed is dropped: a sink that goes without its flush belongs to a failed entry.
  ~FileSink() override { out_.discard(); }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  IoResult<void> write(std::span<const std::uint8_t> data) override;
  IoResult<std::span<std::uint8_t>> reserve(std::size_t want) override;
  IoResult<void> commit(std::size_t n) override;
  // Writes out what is buffered.
  IoResult<void> flush();

 private:
  BufferedWriter<WriterRef> out_;
  JobProgress& progress_;
};

// The output of one large entry through a write-behind writer of its own: a full block goes to the
// writer thread while the worker fills the next. Not for concurrent use. A failed write of an earlier
// block is answered at a later write or at the flush.
class WriteBehindSink final : public UnzipSink {
 public:
  // With take_crc the writer thread also takes the CRC-32 of the entry's bytes (crc() after the flush).
  WriteBehindSink(File& file, JobProgress& progress, bool take_crc = false);
  // Without its flush: drops what is not yet written and joins the writer (the entry failed), so the
  // file is no longer used when the owner deletes it.
  ~WriteBehindSink() override = default;
  WriteBehindSink(const WriteBehindSink&) = delete;
  WriteBehindSink& operator=(const WriteBehindSink&) = delete;
  IoResult<void> write(std::span<const std::uint8_t> data) override;
  IoResult<std::span<std::uint8_t>> reserve(std::size_t want) override;
  IoResult<void> commit(std::size_t n) override;
  // Writes out the last block and waits until every block is written. The first write error, if any.
  IoResult<void> flush();
  bool takes_crc() const override { return output_.takes_crc(); }
  std::uint32_t crc() const { return output_.crc(); }

 private:
  JobProgress& progress_;
  BlockWriter writer_;
  WriteBehindOutput output_;  // after writer_: goes first
};

// count_only_sink: a test run writes nothing.
class CountOnlySink final : public UnzipSink {
 public:
  explicit CountOnlySink(JobProgress& progress) : progress_(progress) {}
  IoResult<void> write(std::span<const std::uint8_t> data) override;

 private:
  JobProgress& progress_;
};

// What one running thread decodes with: a 256 KiB output block, a 256 KiB block for compressed bytes
// read from the archive, and its own inflater.
struct UnzipScratch {
  explicit UnzipScratch(InflateBackend inflate);
  std::vector<std::uint8_t> buffer;
  std::vector<std::uint8_t> input;
  std::unique_ptr<StepDecoder> inflater;
  // Bytes of the running job's pieces already given back to the queue budget.
  std::uint64_t released_bytes = 0;
};

// The state shared by the calling thread and the workers of one extraction. Lives for one extraction;
// the calling thread creates it, starts the workers and calls finish() before it goes.
class UnzipPool {
 public:
  // The run (its DirCache, request, guard and progress) is borrowed and must outlive the pool.
  explicit UnzipPool(ExtractRun& run, InflateBackend inflate = default_inflate_backend());
  UnzipPool(const UnzipPool&) = delete;
  UnzipPool& operator=(const UnzipPool&) = delete;
  // Aborts and joins whatever still runs (finish() was not reached).
  ~UnzipPool();

  // Starts `count` workers named brosk-unzip-0, brosk-unzip-1, … (at most 16). A thread that cannot be
  // started is skipped; when none starts (or count is 0), every job runs on the calling thread.
  void start_workers(unsigned count);
  unsigned started_workers() const { return static_cast<unsigned>(threads_.size()); }
  bool runs_inline() const { return run_inline_; }

  // The error of the earliest failed job, taken out (when one is recorded, after every job has ended,
  // as an earlier job may still fail): a Cancelled marker stays in its place, so that later errors are
  // dropped and later waits answer Cancelled. Nothing, at once, when none is recorded. Calling thread.
  std::optional<ArchiveError> take_error();

  // The end of an extraction, after its entry loop gave loop_result: closes the queue (aborting it too
  // when the loop failed), waits for the queued jobs when it did not, then aborts, joins every worker and
  // deletes the output files of jobs that never ran. Returns the loop's error, else the pool's first
  // error, else success. Calling thread only, once.
  ArchiveResult finish(ArchiveResult loop_result);

  ExtractRun& run() const { return run_; }
  DirCache* dir_cache() const { return run_.dir_cache(); }
  const ExtractRequest& request() const { return run_.request(); }
  ExtractGuard& guard() const { return run_.guard(); }
  JobProgress& progress() const { return run_.progress(); }
  InflateBackend inflate_backend() const { return inflate_; }
  bool aborted() const { return abort_.load(std::memory_order_acquire); }
  // Whether the job submitted as seq is to stop: the pool is aborted, or an earlier job has failed (a
  // later failure lets the earlier jobs end, so that the error reported is the first entry's).
  bool stops(std::uint64_t seq) const {
    return aborted() || seq > stop_after_.load(std::memory_order_acquire);
  }
  // Takes bytes that a running job no longer holds out of the queue budget before the job ends. Workers.
  void release_bytes(std::uint64_t bytes);

 private:
  friend ArchiveResult submit_job(UnzipPool& pool, UnzipJob job);
  friend ArchiveResult wait_for_jobs(UnzipPool& pool);
  friend void unzip_worker(UnzipPool& pool, unsigned index);

  // The queued jobs of one output folder, in submission order, and how many of its jobs run.
  struct Lane {
    std::size_t key = 0;
    std::deque<std::unique_ptr<UnzipJob>> jobs;
    unsigned running = 0;
  };
  using LaneIt = std::list<Lane>::iterator;

  // Waits for counter to change from `seen`; the lock is released meanwhile.
  void wait_for_change(std::unique_lock<std::mutex>& lock, std::atomic<std::uint32_t>& counter, std::uint32_t seen);
  // Under the lock, after a job ended: whether the calling thread's wait is over.
  bool caller_may_go_on() const;
  // Bumps counter and wakes every thread waiting on it.
  static void bump(std::atomic<std::uint32_t>& counter);
  // Bumps both counters: a change that the calling thread and the workers may both wait for.
  void wake_all();
  void set_abort();
  // Records the error of the job submitted as seq when no earlier job's error is recorded (else drops
  // it); seq 0 (a fault outside any job) always stands. Takes the lock.
  void record_error(ArchiveError error, std::uint64_t seq = 0);
  // The recorded error once no earlier job can still record one in its place (every job has ended,
  // or it is the marker); nothing otherwise, and the caller waits for the pool to go idle.
  std::optional<ArchiveError> take_error_locked();
  bool idle_locked() const { return queued_ == 0 && in_progress_ == 0; }
  // Queues a job in the lane of its output folder.
  void enqueue_locked(std::unique_ptr<UnzipJob> job);
  // The next job for a worker: from its last lane (key `last`) while no other job runs there, else from
  // the first lane in which no job runs, else from the lane with the fewest running (looking at a
  // bounded number of lanes). Nothing when no job is queued.
  std::optional<LaneIt> pick_lane_locked(std::optional<std::size_t> last);
  void lane_done_locked(LaneIt lane);
  void worker_loop(UnzipScratch& scratch);
  // Runs one job taken from the queue (not begun when an earlier job failed); a fault inside it
  // becomes the worker-fault error, its partial file removed.
  ArchiveResult run_taken_job(UnzipJob& job, UnzipScratch& scratch);
  void drop_queued_jobs();

  ExtractRun& run_;
  const InflateBackend inflate_;

  std::mutex mutex_;
  // Queued jobs, by output folder: a worker prefers a folder no other worker creates files in, as the
  // system makes one folder's entries one at a time.
  std::list<Lane> lanes_;
  std::unordered_map<std::size_t, LaneIt> lane_of_;
  std::size_t queued_ = 0;
  std::size_t open_files_ = 0;  // queued or running jobs that hold an open output file
  std::uint64_t next_seq_ = 1;
  std::optional<ArchiveError> error_;
  std::uint64_t error_seq_ = 0;  // the job whose error error_ holds; 0 when final (a fault, or the marker)
  // The earliest failed job: every later one stops.
  std::atomic<std::uint64_t> stop_after_{std::numeric_limits<std::uint64_t>::max()};
  std::atomic<bool> has_error_{false};  // error_ has been set (it stays set, as the marker)
  std::size_t sleeping_workers_ = 0;    // workers between their last look at the queue and waking
  // What the calling thread sleeps for, so that a worker wakes it only when that has come (not after
  // every job): room for more jobs (half the budgets free, or nothing left running), or no job at all.
  enum class CallerWait { None, Room, Idle };
  CallerWait caller_waits_ = CallerWait::None;
  // For Room: the budgets that were full (jobs, open files, bytes, the one heavy job).
  bool full_count_ = false, full_files_ = false, full_bytes_ = false, full_heavy_ = false;
  std::uint64_t queued_bytes_ = 0;
  std::size_t heavy_jobs_ = 0;  // queued or running, see unzip_heavy_job_budget
  std::size_t in_progress_ = 0;
  bool closed_ = false;
  std::atomic<bool> abort_{false};
  // Wake-up counters, read under the lock before the state is tested and waited on after it is
  // released: wake_ for the calling thread (a job ended, an error), work_wake_ for idle workers (a job
  // queued, closed, abort). Two counters, so that a job's end does not wake every idle worker.
  std::atomic<std::uint32_t> wake_{0};
  std::atomic<std::uint32_t> work_wake_{0};
  bool run_inline_ = false;
  bool finished_ = false;

  // For jobs run on the calling thread when no worker could be started.
  std::unique_ptr<UnzipScratch> inline_scratch_;
  std::vector<std::thread> threads_;
};

// Queues a job, blocking while 4096 jobs are queued or running, while 64 that hold an open file are (for
// a job that holds one), while the compressed bytes they hold in memory would pass 64 MiB (a job is
// always accepted when nothing is queued or running), or, for a job whose method may take much memory,
// while another such job is queued or running. Jobs of different output folders may run in any order;
// of two failing jobs the earlier one's error is the one reported. A recorded error is taken out (once
// every job has ended) and returned instead, and the job is dropped (its output file deleted). Runs the
// job at once when the pool runs inline. Calling thread only.
ArchiveResult submit_job(UnzipPool& pool, UnzipJob job);
// Waits until no job is queued or running; a recorded error is taken out and returned. Calling thread.
ArchiveResult wait_for_jobs(UnzipPool& pool);
// The body of worker `index`: takes jobs until the pool is aborted, or closed and empty.
void unzip_worker(UnzipPool& pool, unsigned index);
// Opens the job's slot when it has one, decodes the job into its output file (or counts it in a test
// run), then sets the file's time and closes it; a failure deletes the file. Nothing is opened once the
// pool is aborted or the job cancelled. scratch: the running thread's.
ArchiveResult run_unzip_job(UnzipPool& pool, UnzipJob job, UnzipScratch& scratch);
// Decodes a plain job's bytes into sink block by block, checking size and CRC-32, every block counted by
// the guard before it is written. Damaged data (a cut range included): the damaged-entry message; a
// guard stop: its message; a read error of the archive: Io; abort or cancellation: Cancelled.
// Pieces are freed as they are decoded.
ArchiveResult decode_job(UnzipPool& pool, UnzipJob& job, UnzipSink& sink, UnzipScratch& scratch);
// Decodes a job with an entry through the archive reader into sink, every block counted by the guard
// before it is written. Opening errors are folded as fold_zip_error does, read errors as
// fold_entry_read_error does; abort or cancellation: Cancelled.
ArchiveResult decode_entry_job(UnzipPool& pool, const UnzipJob& job, UnzipSink& sink, UnzipScratch& scratch);

// The copy of one entry decoded by the archive reader: reads blocks from the entry's decoded bytes into
// buffer, counts each with the guard, writes it through the sink. The first error of any step; the
// Cancelled error once stop (when given) answers true before a block.
IoResult<void> copy_entry(Reader& entry, std::span<std::uint8_t> buffer, ExtractGuard& guard, UnzipSink& sink,
                          const std::function<bool()>& stop = {});

}  // namespace brosk
