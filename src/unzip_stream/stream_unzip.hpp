// Extraction of a ZIP archive that arrives as a forward-only stream of chunks (the plaintext of a .klna
// container, sent by its decryption thread): entries in stream order from their local headers, small
// ones decoded by the worker pool of ZIP extraction, the others on the calling thread, without ever
// looking at the central directory.
#pragma once

#include <cstdint>
#include <expected>

#include "extract/archive_error.hpp"
#include "extract/extract_request.hpp"
#include "progress/job_progress.hpp"
#include "unzip_pool/extract_zip.hpp"
#include "unzip_stream/stream_input.hpp"

namespace brosk {

// Extracts every entry (or the selected ones) under request.destination, creating it with its parents,
// or decodes and checks them all without writing in a test run (no destination). Only stored and DEFLATE
// entries are accepted, with or without data descriptors; the entries end at the first central-directory
// or end record, after which the rest of the input is read and dropped. packed_size is the archive's
// stored size, against which the guard measures a zip bomb. The cancel flag is tested before each entry;
// the pool's workers add what they write to bytes done.
//
// Returns the guard's count of bytes written (the decoded bytes of every file entry, also in a test
// run). Errors: Io or Cancelled (destination, output files), a Message for damaged structure, an
// encrypted entry or an unsupported method, a damaged entry, a guard stop, or a fault of an extraction
// thread ("extraction thread failed"). Files written before a failure stay; removing them is the
// caller's business. Every worker has ended and the receiving end of the channel is released when it
// returns, so a producer still sending sees BrokenPipe. Runs on the calling thread.
std::expected<std::uint64_t, ArchiveError> stream_unzip(ChunkInput input, const ExtractRequest& request,
                                                        std::uint64_t packed_size, JobProgress& progress,
                                                        const UnzipOptions& options = {});

// "an archive entry is encrypted or uses an unsupported compression method" in the interface language.
std::string unsupported_entry_message();

}  // namespace brosk
