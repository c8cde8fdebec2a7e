/*
 * Sets modification times through an open file and by path, and reads them back with lstat to the
 * nanosecond or second.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_times.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

constexpr std::uint64_t unix_epoch_ticks = 116444736000000000ULL;

// Reads a link's own times, not its target's. It uses EXPECT because ASSERT cannot be used in a
// function that returns a value.
struct stat lstat_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0);
  return st;
}

TEST(FileTimes, OpenFileGetsTheModificationTimeAndKeepsItsAccessTime) {
  test::TempDir dir;
  auto file = File::create_new(dir / "f");
  ASSERT_TRUE(file);
  const auto before = lstat_of(dir / "f");
  // 2001-09-09 01:46:40.1234567 UTC
  ASSERT_TRUE(set_file_modified_time(*file, unix_epoch_ticks + 1000000000ULL * 10000000ULL + 1234567));
  const auto after = lstat_of(dir / "f");
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
  // 1,234,567 ticks of 100 ns are 123,456,700 ns.
  EXPECT_EQ(after.st_mtim.tv_nsec, 123456700);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
  EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
}

TEST(FileTimes, TimesBefore1970AndByPathWithoutFollowingLinks) {
  test::TempDir dir;
  test::write_file(dir / "target", "x");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  const auto target_before = lstat_of(dir / "target");
  // One day of ticks before the epoch, so the expected seconds are negative: -86,400.
  ASSERT_TRUE(set_file_modified_time(dir / "link", unix_epoch_ticks - 10000000ULL * 86400));
  EXPECT_EQ(lstat_of(dir / "link").st_mtim.tv_sec, -86400);
  EXPECT_EQ(lstat_of(dir / "target").st_mtim.tv_sec, target_before.st_mtim.tv_sec);
  EXPECT_FALSE(set_file_modified_time(dir / "missing", unix_epoch_ticks));
}

}  // namespace
}  // namespace brosk
