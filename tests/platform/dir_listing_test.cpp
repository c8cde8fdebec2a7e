/*
 * Builds a folder with one item of each kind and compares the listing with a table of types, sizes
 * and one exact time. Links are the main concern: each must be listed as a link, whatever it
 * points to. Errors and an empty folder are told apart in a second test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/dir_listing.hpp"
#include "platform/file_times.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

// The Unix epoch in ticks of 100 ns, so 10,000,000 ticks make one second.
constexpr std::uint64_t unix_epoch_ticks = 116444736000000000ULL;

// Every kind of item, links never followed: the walk of the pack job relies on a link to a folder
// reading as a link, or it would pack the folder's contents (or loop).
TEST(ListDirectory, EachItemIsExaminedItselfAndLinksAreNotFollowed) {
  test::TempDir dir;
  test::TempDir outside;
  // Behind a link, this size would show up as 5000 instead of 0 if the link were followed.
  test::write_file(outside / "big.bin", std::string(5000, 'x'));
  test::write_file(dir / "file.txt", "12345");
  // The extra 5 ticks are 500 ns, which would be lost if the time passed through whole
  // microseconds. It is set after the write, since writing changes the modification time.
  ASSERT_TRUE(set_file_modified_time(dir / "file.txt", unix_epoch_ticks + 1'000'000'000ULL * 10'000'000ULL + 5));
  std::filesystem::create_directory(dir / "sub");
  test::write_file(dir / "sub" / "inner.txt", "not listed");
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "to-folder").c_str()), 0);
  ASSERT_EQ(symlink((outside / "big.bin").c_str(), (dir / "to-file").c_str()), 0);
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);

  auto listed = list_directory(dir.path());
  ASSERT_TRUE(listed) << listed.error().message();
  std::map<std::string, DirEntry> by_name;
  for (const DirEntry& entry : *listed) by_name.emplace(entry.name, entry);
  // emplace keeps the first entry of a name, so a repeated name would make the map smaller than
  // the list.
  ASSERT_EQ(by_name.size(), listed->size());  // no name twice
  ASSERT_EQ(by_name.size(), 6u);              // "." and ".." left out, "inner.txt" not reached

  const struct {
    const char* name;
    DirEntryType type;
    std::uint64_t size;
  } expected[] = {
      {"file.txt", DirEntryType::File, 5},       {"sub", DirEntryType::Directory, 0},
      {"to-folder", DirEntryType::Symlink, 0},   {"to-file", DirEntryType::Symlink, 0},
      {"dangling", DirEntryType::Symlink, 0},    {"pipe", DirEntryType::Special, 0},
  };
  for (const auto& want : expected) {
    SCOPED_TRACE(want.name);
    // Must stop the test here, as operator[] below would insert an empty entry for a missing name.
    ASSERT_TRUE(by_name.contains(want.name));
    EXPECT_EQ(by_name[want.name].type, want.type);
    EXPECT_EQ(by_name[want.name].size, want.size);
  }
  EXPECT_EQ(by_name["file.txt"].modified_ticks, unix_epoch_ticks + 1'000'000'000ULL * 10'000'000ULL + 5);
}

TEST(ListDirectory, AMissingFolderOrAFileIsAnErrorAndAnEmptyFolderListsNothing) {
  test::TempDir dir;
  auto missing = list_directory(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), IoErrorKind::NotFound);
  test::write_file(dir / "plain", "x");
  EXPECT_FALSE(list_directory(dir / "plain"));
  std::filesystem::create_directory(dir / "empty");
  auto empty = list_directory(dir / "empty");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace brosk
