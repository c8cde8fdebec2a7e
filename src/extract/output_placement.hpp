// Where the file entries of one run land, for drivers that write several entries at once (the ZIP
// worker pool): the output path settled through the run's DirCache, the file created at once when the
// name is free, and the clash key that tells when a later entry lands on the file of an earlier one.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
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
  std::optional<File> created;                // the file, when it was made at once
};

// One per run, on the thread that walks the entries.
class OutputPlacement {
 public:
  // cache: nothing in a test run. settle: makes every file placed so far exist on disk (the writer waits
  // for the jobs that open them); nothing when every file is opened before the next entry is placed.
  explicit OutputPlacement(DirCache* cache, std::function<ArchiveResult()> settle = {})
      : cache_(cache), settle_(std::move(settle)) {}

  // The slot of a file entry at the safe relative path. Nearly always nothing is at the plain name in
  // its folder yet. In a folder this run made (or a destination that was empty), nothing can be there but
  // what this run put there, so the file is left for open() to make, on whichever thread writes it;
  // elsewhere the file is created at once (exclusively, so nothing else can be there). Otherwise the
  // DirCache settles the name (a free name beside a folder or link, or the earlier file to be replaced)
  // and the file is made by open(). `clashes` is set when an earlier entry of the run lands on the same
  // file: the caller waits until that entry is written before it opens this one, which then replaces it.
  // The key is the resolved path lower-cased, so names that differ only until a free-name rename, or on a
  // case-folding file system, are caught too (in a test run, the safe path's). ArchiveError Io or
  // Cancelled when a folder or the file cannot be made, or the error of settle.
  std::expected<OutputSlot, ArchiveError> place(const std::filesystem::path& safe, bool& clashes);

  // The folder of a folder entry, made as the DirCache makes it. A file placed earlier whose name the
  // folder would take is on disk first, so that the folder goes beside it as it would had the file been
  // written at once.
  std::expected<void, ArchiveError> ensure_folder(const std::filesystem::path& safe);

  // The slot's open file with the zone bytes written (a name in use follows create_output_file's rules);
  // nothing in a test run. Safe on any thread. ArchiveError Io or Cancelled.
  static std::expected<std::optional<EntryFile>, ArchiveError> open(OutputSlot slot,
                                                                    const std::optional<std::vector<std::uint8_t>>& zone);
  // A slot whose file was made ahead of an entry that then failed before its data: the file is removed.
  static void discard(OutputSlot& slot);

 private:
  // The folder of rel made (ensure_dir), after settle when its first new folder lands on a placed file.
  // entry_name: the entry's safe path as text, for the error of a name the system refuses.
  std::expected<std::filesystem::path, ArchiveError> folder_of(const std::filesystem::path& rel,
                                                               std::string_view entry_name);
  // Whether everything in folder comes from this run.
  bool fresh(const std::filesystem::path& folder);

  DirCache* cache_;
  std::function<ArchiveResult()> settle_;
  std::unordered_set<std::string> seen_;
  std::optional<bool> root_was_empty_;  // looked at before this run makes anything in it
};

}  // namespace brosk
