// The output of entries that streaming extraction decodes on its calling thread: the decoder fills
// 1 MiB blocks, and the blocks of a file that outgrows one block are written by a thread of its own, so
// that decoding the next block overlaps the file system's work on the last one. A small file never
// leaves the calling thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/result.hpp"
#include "platform/file.hpp"

namespace brosk {

inline constexpr std::size_t write_behind_block = 1 << 20;
// Blocks that exist at a time, the one being filled included: the decoder runs at most three blocks
// ahead of the disk.
inline constexpr std::size_t write_behind_blocks = 4;

// The writing thread ("brosk-write") and the blocks of one extraction. The thread starts with the first
// block handed over and is joined by the destructor. The calling thread is the only client: it hands over
// the blocks of one file at a time and drains them before it moves to the next file.
class BlockWriter {
 public:
  BlockWriter();
  // Waits for the queued blocks, then stops and joins the thread.
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // A free block of write_behind_block bytes, waiting while every block is queued.
  std::vector<std::uint8_t> take_block();
  // Takes back a block that was taken and not queued.
  void give_back(std::vector<std::uint8_t> block);
  // Queues the first `length` bytes of the block to be appended to `file`, which must stay open until
  // drain() returns. After a failed write the later blocks are dropped unwritten until the next drain.
  // Returns that write error, if one happened (it stays for drain), so the producer can stop early.
  // When the thread cannot be started the block is written here.
  IoResult<void> queue(File& file, std::vector<std::uint8_t> block, std::size_t length);
  // Waits until every queued block is written or dropped, then gives the first write error since the
  // last drain (and forgets it).
  IoResult<void> drain();

 private:
  void run();

  struct Queued {
    File* file;
    std::vector<std::uint8_t> block;
    std::size_t length;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Queued> queue_;
  std::vector<std::vector<std::uint8_t>> free_;
  std::size_t made_ = 0;     // blocks allocated so far, at most write_behind_blocks
  bool writing_ = false;     // the thread holds a block
  bool stopping_ = false;
  std::optional<IoError> error_;
  std::thread thread_;
};

// One file's output: reserve and commit (or write) append bytes; finish writes out the rest and reports
// the first error. Not safe for concurrent use; file and writer must outlive it.
class WriteBehindOutput {
 public:
  WriteBehindOutput(File& file, BlockWriter& writer) : file_(file), writer_(writer) {}
  // Waits for the blocks already handed over (the file may be closed next); errors are dropped.
  ~WriteBehindOutput();
  WriteBehindOutput(const WriteBehindOutput&) = delete;
  WriteBehindOutput& operator=(const WriteBehindOutput&) = delete;

  // Room for up to `want` bytes (at least one), the full block handed over first when less is free. Valid
  // until the next call; commit takes it. A write error of an earlier block may show here.
  IoResult<std::span<std::uint8_t>> reserve(std::size_t want);
  void commit(std::size_t n);
  // Copies all of data in.
  IoResult<void> write(std::span<const std::uint8_t> data);
  // Writes out what is left and waits until the whole file is written. A file that fits in one block is
  // written here, on the calling thread.
  IoResult<void> finish();
  // Drops what is not yet handed over (the output failed and is about to be deleted).
  void discard() { used_ = 0; }

 private:
  // Queues the block's bytes; with refill a new block is taken for what follows.
  IoResult<void> hand_over(bool refill);

  File& file_;
  BlockWriter& writer_;
  std::vector<std::uint8_t> block_;  // empty until the first byte comes
  std::size_t used_ = 0;
  bool handed_ = false;  // some block went to the writer
};

}  // namespace brosk
