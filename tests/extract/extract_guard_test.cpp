/*
 * Checks the guard that counts extracted bytes and stops an extraction that looks like a zip bomb
 * or is filling the disk. Tests create a guard with a destination (or none for a test run) and the
 * archive's packed size, feed it block sizes through add_written, and look at the result and at
 * the recorded stop message. FakeDisk replaces the process-wide free-space query, so no test
 * depends on the real disk and the number of queries can be checked exactly. The last three tests
 * share one guard among sixteen threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "extract/extract_guard.hpp"
#include "locales/language.hpp"
#include "platform/disk_space.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

constexpr std::uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
// The exact English texts, which is why the fixture selects English before each test.
const char* const zip_bomb_text = "Extraction stopped: the archive expands abnormally and looks like a zip bomb.";
const char* const disk_full_text = "Extraction stopped: the disk is running out of space.";

// Answers free-space queries with a fixed value and counts them.
class FakeDisk {
 public:
  // No value stands for a query that fails. The override captures this object, so it must stay in
  // place and alive while a guard may ask; the members are atomic because several writer threads
  // can ask at once.
  explicit FakeDisk(std::optional<std::uint64_t> free) : free_(free.has_value()) {
    set_free_space_override([this](const std::filesystem::path&) {
      queries_.fetch_add(1);
      return free_.load() ? std::optional<std::uint64_t>(value_.load()) : std::nullopt;
    });
    if (free) value_ = *free;
  }
  // Removes whatever override is installed, not just its own, so two of these must not be in use
  // at the same time.
  ~FakeDisk() { set_free_space_override({}); }
  int queries() const { return queries_.load(); }

 private:
  std::atomic<bool> free_;
  std::atomic<std::uint64_t> value_{0};
  std::atomic<int> queries_{0};
};

class ExtractGuardTest : public ::testing::Test {
 protected:
  void SetUp() override { set_current_language(UiLanguage::En); }
  // Nothing is created here; the path only tells the guard that there is a destination whose disk
  // has to be watched.
  const std::filesystem::path dest = "/extract/here";
};

TEST_F(ExtractGuardTest, ZipBombFloorAndRatio) {
  FakeDisk disk(100 * GiB);
  struct Case {
    std::uint64_t packed, first, second;
    bool first_stops, second_stops;
  };
  // A stop needs both a total of at least 1 GiB and a whole quotient of total by packed size above
  // 10000. In the fourth row 10001 * 107375 = 1073857375 is already over the floor, so the ratio
  // alone decides: one byte less gives 10000 and passes.
  const Case cases[] = {
      {1 * KiB, 1 * GiB - 1, 1, false, true},              // below the floor whatever the ratio, then at it
      {100 * KiB, 1 * GiB - 1, 1, false, true},            // quotient 10485 once at the floor
      {110 * KiB, 1 * GiB, 0, false, false},               // quotient 9532
      {107375, 10001 * 107375 - 1, 1, false, true},        // quotient 10000, then exactly 10001
      {0, 1 * GiB - 1, 1, false, true},                    // packed size 0 counts as 1
      {1 * GiB, 8 * GiB, 8 * GiB, false, false},           // large output of a large archive
  };
  for (const auto& c : cases) {
    ExtractGuard guard(dest, c.packed);
    EXPECT_EQ(!guard.add_written(c.first), c.first_stops) << c.packed;
    auto second = guard.add_written(c.second);
    EXPECT_EQ(!second, c.second_stops) << c.packed;
    if (c.second_stops) {
      EXPECT_EQ(second.error().message(), zip_bomb_text);
      EXPECT_EQ(guard.take_stop_message(), zip_bomb_text);
    } else {
      // A guard that has not stopped anything has no message to offer.
      EXPECT_EQ(guard.take_stop_message(), std::nullopt);
    }
  }
}

TEST_F(ExtractGuardTest, FreeSpaceIsAskedOncePer32MiBOnlyPastTheAnnouncedSize) {
  FakeDisk disk(100 * GiB);
  ExtractGuard guard(dest, 1 * GiB);
  ASSERT_TRUE(guard.add_written(32 * MiB - 1));
  EXPECT_EQ(disk.queries(), 0);  // never before the first 32 MiB
  // Reaching the mark exactly is enough to ask; it does not have to be passed.
  ASSERT_TRUE(guard.add_written(1));
  EXPECT_EQ(disk.queries(), 1);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(guard.add_written(1 * MiB));
  // Marks at 64, 96, …, 224 MiB (the output is now 232 MiB).
  EXPECT_EQ(disk.queries(), 7);
}

TEST_F(ExtractGuardTest, DiskFullThreshold) {
  struct Case {
    std::uint64_t free;
    bool stops;
  };
  // The limit is 64 MiB free: one byte less stops, exactly 64 MiB goes on. The stop falls on the
  // block that reaches the 32 MiB mark.
  for (const Case c : {Case{50 * MiB, true}, Case{64 * MiB - 1, true}, Case{64 * MiB, false}, Case{0, true}}) {
    FakeDisk disk(c.free);
    ExtractGuard guard(dest, 1 * GiB);
    ASSERT_TRUE(guard.add_written(32 * MiB - 1));
    auto crossed = guard.add_written(1);
    EXPECT_EQ(!crossed, c.stops) << c.free;
    if (c.stops) {
      EXPECT_EQ(guard.take_stop_message(), disk_full_text);
    }
  }
  FakeDisk unknown(std::nullopt);  // a failed query never stops
  ExtractGuard guard(dest, 1 * GiB);
  // One block jumps over the marks at 32, 64 and 96 MiB, yet a single query covers them all.
  EXPECT_TRUE(guard.add_written(100 * MiB));
  EXPECT_EQ(unknown.queries(), 1);
}

TEST_F(ExtractGuardTest, AnnouncedSizeDefersTheFreeSpaceTest) {
  FakeDisk disk(9 * GiB);
  ExtractGuard guard(dest, 1 * GiB);
  // The check itself costs one query, and it records the announced size, which moves the first
  // mark to 32 MiB beyond it.
  ASSERT_TRUE(guard.check_disk_space(8 * GiB));
  EXPECT_EQ(guard.announced_size(), 8 * GiB);
  EXPECT_EQ(disk.queries(), 1);
  // 256 * 32 MiB is exactly 8 GiB, so the output ends right at the announced size and still has
  // not asked.
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(guard.add_written(32 * MiB));
  EXPECT_EQ(disk.queries(), 1);  // none during the first 8 GiB
  ASSERT_TRUE(guard.add_written(32 * MiB));
  EXPECT_EQ(disk.queries(), 2);
}

TEST_F(ExtractGuardTest, TestRunNeverAsksForFreeSpace) {
  // So little space would stop an extraction with a destination at its first mark, so a query that
  // slipped through would also show as a failure.
  FakeDisk disk(1 * MiB);
  ExtractGuard guard(std::nullopt, 1 * GiB);
  // The size is announced and stored even though there is no disk to compare it with.
  EXPECT_TRUE(guard.check_disk_space(100 * GiB));
  EXPECT_EQ(guard.announced_size(), 100 * GiB);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(guard.add_written(32 * MiB));
  EXPECT_EQ(disk.queries(), 0);
  // Only the disk checks depend on a destination; the zip bomb check still applies.
  ExtractGuard bomb(std::nullopt, 1);
  EXPECT_FALSE(bomb.add_written(1 * GiB));
}

TEST_F(ExtractGuardTest, PreCheckMessageInWholeMiBRoundedUp) {
  struct Case {
    std::uint64_t needed, free;
    const char* text;  // nullptr: passes
  };
  // Both amounts are divided by 1048576 and rounded up, so 1 MiB + 1 byte free reads as 2 MB. The
  // comparison uses bytes: 9 GiB for 9 GiB passes, one byte more does not. For the largest value,
  // 2^64 - 1, the answer is 2^44; adding MiB - 1 before dividing would wrap around and print 0.
  const Case cases[] = {
      {10 * GiB, 9 * GiB, "Not enough disk space: 10240 MB needed, 9216 MB free."},
      {5 * GiB + 1, 2 * GiB, "Not enough disk space: 5121 MB needed, 2048 MB free."},
      {1, 0, "Not enough disk space: 1 MB needed, 0 MB free."},
      {3 * MiB, 1 * MiB + 1, "Not enough disk space: 3 MB needed, 2 MB free."},
      {~0ULL, 0, "Not enough disk space: 17592186044416 MB needed, 0 MB free."},
      {8 * GiB, 9 * GiB, nullptr},
      {9 * GiB, 9 * GiB, nullptr},
      {9 * GiB + 1, 9 * GiB, "Not enough disk space: 9217 MB needed, 9216 MB free."},
  };
  for (const auto& c : cases) {
    FakeDisk disk(c.free);
    ExtractGuard guard(dest, 1);
    auto checked = guard.check_disk_space(c.needed);
    if (!c.text) {
      EXPECT_TRUE(checked) << c.needed;
      continue;
    }
    ASSERT_FALSE(checked) << c.needed;
    EXPECT_EQ(checked.error().kind(), ArchiveError::Kind::Message);
    EXPECT_EQ(checked.error().text(), c.text);
  }
  FakeDisk unknown(std::nullopt);
  ExtractGuard guard(dest, 1);
  // A failed query lets the pre-check pass too, as it does during writing.
  EXPECT_TRUE(guard.check_disk_space(100 * GiB));
}

TEST_F(ExtractGuardTest, MessagesInUkrainian) {
  // SetUp puts English back before the next test.
  set_current_language(UiLanguage::Uk);
  FakeDisk disk(2 * GiB);
  ExtractGuard guard(dest, 1);
  EXPECT_EQ(guard.check_disk_space(5 * GiB + 1).error().text(),
            "Недостатньо місця на диску: потрібно 5121 МБ, вільно 2048 МБ.");
  // The failed pre-check does not block the guard. 2 GiB against a packed size of 1 is then over
  // both zip bomb limits.
  EXPECT_EQ(guard.add_written(2 * GiB).error().message(),
            "Розпакування зупинено: архів розгортається аномально й схожий на zip-бомбу.");
}

TEST_F(ExtractGuardTest, RecordedMessageIsReplacedAndStaysAfterTaking) {
  ExtractGuard guard(dest, 1);
  EXPECT_EQ(guard.take_stop_message(), std::nullopt);
  EXPECT_EQ(guard.record_stop("first").message(), "first");
  EXPECT_EQ(guard.record_stop("second").message(), "second");
  EXPECT_EQ(guard.take_stop_message(), "second");
  // Despite its name, taking leaves the message in place, so several callers can read it.
  EXPECT_EQ(guard.take_stop_message(), "second");
}

TEST_F(ExtractGuardTest, StopMessageWinsOverTheErrorItCaused) {
  ExtractGuard guard(std::nullopt, 1);
  const ArchiveError io = map_io_error(IoError(IoErrorKind::WriteZero, "write failed"));
  // With no stop recorded the error passes through unchanged, a cancel included.
  EXPECT_EQ(guard.with_stop_message(io).kind(), ArchiveError::Kind::Io);
  EXPECT_EQ(guard.with_stop_message(ArchiveError::cancelled()).kind(), ArchiveError::Kind::Cancelled);
  ASSERT_FALSE(guard.add_written(1 * GiB));
  // After a stop, whatever error a driver returns gives way to the stop message, even a cancel or
  // a wrong password, as these may be mere consequences of it.
  for (const ArchiveError& caused : {io, ArchiveError::cancelled(), ArchiveError::wrong_password(),
                                     ArchiveError::message("RAR: cancelled")}) {
    const ArchiveError reported = guard.with_stop_message(caused);
    EXPECT_EQ(reported.kind(), ArchiveError::Kind::Message);
    EXPECT_EQ(reported.text(), zip_bomb_text);
  }
}

TEST_F(ExtractGuardTest, SixteenWritersCountEveryBlockExactlyOnce) {
  FakeDisk disk(100 * GiB);
  // The writers produce at most 16 * 20000 * 256 KiB, about 78 GiB, so with a packed size of 100
  // GiB the ratio never comes near the limit.
  ExtractGuard guard(dest, 100 * GiB);
  std::atomic<std::uint64_t> expected{0};
  {
    std::vector<std::jthread> writers;
    for (int t = 0; t < 16; ++t)
      writers.emplace_back([&, t] {
        // Seeding with the thread's number gives each writer its own sequence of sizes, the same
        // in every run.
        std::mt19937_64 rng(t);
        std::uint64_t mine = 0;
        for (int i = 0; i < 20000; ++i) {
          const std::uint64_t n = rng() % (256 * KiB) + 1;
          mine += n;
          EXPECT_TRUE(guard.add_written(n));
        }
        // Each writer sums up on its own and adds once at the end, so the expected total does not
        // rely on the counting under test.
        expected += mine;
      });
  }
  EXPECT_EQ(guard.written(), expected.load());
}

TEST_F(ExtractGuardTest, SixteenWritersStopAtExactlyTheFirstBlockPastTheLimit) {
  FakeDisk disk(100 * GiB);
  // With a packed size of 1 the ratio is met early, so the stop falls exactly at the 1 GiB floor,
  // the 1024th block.
  ExtractGuard guard(std::nullopt, 1);
  std::atomic<int> accepted{0}, refused{0};
  {
    std::vector<std::jthread> writers;
    for (int t = 0; t < 16; ++t)
      writers.emplace_back([&] {
        while (guard.add_written(1 * MiB)) accepted++;
        refused++;
      });
  }
  // Totals are distinct: blocks ending at 1 … 1023 MiB pass, every later one stops its writer.
  EXPECT_EQ(accepted.load(), 1023);
  EXPECT_EQ(refused.load(), 16);
  // Refused blocks stay in the total: each of the 16 writers adds one before it stops.
  EXPECT_EQ(guard.written(), (1023 + 16) * MiB);
  EXPECT_EQ(guard.take_stop_message(), zip_bomb_text);
}

TEST_F(ExtractGuardTest, SixteenWritersSeeTheDiskFill) {
  FakeDisk disk(10 * MiB);
  // The large packed size rules out a zip bomb stop, so a refusal here can come only from the 10
  // MiB of free space.
  ExtractGuard guard(dest, 100 * GiB);
  std::atomic<int> accepted{0}, refused{0};
  {
    std::vector<std::jthread> writers;
    for (int t = 0; t < 16; ++t)
      writers.emplace_back([&] {
        while (guard.add_written(1 * MiB)) accepted++;
        refused++;
      });
  }
  // Every block below the first mark passes; the block that reaches a mark asks and stops its writer.
  // Writers that still saw no mark go on to the next one, as the drivers stop all workers at the first
  // error anyway.
  EXPECT_GE(accepted.load(), 31);
  EXPECT_EQ(refused.load(), 16);
  EXPECT_EQ(guard.written(), static_cast<std::uint64_t>(accepted.load() + 16) * MiB);
  // A refusal follows from a query, so sixteen stopped writers need at least sixteen of them.
  EXPECT_GE(disk.queries(), 16);
  EXPECT_EQ(guard.take_stop_message(), disk_full_text);
}

}  // namespace
}  // namespace brosk
