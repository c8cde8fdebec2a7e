// Shared helpers of the ZIP reader tests: opening archives, decoding entries, and a small builder of
// ZIP files for crafted cases.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.hpp"
#include "support/zip_builder.hpp"
#include "zipread/zip_archive.hpp"

namespace brosk::test {

// An archive opened from a file; the file lives beside the archive that borrows it.
struct OpenedZip {
  std::unique_ptr<File> file;
  std::optional<ZipArchive> archive;
};
ZipResult<OpenedZip> open_zip_file(const std::filesystem::path& path);

// Decodes entry i whole. A read error comes back as a ZipError of kind Io.
ZipResult<std::vector<std::uint8_t>> decode_entry(ZipArchive& archive, std::size_t i,
                                                  std::optional<std::string> password = std::nullopt);
// Reads all of a reader; a read error comes back as a ZipError of kind Io.
ZipResult<std::vector<std::uint8_t>> read_all(Reader& reader);

std::string entry_name(const ZipEntry& entry);
bool is_directory(const ZipEntry& entry);

}  // namespace brosk::test
