// The extraction job: every archive of an Unpack request in turn, with the password questions and one
// result row per archive.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "actions/action_error.hpp"
#include "actions/extract_archive.hpp"
#include "bin/brosk/worker/job_context.hpp"

namespace brosk {

// The paths in their order, one per archive: a volume of a numbered set stands for the whole set (its key
// is volume 1's path), so later volumes of a set already seen are dropped; the path kept is the one given.
// Paths are compared by their components ("." components ignored, letter case counting).
std::vector<std::filesystem::path> unique_archives(const std::vector<std::filesystem::path>& paths);

// One attempt on an archive: the extracted output beside it and the size the extraction reports, or why
// not. The program's own is extract_archive (actions/extract_archive.hpp); tests put a stand-in here.
using ExtractAttempt = std::function<std::expected<ExtractedOutput, ActionError>(
    const std::filesystem::path& archive, std::optional<std::span<const std::uint8_t>> password, JobProgress& progress)>;

// The loop: a cancel flag seen before an archive stops it; per archive Progress (index, count), then a
// .klna container is opened with the last password that opened an archive of this job, else asked for
// first; every other kind is tried without one. A password required or wrong asks again (as often as
// the user answers; no answer: Skipped). A cancelled attempt gives no row and stops the job. Success:
// Extracted; else Failed with the error's text. Returns whether the job ended as cancelled. Every
// password is wiped on every way out.
bool run_unpack_job(JobContext& context, const std::vector<std::filesystem::path>& archives,
                    const ExtractAttempt& attempt);

}  // namespace brosk
