// The flat, ordered list of what a new archive will hold, and the walk of folders that builds it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/dir_listing.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

struct InputEntry {
  std::filesystem::path source;          // the item on disk
  std::string name;                      // name in the archive: "/" between levels, none leading/trailing
  std::uint64_t size = 0;                // from the listing; 0 for a folder
  std::optional<std::uint64_t> modified; // last-write time as a file time
  bool is_folder = false;
};

// One level of a folder, sorted by the names' bytes as unsigned values (a prefix first): case-sensitive,
// by code point. The first listing error fails it.
IoResult<std::vector<DirEntry>> read_dir_sorted(const std::filesystem::path& folder);

// Appends everything below the folder, depth first in sorted order, a folder's record before its
// contents; prefix is the folder's own entry name. Symbolic links and special files (FIFOs, sockets,
// devices) are neither recorded nor followed nor opened. Tests the cancel flag once per folder, before
// reading it; the first error (Cancelled included) fails the walk, leaving what was appended. Folders are
// listed on up to eight threads (joined before it returns); the records come as a walk of one folder at
// a time would give them.
IoResult<void> walk_sorted(const std::filesystem::path& folder, const std::string& prefix,
                           std::vector<InputEntry>& list, const JobProgress& progress);

}  // namespace brosk
