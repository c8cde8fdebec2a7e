#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "inputs/input_walk.hpp"
#include "progress/cancelled.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

std::vector<std::string> names_of(const std::vector<InputEntry>& list) {
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.name + (e.is_folder ? "/" : ""));
  return names;
}

TEST(ReadDirSorted, OrderIsByCodePointAndCaseSensitive) {
  test::TempDir dir;
  for (const char* name : {"b", "A", "a", "Ä", "10", "9", "B.txt", "a.txt", "ab", "Z"})
    test::write_file(dir / name, "x");
  auto entries = read_dir_sorted(dir.path());
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"10", "9", "A", "B.txt", "Z", "a", "a.txt", "ab", "b", "Ä"}));
}

TEST(WalkSorted, FoldersComeBeforeTheirContentsAndLinksAndSpecialFilesAreLeftOut) {
  test::TempDir dir;
  const auto root = dir / "Photos";
  test::write_file(root / "2024" / "b.jpg", "bb");
  test::write_file(root / "2024" / "a.jpg", "a");
  std::filesystem::create_directories(root / "empty");
  test::write_file(dir / "outside" / "secret.txt", "s");
  ASSERT_EQ(symlink((dir / "outside").c_str(), (root / "link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink((dir / "outside" / "secret.txt").c_str(), (root / "link-to-file").c_str()), 0);
  ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);

  std::vector<InputEntry> list;
  JobProgress progress;
  // A FIFO that were opened would block the walk for ever; the test's timeout would show it.
  ASSERT_TRUE(walk_sorted(root, "Photos", list, progress));
  EXPECT_EQ(names_of(list), (std::vector<std::string>{"Photos/2024/", "Photos/2024/a.jpg", "Photos/2024/b.jpg",
                                                      "Photos/empty/"}));
  EXPECT_EQ(list[2].size, 2u);
  EXPECT_EQ(list[0].size, 0u);
  EXPECT_EQ(list[2].source, root / "2024" / "b.jpg");
  ASSERT_TRUE(list[1].modified);
  EXPECT_GT(*list[1].modified, 116444736000000000ULL);
}

TEST(WalkSorted, EmptyFolderGivesNothingBelowIt) {
  test::TempDir dir;
  std::vector<InputEntry> list;
  JobProgress progress;
  ASSERT_TRUE(walk_sorted(dir.path(), "x", list, progress));
  EXPECT_TRUE(list.empty());
}

TEST(WalkSorted, NamesDifferingOnlyInCaseAreAllKept) {
  test::TempDir dir;
  test::write_file(dir / "Read.me", "1");
  test::write_file(dir / "read.me", "2");
  test::write_file(dir / "READ.ME", "3");
  std::vector<InputEntry> list;
  JobProgress progress;
  ASSERT_TRUE(walk_sorted(dir.path(), "d", list, progress));
  EXPECT_EQ(names_of(list), (std::vector<std::string>{"d/READ.ME", "d/Read.me", "d/read.me"}));
}

TEST(WalkSorted, InvalidUtf8NamesBecomeReplacementCharacters) {
  test::TempDir dir;
  test::write_file(dir / "caf\xE9.txt", "x");
  std::vector<InputEntry> list;
  JobProgress progress;
  ASSERT_TRUE(walk_sorted(dir.path(), "d", list, progress));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "d/caf\xEF\xBF\xBD.txt");
  EXPECT_EQ(list[0].source, dir / "caf\xE9.txt");
}

TEST(WalkSorted, UnreadableFileIsListedButUnreadableFolderFailsTheWalk) {
  test::TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  test::write_file(dir / "sealed.txt", "x");
  std::filesystem::permissions(dir / "sealed.txt", std::filesystem::perms::none);
  std::filesystem::create_directories(dir / "locked");
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::none);

  // Root reads every folder, so the walk runs in a child process as an ordinary user.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    std::vector<InputEntry> list;
    JobProgress progress;
    auto walked = walk_sorted(dir.path(), "d", list, progress);
    if (walked) _exit(11);
    if (walked.error().kind() != IoErrorKind::PermissionDenied) _exit(12);
    // The folder's own record is in before its listing fails.
    _exit(list.size() == 1 && list[0].name == "d/locked" ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<InputEntry> list;
  JobProgress progress;
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
  ASSERT_TRUE(walk_sorted(dir.path(), "d", list, progress));
  EXPECT_EQ(names_of(list), (std::vector<std::string>{"d/locked/", "d/sealed.txt"}));
}

TEST(WalkSorted, MissingFolderFails) {
  std::vector<InputEntry> list;
  JobProgress progress;
  auto walked = walk_sorted("/nonexistent/brosk/walk", "d", list, progress);
  ASSERT_FALSE(walked);
  EXPECT_EQ(walked.error().kind(), IoErrorKind::NotFound);
}

TEST(WalkSorted, CancelFailsBeforeTheNextFolderIsRead) {
  test::TempDir dir;
  for (int i = 0; i < 5; ++i) test::write_file(dir / ("d" + std::to_string(i)) / "f", "x");
  JobProgress progress;
  std::vector<InputEntry> list;
  progress.request_cancel();
  auto walked = walk_sorted(dir.path(), "r", list, progress);
  ASSERT_FALSE(walked);
  EXPECT_TRUE(is_cancelled(walked.error()));
  EXPECT_TRUE(list.empty());
}

// A cancel raised while the walk is under way: whatever was appended stays, in order, as the start of
// the full walk, ending with the record of the folder that was not read; nothing after it is listed. The
// moment is moved each round (earlier after a walk that finished, later after one refused at once) until
// a few rounds were cut part way through.
TEST(WalkSorted, ACancelInTheMiddleEndsTheWalkAtTheNextFolder) {
  // In memory where there is a memory file system: a busy disk makes hundreds of folders slowly.
  const bool memory_fs = ::access("/dev/shm", W_OK) == 0;
  test::TempDir dir = memory_fs ? test::TempDir("/dev/shm") : test::TempDir();
  for (int i = 0; i < 400; ++i)
    std::filesystem::create_directories(dir / ("d" + std::to_string(i / 4)) / ("e" + std::to_string(i)));
  test::write_file(dir / "d0" / "f.txt", "x");
  std::vector<InputEntry> full;
  JobProgress quiet;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(walk_sorted(dir.path(), "r", full, quiet));
  ASSERT_EQ(full.size(), 100u + 400u + 1u);

  auto delay = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started) / 2;
  int cut_in_the_middle = 0;
  for (int round = 0; round < 200 && cut_in_the_middle < 3; ++round) {
    JobProgress progress;
    std::vector<InputEntry> list;
    std::thread canceller([&progress, delay] {
      std::this_thread::sleep_for(delay);
      progress.request_cancel();
    });
    auto walked = walk_sorted(dir.path(), "r", list, progress);
    canceller.join();
    if (walked) {
      EXPECT_EQ(names_of(list), names_of(full));
      delay /= 2;
      continue;
    }
    ASSERT_TRUE(is_cancelled(walked.error()));
    ASSERT_LT(list.size(), full.size());
    for (std::size_t i = 0; i < list.size(); ++i) ASSERT_EQ(list[i].name, full[i].name) << i;
    if (list.empty()) {
      delay = delay * 3 / 2 + std::chrono::microseconds(50);
      continue;
    }
    EXPECT_TRUE(list.back().is_folder) << list.back().name;
    ++cut_in_the_middle;
  }
  EXPECT_GT(cut_in_the_middle, 0) << "no round was cancelled part way through the walk";
}

}  // namespace
}  // namespace brosk
