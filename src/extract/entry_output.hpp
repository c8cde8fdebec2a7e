// Turning archive entries into files and folders under the destination: safe names, folders through the
// run's DirCache, output files created exclusively, data counted by the guard before it is written,
// modification times and the Mark of the Web.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "extract/archive_error.hpp"
#include "core/io.hpp"
#include "extract/dir_cache.hpp"
#include "extract/extract_request.hpp"
#include "extract/extract_run.hpp"
#include "platform/file.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

inline constexpr std::size_t entry_copy_block = 256 * 1024;
// A file's bytes are gathered here before each write. Small enough to stay in a core's own cache
// between the read or decode that fills it and the write that empties it: a 1 MiB block made large
// files cost a third more system time (each byte fetched from memory twice).
inline constexpr std::size_t entry_file_buffer = 256 * 1024;

// Creates the output file at path for writing: a plain file already there is replaced (unlinked first,
// never written through, so a hard link elsewhere keeps its content); the new file is created
// exclusively and never through a symbolic link. A plain file made at the name meanwhile (another thread
// writing an entry of the same name) is replaced the same way. AlreadyExists when a link, a folder or
// anything else but a plain file holds the name. Safe for concurrent use.
IoResult<File> create_output_file(const std::filesystem::path& path);

struct EntryFile {
  std::filesystem::path path;
  File file;
};

// For the ZIP drivers: without a cache (a test run) nothing; otherwise the resolved output path and the
// created file, with the zone bytes already written when given. ArchiveError Cancelled or Io on failure.
std::expected<std::optional<EntryFile>, ArchiveError> create_entry_output(
    DirCache* cache, const std::optional<std::vector<std::uint8_t>>& zone, const std::filesystem::path& rel);

// The per-run context of the drivers that write entries one after another on one thread: the request
// and progress it borrows, a DirCache exactly when the request has a destination, one zero-filled
// 256 KiB copy buffer (a test run reads into it) and one 1 MiB file block for every entry. Not safe for
// concurrent use.
class EntryOutput {
 public:
  // Its own DirCache; the guard is the one request.guard points to, if any.
  EntryOutput(const ExtractRequest& request, JobProgress& progress);
  // The run's request (with the run's guard), progress and DirCache, which must outlive the output.
  explicit EntryOutput(ExtractRun& run);
  EntryOutput(const EntryOutput&) = delete;
  EntryOutput& operator=(const EntryOutput&) = delete;

  const ExtractRequest& request() const { return request_; }
  JobProgress& progress() { return progress_; }
  DirCache* dir_cache() { return cache_; }
  std::span<std::uint8_t> buffer() { return buffer_; }
  // The block (entry_file_buffer) each output file is gathered in before it is written, made on first
  // use and reused for every file of the run.
  std::span<std::uint8_t> file_block();

 private:
  const ExtractRequest& request_;
  JobProgress& progress_;
  std::optional<DirCache> own_cache_;
  DirCache* cache_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> block_;
};

// A source whose bytes may lie stored, as they are, in a file the system can copy from (the file data of
// a disc image): write_entry_file then has the system copy them into the output file block by block.
class StoredSource : public Reader {
 public:
  // The size of the block copy_block would move next, at most max: 0 at the end of the data, nothing
  // when the next bytes (and all after them) must come through read().
  virtual std::optional<std::size_t> stored_block(std::size_t max) = 0;
  // Copies the block just announced into out at its position, tested for a cancel and counted as read()
  // is, with read()'s errors (UnexpectedEof when the data end inside it). False, with nothing moved, when
  // the system cannot copy between the two files: those bytes and the rest then come through read().
  virtual IoResult<bool> copy_block(File& out, std::size_t size) = 0;
};

// A folder entry: creates the folder for the entry's safe path through the DirCache. Success without
// doing anything for a name without a safe form, an unselected path and a test run. No time and no Mark
// of the Web for folders. The I/O error of a failed creation.
IoResult<void> create_entry_dir(EntryOutput& output, std::string_view name);

// A file entry: copies source to its end into the file for the entry's safe path, every block counted
// by the request's guard before it is written, then sets the last-write time when modified is given.
// A test run reads and counts the same way and writes nothing. False when the entry was skipped (no safe
// name, or not selected) and source was not read. On any failure after the file was created (a read or
// write error, cancellation, a guard stop) the partial file is deleted before the error is returned.
IoResult<bool> write_entry_file(EntryOutput& output, std::string_view name, std::optional<std::uint64_t> modified,
                                Reader& source);
// The same for stored data: each block is counted by the guard, then copied by the system.
IoResult<bool> write_entry_file(EntryOutput& output, std::string_view name, std::optional<std::uint64_t> modified,
                                StoredSource& source);

}  // namespace brosk
