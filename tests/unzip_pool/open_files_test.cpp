// Extraction under a low descriptor limit: many tiny entries on one worker (the queue never holds more
// open output files than the limit allows) and a set of many more volumes than the limit. Run in a forked
// child, whose limit can be lowered without touching this process.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdio>
#include <functional>

#include "support/test_support.hpp"
#include "support/unzip_workers.hpp"
#include "volumes/archive_reader.hpp"
#include "volumes/volume_set.hpp"
#include "unzip_test_helpers.hpp"

namespace brosk {
namespace {
namespace fs = std::filesystem;

// Runs extract in a forked child whose soft descriptor limit is 256; the test fails unless it succeeds.
void extract_under_a_limit_of_256(const std::function<ArchiveResult()>& extract) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(10);
    limit.rlim_cur = 256;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(11);
    auto result = extract();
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
}

TEST(OpenFiles, HundredThousandTinyEntriesOnOneWorkerUnderALimitOf256) {
  BROSK_SETS_OWN_WORKERS();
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

  extract_under_a_limit_of_256([&] { return test::extract_file(zip, dir / "out", {.workers = 1}); });
  if (HasFatalFailure()) return;

  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir / "out")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, static_cast<std::size_t>(count));
  for (int i : {0, 1, 77777, count - 1}) {
    const std::string want = fmt::format("entry {}\n", i);
    EXPECT_EQ(test::read_file(dir / "out" / fmt::format("d{:02}", i % 100) / fmt::format("f{:05}.txt", i)),
              std::vector<std::uint8_t>(want.begin(), want.end()));
  }
}

// A ZIP cut into 1,500 volumes, read by four workers at once through positioned reads: each entry's
// bytes lie in several volumes, which are opened and closed again while the others read.
TEST(OpenFiles, AVolumeSetOf1500VolumesUnderALimitOf256) {
  test::TempDir dir;
  std::vector<test::ZipTestEntry> entries;
  for (int i = 0; i < 120; ++i) {
    const std::string name = fmt::format("d{}/f{:03}.bin", i % 4, i);
    const std::size_t size = 1 + static_cast<std::size_t>(i * 523) % 4000;
    entries.push_back(i % 3 == 0 ? test::stored_entry(name, test::random_bytes(size, i))
                                 : test::deflated_entry(name, test::compressible_bytes(size * 4, i)));
  }
  const auto zip = test::build_zip(entries);
  constexpr std::size_t volume_count = 1500;
  const std::size_t step = zip.size() / volume_count;
  ASSERT_GT(step, 0u);
  fs::create_directories(dir / "set");
  for (std::size_t v = 0; v < volume_count; ++v) {
    const auto from = zip.begin() + static_cast<std::ptrdiff_t>(v * step);
    const auto to = v + 1 == volume_count ? zip.end() : from + static_cast<std::ptrdiff_t>(step);
    test::write_file(dir / "set" / volume_file_name("many.zip", static_cast<std::uint32_t>(v + 1)),
                     std::vector<std::uint8_t>(from, to));
  }
  const VolumeSet set = find_volumes(dir / "set" / "many.zip.001");
  const auto* numbered = std::get_if<VolumeSetNumbered>(&set);
  ASSERT_NE(numbered, nullptr);
  ASSERT_EQ(numbered->volumes.size(), volume_count);

  extract_under_a_limit_of_256([&]() -> ArchiveResult {
    auto reader = open_archive_reader(numbered->archive, numbered->volumes);
    if (!reader) return std::unexpected(ArchiveError::io(reader.error()));
    ExtractRequest request;
    request.destination = dir / "out";
    JobProgress progress;
    return extract_zip_parallel(std::move(*reader), request, std::nullopt, progress,
                                {.workers = 4, .positioned_reads = true});
  });
  if (HasFatalFailure()) return;
  for (int i = 0; i < 120; ++i) {
    const std::size_t size = 1 + static_cast<std::size_t>(i * 523) % 4000;
    const auto want = i % 3 == 0 ? test::random_bytes(size, i) : test::compressible_bytes(size * 4, i);
    ASSERT_EQ(test::read_file(dir / "out" / fmt::format("d{}", i % 4) / fmt::format("f{:03}.bin", i)), want) << i;
  }
}

}  // namespace
}  // namespace brosk
