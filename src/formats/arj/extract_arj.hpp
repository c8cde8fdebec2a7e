// The ARJ branch of the driver for other formats: our ARJ reader over the archive stream, folders and
// files written through the entry output, every other entry type passed over.
#pragma once

#include <expected>

#include "extract/archive_error.hpp"
#include "core/io.hpp"
#include "progress/job_progress.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_request.hpp"

namespace brosk {

// Extracts the plain and text files and the folders of the ARJ archive read through `input` (the
// driver's progress reader) under request.destination, or decodes and checks them all in a test run.
// An entry whose name has no safe form or that is not selected is passed over by one seek, without
// decoding. Entries are decoded as streams: no entry is held in memory. Errors: every error of the
// reader (headers, decoding, sizes, CRC-32, the stream's own) as the Message "ARJ: <text>"; a folder or
// file that cannot be made as Io (Cancelled when cancelled). Output already written stays. Runs on the
// calling thread. The guard is the one request.guard points to.
std::expected<void, ArchiveError> extract_arj(SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                                              ExtractGuard& guard);

}  // namespace brosk
