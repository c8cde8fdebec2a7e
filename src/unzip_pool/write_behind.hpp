// Write-behind output: the decoder fills blocks and a thread of their own writes the full ones, so that
// decoding the next block overlaps the file system's work on the last one. One writer serves the files
// of its owner one after another (a worker's large entry, or every file a streaming extraction decodes
// on its calling thread); a file that fits in one block never leaves the owner's thread.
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

// How one writer is built: its blocks, and what its thread is called and how it runs.
struct WriteBehindShape {
  std::size_t block_size = 0;
  // Blocks that exist at a time, the one being filled included (at least 2): the decoder runs at most
  // blocks - 1 ahead of the disk.
  std::size_t blocks = 0;
  const char* thread_name = "";
  // The thread runs below the process's normal priority, as the workers that feed it do.
  bool lower_priority = false;
};

// The writing thread and the blocks. The thread starts with the first block handed over and is joined
// by the destructor. One client thread, which hands over the blocks of one file at a time and drains or
// drops them before it moves to the next file.
class BlockWriter {
 public:
  explicit BlockWriter(const WriteBehindShape& shape);
  // Stops the thread at once, dropping whatever is still queued, and joins it.
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // A free block of shape.block_size bytes, waiting while every block is queued.
  std::vector<std::uint8_t> take_block();
  // Takes back a block that was taken and not queued.
  void give_back(std::vector<std::uint8_t> block);
  // Queues the first `length` bytes of the block to be appended to `file`, which must stay open until
  // drain() or drop() returns. After a failed write the later blocks are dropped unwritten until the next
  // drain. Returns that write error, if one happened (it stays for drain), so the producer can stop
  // early. Without a writing thread (none could be started, or it failed) the block is written here.
  // With crc, the CRC-32 of the block's bytes is folded into *crc just before they are written (so
  // off the producer's thread); *crc may be read once drain() has returned.
  IoResult<void> queue(File& file, std::vector<std::uint8_t> block, std::size_t length, std::uint32_t* crc = nullptr);
  // Waits until every queued block is written or dropped, then gives the first write error since the
  // last drain (and forgets it).
  IoResult<void> drain();
  // Drops the queued blocks unwritten, waits for the one being written and forgets any error: the file
  // is no longer used when it returns (it failed and is about to be deleted).
  void drop();

 private:
  void run();
  // Writes a block on the calling thread, keeping the first error. Called with the lock held.
  IoResult<void> write_here(std::unique_lock<std::mutex>& lock, File& file, std::vector<std::uint8_t> block,
                            std::size_t length, std::uint32_t* crc);

  struct Queued {
    File* file;
    std::vector<std::uint8_t> block;
    std::size_t length;
    std::uint32_t* crc;
  };
  const WriteBehindShape shape_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Queued> queue_;
  std::vector<std::vector<std::uint8_t>> free_;
  std::size_t made_ = 0;     // blocks allocated so far, at most shape_.blocks
  bool writing_ = false;     // the thread holds a block
  bool stopping_ = false;
  bool no_thread_ = false;   // the thread could not start or ended on a fault: blocks are written here
  std::optional<IoError> error_;
  std::thread thread_;
};

// One file's output: reserve and commit (or write) append bytes; finish writes out the rest and reports
// the first error. Not safe for concurrent use; file and writer must outlive it.
class WriteBehindOutput {
 public:
  // With take_crc the output also takes the CRC-32 of everything written, on the writer's thread.
  WriteBehindOutput(File& file, BlockWriter& writer, bool take_crc = false)
      : file_(file), writer_(writer), take_crc_(take_crc) {}
  // Without finish, drops what is not yet written, as discard does (an output that goes without its
  // finish belongs to a failed file); the file is no longer used once it returns.
  ~WriteBehindOutput();
  WriteBehindOutput(const WriteBehindOutput&) = delete;
  WriteBehindOutput& operator=(const WriteBehindOutput&) = delete;

  // Room for up to `want` bytes (at least one), the block handed over first when less is free. Valid
  // until the next call; commit takes it. A write error of an earlier block may show here.
  IoResult<std::span<std::uint8_t>> reserve(std::size_t want);
  void commit(std::size_t n);
  // Copies all of data in.
  IoResult<void> write(std::span<const std::uint8_t> data);
  // Writes out what is left and waits until the whole file is written. A file that fits in one block is
  // written here, on the calling thread.
  IoResult<void> finish();
  // Drops what is not yet written and waits for the block being written.
  void discard();
  bool takes_crc() const { return take_crc_; }
  // With take_crc: the CRC-32 of the whole file, once finish() has succeeded.
  std::uint32_t crc() const { return crc_; }

 private:
  // Queues the block's bytes; with refill a new block is taken for what follows.
  IoResult<void> hand_over(bool refill);

  File& file_;
  BlockWriter& writer_;
  std::vector<std::uint8_t> block_;  // empty until the first byte comes
  std::size_t used_ = 0;
  bool handed_ = false;  // some block went to the writer
  bool done_ = false;    // finished or discarded
  const bool take_crc_;
  std::uint32_t crc_ = 0;
};

}  // namespace brosk
