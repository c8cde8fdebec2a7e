// The run context of one extraction of one archive: what every driver, its branches, its entry loop and
// its workers share, passed as one handle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "extract/dir_cache.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_request.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

// Built by the driver once the destination exists (and dropped when the driver returns); not movable,
// since its request points at its own guard. The guard, the DirCache and the progress are safe for
// concurrent use and may be handed to workers; the run itself belongs to the driver's thread.
class ExtractRun {
 public:
  // A working copy of the request whose guard is the run's own (destination: the request's; packed size:
  // the archive's length), and a DirCache exactly when the request has a destination. The request's
  // own guard field is not used.
  ExtractRun(const ExtractRequest& request, JobProgress& progress, std::uint64_t packed_size);
  ExtractRun(const ExtractRun&) = delete;
  ExtractRun& operator=(const ExtractRun&) = delete;

  const ExtractRequest& request() const { return request_; }
  JobProgress& progress() const { return progress_; }
  ExtractGuard& guard() { return guard_; }
  const ExtractGuard& guard() const { return guard_; }
  // Nothing in a test run.
  DirCache* dir_cache() { return cache_ ? &*cache_ : nullptr; }
  bool test_run() const { return !request_.destination; }

 private:
  ExtractGuard guard_;
  ExtractRequest request_;
  JobProgress& progress_;
  std::optional<DirCache> cache_;
};

// Creates the destination and every missing parent. Folders already there are used, followed through
// links (the destination's own parents are the user's); anything else at a name fails with
// AlreadyExists. The I/O error of a failed creation otherwise.
IoResult<void> create_destination(const std::filesystem::path& path);

}  // namespace brosk
