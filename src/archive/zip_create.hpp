// The ZIP creation drivers: the compression pipeline's reader and compression threads feed a ZipWriter
// on the caller's thread, which writes every entry in input order, the folder entries and the central
// directory. Every thread started here has ended when a driver returns, whatever the outcome.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <thread>

#include "core/io.hpp"
#include "extract/archive_error.hpp"
#include "inputs/input_walk.hpp"
#include "klna/klna_writer.hpp"
#include "progress/job_progress.hpp"
#include "volumes/zip_output.hpp"
#include "zipwrite/zip_writer.hpp"

namespace brosk {

// More compression threads than this are not started, however many processors there are: memory grows
// with the thread count (four 1 MiB chunks each in flight).
inline constexpr unsigned max_compression_threads = 64;

// Starts a thread running `body`; the system's error when it cannot be created.
using ThreadStarter = std::function<IoResult<std::thread>(std::function<void()> body)>;
IoResult<std::thread> start_thread(std::function<void()> body);

struct ZipStreamSettings {
  unsigned threads = 1;  // compression threads wanted: at least 1, at most max_compression_threads
  // With a password (UTF-8 bytes) every file entry is WinZip AES-256; folder entries never are. The
  // keys are derived on the compression threads.
  std::optional<std::span<const std::uint8_t>> password;
  // One salt per file entry, drawn on the reader thread in input order (so a fixed sequence gives the
  // same archive with any thread count).
  SaltSource salts = random_array<16>;
  ThreadStarter start = start_thread;
};

// The body every driver shares: writes the whole ZIP stream of `inputs` (entries in list order, each
// folder entry at its input's position) into `sink`. Starts the reader thread "brosk-read" (its failure
// to start is Io with the system's error) and the compression threads "brosk-deflate-<n>" (those that
// cannot start are left out; none at all is the Message "could not start compression threads"). Tests
// the cancel flag between chunks (Cancelled). A reader, compression or writer error is returned after
// every earlier chunk was written: Cancelled when it is the cancellation, else Io or Message. Aborts and
// joins every thread before it returns. The sink holds a partial stream after a failure.
std::expected<void, ArchiveError> write_zip_stream(std::span<const InputEntry> inputs, Writer& sink,
                                                   JobProgress& progress, const ZipStreamSettings& settings);

// Writes the archive into `output` with `threads` compression threads and, with a password, AES-256
// entries. Returns the output unflushed for the caller to finish; on failure it is closed as it stands
// (buffer flushed as far as it goes, nothing deleted) before the error returns.
std::expected<ZipOutput, ArchiveError> create_zip_parallel(std::span<const InputEntry> inputs, ZipOutput output,
                                                           JobProgress& progress, unsigned threads,
                                                           std::optional<std::span<const std::uint8_t>> password);
// create_zip_parallel with a password and one compression thread per processor.
std::expected<ZipOutput, ArchiveError> create_zip_aes(std::span<const InputEntry> inputs, ZipOutput output,
                                                      JobProgress& progress, std::span<const std::uint8_t> password);

// The same ZIP stream, without a password and with one compression thread per processor, as the
// plaintext of a .klna container. Returns the writer for finish_klna_writer; on failure it is dropped
// (the container abandoned, its output closed as it stands) before the error returns.
std::expected<KlnaWriter, ArchiveError> create_zip_into_klna(std::span<const InputEntry> inputs, KlnaWriter writer,
                                                             JobProgress& progress);

}  // namespace brosk
