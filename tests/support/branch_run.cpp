/*
 * Runs an archive branch under conditions a test picks and checks what it left on disk. The
 * archive comes from a file, from memory or from a reader that requests a cancel midway; these
 * ways meet in run_branch_over, which builds the request, guard and progress and settles which
 * error is reported. The expectation helpers work on top of that in temporary folders, and the
 * snapshot functions turn a folder into text that can be compared.
 */
#include "support/branch_run.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <random>

#include "support/test_support.hpp"
#include "volumes/archive_reader.hpp"
#include "progress/progress_reader.hpp"

namespace brosk::test {

namespace fs = std::filesystem;

BranchResult run_branch_over(const Branch& branch, SeekReader& archive, const fs::path& dest,
                             const BranchRunOptions& options) {
  JobProgress own;
  JobProgress& progress = options.progress != nullptr ? *options.progress : own;
  ExtractRequest request;
  // A test run leaves request.destination as constructed and creates no folder, so `dest` is
  // ignored.
  if (!options.test_run) {
    fs::create_directories(dest);
    request.destination = dest;
  }
  request.selection = options.selection;
  auto total = archive.length();
  EXPECT_TRUE(total.has_value());
  ExtractGuard guard(request.destination, total.value_or(0));
  request.guard = &guard;
  progress.start_stage(total.value_or(0));
  ProgressReader input(archive, progress);
  auto result = branch(input, request, progress, guard);
  // The driver's common tail: a guard stop, then a cancel, win over the branch's own error.
  if (!result) {
    if (auto stop = guard.take_stop_message()) return std::unexpected(ArchiveError::message(*stop));
    if (progress.cancel_requested()) return std::unexpected(ArchiveError::cancelled());
  }
  return result;
}

BranchResult run_branch(const Branch& branch, const fs::path& archive, const fs::path& dest,
                        const BranchRunOptions& options) {
  auto reader = open_archive_reader(archive);
  EXPECT_TRUE(reader.has_value()) << archive;
  if (!reader) return std::unexpected(ArchiveError::io(reader.error()));
  return run_branch_over(branch, **reader, dest, options);
}

BranchResult run_branch_on(const Branch& branch, const std::vector<std::uint8_t>& archive, const fs::path& dest,
                           const BranchRunOptions& options) {
  MemoryReader reader(archive);
  return run_branch_over(branch, reader, dest, options);
}

IoResult<std::size_t> CancellingReader::read(std::span<std::uint8_t> buf) {
  // The first read that starts at or past after_ raises the cancel and still delivers its data.
  // The 64 KiB cap keeps these checks frequent: with after_ 100000 and full reads, those at 0 and
  // 65536 pass and the one at 131072 cancels.
  if (inner_.position() >= after_) progress_.request_cancel();
  return inner_.read(buf.first(std::min<std::size_t>(buf.size(), 64 * 1024)));
}

std::uint64_t expect_test_run_creates_nothing(const Branch& branch, const std::vector<std::uint8_t>& archive) {
  TempDir tmp;
  JobProgress progress;
  EXPECT_EQ(error_text(run_branch_on(branch, archive, tmp / "out", BranchRunOptions::testing(&progress))), "");
  EXPECT_FALSE(fs::exists(tmp / "out"));
  return progress.bytes_done();
}

void expect_cancel_leaves(const Branch& branch, const std::vector<std::uint8_t>& archive, std::uint64_t after,
                          const std::string& left) {
  JobProgress progress;
  CancellingReader source(archive, progress, after);
  TempDir tmp;
  BranchRunOptions options;
  options.progress = &progress;
  const auto result = run_branch_over(branch, source, tmp / "out", options);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Cancelled) << error_text(result);
  EXPECT_EQ(tree_listing(snapshot_tree(tmp / "out")), left);
}

// `archive` must not be empty, since its size is a divisor. The same seed repeats the same damage:
// rounds 0, 5, 10 and so on cut the archive to `at` bytes, the others flip one bit and overwrite
// one byte. A branch may still succeed, but a failure needs a text, and nothing may appear beside
// "dest".
void run_on_mutations(const Branch& branch, const std::vector<std::uint8_t>& archive, std::uint32_t seed, int rounds) {
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    auto bytes = archive;
    const std::size_t at = random() % bytes.size();
    if (round % 5 == 0) {
      bytes.resize(at);
    } else {
      bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    }
    TempDir out;
    const auto result = run_branch_on(branch, bytes, out / "dest");
    if (!result) {
      EXPECT_FALSE(error_text(result).empty()) << "round " << round;
    }
    for (const auto& item : fs::directory_iterator(out.path())) EXPECT_EQ(item.path().filename(), "dest");
  }
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  // Copied before setenv, which may invalidate the pointer from getenv. An empty old_ records that
  // TZ was unset, and the destructor then unsets it again.
  if (const char* old = std::getenv("TZ")) old_ = old;
  ::setenv("TZ", tz, 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (old_) {
    ::setenv("TZ", old_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

std::string error_text(const BranchResult& result) { return result ? "" : display_archive_error(result.error()); }

std::map<std::string, TreeItem> snapshot_tree(const fs::path& dir) {
  std::map<std::string, TreeItem> out;
  if (!fs::is_directory(dir)) return out;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    // Must come first, because is_directory and is_regular_file follow links.
    if (item.is_symlink()) continue;
    const std::string rel = fs::relative(item.path(), dir).generic_string();
    TreeItem t;
    if (item.is_directory()) {
      t.folder = true;
    } else if (item.is_regular_file()) {
      const auto bytes = read_file(item.path());
      t.bytes.assign(bytes.begin(), bytes.end());
      struct stat st {};
      if (::stat(item.path().c_str(), &st) == 0) t.mtime = st.st_mtim.tv_sec;
    } else {
      continue;
    }
    out[rel] = std::move(t);
  }
  return out;
}

// A folder "a" holding a file "b" gives "a/\na/b\n"; the map's sorting makes the text independent
// of directory iteration order.
std::string tree_listing(const std::map<std::string, TreeItem>& tree) {
  std::string out;
  for (const auto& [path, item] : tree) out += path + (item.folder ? "/" : "") + "\n";
  return out;
}

}  // namespace brosk::test
