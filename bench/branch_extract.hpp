// The benchmarks' own extraction of one archive through one branch of the driver for other formats, set
// up the way the driver does it: a buffered archive reader, the guard in the request, a progress reader.
#pragma once

#include <cstdio>
#include <filesystem>

#include "extract/archive_error.hpp"
#include "progress/job_progress.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_request.hpp"
#include "volumes/archive_reader.hpp"
#include "progress/progress_reader.hpp"

namespace brosk::bench {

// branch(progress reader, request, progress, guard) -> std::expected<void, ArchiveError>. Returns the
// exit code of the bench's extract mode: 0 done, 1 the branch failed (its text on standard error), 2
// the archive did not open.
template <class Branch>
int extract_through(const std::filesystem::path& archive, const std::filesystem::path& dest, Branch branch) {
  auto reader = open_archive_reader(archive);
  if (!reader) return 2;
  auto total = (*reader)->length();
  if (!total) return 2;
  ExtractRequest request;
  request.destination = dest;
  std::filesystem::create_directories(dest);
  JobProgress progress;
  ExtractGuard guard(dest, *total);
  request.guard = &guard;
  progress.start_stage(*total);
  ProgressReader input(**reader, progress);
  auto r = branch(input, request, progress, guard);
  if (!r) std::fprintf(stderr, "%s\n", display_archive_error(r.error()).c_str());
  return r ? 0 : 1;
}

}  // namespace brosk::bench
