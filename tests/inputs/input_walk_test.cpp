#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <fmt/format.h>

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

// Walks `folder` in a child process as an ordinary user (root reads every folder) and gives what
// judge(result, list) returns there, or -1 when the child did not get that far.
int walk_as_ordinary_user(const std::filesystem::path& folder, const std::string& prefix,
                          const std::function<int(const IoResult<void>&, const std::vector<InputEntry>&)>& judge) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    std::vector<InputEntry> list;
    JobProgress progress;
    const auto walked = walk_sorted(folder, prefix, list, progress);
    _exit(judge(walked, list));
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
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

  EXPECT_EQ(walk_as_ordinary_user(dir.path(), "d",
                                  [](const IoResult<void>& walked, const std::vector<InputEntry>& list) {
                                    if (walked) return 11;
                                    if (walked.error().kind() != IoErrorKind::PermissionDenied) return 12;
                                    // The folder's own record is in before its listing fails.
                                    return list.size() == 1 && list[0].name == "d/locked" ? 0 : 13;
                                  }),
            0);

  std::vector<InputEntry> list;
  JobProgress progress;
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
  ASSERT_TRUE(walk_sorted(dir.path(), "d", list, progress));
  EXPECT_EQ(names_of(list), (std::vector<std::string>{"d/locked/", "d/sealed.txt"}));
}

// The order of a one-folder-at-a-time walk, written out plainly.
void reference_walk(const std::filesystem::path& folder, const std::string& prefix, std::vector<std::string>& out) {
  std::vector<std::filesystem::directory_entry> entries(std::filesystem::directory_iterator(folder), {});
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename().native() < b.path().filename().native(); });
  for (const auto& e : entries) {
    const std::string name = prefix + "/" + e.path().filename().native();
    if (e.is_directory()) {
      out.push_back(name + "/");
      reference_walk(e.path(), name, out);
    } else {
      out.push_back(name);
    }
  }
}

// A tree wide and deep enough that its folders are listed on several threads: the records still come in
// walk order, each with its own size and source, and a failed folder in the middle ends the list with
// its own record, nothing of the folders after it.
TEST(WalkSorted, AWideTreeComesInWalkOrderAndStopsAtAFailedFolder) {
  test::TempDir dir;
  const auto root = dir / "tree";
  for (int a = 0; a < 24; ++a) {
    const auto top = root / fmt::format("d{:02}", a);
    test::write_file(top / "top.txt", std::string(static_cast<std::size_t>(a), 'x'));
    for (int b = 0; b < a % 4; ++b) {
      const auto mid = top / fmt::format("m{}", b);
      std::filesystem::create_directories(mid / "empty");
      for (int c = 0; c < 3; ++c) test::write_file(mid / fmt::format("f{}.bin", c), "abc");
    }
  }
  test::write_file(root / "z.txt", "last");
  std::vector<std::string> expected;
  reference_walk(root, "t", expected);

  std::vector<InputEntry> list;
  JobProgress progress;
  ASSERT_TRUE(walk_sorted(root, "t", list, progress));
  ASSERT_EQ(names_of(list), expected);
  for (const auto& e : list) {
    ASSERT_EQ(e.source, root / e.name.substr(2)) << e.name;
    if (!e.is_folder) {
      EXPECT_EQ(e.size, std::filesystem::file_size(e.source)) << e.name;
    }
  }

  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  std::filesystem::permissions(root / "d13" / "m0", std::filesystem::perms::none);
  const auto failed_at = std::find(expected.begin(), expected.end(), "t/d13/m0/");
  ASSERT_NE(failed_at, expected.end());
  const std::vector<std::string> before(expected.begin(), failed_at + 1);
  const int judged =
      walk_as_ordinary_user(root, "t", [&](const IoResult<void>& walked, const std::vector<InputEntry>& cut) {
        if (walked) return 11;
        if (walked.error().kind() != IoErrorKind::PermissionDenied) return 12;
        return names_of(cut) == before ? 0 : 13;
      });
  std::filesystem::permissions(root / "d13" / "m0", std::filesystem::perms::owner_all);
  EXPECT_EQ(judged, 0);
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
