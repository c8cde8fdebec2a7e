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
std::uint32_t crc32_of(const std::vector<std::uint8_t>& data);

// One entry for build_zip: the bytes are stored as given (already compressed or encrypted).
struct RawEntry {
  std::string name;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t uncompressed_size = 0;
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> central_extra;
  std::vector<std::uint8_t> local_extra;
};
// A plain ZIP file (no ZIP64) of the entries, with an optional archive comment.
std::vector<std::uint8_t> build_zip(const std::vector<RawEntry>& entries, const std::string& comment = {});
// An entry that stores data uncompressed with its real CRC.
RawEntry stored_entry(std::string name, std::vector<std::uint8_t> data);

void put16(std::vector<std::uint8_t>& out, std::uint16_t v);
void put32(std::vector<std::uint8_t>& out, std::uint32_t v);
void put64(std::vector<std::uint8_t>& out, std::uint64_t v);

}  // namespace brosk::test
