/*
 * Runs the extraction branch for one archive kind and settles which error the caller sees.
 * extract_by_format prepares the destination, the run and the progress reader, run_branch calls
 * the extractor, and fold_format_result replaces the branch's error where a stop, a cancellation
 * or an early end of the archive explains it better.
 */
#include "formats/extract_by_format.hpp"

#include <fmt/format.h>

#include "formats/arj/extract_arj.hpp"
#include "formats/cab/extract_cab.hpp"
#include "formats/format_branches.hpp"
#include "formats/iso9660/extract_iso.hpp"
#include "formats/lzh/extract_lzh.hpp"
#include "formats/rar/extract_rar.hpp"
#include "formats/sevenzip/extract_7z.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

// The order of the last two arguments differs: ARJ takes the progress before the guard, CAB the
// guard before the progress.
FormatResult run_branch(FormatRun& f) {
  ExtractRun& run = f.run;
  switch (f.kind) {
    case ArchiveKind::SevenZip: return extract_7z(f.input, run.request(), f.password, run.progress(), run.guard());
    // RAR counts its own progress (against the unpacked sizes), so it reads the archive directly.
    case ArchiveKind::Rar: return extract_rar(f.archive, run.request(), f.password, run.progress(), run.guard());
    case ArchiveKind::Tar: return extract_tar(f);
    case ArchiveKind::Compressed: return extract_single_stream(f);
    case ArchiveKind::Cab: return extract_cab(f.input, run.request(), run.guard(), run.progress());
    case ArchiveKind::Lzh: return extract_lzh(f.input, run.request(), run.guard(), run.progress());
    case ArchiveKind::Iso:
      return extract_iso(f.input, f.archive.positioned(), run.request(), run.guard(), run.progress());
    case ArchiveKind::Arj: return extract_arj(f.input, run.request(), run.progress(), run.guard());
    case ArchiveKind::Klna:
    case ArchiveKind::Zip:
    case ArchiveKind::Unknown: break;
  }
  // The caller extracts ZIP and .klna itself and reports an unknown format before calling.
  return std::unexpected(ArchiveError::io(IoError(IoErrorKind::InvalidInput, "not an archive kind of this driver")));
}

}  // namespace

FormatResult extract_by_format(ArchiveKind kind, StreamKind stream, std::unique_ptr<SeekReader> reader,
                               std::uint64_t total, std::string_view archive_name, const ExtractRequest& request,
                               std::optional<std::span<const std::uint8_t>> password, JobProgress& progress) {
  // A request without a destination creates nothing on disk.
  if (request.destination) {
    if (auto made = create_destination(*request.destination); !made)
      return std::unexpected(map_io_error(std::move(made).error()));
  }
  ExtractRun run(request, progress, total);
  progress.start_stage(total);
  FormatResult result;
  {
    // Reads through this wrapper count towards `total`. It and the FormatRun refer to *reader, so
    // they live in an inner block that ends before the reader is released; the run outlives the
    // block.
    ProgressReader input(*reader, progress);
    FormatRun branch{*reader, input, run, kind, stream, archive_name, password};
    result = run_branch(branch);
    // The single compressed file folds its own result (or, when its decoder fails to open, does not).
    if (kind != ArchiveKind::Compressed) result = fold_format_result(std::move(result), kind, stream, run.guard(), progress);
  }
  reader.reset();
  return result;
}

// Success is returned unchanged, even if a stop or cancellation came in meanwhile. For a failure
// the order is: the guard's stop message, then cancellation, then the early end of the archive,
// then the branch's own error.
FormatResult fold_format_result(FormatResult result, ArchiveKind kind, StreamKind stream, const ExtractGuard& guard,
                                const JobProgress& progress) {
  // Taken on every path, so that a stop message never outlives the run.
  auto stop = guard.take_stop_message();
  if (result) return result;
  if (stop) return std::unexpected(ArchiveError::message(std::move(*stop)));
  if (progress.cancel_requested()) return std::unexpected(ArchiveError::cancelled());
  const IoError* io = result.error().io_error();
  // `io` is followed only once the kind is known to be Io. An early end that a branch has already
  // turned into a message, such as "CAB: <text>", is therefore not reworded here.
  if (result.error().kind() == ArchiveError::Kind::Io && io->kind() == IoErrorKind::UnexpectedEof) {
    return std::unexpected(ArchiveError::message(fmt::format(
        "{}: {}", archive_kind_label(kind, stream),
        localized("архів обрізано або пошкоджено", "the archive is truncated or damaged"))));
  }
  return result;
}

}  // namespace brosk
