// The extraction of one archive as a job makes it: the path as the user gave it, then kind detection,
// a temporary folder beside the archive, the driver of its kind, and the move of the result beside the
// archive under a free name (one top-level item by itself, several in a folder named after the archive),
// with the archive's Mark of the Web on every extracted file. Used by the program's job thread, the
// extraction command and the benchmarks.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>

#include "actions/action_error.hpp"
#include "actions/kind_detection.hpp"
#include "extract/extract_request.hpp"
#include "extract/temp_dir.hpp"
#include "progress/job_progress.hpp"
#include "unzip_pool/extract_zip.hpp"
#include "volumes/archive_reader.hpp"

namespace brosk {

// Where an extraction put its output, and the size it reports (the progress's bytes done when the
// driver returned).
struct ExtractedOutput {
  std::filesystem::path destination;
  std::uint64_t size = 0;
};

// Settings the program leaves at their defaults; benchmarks and tests choose the worker count and the
// inflate library of parallel ZIP extraction with them.
struct ExtractTuning {
  UnzipOptions zip;
};

// An archive the user named, found on disk: its file or volume set, and what kind it is.
struct LocatedArchive {
  ArchiveSource source;
  DetectedKind kind;
};

// The archive a path names. The path may be any volume of a numbered set (the whole set is taken).
// Errors, all Message in the interface language: "file does not exist: <path as given>" when the path
// cannot be read or names a folder; the missing-volume text for a set with a gap. The kind is judged by
// volume 1 or the single file and may be Unknown (not an error here). Safe for concurrent use.
std::expected<LocatedArchive, ActionError> locate_archive(const std::filesystem::path& path);

// Runs the extraction driver of the archive's kind with the request (destination, zone, selection as
// the caller fills them; nothing as destination is a test run that writes nothing) on the calling
// thread, and returns when every thread it started has ended. Sets the progress's current name to the
// archive's file name (a set's name without its number) and its phase to Extracting; the driver resets
// and advances the counters. Errors: PasswordRequired, WrongPassword and Cancelled as such; the unknown-
// format text; "<kind>: not supported yet" for a kind whose reader is not built yet; Io for a reader that
// does not open; Archive for every other driver error. A volume set whose ZIP structure is damaged (its
// last volumes may be missing) reports the incomplete-set text with the number of volumes found. Files
// written before a failure stay: the caller owns the destination.
std::expected<void, ActionError> run_extraction(const LocatedArchive& archive, const ExtractRequest& request,
                                                std::optional<std::span<const std::uint8_t>> password,
                                                JobProgress& progress, const ExtractTuning& tuning = {});

// The whole extraction of the archive `path` names (locate_archive, then run_extraction into a new
// temporary folder beside the archive, then the move to a free name there). Returns the final path of
// the output and its size. Besides the errors of those two: "the archive is empty" when nothing was
// extracted, and Io or Cancelled for a failed listing or move. On every failure, and when cancelled,
// the temporary folder is removed with everything in it, so nothing is left beside the archive. SIGINT,
// SIGTERM and SIGHUP during the call cancel it (Cancelled, with that clean-up). A password is only
// used for the archive's encrypted entries; the caller keeps and wipes it. A .klna container with a
// password goes to open_klna, which does its own temporary output and move (without one:
// PasswordRequired).
std::expected<ExtractedOutput, ActionError> extract_archive(const std::filesystem::path& path,
                                                            std::optional<std::span<const std::uint8_t>> password,
                                                            JobProgress& progress, const ExtractTuning& tuning = {});

// The archive's size as stored: the file's, or the sum over every volume of a set.
IoResult<std::uint64_t> packed_size(const ArchiveSource& source);

// Moves what the temporary folder holds into folder under a free name: a single item by itself (the
// emptied temporary folder then goes), several inside the temporary folder itself renamed after the
// archive (its stem, or "Archive"). "the archive is empty" when it holds nothing; Io or Cancelled for a
// failed listing or move, the guard then still armed.
std::expected<std::filesystem::path, ActionError> move_into_place(TempDirGuard& temp,
                                                                  const std::filesystem::path& folder,
                                                                  const ArchiveSource& source);

// A test run of the archive `path` names: every entry read, decoded and checked, nothing written.
// Returns the bytes checked; the errors of locate_archive and run_extraction. The termination signals
// cancel it, as they do extract_archive.
std::expected<std::uint64_t, ActionError> test_archive(const std::filesystem::path& path,
                                                       std::optional<std::span<const std::uint8_t>> password,
                                                       JobProgress& progress, const ExtractTuning& tuning = {});

}  // namespace brosk
