// Many tiny entries on one worker under a low descriptor limit: the queue never holds more open output
// files than the limit allows. Run in a forked child, whose limit can be lowered without touching this
// process.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdio>

#include "support/test_support.hpp"
#include "unzip_test_helpers.hpp"

namespace brosk {
namespace {
namespace fs = std::filesystem;

TEST(OpenFiles, HundredThousandTinyEntriesOnOneWorkerUnderALimitOf256) {
  constexpr int count = 100000;
  // A memory file system where there is one: creating and removing 100,000 files on a busy disk takes
  // minutes.
  std::error_code ec;
  const bool memory_fs = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
  test::TempDir dir = memory_fs ? test::TempDir("/dev/shm") : test::TempDir();
  std::vector<test::ZipTestEntry> entries;
  entries.reserve(count);
  for (int i = 0; i < count; ++i) {
    const std::string text = fmt::format("entry {}\n", i);
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const std::string name = fmt::format("d{:02}/f{:05}.txt", i % 100, i);
    entries.push_back(i % 2 == 0 ? test::stored_entry(name, std::move(bytes)) : test::deflated_entry(name, bytes));
  }
  const fs::path zip = dir / "tiny.zip";
  test::write_file(zip, test::build_zip(entries));
  entries.clear();

  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(10);
    limit.rlim_cur = 256;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(11);
    auto result = test::extract_file(zip, dir / "out", {.workers = 1});
    if (!result) {
      std::fprintf(stderr, "extraction failed: %s\n", display_archive_error(result.error()).c_str());
      std::fflush(stderr);
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir / "out")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, static_cast<std::size_t>(count));
  for (int i : {0, 1, 77777, count - 1}) {
    const std::string want = fmt::format("entry {}\n", i);
    EXPECT_EQ(test::read_file(dir / "out" / fmt::format("d{:02}", i % 100) / fmt::format("f{:05}.txt", i)),
              std::vector<std::uint8_t>(want.begin(), want.end()));
  }
}

}  // namespace
}  // namespace brosk
