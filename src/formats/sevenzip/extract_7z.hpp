// The 7z branch of the driver for other formats: our 7z reader over the archive, every entry routed to
// the entry output (folders, files, anti-items skipped), and the reader's errors as ArchiveError.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "extract/archive_error.hpp"
#include "core/io.hpp"
#include "extract/entry_output.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_request.hpp"
#include "formats/sevenzip/sevenzip_archive.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

using SevenZipBranchResult = std::expected<void, ArchiveError>;

// Extracts every entry (or the selected ones) under request.destination, or decodes and checks them
// all in a test run; `archive` is the progress reader over the archive. The password's bytes are read
// as UTF-8 (ill-formed sequences as U+FFFD); its copies are wiped. Errors: PasswordRequired,
// WrongPassword, Cancelled, or a Message "7z: <the reader's text>". A write failure (a full disk, a
// folder that cannot be made) is reported as it is, never as a wrong password. Output already written
// stays. An entry the archive gives no name (some writers store a single file so) is written as
// `unnamed_entry` when given (the archive's name without its extension, as other tools do), else
// skipped like any entry without a safe name.
SevenZipBranchResult extract_7z(SeekReader& archive, const ExtractRequest& request,
                                std::optional<std::span<const std::uint8_t>> password, JobProgress& progress,
                                ExtractGuard& guard, const std::optional<std::string>& unnamed_entry = {},
                                const sevenzip::SevenZipLimits& limits = {});

// One entry: anti-items are passed over, folders created, files written (with their time when they
// have one); a skipped file's data are read to their end so the next entry of its folder starts intact.
IoResult<void> SevenZipEntryCallback(EntryOutput& context, const sevenzip::SevenZipEntry& entry, Reader& data);

// The reader's error as the job sees it.
ArchiveError map_7z_error(const sevenzip::SevenZipError& error, bool password_given);

}  // namespace brosk
