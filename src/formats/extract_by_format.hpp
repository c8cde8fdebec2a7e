// The driver for every archive kind that is neither ZIP nor .klna: 7z, RAR, TAR (plain or compressed),
// single compressed files, CAB, LZH, ISO 9660 and ARJ. It prepares one run (destination, guard,
// progress), hands it to the branch of the kind, and folds the branch's result the same way for all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "core/io.hpp"
#include "extract/archive_error.hpp"
#include "extract/archive_kind.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_request.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

using FormatResult = std::expected<void, ArchiveError>;

// Extracts the archive read by `reader` (owned, released before returning) under request.destination,
// which is created with its missing parents first; a test run (no destination) creates nothing at all.
// kind is 0-7; stream is the compression of a TAR archive or of a single compressed file (None for plain
// TAR). total is the archive's packed size: bytes expected of the progress, and the guard's ratio base.
// archive_name names the output of a single compressed file; only the 7z and RAR branches read the
// password. Files written before a failure stay; the caller removes its temporary folder. Runs on the
// calling thread; the progress may be read and cancelled from others.
FormatResult extract_by_format(ArchiveKind kind, StreamKind stream, std::unique_ptr<SeekReader> reader,
                               std::uint64_t total, std::string_view archive_name, const ExtractRequest& request,
                               std::optional<std::span<const std::uint8_t>> password, JobProgress& progress);

// The common tail every branch's result passes through, in this order: a failure while the guard holds a
// stop message becomes that message; else a failure after a cancel request becomes Cancelled; else an I/O
// error of the early-end kind becomes "<label>: the archive is truncated or damaged" (the label of kind
// and stream). Anything else, success included, is returned unchanged.
FormatResult fold_format_result(FormatResult result, ArchiveKind kind, StreamKind stream, const ExtractGuard& guard,
                                const JobProgress& progress);

}  // namespace brosk
