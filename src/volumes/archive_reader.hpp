// Opening an archive, one file or a numbered volume set, as one buffered seekable stream.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/io.hpp"

namespace brosk {

// Without volumes: the file at path. With volumes (the list of a Numbered set, in order): those volumes
// joined into one stream; path is then not opened. Either way behind a 1 MiB read buffer that a seek
// inside the buffered range keeps. The first file that cannot be opened or measured fails the call with
// its error, and nothing stays open. The reader belongs to one thread at a time.
IoResult<std::unique_ptr<SeekReader>> open_archive_reader(
    const std::filesystem::path& path, const std::optional<std::vector<std::filesystem::path>>& volumes = {});

}  // namespace brosk
