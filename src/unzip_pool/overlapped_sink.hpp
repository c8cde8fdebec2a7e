// The output of one large entry written by a thread of its own: the decoder fills one block while the
// block before it is written, so that decoding and writing overlap instead of taking turns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/io.hpp"
#include "platform/file.hpp"
#include "progress/job_progress.hpp"
#include "unzip_pool/unzip_pool.hpp"

namespace brosk {

// An entry at least this large (decoded) is written by its own writer thread.
inline constexpr std::uint64_t unzip_overlap_size = 8ULL << 20;
// Blocks small enough that the writer copies them out of the shared cache, not from memory: 1 MiB
// blocks cost the writer half as much system time again.
inline constexpr std::size_t unzip_overlap_block = 256 * 1024;
inline constexpr std::size_t unzip_overlap_blocks = 8;

// Eight 256 KiB blocks in turn: a full one goes to the writer thread, which writes it to the file and
// gives it back. Not for concurrent use by its owner (the decoding thread). When the writer thread cannot
// be started, every block is written on the owner's thread as it fills.
class OverlappedFileSink final : public UnzipSink {
 public:
  OverlappedFileSink(File& file, JobProgress& progress);
  // Stops the writer without writing what it holds yet (a sink that goes without its flush belongs to a
  // failed entry) and joins it, so the file is no longer used when the owner deletes it.
  ~OverlappedFileSink() override;
  OverlappedFileSink(const OverlappedFileSink&) = delete;
  OverlappedFileSink& operator=(const OverlappedFileSink&) = delete;

  // Copies data into the blocks. The cancel flag is tested first; a failed write of an earlier block is
  // answered here.
  IoResult<void> write(std::span<const std::uint8_t> data) override;
  // Room in the current block, a full block handed over first; at most want bytes.
  IoResult<std::span<std::uint8_t>> reserve(std::size_t want) override;
  IoResult<void> commit(std::size_t n) override;
  // Hands over the last block, waits until every block is written and joins the writer. The first
  // write error, if any.
  IoResult<void> flush();

 private:
  // Gives the current block to the writer and takes a free one, waiting for it when none is free.
  IoResult<void> hand_over();
  IoResult<void> write_block(std::span<const std::uint8_t> block);
  void writer_loop();
  IoResult<void> pending_error();
  void stop();

  File& file_;
  JobProgress& progress_;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::uint8_t* current_ = nullptr;
  std::size_t used_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  struct Full {
    std::uint8_t* data;
    std::size_t size;
  };
  std::deque<Full> full_;
  std::vector<std::uint8_t*> free_;
  bool busy_ = false;     // the writer holds a block it is writing
  bool closing_ = false;  // no more blocks come: write what is queued, then end
  bool stopping_ = false; // end at once, dropping what is queued
  std::optional<IoError> error_;
  std::thread writer_;
};

}  // namespace brosk
