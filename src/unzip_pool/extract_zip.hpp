// Extraction of a ZIP archive that can be read at any position (one file, or a volume set read as one
// stream). The calling thread walks the central directory, settles names and creates the output files in
// entry order; the worker pool decodes the entries. When the archive offers positioned reads the workers
// read each entry's bytes themselves, so every entry (large and encrypted ones too) decodes in parallel;
// otherwise small plain entries are read into memory for the workers and the others are decoded on the
// calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "core/io.hpp"
#include "extract/extract_request.hpp"
#include "progress/job_progress.hpp"
#include "codecs/inflate.hpp"
#include "unzip_pool/unzip_pool.hpp"
#include "zipread/zip_error.hpp"

namespace brosk {

struct UnzipOptions {
  // Worker threads; nothing: one per processor, at most 16. 0 starts none, so that every entry is
  // decoded on the calling thread (as when no thread can be started).
  std::optional<unsigned> workers;
  InflateBackend inflate = default_inflate_backend();
  // Workers read entries through the archive's positioned reads when it offers them; false keeps every
  // read on the calling thread (small plain entries in memory, the others decoded there).
  bool positioned_reads = true;
};

// Extracts every entry (or the selected ones) under request.destination, or checks them all without
// writing in a test run (no destination). The password opens encrypted entries and is ignored for the
// others. Progress: bytes expected is the total uncompressed size (0 when some entry's sizes follow its
// data), bytes done the decoded bytes. Returns only after every worker has ended. Errors: PasswordRequired,
// WrongPassword, Cancelled, Io, Zip (the reader's own), or a Message (overlapping entries, a damaged
// entry, a guard stop, a worker fault). Files already written stay; removing the destination after a
// failure is the caller's business. A partly written file never stays.
ArchiveResult extract_zip_parallel(std::unique_ptr<SeekReader> reader, const ExtractRequest& request,
                                   std::optional<std::span<const std::uint8_t>> password, JobProgress& progress,
                                   const UnzipOptions& options = {});

// The reader's error as an extraction reports it: its I/O error folded (Cancelled recognised), a missing
// password as PasswordRequired, a refused one as WrongPassword, anything else as Zip.
ArchiveError fold_zip_error(ZipError error);

// A failed copy of an entry decoded by the archive reader, on whichever thread: the guard's stop message
// when one is recorded; for data that fail their check, "damaged archive entry: <shown>" behind a WinZip
// AES password check value that passed, WrongPassword for ZipCrypto (a wrong password that passed its
// one check byte); else the I/O error folded.
ArchiveError fold_entry_read_error(const ZipEntry& entry, std::string_view shown, const ExtractGuard& guard,
                                   IoError error);

// "Extraction cancelled: the archive's entries overlap, which is a sign of a zip bomb." in the interface
// language.
std::string overlapping_entries_message();

}  // namespace brosk
