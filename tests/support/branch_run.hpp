// Running one branch of the driver for other formats the way the driver does (a guard in the working
// copy of the request, a progress reader over the archive, progress counted against its size), and
// comparing what it wrote with what a peer tool wrote.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "extract/archive_error.hpp"
#include "core/io.hpp"
#include "progress/job_progress.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_request.hpp"

namespace brosk::test {

using BranchResult = std::expected<void, ArchiveError>;
using Branch = std::function<BranchResult(SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                                          ExtractGuard& guard)>;

struct BranchRunOptions {
  std::optional<std::vector<std::string>> selection;
  bool test_run = false;            // no destination
  JobProgress* progress = nullptr;  // a fresh one when null

  static BranchRunOptions selecting(std::vector<std::string> paths, JobProgress* progress = nullptr) {
    BranchRunOptions o;
    o.selection = std::move(paths);
    o.progress = progress;
    return o;
  }
  static BranchRunOptions testing(JobProgress* progress = nullptr) {
    BranchRunOptions o;
    o.test_run = true;
    o.progress = progress;
    return o;
  }
};

// Runs branch over the archive at path with destination dest (created first), or as a test run. Fails
// the calling test when the archive cannot be opened.
BranchResult run_branch(const Branch& branch, const std::filesystem::path& archive, const std::filesystem::path& dest,
                        const BranchRunOptions& options = {});
// The same over any seekable source.
BranchResult run_branch_over(const Branch& branch, SeekReader& archive, const std::filesystem::path& dest,
                             const BranchRunOptions& options = {});
// The same over bytes in memory.
BranchResult run_branch_on(const Branch& branch, const std::vector<std::uint8_t>& archive,
                           const std::filesystem::path& dest, const BranchRunOptions& options = {});
// The display text of an error, "" for success.
std::string error_text(const BranchResult& result);

// A source over bytes that asks the progress for a cancel once `after` bytes have been read from it,
// handing out at most 64 KiB a read so that the cancel falls inside a long entry.
class CancellingReader final : public SeekReader {
 public:
  CancellingReader(const std::vector<std::uint8_t>& bytes, JobProgress& progress, std::uint64_t after)
      : inner_(bytes), progress_(progress), after_(after) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  IoResult<std::uint64_t> seek(std::uint64_t offset) override { return inner_.seek(offset); }
  IoResult<std::uint64_t> length() override { return inner_.length(); }
  std::uint64_t position() const override { return inner_.position(); }

 private:
  MemoryReader inner_;
  JobProgress& progress_;
  std::uint64_t after_;
};

// Runs branch over archive as a test run, which must succeed and create nothing where a destination
// would be; returns the bytes the progress counted.
std::uint64_t expect_test_run_creates_nothing(const Branch& branch, const std::vector<std::uint8_t>& archive);

// Runs branch over archive through a CancellingReader that asks for a cancel after `after` bytes: the run
// must end Cancelled and leave exactly `left` (as tree_listing gives it) in the destination, no partial
// file of the entry it was writing.
void expect_cancel_leaves(const Branch& branch, const std::vector<std::uint8_t>& archive, std::uint64_t after,
                          const std::string& left);

// Runs branch over `rounds` damaged copies of archive (every fifth cut short at a random place, the
// others with a bit flipped and a byte replaced), each into a fresh folder: every run must end with a
// result that displays, and nothing may be written beside the destination.
void run_on_mutations(const Branch& branch, const std::vector<std::uint8_t>& archive, std::uint32_t seed, int rounds);

// Sets the process time zone (a POSIX TZ value such as "EET-2") for one test, then puts the old one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// What one extracted item looks like: a folder, or a file with its bytes and modification time.
struct TreeItem {
  bool folder = false;
  std::string bytes;
  std::int64_t mtime = 0;  // seconds since 1970
  bool operator==(const TreeItem&) const = default;
};
// Every item below dir by its relative path with "/" separators; links are not followed and left out.
std::map<std::string, TreeItem> snapshot_tree(const std::filesystem::path& dir);
// The relative paths of snapshot_tree(dir), for messages.
std::string tree_listing(const std::map<std::string, TreeItem>& tree);

}  // namespace brosk::test
