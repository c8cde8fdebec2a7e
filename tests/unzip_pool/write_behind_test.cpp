// Write-behind output, in the shape of a worker's large entry and in the shape of a streaming
// extraction's calling-thread files: every byte arrives in order whatever mix of copied and reserved
// writes fills the blocks (and the CRC-32 taken on the way covers them all), a file of one block never
// starts the writing thread, a write that fails on that thread is answered (never success), a cancel is
// answered at the next write, an output dropped without its finish writes nothing more once it is gone,
// and one writer serves file after file with nothing of a failed one left for the next.
#include "unzip_pool/write_behind.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "progress/cancelled.hpp"
#include "support/test_support.hpp"
#include "support/zip_builder.hpp"
#include "unzip_pool/unzip_pool.hpp"
#include "unzip_stream/entry_data.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

// One file's output as its owner sees it, over either shape.
class Output {
 public:
  virtual ~Output() = default;
  virtual UnzipSink& sink() = 0;
  virtual IoResult<void> finish() = 0;
  virtual std::uint32_t crc() const = 0;
};

// The worker's sink, with its own writer, cancel checks and progress.
class PoolOutput final : public Output {
 public:
  PoolOutput(File& file, JobProgress& progress) : sink_(file, progress, true) {}
  UnzipSink& sink() override { return sink_; }
  IoResult<void> finish() override { return sink_.flush(); }
  std::uint32_t crc() const override { return sink_.crc(); }

 private:
  WriteBehindSink sink_;
};

// A streaming extraction's output over the writer it shares between its files.
class StreamOutput final : public Output, private UnzipSink {
 public:
  StreamOutput(File& file, BlockWriter& writer) : output_(file, writer, true) {}
  UnzipSink& sink() override { return *this; }
  IoResult<void> finish() override { return output_.finish(); }
  std::uint32_t crc() const override { return output_.crc(); }

 private:
  IoResult<void> write(std::span<const std::uint8_t> data) override { return output_.write(data); }
  IoResult<std::span<std::uint8_t>> reserve(std::size_t want) override { return output_.reserve(want); }
  IoResult<void> commit(std::size_t n) override {
    output_.commit(n);
    return {};
  }
  WriteBehindOutput output_;
};

struct Shape {
  const char* what;
  const WriteBehindShape& shape;
  bool pool;
};
const Shape shapes[] = {{"a worker's large entry", unzip_write_behind, true},
                        {"a streaming extraction's file", stream_write_behind, false}};

// The outputs of one shape, the stream's sharing one writer as the extraction does.
struct Maker {
  explicit Maker(const Shape& s) : shape(s) {}
  std::unique_ptr<Output> make(File& file, JobProgress& progress) {
    if (shape.pool) return std::make_unique<PoolOutput>(file, progress);
    return std::make_unique<StreamOutput>(file, writer);
  }
  const Shape& shape;
  BlockWriter writer{stream_write_behind};
};

// Sends data through the sink in pieces of `piece` bytes, every other piece put into the room that
// reserve gives instead of being copied in by write.
IoResult<void> feed(UnzipSink& sink, std::span<const std::uint8_t> data, std::size_t piece) {
  bool reserved = false;
  while (!data.empty()) {
    std::size_t n = std::min(piece, data.size());
    if (reserved) {
      auto room = sink.reserve(n);
      if (!room) return std::unexpected(std::move(room).error());
      n = std::min(n, room->size());
      std::memcpy(room->data(), data.data(), n);
      BROSK_TRY(sink.commit(n));
    } else {
      BROSK_TRY(sink.write(data.first(n)));
    }
    data = data.subspan(n);
    reserved = !reserved;
  }
  return {};
}

std::size_t threads_named(const char* name) {
  std::size_t n = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string seen;
    std::getline(comm, seen);
    if (seen == name) ++n;
  }
  return n;
}

TEST(WriteBehind, EveryByteArrivesInOrder) {
  test::TempDir dir;
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.what);
    const std::size_t block = s.shape.block_size;
    struct Case {
      std::size_t size;
      std::size_t piece;
    };
    // Around one block, and more blocks than the writer has, so that blocks come back and are filled
    // again; pieces that do not divide a block.
    const Case cases[] = {{0, 1000},          {1, 1},
                          {block - 1, 4096},  {block, block},
                          {block + 1, 65536}, {7 * block + 123, block + block / 6},
                          {5 * block, 3 * block}};
    Maker maker(s);
    for (const auto& c : cases) {
      SCOPED_TRACE(fmt::format("{} bytes in pieces of {}", c.size, c.piece));
      const auto data = test::random_bytes(c.size, c.size + 1);
      const fs::path path = dir.path() / fmt::format("{}-{}", s.pool ? "pool" : "stream", c.size);
      auto file = File::create_new(path);
      ASSERT_TRUE(file);
      JobProgress progress;
      {
        auto output = maker.make(*file, progress);
        ASSERT_TRUE(feed(output->sink(), data, c.piece));
        ASSERT_TRUE(output->finish());
        EXPECT_EQ(output->crc(), test::crc32_of(data));
        // A file that fits in one block is written on its owner's thread; a larger one by the writer's.
        if (s.pool) {
          EXPECT_EQ(threads_named(s.shape.thread_name), c.size > block ? 1u : 0u);
        }
      }
      ASSERT_TRUE(file->close());
      EXPECT_EQ(test::read_file(path), data);
      if (s.pool) {
        EXPECT_EQ(progress.bytes_done(), c.size);
      }
    }
    // The stream's writer started with its first large file and lives on for the next.
    if (!s.pool) {
      EXPECT_EQ(threads_named(s.shape.thread_name), 1u);
    }
  }
}

// A file open for reading only: the first write fails, on the writer's thread or the owner's.
TEST(WriteBehind, AFailedWriteIsAnswered) {
  test::TempDir dir;
  const fs::path path = dir.path() / "read-only";
  {
    auto made = File::create_new(path);
    ASSERT_TRUE(made);
  }
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.what);
    const auto data = test::random_bytes(6 * s.shape.block_size, 5);
    Maker maker(s);
    for (const std::size_t size : {std::size_t{1000}, data.size()}) {
      SCOPED_TRACE(size);
      auto file = File::open_read(path);
      ASSERT_TRUE(file);
      JobProgress progress;
      auto output = maker.make(*file, progress);
      // Either a later write or the finish reports it, whichever comes after the failure.
      auto fed = feed(output->sink(), std::span(data).first(size), 100000);
      const bool failed = !fed || !output->finish();
      EXPECT_TRUE(failed);
    }
  }
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(WriteBehind, ACancelIsAnsweredAtTheNextWrite) {
  test::TempDir dir;
  auto file = File::create_new(dir.path() / "out");
  ASSERT_TRUE(file);
  JobProgress progress;
  WriteBehindSink sink(*file, progress);
  const auto data = test::random_bytes(3 * unzip_write_behind.block_size, 6);
  ASSERT_TRUE(feed(sink, data, 65536));
  progress.request_cancel();
  auto written = sink.write(std::span(data).first(10));
  ASSERT_FALSE(written);
  EXPECT_TRUE(is_cancelled(written.error()));
  auto room = sink.reserve(10);
  ASSERT_TRUE(room);
  auto committed = sink.commit(0);
  ASSERT_FALSE(committed);
  EXPECT_TRUE(is_cancelled(committed.error()));
}

// The owner deletes a failed file right after its output is gone: nothing may be written to it after
// that.
TEST(WriteBehind, AnOutputDroppedWithoutItsFinishWritesNoMore) {
  test::TempDir dir;
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.what);
    const fs::path path = dir.path() / (s.pool ? "pool" : "stream");
    auto file = File::create_new(path);
    ASSERT_TRUE(file);
    JobProgress progress;
    const auto data = test::random_bytes(9 * s.shape.block_size, 7);
    Maker maker(s);
    {
      auto output = maker.make(*file, progress);
      ASSERT_TRUE(feed(output->sink(), data, s.shape.block_size));
    }
    const auto size = fs::file_size(path);
    EXPECT_LT(size, data.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fs::file_size(path), size);
  }
}

// One writer, file after file: a file whose write failed, or that was dropped half written, leaves
// neither its error nor its blocks to the files after it.
TEST(WriteBehind, AFailedFileLeavesNothingForTheNext) {
  test::TempDir dir;
  const fs::path read_only = dir.path() / "read-only";
  {
    auto made = File::create_new(read_only);
    ASSERT_TRUE(made);
  }
  const std::size_t block = stream_write_behind.block_size;
  const auto data = test::random_bytes(5 * block + 17, 8);
  BlockWriter writer(stream_write_behind);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    {
      auto file = File::open_read(read_only);
      ASSERT_TRUE(file);
      WriteBehindOutput output(*file, writer);
      auto written = output.write(data);
      EXPECT_FALSE(written && output.finish());
    }
    {
      auto file = File::create_new(dir.path() / fmt::format("dropped-{}", round));
      ASSERT_TRUE(file);
      WriteBehindOutput output(*file, writer);
      ASSERT_TRUE(output.write(data));
      output.discard();
    }
    const fs::path path = dir.path() / fmt::format("good-{}", round);
    auto file = File::create_new(path);
    ASSERT_TRUE(file);
    {
      WriteBehindOutput output(*file, writer);
      ASSERT_TRUE(output.write(data));
      ASSERT_TRUE(output.finish());
    }
    ASSERT_TRUE(file->close());
    EXPECT_EQ(test::read_file(path), data);
  }
}

}  // namespace
}  // namespace brosk
