/*
 * Checks the creation, ownership and removal of temporary folders and files on a real file system.
 * Names come from one counter in the process, so a test can draw a name and work out the following
 * ones; this holds as long as nothing else draws a number in between. A guard removes what lies at
 * its path when it goes out of scope, unless it was dismissed, moved from or already used for a
 * removal. Links are examined without following them, so that a dangling one still counts as
 * present.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.hpp"
#include "progress/cancelled.hpp"
#include "progress/job_progress.hpp"
#include "progress/progress_reader.hpp"
#include "support/test_support.hpp"
#include "extract/free_name.hpp"
#include "extract/temp_dir.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

// The sequence number of a name "~brosk-<pid>-<n>.<extension>" made by this process.
std::uint64_t sequence_of(const fs::path& path) {
  // With process id 77, the name ~brosk-77-5.dir has the prefix ~brosk-77- and gives 5.
  const std::string name = path.filename().string();
  const std::string prefix = "~brosk-" + std::to_string(::getpid()) + "-";
  const std::size_t dot = name.find('.');
  // The dot must lie beyond the prefix, so at least one character stands between them.
  const bool framed = name.starts_with(prefix) && dot != std::string::npos && dot > prefix.size();
  const std::string digits = framed ? name.substr(prefix.size(), dot - prefix.size()) : "";
  const bool well_formed = framed && digits.find_first_not_of("0123456789") == std::string::npos;
  // A bad name is a test failure and yields 0, which keeps stoull from throwing on text that is
  // not a number. EXPECT is used since the ASSERT macros need a function returning void.
  EXPECT_TRUE(well_formed) << name;
  return well_formed ? std::stoull(digits) : 0;
}

// Matches temporary names of any process, in no fixed order, so callers use just the count.
std::vector<std::string> temp_names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("~brosk-")) names.push_back(name);
  }
  return names;
}

TEST(TempPathIn, NamesCarryTheProcessIdAndAGrowingNumber) {
  const fs::path first = temp_path_in("/some/folder", "dir");
  const fs::path second = temp_path_in("/some/folder", "part");
  EXPECT_EQ(first.parent_path(), "/some/folder");
  EXPECT_EQ(first.filename().string(),
            "~brosk-" + std::to_string(::getpid()) + "-" + std::to_string(sequence_of(first)) + ".dir");
  EXPECT_EQ(second.extension(), ".part");
  EXPECT_EQ(sequence_of(second), sequence_of(first) + 1);
  EXPECT_FALSE(fs::exists(first));
}

TEST(TempPathIn, ConcurrentCallersNeverShareANumber) {
  // Each thread fills its own list, so no lock is needed, and the outer vector keeps its size
  // while the threads hold references into it.
  std::vector<std::vector<std::uint64_t>> seen(8);
  {
    // The threads join when this vector is destroyed at the closing brace, before the lists are
    // read.
    std::vector<std::jthread> threads;
    for (auto& mine : seen) {
      threads.emplace_back([&mine] {
        for (int i = 0; i < 2000; ++i) mine.push_back(sequence_of(temp_path_in(".", "dir")));
      });
    }
  }
  std::set<std::uint64_t> all;
  for (const auto& mine : seen) all.insert(mine.begin(), mine.end());
  // A repeated number would collapse in the set and leave fewer than 16000.
  EXPECT_EQ(all.size(), 8u * 2000u);
}

TEST(CreateTempDirIn, APlantedLinkAtTheNextNameIsSkippedNeverFollowed) {
  test::TempDir dir;
  fs::create_directory(dir / "victim");
  // Whoever guesses the next names plants links there: one to a folder, one dangling.
  const std::uint64_t next = sequence_of(temp_path_in(dir.path(), "dir")) + 1;
  const std::string pid = std::to_string(::getpid());
  const fs::path planted1 = dir / ("~brosk-" + pid + "-" + std::to_string(next) + ".dir");
  const fs::path planted2 = dir / ("~brosk-" + pid + "-" + std::to_string(next + 1) + ".dir");
  ASSERT_EQ(::symlink((dir / "victim").c_str(), planted1.c_str()), 0);
  // A check that follows links would call this name free, because its target does not exist.
  ASSERT_EQ(::symlink((dir / "made-through-link").c_str(), planted2.c_str()), 0);

  auto guard = create_temp_dir_in(dir.path());
  ASSERT_TRUE(guard) << guard.error().message();
  EXPECT_EQ(sequence_of(guard->path()), next + 2);
  EXPECT_EQ(fs::symlink_status(guard->path()).type(), fs::file_type::directory);
  test::write_file(guard->path() / "entry.txt", "extracted");

  remove_temp_dir(*guard);
  // The guard still reports its path after the removal.
  EXPECT_FALSE(fs::exists(fs::symlink_status(guard->path())));
  EXPECT_TRUE(fs::is_symlink(planted1));
  EXPECT_TRUE(fs::is_symlink(planted2));
  EXPECT_TRUE(fs::is_empty(dir / "victim"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "made-through-link")));
}

TEST(CreateTempFileIn, APlantedLinkAtTheNextNameIsSkippedNeverWrittenThrough) {
  test::TempDir dir;
  test::write_file(dir / "victim.txt", "precious");
  const std::uint64_t next = sequence_of(temp_path_in(dir.path(), "part")) + 1;
  const std::string pid = std::to_string(::getpid());
  const fs::path planted1 = dir / ("~brosk-" + pid + "-" + std::to_string(next) + ".part");
  const fs::path planted2 = dir / ("~brosk-" + pid + "-" + std::to_string(next + 1) + ".part");
  ASSERT_EQ(::symlink((dir / "victim.txt").c_str(), planted1.c_str()), 0);
  ASSERT_EQ(::symlink((dir / "created-through-link").c_str(), planted2.c_str()), 0);
  // With an ordinary file as the third obstacle, creation must move on to next + 3.
  test::write_file(dir / ("~brosk-" + pid + "-" + std::to_string(next + 2) + ".part"), "someone else's");

  {
    auto temp = create_temp_file_in(dir.path());
    ASSERT_TRUE(temp) << temp.error().message();
    EXPECT_EQ(sequence_of(temp->guard.path()), next + 3);
    ASSERT_TRUE(write_all(temp->file, std::vector<std::uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(fs::file_size(temp->guard.path()), 3u);
  }
  EXPECT_EQ(temp_names_in(dir.path()).size(), 3u);  // the two links and the other file, not ours
  EXPECT_EQ(test::read_file(dir / "victim.txt"), (std::vector<std::uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  // An open that creates without insisting on a new file would have made this target through the
  // dangling link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "created-through-link")));
}

TEST(CreateTempDirIn, AMissingFolderIsTheCreationError) {
  test::TempDir dir;
  auto guard = create_temp_dir_in(dir / "absent");
  ASSERT_FALSE(guard);
  // The error must be returned rather than treated as a taken name that calls for another try.
  EXPECT_EQ(guard.error().kind(), IoErrorKind::NotFound);
}

// A stand-in for an extraction run: writes into the guarded folder while reading its input through a
// ProgressReader, then either fails, is cancelled or succeeds by moving its single entry out.
enum class Ending { Failure, Cancel, MoveEntryOut, MoveFolderOut, NothingKept };

IoResult<void> extraction_like(const fs::path& folder, Ending ending, fs::path& result) {
  auto guard = create_temp_dir_in(folder);
  if (!guard) return std::unexpected(guard.error());
  // Three reads of 1000 leave 2000 bytes, so the read after a cancel request cannot fail for lack
  // of input.
  const std::vector<std::uint8_t> input = test::random_bytes(5000);
  MemoryReader source(input);
  JobProgress progress;
  ProgressReader reader(source, progress);
  std::vector<std::uint8_t> buf(1000);
  for (int i = 0; i < 3; ++i) {
    BROSK_TRY(read_exact(reader, buf));
    test::write_file(guard->path() / "sub" / ("part" + std::to_string(i)), buf);
  }
  switch (ending) {
    case Ending::Failure: return io_fail(IoErrorKind::InvalidData, "damaged entry");
    case Ending::Cancel:
      progress.request_cancel();
      BROSK_TRY(read_exact(reader, buf));
      return {};
    case Ending::MoveEntryOut: {
      auto moved = move_to_free_name(guard->path() / "sub", folder, "sub", true);
      if (!moved) return std::unexpected(moved.error());
      result = *moved;
      return {};
    }
    case Ending::MoveFolderOut: {
      // The guard is still armed when its whole folder is renamed away, so on destruction it must
      // accept that its path is gone.
      auto moved = move_to_free_name(guard->path(), folder, "archive", true);
      if (!moved) return std::unexpected(moved.error());
      result = *moved;
      return {};
    }
    case Ending::NothingKept: return {};
  }
  return {};
}

TEST(TempDirGuard, RemovesItsFolderOnEveryEnding) {
  struct Case {
    Ending ending;
    bool ok;
    bool cancelled;
    bool kept;  // a result was moved out and must survive the guard
  };
  const Case cases[] = {
      {Ending::Failure, false, false, false},      {Ending::Cancel, false, true, false},
      {Ending::MoveEntryOut, true, false, true},   {Ending::MoveFolderOut, true, false, true},
      {Ending::NothingKept, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ending));
    // A fresh folder for each ending, so that leftovers of one cannot show up in the next.
    test::TempDir dir;
    fs::path result;
    auto done = extraction_like(dir.path(), c.ending, result);
    EXPECT_EQ(done.has_value(), c.ok);
    if (!done) {
      EXPECT_EQ(is_cancelled(done.error()), c.cancelled);
    }
    EXPECT_TRUE(temp_names_in(dir.path()).empty());
    if (c.kept) {
      ASSERT_FALSE(result.empty());
      // Moving the entry renames sub itself, so part2 lies directly in the result; moving the
      // folder keeps sub as a level inside it.
      EXPECT_EQ(fs::file_size(result / (c.ending == Ending::MoveFolderOut ? "sub/part2" : "part2")), 1000u);
    }
  }
}

TEST(TempDirGuard, RemoveTwiceAndDismiss) {
  test::TempDir dir;
  auto guard = create_temp_dir_in(dir.path());
  ASSERT_TRUE(guard);
  const fs::path path = guard->path();
  remove_temp_dir(*guard);
  EXPECT_FALSE(guard->armed());
  EXPECT_FALSE(fs::exists(path));
  // Something new at the same name after the first removal is not the guard's any more.
  fs::create_directory(path);
  // The first removal disarmed the guard, so this call must leave the new folder alone.
  remove_temp_dir(*guard);
  EXPECT_TRUE(fs::exists(path));

  {
    TempDirGuard kept(path);
    EXPECT_EQ(dismiss_temp_dir_guard(kept), path);
    EXPECT_FALSE(kept.armed());
    EXPECT_EQ(dismiss_temp_dir_guard(kept), std::nullopt);
  }
  EXPECT_TRUE(fs::exists(path));

  {
    TempDirGuard first(path);
    // Both guards end at the closing brace; just the second still owns the path and deletes it.
    TempDirGuard second(std::move(first));
    EXPECT_FALSE(first.armed());
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(TempDirGuard, RemovesFilesAndLinksWithoutFollowingThem) {
  test::TempDir dir;
  test::write_file(dir / "outside" / "keep.txt", "keep");
  fs::create_directory(dir / "guarded");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "guarded" / "junction").c_str()), 0);
  test::write_file(dir / "plain.part", "partial");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "link.dir").c_str()), 0);
  {
    TempDirGuard folder(dir / "guarded");
    TempDirGuard file(dir / "plain.part");
    TempDirGuard link(dir / "link.dir");
    // A guard over a path that never existed must end quietly.
    TempDirGuard nothing(dir / "never-made");
  }
  EXPECT_FALSE(fs::exists(dir / "guarded"));
  EXPECT_FALSE(fs::exists(dir / "plain.part"));
  // Asks about the link itself, since its target is meant to survive.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link.dir")));
  EXPECT_TRUE(fs::exists(dir / "outside" / "keep.txt"));
}

}  // namespace
}  // namespace brosk
