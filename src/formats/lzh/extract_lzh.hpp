// The LZH branch of the driver for other formats: our LZH reader over the archive stream, strictly
// forward, folders and files written through the entry output.
#pragma once

#include <expected>

#include "extract/archive_error.hpp"
#include "core/io.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_request.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

// Extracts the folders and files of the LZH archive read through `reader` (the driver's progress
// reader) under request.destination, or decodes and checks them all in a test run; links are passed
// over. Times are taken as UTC. An entry whose method has no decoder fails the run only when it would be
// written. Errors: "LZH: <text>" for header errors (the first header missing: "while parsing LHA
// header: header not found"), an unsupported method ("unsupported compression method in “<name>”") and
// a CRC-16 mismatch ("CRC-16 file checksum mismatch"); Io (Cancelled when cancelled) for an error while
// an entry is decoded or written, an early end of the archive as UnexpectedEof. Output already written
// stays. Runs on the calling thread.
std::expected<void, ArchiveError> extract_lzh(Reader& reader, const ExtractRequest& request, ExtractGuard& guard,
                                              JobProgress& progress);

// An LZH reader's error as the branch reports it: "LZH: " and the error's text.
ArchiveError map_lzh_error(const IoError& error);

}  // namespace brosk
