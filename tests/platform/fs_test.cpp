/*
 * Tests the file system helpers against real files, folders, links and FIFOs in temporary folders.
 * A common thread is that a name is judged by what it is itself: creating, renaming and deleting
 * must not reach through a link or replace an existing item. Many tests therefore check the
 * bystanders afterwards, not just the returned result. The rename tests run twice, once for each
 * way of doing the rename.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/fs.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

// The target need not exist, which is how the dangling links are made. A failed ASSERT leaves only
// this helper, not the calling test.
void make_link(const fs::path& target, const fs::path& link) {
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

std::string text_of(const fs::path& path) {
  auto bytes = test::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(FileMetadata, FollowsLinksOnlyWhenAsked) {
  test::TempDir dir;
  test::write_file(dir / "file", "12345");
  fs::create_directory(dir / "folder");
  make_link(dir / "file", dir / "to-file");
  make_link(dir / "folder", dir / "to-folder");
  make_link(dir / "nowhere", dir / "dangling");

  struct Case {
    const char* name;
    std::optional<FileType> followed;  // nothing: NotFound
    FileType itself;
  };
  // The two columns differ only for links. A dangling link is missing when followed but has
  // metadata of its own.
  const Case cases[] = {
      {"file", FileType::Regular, FileType::Regular},
      {"folder", FileType::Directory, FileType::Directory},
      {"to-file", FileType::Regular, FileType::Symlink},
      {"to-folder", FileType::Directory, FileType::Symlink},
      {"dangling", std::nullopt, FileType::Symlink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto followed = file_metadata(dir / c.name);
    if (c.followed) {
      ASSERT_TRUE(followed);
      EXPECT_EQ(followed->type, *c.followed);
    } else {
      ASSERT_FALSE(followed);
      EXPECT_EQ(followed.error().kind(), IoErrorKind::NotFound);
    }
    auto itself = symlink_metadata(dir / c.name);
    ASSERT_TRUE(itself);
    EXPECT_EQ(itself->type, c.itself);
  }
  // The size is that of the five byte target, not of the link.
  EXPECT_EQ(file_metadata(dir / "to-file")->size, 5u);
  EXPECT_FALSE(symlink_metadata(dir / "absent"));
}

TEST(FileMetadata, ModifiedTimeCountsTicksSince1601) {
  test::TempDir dir;
  test::write_file(dir / "f", "x");
  // 2001-09-09 01:46:40.5 UTC
  const timespec times[2] = {{1'000'000'000, 500'000'000}, {1'000'000'000, 500'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0), 0);
  ::chmod((dir / "f").c_str(), 0640);
  auto meta = file_metadata(dir / "f");
  ASSERT_TRUE(meta);
  // Half a second adds 5,000,000 ticks to the 1,000,000,000 seconds, and the last term moves the
  // start from 1970 to 1601.
  EXPECT_EQ(meta->modified, 1'000'000'000ull * 10'000'000 + 5'000'000 + 116'444'736'000'000'000ull);
  // Only the permission bits are expected, without the file type bits that st_mode also carries.
  // The mode was set explicitly, so the umask plays no part.
  EXPECT_EQ(meta->permissions, 0640u);
}

TEST(CreateNewDirectory, RefusesEveryTakenNameAndNeverFollowsALink) {
  test::TempDir dir;
  fs::create_directory(dir / "target");
  make_link(dir / "target", dir / "link");
  make_link(dir / "nowhere", dir / "dangling");
  test::write_file(dir / "file", "x");

  ASSERT_TRUE(create_new_directory(dir / "new"));
  EXPECT_TRUE(fs::is_directory(dir / "new"));
  // The folder created just above comes first: a second create of the same name must fail too.
  for (const char* taken : {"new", "link", "dangling", "file"}) {
    auto made = create_new_directory(dir / taken);
    ASSERT_FALSE(made) << taken;
    EXPECT_EQ(made.error().kind(), IoErrorKind::AlreadyExists) << taken;
  }
  // Creating through the dangling link would have made this folder.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  // Parents are not created on the way; a missing one is an error.
  auto orphan = create_new_directory(dir / "missing" / "child");
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error().kind(), IoErrorKind::NotFound);
}

// Runs every rename case with the exclusive rename and with the fallback for file systems without one.
class RenameNoReplace : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { set_rename_fallback_for_testing(GetParam()); }
  // Switches back to the normal rename so that later tests in the process are not run with the
  // fallback.
  void TearDown() override { set_rename_fallback_for_testing(false); }
};

TEST_P(RenameNoReplace, MovesFilesAndFoldersToAFreeName) {
  test::TempDir dir;
  test::write_file(dir / "a.txt", "alpha");
  test::write_file(dir / "tree" / "inner.txt", "inner");

  ASSERT_TRUE(rename_no_replace(dir / "a.txt", dir / "b.txt"));
  EXPECT_FALSE(fs::exists(dir / "a.txt"));
  EXPECT_EQ(text_of(dir / "b.txt"), "alpha");

  ASSERT_TRUE(rename_no_replace(dir / "tree", dir / "moved"));
  EXPECT_FALSE(fs::exists(dir / "tree"));
  EXPECT_EQ(text_of(dir / "moved" / "inner.txt"), "inner");
}

TEST_P(RenameNoReplace, NeverReplacesAnExistingItem) {
  test::TempDir dir;
  test::write_file(dir / "source.txt", "source");
  test::write_file(dir / "source-dir" / "s.txt", "s");
  test::write_file(dir / "existing.txt", "existing");
  test::write_file(dir / "full-dir" / "f.txt", "f");
  // An empty folder needs its own case, because a plain POSIX rename moves a folder over an empty
  // one without complaint.
  fs::create_directory(dir / "empty-dir");
  make_link(dir / "nowhere", dir / "dangling");

  struct Case {
    const char* from;
    const char* to;
  };
  // Pairs a file and a folder as source with each of four kinds of taken name. All rows share one
  // tree, which works only because each rename must leave it unchanged.
  const Case cases[] = {
      {"source.txt", "existing.txt"}, {"source.txt", "full-dir"},     {"source.txt", "empty-dir"},
      {"source.txt", "dangling"},     {"source-dir", "existing.txt"}, {"source-dir", "full-dir"},
      {"source-dir", "empty-dir"},    {"source-dir", "dangling"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    auto moved = rename_no_replace(dir / c.from, dir / c.to);
    ASSERT_FALSE(moved);
    // The same kind is expected in every row, although a plain rename would give different errors
    // for a full folder and for a file in a folder's place.
    EXPECT_EQ(moved.error().kind(), IoErrorKind::AlreadyExists);
  }
  EXPECT_EQ(text_of(dir / "source.txt"), "source");
  EXPECT_EQ(text_of(dir / "source-dir" / "s.txt"), "s");
  EXPECT_EQ(text_of(dir / "existing.txt"), "existing");
  EXPECT_EQ(text_of(dir / "full-dir" / "f.txt"), "f");
  EXPECT_TRUE(fs::is_directory(dir / "empty-dir"));
  EXPECT_TRUE(fs::is_empty(dir / "empty-dir"));
  // The dangling link counts as taken although exists() would call it absent.
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_P(RenameNoReplace, AMissingSourceIsNotFoundAndLeavesNoPlaceholder) {
  test::TempDir dir;
  auto moved = rename_no_replace(dir / "absent", dir / "target");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind(), IoErrorKind::NotFound);
  // symlink_status looks at the name itself, so a leftover link would be noticed as well as a
  // leftover file or folder.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "target")));
}

// The generator names the two runs, so a failure shows which rename was in use.
INSTANTIATE_TEST_SUITE_P(ExclusiveAndFallback, RenameNoReplace, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fallback" : "Exclusive"; });

TEST(RemoveTree, DeletesLinksAsLinksAndNeverEntersTheirTargets) {
  test::TempDir dir;
  // Lies beside the tree and is reachable from it only through links, so its loss would mean a
  // link had been followed.
  test::write_file(dir / "outside" / "keep.txt", "keep");
  test::write_file(dir / "outside-file", "keep too");
  test::write_file(dir / "tree" / "a.txt", "a");
  test::write_file(dir / "tree" / "sub" / "deeper" / "b.txt", "b");
  make_link(dir / "outside", dir / "tree" / "sub" / "to-outside");
  make_link(dir / "outside-file", dir / "tree" / "to-file");
  make_link(dir / "nowhere", dir / "tree" / "dangling");
  // A FIFO has no reader or writer here; it must be unlinked without being opened in a way that
  // waits.
  ASSERT_EQ(::mkfifo((dir / "tree" / "fifo").c_str(), 0600), 0);

  ASSERT_TRUE(remove_tree(dir / "tree"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree")));
  EXPECT_EQ(text_of(dir / "outside" / "keep.txt"), "keep");
  EXPECT_EQ(text_of(dir / "outside-file"), "keep too");
}

TEST(RemoveTree, ALinkAtTheTopIsRemovedItself) {
  test::TempDir dir;
  test::write_file(dir / "outside" / "keep.txt", "keep");
  make_link(dir / "outside", dir / "link");
  // The link goes and its target folder keeps its contents, even though the link is the very path
  // passed in.
  ASSERT_TRUE(remove_tree(dir / "link"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
  EXPECT_EQ(text_of(dir / "outside" / "keep.txt"), "keep");

  test::write_file(dir / "plain", "x");
  ASSERT_TRUE(remove_tree(dir / "plain"));
  EXPECT_FALSE(fs::exists(dir / "plain"));

  auto absent = remove_tree(dir / "absent");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind(), IoErrorKind::NotFound);
}

TEST(RemoveTree, ATreeDeeperThanTheDescriptorLimit) {
  test::TempDir dir;
  fs::path deep = dir / "deep";
  // 600 levels against a limit of 200 descriptors: a removal that kept one folder open per level
  // would run out on the way down.
  for (int i = 0; i < 600; ++i) deep /= "d";
  fs::create_directories(deep);
  test::write_file(deep / "leaf.txt", "leaf");

  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  // Only the soft limit is lowered. The hard one stays, so the old value can be put back without
  // privileges.
  low.rlim_cur = 200;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  // The result is kept and checked only after the limit is restored, because a failing ASSERT
  // would return and leave the low limit to the tests that follow.
  auto removed = remove_tree(dir / "deep");
  ::setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_FALSE(fs::exists(dir / "deep"));
}

TEST(ProcessId, IsTheRunningProcess) { EXPECT_EQ(process_id(), static_cast<std::uint32_t>(::getpid())); }

}  // namespace
}  // namespace brosk
