// Where the file entries of one run land, for drivers that write several entries at once (the ZIP
// worker pool): the output path settled through the run's DirCache, the file created at once when the
// name is free, and the clash key that tells when a later entry lands on the file of an earlier one.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "extract/archive_error.hpp"
#include "extract/dir_cache.hpp"
#include "extract/entry_output.hpp"
#include "platform/file.hpp"

namespace brosk {

// The output of one file entry, between placing and opening it.
struct OutputSlot {
  std::optional<std::filesystem::path> path;  // nothing in a test run
  std::optional<File> created;                // the file, when it could be made at once
};

// One per run, on the thread that walks the entries.
class OutputPlacement {
 public:
  // cache: nothing in a test run.
  explicit OutputPlacement(DirCache* cache) : cache_(cache) {}

  // The slot of a file entry at the safe relative path. Nearly always nothing is at the plain name in
  // its folder yet: the file is then created there at once (exclusively, so nothing else can be there).
  // Otherwise the DirCache settles the name (a free name beside a folder or link, or the earlier file to
  // be replaced) and the file is made by open(). `clashes` is set when an earlier entry of the run lands
  // on the same file: the caller waits until that entry is written before it opens this one, which then
  // replaces it. The key is the resolved path lower-cased, so names that differ only until a free-name
  // rename, or on a case-folding file system, are caught too (in a test run, the safe path's).
  // ArchiveError Io or Cancelled when a folder or the file cannot be made.
  std::expected<OutputSlot, ArchiveError> place(const std::filesystem::path& safe, bool& clashes);

  // The slot's open file with the zone bytes written (a name in use follows create_output_file's rules);
  // nothing in a test run. ArchiveError Io or Cancelled.
  static std::expected<std::optional<EntryFile>, ArchiveError> open(OutputSlot slot,
                                                                    const std::optional<std::vector<std::uint8_t>>& zone);
  // A slot whose file was made ahead of an entry that then failed before its data: the file is removed.
  static void discard(OutputSlot& slot);

 private:
  DirCache* cache_;
  std::unordered_set<std::string> seen_;
};

}  // namespace brosk
