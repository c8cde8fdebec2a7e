#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <thread>

#include "extract/dir_cache.hpp"
#include "extract/safe_path.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

TEST(DirCache, CreatesNestedFoldersAndUsesExistingOnes) {
  test::TempDir dir;
  fs::create_directory(dir / "have");
  test::write_file(dir / "have" / "old.txt", "keep");
  DirCache cache(dir.path());
  EXPECT_EQ(*cache.ensure_dir("have"), dir / "have");
  EXPECT_EQ(*cache.ensure_dir("a/b/c"), dir / "a/b/c");
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  EXPECT_EQ(test::read_file(dir / "have" / "old.txt").size(), 4u);
}

TEST(DirCache, AFileWhereAFolderIsWantedGivesAFreeNameForEveryLaterEntry) {
  test::TempDir dir;
  test::write_file(dir / "docs", "a file");
  test::write_file(dir / "docs (2)", "another file");
  DirCache cache(dir.path());
  EXPECT_EQ(*cache.resolve_output_file("docs/readme.txt"), dir / "docs (3)/readme.txt");
  EXPECT_EQ(*cache.ensure_dir("docs/sub"), dir / "docs (3)/sub");
  EXPECT_EQ(*cache.ensure_dir("docs"), dir / "docs (3)");
  EXPECT_TRUE(fs::is_directory(dir / "docs (3)/sub"));
  EXPECT_EQ(test::read_file(dir / "docs").size(), 6u);
}

TEST(DirCache, ALinkWhereAFolderIsWantedIsNeverEntered) {
  test::TempDir dir;
  test::TempDir outside;
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "docs").c_str()), 0);
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  DirCache cache(dir.path());
  EXPECT_EQ(*cache.ensure_dir("docs/inner"), dir / "docs (2)/inner");
  EXPECT_EQ(*cache.resolve_output_file("docs/f.txt"), dir / "docs (2)/f.txt");
  EXPECT_EQ(*cache.ensure_dir("dangling"), dir / "dangling (2)");
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_TRUE(fs::is_symlink(dir / "docs"));
}

TEST(DirCache, OutputFileNames) {
  test::TempDir dir;
  fs::create_directory(dir / "a");
  test::write_file(dir / "plain.txt", "x");
  ASSERT_EQ(symlink("/etc/passwd", (dir / "b.txt").c_str()), 0);
  DirCache cache(dir.path());
  EXPECT_EQ(*cache.resolve_output_file("a"), dir / "a (2)");            // a folder holds the name
  EXPECT_EQ(*cache.resolve_output_file("b.txt"), dir / "b (2).txt");    // a link holds the name
  EXPECT_EQ(*cache.resolve_output_file("plain.txt"), dir / "plain.txt");  // a plain file is replaced
  EXPECT_EQ(*cache.resolve_output_file("new.txt"), dir / "new.txt");
  EXPECT_FALSE(fs::exists(dir / "new.txt"));  // the file itself is not created
}

TEST(DirCache, EachFolderIsLookedUpOnDiskOnce) {
  test::TempDir dir;
  DirCache cache(dir.path());
  ASSERT_EQ(*cache.ensure_dir("x/y"), dir / "x/y");
  fs::remove_all(dir / "x");
  test::write_file(dir / "x", "now a file");
  // The run keeps using what it made; it does not look again and pick 'x (2)'.
  EXPECT_EQ(*cache.ensure_dir("x/y"), dir / "x/y");
  EXPECT_EQ(*cache.resolve_output_file("x/y/f"), dir / "x/y/f");
}

TEST(DirCache, FailedCreationIsReported) {
  test::TempDir dir;
  DirCache cache(dir / "missing-root");
  auto made = cache.ensure_dir("a");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().kind(), IoErrorKind::NotFound);
  EXPECT_FALSE(cache.resolve_output_file("a/b"));
}

// A name of the largest size a ZIP entry can hold, made only of short components: the walk must stop
// at the first folder the system refuses, in little time and memory (no copy of the name per level).
TEST(DirCache, AVeryDeepNameFailsAtTheSystemsLimitInLittleTimeAndMemory) {
  test::TempDir dir;
  DirCache cache(dir.path());
  std::string name;
  while (name.size() < 65000) name += "d/";
  const auto rel = safe_relative_path(name + "f");
  ASSERT_TRUE(rel);
  const auto started = std::chrono::steady_clock::now();
  auto resolved = cache.resolve_output_file(*rel);
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error().os_code(), ENAMETOOLONG);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  // What could be made stays made and usable.
  EXPECT_EQ(*cache.ensure_dir("d/d"), dir / "d/d");
}

TEST(DirCache, ConcurrentThreadsAgreeOnOneFreeName) {
  test::TempDir dir;
  test::write_file(dir / "clash", "file");
  DirCache cache(dir.path());
  std::vector<fs::path> got(16);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 16; ++t)
      threads.emplace_back([&, t] { got[t] = *cache.resolve_output_file(fs::path("clash") / ("f" + std::to_string(t))); });
  }
  for (int t = 0; t < 16; ++t) EXPECT_EQ(got[t], dir / "clash (2)" / ("f" + std::to_string(t)));
  EXPECT_FALSE(fs::exists(dir / "clash (3)"));
}

}  // namespace
}  // namespace brosk
