// Listing one folder without following links.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace brosk {

enum class DirEntryType : std::uint8_t {
  File,
  Directory,
  Symlink,  // never followed
  Special,  // FIFO, socket, device: never opened
};

struct DirEntry {
  std::string name;  // the raw name bytes
  DirEntryType type;
  std::uint64_t size;             // 0 for anything but a file
  std::uint64_t modified_ticks;   // last-write time as a file time
};

// Every entry of the folder except "." and "..", in the order the file system gives, each examined
// without following links. The first error (open, read, or examining an entry) ends the listing.
IoResult<std::vector<DirEntry>> list_directory(const std::filesystem::path& folder);

}  // namespace brosk
