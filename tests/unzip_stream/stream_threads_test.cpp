// Streaming extraction with its threads: a producer on a full channel, a producer that sees the
// extraction go away, a producer that stops on a cancel, the guard's stops on the calling thread and on
// the workers, and faults inside the extraction threads.
#include <gtest/gtest.h>

#include "fault_injection.hpp"
#include "stream_test_helpers.hpp"
#include "support/small_tmpfs.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using test::Descriptor;
using test::StreamEntry;
using Tree = std::map<std::string, std::vector<std::uint8_t>>;

constexpr const char* bomb_text = "Extraction stopped: the archive expands abnormally and looks like a zip bomb.";
constexpr const char* disk_text = "Extraction stopped: the disk is running out of space.";
constexpr const char* fault_text = "extraction thread failed";

// Large streamed entries and many small worker entries, over thirty chunks of 1 MiB.
struct LargeArchive {
  std::vector<std::uint8_t> bytes;
  Tree tree;
  std::uint64_t file_bytes = 0;
};

const LargeArchive& large_archive() {
  static const LargeArchive archive = [] {
    LargeArchive a;
    std::vector<StreamEntry> entries;
    entries.push_back({.name = "big/noise-desc.bin", .content = test::random_bytes(20u << 20, 4),
                       .descriptor = Descriptor::Signed});
    entries.push_back({.name = "big/text.txt", .content = test::compressible_bytes(24u << 20, 1),
                       .descriptor = Descriptor::Signed});
    entries.push_back({.name = "big/noise.bin", .content = test::random_bytes(10u << 20, 2), .method = 0});
    entries.push_back({.name = "big/stored-desc.bin", .content = test::random_bytes(3u << 20, 3), .method = 0,
                       .descriptor = Descriptor::Signed});
    for (int i = 0; i < 200; ++i)
      entries.push_back({.name = "small/" + std::to_string(i) + ".txt",
                         .content = test::compressible_bytes(1000 + 97 * static_cast<std::size_t>(i), 10 + i)});
    for (const auto& e : entries) {
      a.tree[e.name] = e.content;
      a.file_bytes += e.content.size();
    }
    a.tree["big/"];
    a.tree["small/"];
    a.bytes = test::build_stream_zip(entries);
    return a;
  }();
  return archive;
}

TEST(StreamThreads, AProducerOnAFullChannelNeitherStallsNorLosesData) {
  const LargeArchive& a = large_archive();
  ASSERT_GT(a.bytes.size(), 30u << 20);
  for (std::optional<unsigned> workers : {std::optional<unsigned>(), std::optional<unsigned>(1u)}) {
    test::TempDir dir;
    JobProgress progress;
    UnzipOptions options;
    options.workers = workers;
    const auto run = test::run_stream(a.bytes, {.sizes = {1 << 20}}, test::to_folder(dir / "out"), progress, options);
    ASSERT_TRUE(run.result) << test::describe(run.result);
    EXPECT_EQ(*run.result, a.file_bytes);
    EXPECT_TRUE(run.producer);
    EXPECT_EQ(run.chunks_sent, (a.bytes.size() + (1 << 20) - 1) >> 20);
    EXPECT_EQ(test::read_tree(dir / "out"), a.tree);
  }
}

// The extraction fails long before the producer is done: its next send finds the receiver gone.
TEST(StreamThreads, AnEarlyFailureMakesTheProducerSeeABrokenPipe) {
  const LargeArchive& a = large_archive();
  std::vector<std::uint8_t> encrypted_first = test::build_stream_zip(
      {{.name = "secret.txt", .content = {1, 2, 3}, .extra_flags = 0x0001}}, false);
  encrypted_first.insert(encrypted_first.end(), a.bytes.begin(), a.bytes.end());
  std::vector<std::uint8_t> damaged_middle = a.bytes;
  damaged_middle[1u << 20] ^= 0x55;  // inside the first entry's data: its CRC-32 fails
  for (const auto* archive : {&encrypted_first, &damaged_middle}) {
    test::TempDir dir;
    JobProgress progress;
    const auto run = test::run_stream(*archive, {.sizes = {1 << 20}}, test::to_folder(dir / "out"), progress);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().kind(), ArchiveError::Kind::Message) << test::describe(run.result);
    ASSERT_FALSE(run.producer);
    EXPECT_EQ(run.producer.error().kind(), IoErrorKind::BrokenPipe);
    EXPECT_LT(run.chunks_sent, archive->size() >> 20);
    EXPECT_FALSE(fs::exists(dir / "out" / "big" / "noise-desc.bin"));
  }
}

// A producer that stops (its own cancel, a read error) cuts the stream: the entry it was in ends for
// want of data; a cancel seen between entries ends the extraction as Cancelled.
TEST(StreamThreads, AProducerStoppingOnACancelEndsTheStream) {
  const LargeArchive& a = large_archive();
  struct Case {
    const char* what;
    std::size_t chunks;      // sent before the producer stops
    bool cancel;             // the producer sets the cancel flag as it stops
    ArchiveError::Kind kind;
  };
  const Case cases[] = {
      {"cut inside a streamed entry", 5, true, ArchiveError::Kind::Message},
      {"cut inside a streamed entry, no cancel", 5, false, ArchiveError::Kind::Message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    JobProgress progress;
    test::ChunkPlan plan{.sizes = {1 << 20}};
    plan.keep_going = [&](std::size_t sent) {
      if (sent < c.chunks) return true;
      if (c.cancel) progress.request_cancel();
      return false;
    };
    const auto run = test::run_stream(a.bytes, plan, test::to_folder(dir / "out"), progress);
    ASSERT_FALSE(run.result);
    // With the flag set as the stream ends, either may be seen first: the cut or the cancel.
    if (!(c.cancel && run.result.error().kind() == ArchiveError::Kind::Cancelled)) {
      EXPECT_EQ(run.result.error().kind(), c.kind);
      EXPECT_EQ(test::describe(run.result), "damaged archive: unexpected ZIP structure");
    }
    EXPECT_FALSE(fs::exists(dir / "out" / "big" / "noise-desc.bin"));
  }
  // Between entries the flag itself is seen.
  const auto two = test::build_stream_zip({{.name = "a.txt", .content = {1}, .descriptor = Descriptor::Signed},
                                           {.name = "b.txt", .content = {2}}});
  test::TempDir dir;
  JobProgress progress;
  test::ChunkPlan plan{.sizes = {two.size() / 2}};
  // The flag is set before anything is sent, so no entry boundary can be passed before it is up.
  plan.keep_going = [&](std::size_t sent) {
    if (sent == 0) progress.request_cancel();
    return true;
  };
  const auto run = test::run_stream(two, plan, test::to_folder(dir / "out"), progress);
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().kind(), ArchiveError::Kind::Cancelled);
}

// Zeros that expand a thousandfold, against a packed size that makes the ratio a bomb's: stopped by the
// guard whether a worker or the calling thread decodes them, and the partial file goes.
TEST(StreamThreads, ABombIsStoppedOnWorkersAndOnTheCallingThread) {
  const auto zeros = test::deflated_zeros(1100);
  for (Descriptor d : {Descriptor::None, Descriptor::Signed}) {
    for (bool to_disk : {false, true}) {
      if (d == Descriptor::None && to_disk) continue;  // the worker path writes through the pool's own sinks
      SCOPED_TRACE(d == Descriptor::None ? "worker" : "calling thread");
      SCOPED_TRACE(to_disk ? "to disk" : "test run");
      const auto archive = test::build_stream_zip(
          {{.name = "first.txt", .content = {'x'}},
           {.name = "zeros.bin", .descriptor = d, .data = zeros, .crc = 0, .size = 1100ull << 20}});
      test::TempDir dir;
      JobProgress progress;
      const auto run = test::run_stream(archive, {.sizes = {1 << 20}},
                                        to_disk ? test::to_folder(dir / "out") : test::test_run(), progress, {},
                                        1000);
      EXPECT_EQ(test::describe(run.result), bomb_text);
      if (to_disk) {
        EXPECT_EQ(test::read_tree(dir / "out"), (Tree{{"first.txt", {'x'}}}));
      }
    }
  }
}

TEST(StreamThreads, AFullDiskStopsTheExtraction) {
  if (!test::SmallTmpfs::possible()) GTEST_SKIP() << "mounting a small file system needs root";
  test::TempDir dir;
  test::SmallTmpfs disk(dir / "disk", "80m");
  ASSERT_TRUE(disk.mounted());
  const auto zeros = test::deflated_zeros(60);
  for (Descriptor d : {Descriptor::None, Descriptor::Signed}) {
    SCOPED_TRACE(d == Descriptor::None ? "worker" : "calling thread");
    const auto archive = test::build_stream_zip(
        {{.name = "zeros.bin", .descriptor = d, .data = zeros, .crc = 0, .size = 60u << 20}});
    JobProgress progress;
    const auto run = test::run_stream(archive, {}, test::to_folder(dir / "disk" / "out"), progress);
    EXPECT_EQ(test::describe(run.result), disk_text);
    EXPECT_EQ(test::read_tree(dir / "disk" / "out"), Tree{});
  }
}

// A fault inside an extraction thread ends the extraction with an error, never the program: in a job
// on a worker (the file buffer cannot be had), on a worker outside any job (its own buffers), and on the
// calling thread (the input buffer cannot grow).
TEST(StreamThreads, AFaultInAnExtractionThreadIsAnError) {
  const auto small = test::compressible_bytes(20000, 7);
  const auto with_entries = test::build_stream_zip({{.name = "a.txt", .content = small}, {.name = "b.txt", .content = small}});
  const auto no_entries = test::build_stream_zip({});
  const auto large_job = test::build_stream_zip({{.name = "l.bin", .content = test::random_bytes(10u << 20, 8), .method = 0}});
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* archive;
    test::FaultThreads threads;
    std::size_t min_size;
    bool to_disk;
  };
  const Case cases[] = {
      {"inside a job", &with_entries, test::FaultThreads::Workers, 1 << 20, true},
      {"outside a job", &with_entries, test::FaultThreads::Workers, 64 << 10, false},
      {"outside a job, no entry at all", &no_entries, test::FaultThreads::Workers, 64 << 10, false},
      {"on the calling thread", &large_job, test::FaultThreads::Caller, 8 << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    JobProgress progress;
    UnzipOptions options;
    options.workers = 2;
    test::StreamRun run;
    std::size_t refused = 0;
    {
      test::FailAllocations fail(c.threads, c.min_size);
      run = test::run_stream(*c.archive, {}, c.to_disk ? test::to_folder(dir / "out") : test::test_run(), progress,
                             options);
      refused = fail.refused();
    }
    EXPECT_GT(refused, 0u);
    EXPECT_EQ(test::describe(run.result), fault_text);
    for (const auto& [name, content] : test::read_tree(dir / "out")) EXPECT_TRUE(name.ends_with('/')) << name;
  }
}

}  // namespace
}  // namespace brosk
