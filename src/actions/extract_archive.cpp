/*
 * Turns a path into extracted output, or into a test result, by way of locating, refusing,
 * decoding and moving. locate_archive resolves the path to one file or a volume set and its kind;
 * run_extraction then picks the driver and rewords errors for sets. extract_archive wraps this in
 * a temporary folder whose guard must live until move_into_place has succeeded, while test_archive
 * runs the same driver with an empty request. Results travel as std::expected, and the JobProgress
 * passed through all of it carries the name, the phase, the byte count and the cancellation.
 */
#include "actions/extract_archive.hpp"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "actions/open_klna.hpp"
#include "core/utf8.hpp"
#include "extract/free_name.hpp"
#include "extract/temp_dir.hpp"
#include "formats/extract_by_format.hpp"
#include "locales/localized.hpp"
#include "locales/placeholders.hpp"
#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "platform/zone_identifier.hpp"
#include "progress/cancel_on_termination.hpp"
#include "volumes/volume_set.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using Unexpected = std::unexpected<ActionError>;

ActionError not_supported_yet(const char* label) {
  const std::array<std::string, 1> args{label};
  return ActionError::message(
      fill_placeholders(localized("{0}: ще не підтримується", "{0}: not supported yet"), args));
}

ActionError unknown_format() {
  return ActionError::message(localized(
      "невідомий формат архіву (підтримуються ZIP, .klna, 7z, RAR, TAR, gz, bz2, xz, zst, lz4, CAB, LZH, ISO, ARJ)",
      "unknown archive format (supported: ZIP, .klna, 7z, RAR, TAR, gz, bz2, xz, zst, lz4, CAB, LZH, ISO, ARJ)"));
}

// A damaged ZIP structure in a set most often means that its last volumes are missing: find_volumes
// stops at the first absent number, so a set cut short at its end looks complete.
ActionError explain_incomplete_set(ActionError error, const ArchiveSource& source) {
  // Password errors, cancellation and I/O errors pass through unchanged, as does every error of a
  // single file. The kind is tested before archive_error() is dereferenced on the next line.
  if (!source.volumes || error.kind() != ActionError::Kind::Archive) return error;
  if (error.archive_error()->kind() != ArchiveError::Kind::Zip) return error;
  // With three volumes the text reads "incomplete archive: volumes found — 3, the last ones may be
  // missing (...)", the original error standing in the brackets.
  return ActionError::message(fmt::format("{} — {}, {} ({})",
                                          localized("архів неповний: знайдено томів", "incomplete archive: volumes found"),
                                          source.volumes->size(),
                                          localized("можливо, бракує останніх", "the last ones may be missing"),
                                          display_action_error(error)));
}

// Why the archive cannot be extracted before anything is opened or created, if it cannot.
std::optional<ActionError> refusal(const LocatedArchive& archive,
                                   std::optional<std::span<const std::uint8_t>> password) {
  // Only these two kinds can be refused here; every other kind goes on to its driver. For .klna
  // the password is asked for first.
  switch (archive.kind.archive) {
    case ArchiveKind::Unknown:
      // Detection cannot tell a file it could not read from one of no known format: say which it was.
      if (auto read = probe_readable(archive.source.first_file()); !read)
        return action_error_from_io(std::move(read).error());
      return unknown_format();
    case ArchiveKind::Klna:
      if (!password) return ActionError::password_required();
      return not_supported_yet(".klna");
    default: return std::nullopt;
  }
}

std::expected<void, ActionError> run_driver(const LocatedArchive& archive, const ExtractRequest& request,
                                            std::optional<std::span<const std::uint8_t>> password,
                                            JobProgress& progress, const ExtractTuning& tuning) {
  // extract_archive has already asked this before making its folder, but test_archive and direct
  // callers of run_extraction arrive without that check. It also keeps Unknown and Klna away from
  // extract_by_format.
  if (auto refused = refusal(archive, password)) return Unexpected(std::move(*refused));
  auto reader = open_archive_reader(archive.source);
  if (!reader) return Unexpected(action_error_from_io(std::move(reader).error()));
  progress.set_phase(Phase::Extracting);
  ArchiveResult result;
  // ZIP has its own parallel driver and is the only kind here that uses the tuning. Both branches
  // take over the reader, so it must not be used after them.
  if (archive.kind.archive == ArchiveKind::Zip) {
    result = extract_zip_parallel(std::move(*reader), request, password, progress, tuning.zip);
  } else {
    // The other drivers are given the stored size of the whole archive, summed over its volumes,
    // and the archive's file name as valid UTF-8.
    auto total = packed_size(archive.source);
    if (!total) return Unexpected(action_error_from_io(std::move(total).error()));
    result = extract_by_format(archive.kind.archive, archive.kind.stream, std::move(*reader), *total,
                               utf8_lossy(archive.source.archive.filename().native()), request, password, progress);
  }
  if (!result) return Unexpected(action_error_from_archive(std::move(result).error()));
  return {};
}

}  // namespace

IoResult<std::uint64_t> packed_size(const ArchiveSource& source) {
  std::uint64_t total = 0;
  // A single file is treated as a list of one, so both cases share the loop. One part whose
  // metadata cannot be read fails the whole sum, so a partial total is never returned.
  for (const fs::path& part : source.volumes ? *source.volumes : std::vector<fs::path>{source.archive}) {
    auto meta = file_metadata(part);
    if (!meta) return std::unexpected(std::move(meta).error());
    total += meta->size;
  }
  return total;
}

// The number of top-level entries decides what is moved. An archive holding just "docs/" yields
// "docs" itself; one holding "a.txt" and "b.txt" yields a folder named after the archive with both
// inside.
std::expected<fs::path, ActionError> move_into_place(TempDirGuard& temp, const fs::path& folder,
                                                     const ArchiveSource& source) {
  auto entries = list_directory(temp.path());
  if (!entries) return Unexpected(action_error_from_io(std::move(entries).error()));
  if (entries->empty()) return Unexpected(ActionError::message(localized("архів порожній", "the archive is empty")));
  IoResult<fs::path> moved;
  if (entries->size() == 1) {
    const DirEntry& only = entries->front();
    moved = move_to_free_name(temp.path() / only.name, folder, only.name, only.type == DirEntryType::Directory);
    // The item has left the temporary folder, so only the emptied folder remains to be removed.
    // After a failed move this is skipped and the guard still covers the contents.
    if (moved) remove_temp_dir(temp);
  } else {
    std::string stem = archive_stem(utf8_lossy(source.archive.filename().native()));
    if (stem.empty()) stem = localized("Архів", "Archive");
    moved = move_to_free_name(temp.path(), folder, stem, true);
    // Here the temporary folder itself has become the result, so the guard must let go of it;
    // otherwise it would still be responsible for a folder that now belongs to the user.
    if (moved) (void)dismiss_temp_dir_guard(temp);
  }
  if (!moved) return Unexpected(action_error_from_io(std::move(moved).error()));
  return std::move(*moved);
}

std::expected<LocatedArchive, ActionError> locate_archive(const fs::path& path) {
  // Checked before the volume lookup, so the path as given must exist even when it names one part
  // of a set.
  auto meta = file_metadata(path);
  if (!meta || meta->type == FileType::Directory)
    return Unexpected(
        ActionError::message(fmt::format("{}: {}", localized("файл не існує", "file does not exist"), path.string())));
  LocatedArchive located;
  VolumeSet set = find_volumes(path);
  if (auto* missing = std::get_if<VolumeSetMissing>(&set))
    return Unexpected(ActionError::message(missing_volume_message(*missing)));
  // For a set, archive holds the name without the volume number and need not exist on disk. Code
  // that reads content therefore goes through first_file() or the volume list, while names and the
  // parent folder come from archive.
  if (auto* numbered = std::get_if<VolumeSetNumbered>(&set)) {
    located.source.archive = std::move(numbered->archive);
    located.source.volumes = std::move(numbered->volumes);
  } else {
    located.source.archive = path;
  }
  located.kind = kind_of_file(located.source.first_file());
  return located;
}

std::expected<void, ActionError> run_extraction(const LocatedArchive& archive, const ExtractRequest& request,
                                                std::optional<std::span<const std::uint8_t>> password,
                                                JobProgress& progress, const ExtractTuning& tuning) {
  progress.set_current_name(utf8_lossy(archive.source.archive.filename().native()));
  auto result = run_driver(archive, request, password, progress, tuning);
  // Rewording happens here rather than in the driver step, so extraction and testing report an
  // incomplete set alike.
  if (!result) return Unexpected(explain_incomplete_set(std::move(result).error(), archive.source));
  return {};
}

std::expected<ExtractedOutput, ActionError> extract_archive(const fs::path& path,
                                                            std::optional<std::span<const std::uint8_t>> password,
                                                            JobProgress& progress, const ExtractTuning& tuning) {
  // A termination signal stops the extraction as a cancel does, so the temporary folder goes with it.
  const CancelOnTermination on_signal(progress);
  auto located = locate_archive(path);
  if (!located) return Unexpected(std::move(located).error());
  // Must come before the refusal below, which turns .klna away even with a password. Without a
  // password the container falls through and the refusal asks for one.
  if (located->kind.archive == ArchiveKind::Klna && password) {
    progress.set_current_name(utf8_lossy(located->source.archive.filename().native()));
    return open_klna(located->source, *password, progress, tuning.zip);
  }
  // Asked before the temporary folder is created, so a refused archive causes no change on disk.
  if (auto refused = refusal(*located, password)) return Unexpected(std::move(*refused));
  fs::path folder = located->source.archive.parent_path();
  // A bare name such as "a.zip" has an empty parent path; "." makes the current folder explicit
  // for the calls that follow.
  if (folder.empty()) folder = ".";
  auto temp = create_temp_dir_in(folder);
  if (!temp) return Unexpected(action_error_from_io(std::move(temp).error()));
  // From here on the guard covers each early return: a failed extraction or move leaves the folder
  // to it.
  TempDirGuard guard = std::move(*temp);

  ExtractRequest request;
  request.destination = guard.path();
  // The mark is read from the first volume or the single file, since a set's archive name may not
  // exist on disk.
  request.zone = read_zone_identifier(located->source.first_file());
  auto extracted = run_extraction(*located, request, password, progress, tuning);
  if (!extracted) return Unexpected(std::move(extracted).error());
  const std::uint64_t size = progress.bytes_done();
  auto moved = move_into_place(guard, folder, located->source);
  if (!moved) return Unexpected(std::move(moved).error());
  return ExtractedOutput{std::move(*moved), size};
}

std::expected<std::uint64_t, ActionError> test_archive(const fs::path& path,
                                                       std::optional<std::span<const std::uint8_t>> password,
                                                       JobProgress& progress, const ExtractTuning& tuning) {
  const CancelOnTermination on_signal(progress);
  auto located = locate_archive(path);
  if (!located) return Unexpected(std::move(located).error());
  // A default request names no destination, so entries are decoded and checked without being
  // written.
  auto checked = run_extraction(*located, ExtractRequest{}, password, progress, tuning);
  if (!checked) return Unexpected(std::move(checked).error());
  return progress.bytes_done();
}

}  // namespace brosk
