// The CAB branch of the driver for other formats: the cabinet's entries, collected first from our own
// parse of its tables, then written one by one from the cabinet library's data.
#pragma once

#include <expected>

#include "extract/archive_error.hpp"
#include "core/io.hpp"
#include "progress/job_progress.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_request.hpp"

namespace brosk {

// Extracts every file of the cabinet read through `reader` (the driver's progress reader), in folder
// order, under request.destination, or decodes them all in a test run. Names get "/" for "\"; a file
// whose name has no safe form or that is not selected is never decompressed. Times are the files' DOS
// times taken as local times. Errors: "CAB: <text>" for a cabinet that cannot be opened and for a file
// whose data cannot be had (a Quantum folder, a damaged table or block); Io (Cancelled when cancelled)
// for an error while a file is decoded or written, an early end of the archive as UnexpectedEof. Output
// already written stays. Runs on the calling thread.
std::expected<void, ArchiveError> extract_cab(SeekReader& reader, const ExtractRequest& request, ExtractGuard& guard,
                                              JobProgress& progress);

}  // namespace brosk
