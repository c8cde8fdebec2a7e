// Opening an archive, one file or a numbered volume set, as one buffered seekable stream.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/io.hpp"

namespace brosk {

// What one archive is on disk: a single file, or a numbered volume set (find_volumes) read as one.
struct ArchiveSource {
  // The single file; for a set, its folder joined with the name less its number ("x.zip" for x.zip.001).
  std::filesystem::path archive;
  // A numbered set's volumes 1, 2, … in order; nothing for a single file.
  std::optional<std::vector<std::filesystem::path>> volumes;

  // Volume 1 of a set, else the single file: what kind detection and the Mark of the Web are read from.
  const std::filesystem::path& first_file() const { return volumes ? volumes->front() : archive; }
};

// Without volumes: the file at path. With volumes (the list of a Numbered set, in order): those volumes
// joined into one stream; path is then not opened. Either way behind a 1 MiB read buffer that a seek
// inside the buffered range keeps. The first file that cannot be opened or measured fails the call with
// its error, and nothing stays open. The reader belongs to one thread at a time.
IoResult<std::unique_ptr<SeekReader>> open_archive_reader(
    const std::filesystem::path& path, const std::optional<std::vector<std::filesystem::path>>& volumes = {});

// open_archive_reader for the source's single file or its volumes.
IoResult<std::unique_ptr<SeekReader>> open_archive_reader(const ArchiveSource& source);

}  // namespace brosk
