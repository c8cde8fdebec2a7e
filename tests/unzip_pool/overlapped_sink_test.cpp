// The output of a large entry written by a thread of its own: every byte arrives in order whatever mix
// of copied and reserved writes fills the blocks, a write that fails on that thread is answered (never
// success), a cancel is answered at the next write, and a sink dropped without its flush writes nothing
// more once it is gone.
#include "unzip_pool/overlapped_sink.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "progress/cancelled.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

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

TEST(OverlappedFileSink, EveryByteArrivesInOrder) {
  constexpr std::size_t block = unzip_overlap_block;
  struct Case {
    std::size_t size;
    std::size_t piece;
  };
  // Around one block, and more blocks than the sink has, so that blocks come back and are filled again.
  const Case cases[] = {{0, 1000},         {1, 1},          {block - 1, 4096},
                        {block, block},    {block + 1, 65536}, {7 * block + 123, 300000},
                        {5 * block, 3 * block}};
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} bytes in pieces of {}", c.size, c.piece));
    const auto data = test::random_bytes(c.size, c.size + 1);
    const fs::path path = dir.path() / fmt::format("out-{}", c.size);
    auto file = File::create_new(path);
    ASSERT_TRUE(file);
    JobProgress progress;
    {
      OverlappedFileSink sink(*file, progress);
      ASSERT_TRUE(feed(sink, data, c.piece));
      ASSERT_TRUE(sink.flush());
    }
    ASSERT_TRUE(file->close());
    EXPECT_EQ(test::read_file(path), data);
    EXPECT_EQ(progress.bytes_done(), c.size);
  }
}

// A file open for reading only: the writer thread's first write fails.
TEST(OverlappedFileSink, AFailedWriteIsAnswered) {
  test::TempDir dir;
  const fs::path path = dir.path() / "read-only";
  {
    auto made = File::create_new(path);
    ASSERT_TRUE(made);
  }
  const auto data = test::random_bytes(6 * unzip_overlap_block, 5);
  for (const std::size_t size : {std::size_t{1000}, data.size()}) {
    SCOPED_TRACE(size);
    auto file = File::open_read(path);
    ASSERT_TRUE(file);
    JobProgress progress;
    OverlappedFileSink sink(*file, progress);
    // Either a later write or the flush reports it, whichever comes after the failure.
    auto fed = feed(sink, std::span(data).first(size), 100000);
    const bool failed = !fed || !sink.flush();
    EXPECT_TRUE(failed);
  }
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(OverlappedFileSink, ACancelIsAnsweredAtTheNextWrite) {
  test::TempDir dir;
  auto file = File::create_new(dir.path() / "out");
  ASSERT_TRUE(file);
  JobProgress progress;
  OverlappedFileSink sink(*file, progress);
  const auto data = test::random_bytes(3 * unzip_overlap_block, 6);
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

// The owner deletes a failed entry's file right after the sink is gone: nothing may be written to it
// after that.
TEST(OverlappedFileSink, ASinkDroppedWithoutItsFlushWritesNoMore) {
  test::TempDir dir;
  const fs::path path = dir.path() / "out";
  auto file = File::create_new(path);
  ASSERT_TRUE(file);
  JobProgress progress;
  const auto data = test::random_bytes(9 * unzip_overlap_block, 7);
  {
    OverlappedFileSink sink(*file, progress);
    ASSERT_TRUE(feed(sink, data, unzip_overlap_block));
  }
  const auto size = fs::file_size(path);
  EXPECT_LT(size, data.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(fs::file_size(path), size);
}

}  // namespace
}  // namespace brosk
