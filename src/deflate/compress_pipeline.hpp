// The parallel DEFLATE pipeline of ZIP creation. One reader thread cuts the input files into 1 MiB
// chunks and queues them; N compression threads compress each chunk on its own (the previous chunk's
// last 32 KiB as preset dictionary, a sync flush after every chunk but a file's last, so the pieces of a
// file join into one DEFLATE stream) and file the result under the chunk's number; the writing thread
// takes the results strictly in chunk order. At most max(4N, 8) chunks are outstanding at a time.
//
// The driver owns the pipeline, starts the threads with reader_thread and compression_worker, takes
// chunks with take_next_chunk_in_order, and sets abort when it stops for any reason (success included)
// before it joins every thread. All members are safe for concurrent use by those threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "deflate/chunk_buffer.hpp"
#include "deflate/deflate_compressor.hpp"
#include "extract/archive_error.hpp"
#include "inputs/input_walk.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

inline constexpr std::size_t chunk_size = 1 << 20;
inline constexpr std::size_t dictionary_size = 32768;

// Work the writer needs for one file, done by a compression thread with the file's first chunk so that
// the writing thread does not do it file after file (an encrypted entry's key derivation). Made on
// the reader thread in input order, run once on one compression thread, then handed to the writer with
// the chunk's result.
class FileTask {
 public:
  virtual ~FileTask() = default;
  // An error becomes the result of the file's first chunk.
  virtual IoResult<void> run() = 0;
};

// Called by the reader for every file, in input order, once the file is open and before its first
// chunk is queued; an error is the reader's error for that file.
using FileTaskMaker = std::function<IoResult<std::unique_ptr<FileTask>>(std::uint64_t input_index)>;

// One chunk on its way to a compression thread.
struct ChunkJob {
  ChunkBuffer data;        // 0 .. 1 MiB of the file
  ChunkBuffer dictionary;  // empty, or the last 32 KiB of the file's previous chunk
  std::uint64_t number = 0;
  std::uint64_t input_index = 0;  // position of the file in the input list
  bool last = false;              // the file's last chunk (shorter than 1 MiB)
  bool deflate = false;           // false: the file is stored
  std::unique_ptr<FileTask> task;  // the file's task, on its first chunk when there is a task maker
};

// One chunk ready for the writer: its DEFLATE bytes, or its own bytes when the file is stored.
struct ChunkResult {
  ChunkBuffer data;
  CrcState crc;  // of the uncompressed bytes
  std::uint64_t input_index = 0;
  std::uint64_t uncompressed_length = 0;
  bool last = false;
  bool deflate = false;
  std::unique_ptr<FileTask> task;  // the job's task, after it ran
};

using ChunkOutcome = std::expected<ChunkResult, ArchiveError>;

// take_next_chunk_in_order's answer once every chunk has been taken.
struct PipelineEnd {};
using NextChunk = std::variant<ChunkResult, ArchiveError, PipelineEnd>;

class CompressPipeline {
 public:
  // The in-flight bound is max(4 × compression_threads, 8); chunks are compressed at `level`. With a
  // `task_maker` every file's first chunk carries the task it makes.
  explicit CompressPipeline(unsigned compression_threads, int level = deflate_chunk_level,
                            FileTaskMaker task_maker = {});
  CompressPipeline(const CompressPipeline&) = delete;
  CompressPipeline& operator=(const CompressPipeline&) = delete;

  std::uint64_t in_flight_bound() const { return in_flight_bound_; }
  int level() const { return level_; }
  // Reader: the task maker; empty when the pipeline has none. Set at construction, read without the lock.
  const FileTaskMaker& task_maker() const { return task_maker_; }
  // Chunks queued so far (error results included).
  std::uint64_t submitted() const;

  // Reader: queues the job under the next chunk number, waiting while the bound is reached. Returns
  // false, dropping the job, once abort is set.
  bool submit(ChunkJob job);
  // Reader: files `error` as the result of the next chunk number, so that the writer meets it after
  // every chunk queued before it; dropped once abort is set.
  void submit_error(ArchiveError error);
  // Reader: nothing more will be queued.
  void finish_reading();
  bool aborted() const;

  // Compression thread: the next queued jobs, waiting for one: the first, and with it the small ones
  // queued right behind it (at most batch_limit(), batch_bytes of data together), so that a thread woken
  // for a tree of small files does not pay a wake and two locks per file. A job with a task is taken
  // alone: its task outweighs the wake it saves, and batched tasks would run one after another on one
  // thread while the others wait. Empty once abort is set, or
  // once the reader is done and the queue is empty.
  std::vector<ChunkJob> next_jobs();
  // Compression thread: files the outcome of chunk `number` (a value already there is replaced).
  void file_result(std::uint64_t number, ChunkOutcome outcome);
  // The same for several chunks under one lock.
  void file_results(std::vector<std::pair<std::uint64_t, ChunkOutcome>> outcomes);

  static constexpr std::size_t batch_bytes = 256 * 1024;
  // The most jobs one thread takes at a time: its share of the in-flight bound, so that every
  // compression thread can have work while the bound is reached (sixteen at a time would let three
  // threads hold all 48 chunks of twelve).
  std::size_t batch_limit() const { return batch_limit_; }

  // Any thread: puts an error into the error slot, which the writer takes before any chunk. The first
  // error stays; later ones are dropped.
  void set_error(ArchiveError error);
  // Writer: stops every thread at its next step and discards what is queued or filed from then on.
  void abort();

 private:
  friend NextChunk take_next_chunk_in_order(CompressPipeline& pipeline);

  mutable std::mutex mutex_;
  std::condition_variable reader_wake_;  // room below the bound, or abort
  std::condition_variable worker_wake_;  // a job, reader done, or abort
  std::condition_variable writer_wake_;  // a result, an error, reader done, or abort
  std::deque<ChunkJob> jobs_;
  std::optional<ArchiveError> error_slot_;
  std::map<std::uint64_t, ChunkOutcome> results_;
  std::uint64_t submitted_ = 0;
  std::uint64_t written_ = 0;
  bool reader_done_ = false;
  bool abort_ = false;
  std::uint64_t in_flight_bound_;
  std::size_t batch_limit_;
  int level_;
  FileTaskMaker task_maker_;
};

// Writer: the error slot's error (emptying it), else the result of the chunk whose turn it is (which
// may be an error result), waiting for it; PipelineEnd once the reader is done and every queued chunk
// has been taken.
NextChunk take_next_chunk_in_order(CompressPipeline& pipeline);

// Puts the message `text` (already in the interface language) into the error slot.
void set_pipeline_error(CompressPipeline& pipeline, std::string text);

// The reader's work: every file of `inputs` in order (folders skipped), named in `progress`, opened,
// decided between deflate and store, cut into chunks and queued. Tests the cancel flag before every
// read and adds the bytes read to bytes done. The first error (the file cannot be opened, a seek or
// read fails, a cancel, a failing sample, its task cannot be made) is filed as the next chunk's result and no later file is
// opened. Always ends with reader done set.
void read_and_submit_inputs(CompressPipeline& pipeline, std::span<const InputEntry> inputs, JobProgress& progress);

// Body of the reader thread: names it "brosk-read" and runs read_and_submit_inputs; an internal fault
// puts "reader thread failed" into the error slot.
void reader_thread(CompressPipeline& pipeline, std::span<const InputEntry> inputs, JobProgress& progress);

// Body of compression thread `index`: names it "brosk-deflate-<index>", lowers its priority, then takes
// jobs until abort or until the queue is empty after the reader is done. Each job's task is run (its
// failure is the job's error result), its CRC-32 computed,
// its data compressed (or passed on, for a stored file) and the result filed; a failed compression is an
// error result, an internal fault in a job the result "compression thread failed".
void compression_worker(CompressPipeline& pipeline, unsigned index);

}  // namespace brosk
