// The ISO 9660 branch of the driver for other formats: the volume found in the descriptors, the
// directory tree walked depth first from the chosen root, every folder and file handed to the entry
// output, file data streamed from their extents.
#pragma once

#include <expected>

#include "core/io.hpp"
#include "extract/archive_error.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_request.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

// Extracts the image read through `input` (the driver's progress reader, which the walk seeks) under
// request.destination, or reads every file in a test run. Names from Joliet when the image has it, else
// from Rock Ridge or the identifier; a Rock Ridge relocated folder is read at its real place and the
// relocation folder, when it holds nothing else, is not made. Folders at depth 65 are made but not
// read; a directory reached twice is read once. Errors, through map_io_error: "ISO: …" texts for the
// image's damage, the image's own I/O errors (an early end as UnexpectedEof, for the driver's
// truncation text), the output's. Output already written stays. Runs on the calling thread; the guard
// is the one request.guard points to. `direct`, when given, reads the same bytes as `input` at any
// offset: file data are then read through it (tested for a cancel and counted all the same), without
// the copy through the archive reader's buffer.
std::expected<void, ArchiveError> extract_iso(SeekReader& input, const PositionedReader* direct,
                                              const ExtractRequest& request, ExtractGuard& guard,
                                              JobProgress& progress);

}  // namespace brosk
