/*
 * Checks that a set of volume files reads as one continuous stream, through the bare reader and
 * through the buffered one that open_archive_reader returns. The tests write volumes or let split
 * and 7-Zip make them, join the same bytes in memory and compare sequential, random and positioned
 * reads with that copy. Stream reads share one position and stop at a volume's end, while
 * positioned reads take their own offset, cross volumes and may run from several threads. Other
 * tests count the process's open descriptors, shorten or remove volumes behind the reader's back
 * and expect a definite result. The descriptor counts need Linux's /proc.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"
#include "volumes/archive_reader.hpp"
#include "volumes/multi_volume_reader.hpp"
#include "volumes/seek_origin.hpp"
#include "volumes/volume_set.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The paths come back in volume order, numbered from 1, and that order defines the joined stream.
// An empty part still gets its file.
std::vector<fs::path> write_volumes(const test::TempDir& dir, const std::vector<Bytes>& parts) {
  std::vector<fs::path> paths;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    paths.push_back(dir / volume_file_name("x.bin", static_cast<std::uint32_t>(i + 1)));
    test::write_file(paths.back(), parts[i]);
  }
  return paths;
}

// A short read does not mean the end, since a reader may stop at each volume edge. Only a read of
// 0 bytes ends the loop.
Bytes read_all(SeekReader& reader) {
  Bytes out;
  Bytes chunk(70'000);
  for (;;) {
    auto n = reader.read(chunk);
    // An expectation that returns from the function could not be used here, because this function
    // has a return value. The next step leaves the loop on an error instead.
    EXPECT_TRUE(n);
    if (!n || *n == 0) return out;
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*n));
  }
}

// Seeks from every origin to random places, often just around a volume edge, and compares what is read
// there with the joined bytes.
void check_random_access(SeekReader& reader, const Bytes& expected, const std::vector<std::uint64_t>& edges,
                         std::uint64_t seed) {
  // A fixed seed repeats the same seeks on every run, so a reported offset can be reproduced.
  std::mt19937_64 rng(seed);
  const auto total = static_cast<std::int64_t>(expected.size());
  ASSERT_EQ(*reader.length(), expected.size());
  for (int round = 0; round < 400; ++round) {
    std::int64_t target;
    if (round % 2 == 0 && !edges.empty()) {
      const auto edge = static_cast<std::int64_t>(edges[rng() % edges.size()]);
      // Moves the target from 32 bytes before the edge to 31 after it, then clamps it so that
      // edges at the start or end of the data stay in range.
      target = std::clamp<std::int64_t>(edge + static_cast<std::int64_t>(rng() % 64) - 32, 0, total);
    } else {
      // The + 1 makes the very end a possible target, where the read must return nothing.
      target = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(total + 1));
    }
    // Relies on the three origins having the values 0 to 2.
    const auto origin = static_cast<SeekOrigin>(rng() % 3);
    std::int64_t offset = target;
    // Rounds leave the position wherever their read stopped, so this offset is often negative and
    // also checks that the position was kept correctly.
    if (origin == SeekOrigin::Current) offset = target - static_cast<std::int64_t>(reader.position());
    if (origin == SeekOrigin::End) offset = target - total;
    auto moved = seek_from(reader, origin, offset);
    ASSERT_TRUE(moved) << moved.error().message();
    ASSERT_EQ(*moved, static_cast<std::uint64_t>(target));
    ASSERT_EQ(reader.position(), static_cast<std::uint64_t>(target));

    // Up to 200,000 bytes, enough to run from one volume into the next. The reads underneath may
    // stop at an edge, and read_full joins them.
    Bytes got(1 + rng() % 200'000);
    auto n = read_full(reader, got);
    ASSERT_TRUE(n);
    // Near the end only the remaining bytes can come, and at the end itself none.
    const std::size_t want = std::min<std::size_t>(got.size(), static_cast<std::size_t>(total - target));
    ASSERT_EQ(*n, want) << "at " << target;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want),
                           expected.begin() + static_cast<std::ptrdiff_t>(target)))
        << "at " << target << ", origin " << static_cast<int>(origin);
  }
}

TEST(MultiVolumeReader, OneReadNeverCrossesAVolumeAndEmptyVolumesArePassedOver) {
  test::TempDir dir;
  const Bytes a = test::random_bytes(10, 1), c = test::random_bytes(5, 3);
  auto reader = MultiVolumeReader::open(write_volumes(dir, {a, {}, c}));
  ASSERT_TRUE(reader);
  EXPECT_EQ(*reader->length(), 15u);
  // From 8, two bytes are left in the first volume. The next read steps over the empty one and
  // returns the five bytes of the third, and only then does a read return 0.
  ASSERT_TRUE(reader->seek(8));
  Bytes buf(100);
  EXPECT_EQ(*reader->read(buf), 2u);
  EXPECT_TRUE(std::equal(a.begin() + 8, a.end(), buf.begin()));
  EXPECT_EQ(*reader->read(buf), 5u);
  EXPECT_TRUE(std::equal(c.begin(), c.end(), buf.begin()));
  EXPECT_EQ(*reader->read(buf), 0u);
  EXPECT_EQ(reader->position(), 15u);
}

TEST(MultiVolumeReader, SeeksBeforeTheStartFailAndBeyondTheEndReadNothing) {
  test::TempDir dir;
  auto reader = MultiVolumeReader::open(write_volumes(dir, {test::random_bytes(6), test::random_bytes(4)}));
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->seek(3));
  // With 10 bytes in all and the position at 3, these lead to -12, -1 and -1. A refused seek must
  // not move the position, as the second row counts from it.
  const std::pair<SeekOrigin, std::int64_t> before_start[] = {
      {SeekOrigin::End, -22}, {SeekOrigin::Current, -4}, {SeekOrigin::Start, -1}};
  for (auto [origin, offset] : before_start) {
    auto moved = seek_from(*reader, origin, offset);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().kind(), IoErrorKind::InvalidInput);
    EXPECT_EQ(moved.error().message(), "позиція перед початком");
    EXPECT_EQ(reader->position(), 3u);
  }
  EXPECT_EQ(*seek_from(*reader, SeekOrigin::End, -10), 0u);
  // Going past the end is allowed and remembered: the empty read leaves the position at 100, so
  // the step of -95 lands on 5.
  EXPECT_EQ(*seek_from(*reader, SeekOrigin::Start, 100), 100u);
  Bytes buf(10);
  EXPECT_EQ(*reader->read(buf), 0u);
  EXPECT_EQ(*seek_from(*reader, SeekOrigin::Current, -95), 5u);
  // Only the byte at 5 is left in the first volume of 6, although the buffer has room for 10.
  EXPECT_EQ(*reader->read(buf), 1u);
}

TEST(MultiVolumeReader, AVolumeShortenedAfterOpeningEndsTheStream) {
  test::TempDir dir;
  const auto paths = write_volumes(dir, {test::random_bytes(10), test::random_bytes(10)});
  auto reader = MultiVolumeReader::open(paths);
  ASSERT_TRUE(reader);
  // The reader still counts the first volume as 10 bytes long, the length it had when the set was
  // opened.
  fs::resize_file(paths[0], 4);
  Bytes buf(100);
  EXPECT_EQ(*reader->read(buf), 4u);
  // Going on into the second volume would put its bytes at the wrong offsets, so the stream ends
  // at the gap.
  EXPECT_EQ(*reader->read(buf), 0u);
  // A positioned read stops there too; the next volume still reads from its own start.
  EXPECT_EQ(*reader->read_at(2, buf), 2u);
  // Offset 12 is still byte 2 of the second volume, which leaves 8 bytes to read.
  EXPECT_EQ(*reader->read_at(12, buf), 8u);
}

// Positioned reads cross volumes within one call, from several threads at once, and leave the stream
// position alone.
TEST(MultiVolumeReader, PositionedReadsCrossVolumesFromManyThreads) {
  test::TempDir dir;
  const std::vector<Bytes> parts = {test::random_bytes(70'001, 1), {}, test::random_bytes(3, 2),
                                    test::random_bytes(130'000, 3)};
  Bytes joined;
  for (const auto& p : parts) joined.insert(joined.end(), p.begin(), p.end());
  const auto paths = write_volumes(dir, parts);
  auto reader = MultiVolumeReader::open(paths);
  ASSERT_TRUE(reader);
  // A position other than the start, compared again at the end to show that positioned reads did
  // not touch it.
  ASSERT_TRUE(reader->seek(5));
  // Through the buffered stream the extraction reads: the same positioned reads.
  auto buffered = open_archive_reader(dir / "x.bin", paths);
  ASSERT_TRUE(buffered);
  const PositionedReader* direct = reader->positioned();
  const PositionedReader* through = (*buffered)->positioned();
  ASSERT_NE(direct, nullptr);
  ASSERT_NE(through, nullptr);
  // One slot for each thread, so the threads write without a lock. A slot that stays empty means
  // no mismatch.
  std::vector<std::string> failures(8);
  {
    // The threads are joined when this scope closes, which has to happen before the slots are
    // read.
    std::vector<std::jthread> threads;
    for (unsigned t = 0; t < failures.size(); ++t) {
      threads.emplace_back([&, t] {
        std::mt19937_64 rng(t);
        for (int round = 0; round < 300; ++round) {
          // The extra 10 lets some reads begin at or past the end, where 0 bytes are expected.
          const std::uint64_t at = rng() % (joined.size() + 10);
          Bytes got(1 + rng() % 150'000);
          // Odd threads read through the buffered reader and even ones directly, so both are in
          // use on the same files at the same time.
          auto n = (t % 2 ? through : direct)->read_at(at, got);
          const std::size_t want = at >= joined.size() ? 0 : std::min<std::size_t>(got.size(), joined.size() - at);
          if (!n || *n != want ||
              !std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want),
                          joined.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(at, joined.size())))) {
            failures[t] = "at " + std::to_string(at);
            return;
          }
        }
      });
    }
  }
  for (const auto& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(reader->position(), 5u);
}

// The listing holds a descriptor of its own while it runs. Every count includes it, so differences
// between two counts are not affected.
long open_descriptors() {
  return static_cast<long>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// A set of far more volumes than the process may hold open at once reads back whole, in order and at
// random, with only a few of them open at any time.
TEST(MultiVolumeReader, ASetOfThousandsOfVolumesReadsUnderALowDescriptorLimit) {
  test::TempDir dir;
  std::vector<Bytes> parts;
  Bytes joined;
  std::vector<std::uint64_t> edges;
  for (std::uint32_t i = 0; i < 1500; ++i) {
    // Volumes 3, 10, 17 and so on are empty; the others have 1 to 50 bytes, so one ordinary read
    // covers many volumes.
    parts.push_back(test::random_bytes(i % 7 == 3 ? 0 : 1 + i % 50, i));
    joined.insert(joined.end(), parts.back().begin(), parts.back().end());
    // The offset at which this volume ends. An empty volume repeats the one before it.
    edges.push_back(joined.size());
  }
  const auto paths = write_volumes(dir, parts);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  // Only the soft limit is lowered, so the process may raise it again afterwards. 256 is far below
  // the 1500 volumes.
  low.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const long before = open_descriptors();
  {
    auto reader = open_archive_reader(dir / "x.bin", paths);
    ASSERT_TRUE(reader) << reader.error().message();
    EXPECT_LE(open_descriptors(), before + static_cast<long>(MultiVolumeReader::open_volumes));
    EXPECT_EQ(read_all(**reader), joined);
    // Backwards across the volume edges: every read needs a volume closed a moment ago.
    for (std::size_t e = edges.size() - 1; e-- > 0;) {
      // The last byte before the edge, so that two bytes need two volumes. The test for 0 keeps
      // the subtraction from wrapping.
      const std::uint64_t at = edges[e] == 0 ? 0 : edges[e] - 1;
      ASSERT_TRUE((*reader)->seek(at));
      Bytes two(2);
      auto n = read_full(**reader, two);
      ASSERT_TRUE(n) << n.error().message();
      const std::size_t want = std::min<std::size_t>(2, joined.size() - at);
      ASSERT_EQ(*n, want);
      ASSERT_TRUE(std::equal(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(want),
                             joined.begin() + static_cast<std::ptrdiff_t>(at)));
    }
    EXPECT_LE(open_descriptors(), before + static_cast<long>(MultiVolumeReader::open_volumes));
  }
  // The reader is gone with its scope, so every volume it held must be closed.
  EXPECT_EQ(open_descriptors(), before);
  ::setrlimit(RLIMIT_NOFILE, &old);
}

// Positioned reads from many threads over many more volumes than stay open: each read spans several
// volumes, so volumes are closed and opened again while other threads read from them, and every read
// still returns the joined bytes. The stream, read at the same time, keeps its own position.
TEST(MultiVolumeReader, PositionedReadsFromManyThreadsOverMoreVolumesThanStayOpen) {
  test::TempDir dir;
  std::vector<Bytes> parts;
  Bytes joined;
  for (std::uint32_t i = 0; i < 120; ++i) {
    // Sizes run from 1 to 3000 with an empty volume at every eleventh place, so a read of up to
    // 12,000 bytes touches several files.
    parts.push_back(test::random_bytes(i % 11 == 5 ? 0 : 1 + (i * 37) % 3000, 100 + i));
    joined.insert(joined.end(), parts.back().begin(), parts.back().end());
  }
  const auto paths = write_volumes(dir, parts);
  const long before = open_descriptors();
  auto reader = MultiVolumeReader::open(paths);
  ASSERT_TRUE(reader);
  const PositionedReader* positioned = reader->positioned();
  ASSERT_NE(positioned, nullptr);
  constexpr unsigned thread_count = 8;
  // The additional slot is for the stream read on this thread.
  std::vector<std::string> failures(thread_count + 1);
  {
    std::vector<std::jthread> threads;
    for (unsigned t = 0; t < thread_count; ++t) {
      threads.emplace_back([&, t] {
        std::mt19937_64 rng(t);
        for (int round = 0; round < 400; ++round) {
          const std::uint64_t at = rng() % (joined.size() + 10);
          Bytes got(1 + rng() % 12'000);
          auto n = positioned->read_at(at, got);
          const std::size_t want = at >= joined.size() ? 0 : std::min<std::size_t>(got.size(), joined.size() - at);
          if (!n || *n != want ||
              !std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want),
                          joined.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(at, joined.size())))) {
            failures[t] = "at " + std::to_string(at) + (n ? "" : ": " + n.error().message());
            return;
          }
        }
      });
    }
    // The stream on this thread meanwhile, front to back.
    ASSERT_TRUE(reader->seek(0));
    if (read_all(*reader) != joined) failures[thread_count] = "the stream read differs";
  }
  for (const auto& f : failures) EXPECT_EQ(f, "");
  // Counted while the reader still exists: after all the closing and reopening it may hold no more
  // volumes than its limit.
  EXPECT_LE(open_descriptors(), before + static_cast<long>(MultiVolumeReader::open_volumes));
}

TEST(MultiVolumeReader, AClosedVolumeThatVanishedFailsTheReadWithItsError) {
  test::TempDir dir;
  // Two volumes more than can stay open, each of 3 bytes, so volume i starts at 3 * i.
  std::vector<Bytes> parts(MultiVolumeReader::open_volumes + 2, Bytes{1, 2, 3});
  const auto paths = write_volumes(dir, parts);
  auto reader = MultiVolumeReader::open(paths);
  ASSERT_TRUE(reader);
  // On Linux a removed file can still be read through an open descriptor, so the volume has to be
  // one that must be opened again.
  fs::remove(paths.back());  // beyond the volumes kept open
  ASSERT_TRUE(reader->seek(3 * (parts.size() - 1)));
  Bytes buf(10);
  auto n = reader->read(buf);
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().kind(), IoErrorKind::NotFound);
  EXPECT_EQ(reader->position(), 3 * (parts.size() - 1));
  // Starts in the volume before the missing one. The 3 bytes there could be read, but the call
  // fails as a whole and does not return a short count.
  auto at = reader->read_at(3 * (parts.size() - 2), buf);
  ASSERT_FALSE(at);
  EXPECT_EQ(at.error().kind(), IoErrorKind::NotFound);
  ASSERT_TRUE(reader->seek(0));
  EXPECT_EQ(*reader->read(buf), 3u);  // the others still read
}

TEST(OpenArchiveReader, AVolumeThatCannotBeOpenedFailsTheWholeSet) {
  test::TempDir dir;
  auto paths = write_volumes(dir, {test::random_bytes(10), test::random_bytes(10)});
  // Placed second, so one volume is already open when the failure comes.
  paths.insert(paths.begin() + 1, dir / "absent.002");
  const auto open_files = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto before = open_files();
  auto reader = open_archive_reader(dir / "x.bin", paths);
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error().kind(), IoErrorKind::NotFound);
  EXPECT_EQ(open_files(), before);  // the first volume, opened before the failure, is closed again
  EXPECT_FALSE(open_archive_reader(dir / "absent"));
}

TEST(OpenArchiveReader, ASingleFileReadsBackWithRandomSeeks) {
  test::TempDir dir;
  const Bytes data = test::random_bytes(3'000'000, 9);
  test::write_file(dir / "one.zip", data);
  auto reader = open_archive_reader(dir / "one.zip");
  ASSERT_TRUE(reader);
  EXPECT_EQ(read_all(**reader), data);
  // A single file has no volume edges. Multiples of 1 MiB, the size of the buffer in front, take
  // their place.
  check_random_access(**reader, data, {1 << 20, 2 << 20}, 10);
}

TEST(OpenArchiveReader, AVolumeSetMadeBySplitReadsBackByteIdentical) {
  BROSK_REQUIRE_TOOL("split");
  test::TempDir dir;
  const Bytes data = test::random_bytes(2'500'000, 4);
  test::write_file(dir / "data.zip", data);
  const auto run = test::run_tool({"split", "-b", "300001", "-a", "3", "--numeric-suffixes=1", "data.zip", "data.zip."},
                                  dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.output;

  // The search starts from the fourth volume: any member should lead to the whole set and to the
  // archive's name without a number.
  const VolumeSet set = find_volumes(dir / "data.zip.004");
  const auto* numbered = std::get_if<VolumeSetNumbered>(&set);
  ASSERT_NE(numbered, nullptr);
  // 2,500,000 bytes in parts of 300,001 give eight full volumes and a ninth of 99,992.
  ASSERT_EQ(numbered->volumes.size(), 9u);
  EXPECT_EQ(numbered->archive, dir / "data.zip");
  auto reader = open_archive_reader(numbered->archive, numbered->volumes);
  ASSERT_TRUE(reader);
  EXPECT_EQ(read_all(**reader), data);
  std::vector<std::uint64_t> edges;
  for (std::uint64_t e = 0; e <= data.size(); e += 300001) edges.push_back(e);
  check_random_access(**reader, data, edges, 5);

  // The same without the buffer in front.
  auto bare = MultiVolumeReader::open(numbered->volumes);
  ASSERT_TRUE(bare);
  check_random_access(*bare, data, edges, 6);
}

TEST(OpenArchiveReader, AVolumeSetMadeBy7zReadsBackByteIdentical) {
  BROSK_REQUIRE_TOOL("7zz");
  test::TempDir dir;
  // Random bytes hardly compress, so this file alone spreads the archive over several volumes of
  // 250 KiB.
  test::write_file(dir / "in" / "a.bin", test::random_bytes(900'000, 7));
  test::write_file(dir / "in" / "b.txt", test::compressible_bytes(700'000, 8));
  auto run = test::run_tool({"7zz", "a", "-bd", "-mx1", "-v250k", "out.7z", "in"}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.output;

  const VolumeSet set = find_volumes(dir / "out.7z.001");
  const auto* numbered = std::get_if<VolumeSetNumbered>(&set);
  ASSERT_NE(numbered, nullptr);
  ASSERT_GE(numbered->volumes.size(), 3u);
  Bytes joined;
  std::vector<std::uint64_t> edges;
  for (const auto& v : numbered->volumes) {
    // Taken before the volume is appended, so these are the offsets where volumes start, the first
    // being 0.
    edges.push_back(joined.size());
    const Bytes part = test::read_file(v);
    joined.insert(joined.end(), part.begin(), part.end());
  }
  const Bytes signature = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  // The format's signature at the front shows that the volumes were joined from the first one on.
  ASSERT_TRUE(std::equal(signature.begin(), signature.end(), joined.begin()));

  auto reader = open_archive_reader(numbered->archive, numbered->volumes);
  ASSERT_TRUE(reader);
  EXPECT_EQ(read_all(**reader), joined);
  check_random_access(**reader, joined, edges, 11);

  // The joined stream is the whole archive: 7-Zip itself takes it as one file and finds both entries.
  test::write_file(dir / "joined.7z", joined);
  run = test::run_tool({"7zz", "t", "joined.7z"}, dir.path());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Files: 2"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace brosk
