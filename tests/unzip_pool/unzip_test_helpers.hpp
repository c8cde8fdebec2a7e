// Shared fixtures of the ZIP extraction tests: source trees, archives made by the real tools or built
// byte by byte, and tree comparison.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/progress/job_progress.hpp"
#include "formats/extract_request.hpp"
#include "unzip_pool/extract_zip.hpp"

namespace brosk::test {

// A tree of folders and files: nested folders, an empty folder, an empty file, non-ASCII names, many
// small compressible files, one large compressible file (a worker entry of many blocks) and one large
// random file (over 16 MiB compressed, so decoded on the calling thread). File times are set to even
// seconds, which ZIP keeps.
void make_source_tree(const std::filesystem::path& root, bool with_big_files = true);

// Files and folders of a tree by relative path; every file's content and time (to 2 s) must match.
// Returns a description of the first difference, or nothing.
std::optional<std::string> compare_trees(const std::filesystem::path& expected, const std::filesystem::path& actual);
// Relative paths of everything under root.
std::vector<std::string> list_tree(const std::filesystem::path& root);

// Runs extract_zip_parallel on the archive file.
ArchiveResult extract_file(const std::filesystem::path& zip, const std::optional<std::filesystem::path>& destination,
                           const UnzipOptions& options = {}, const std::optional<std::string>& password = {},
                           JobProgress* progress = nullptr, const std::optional<std::vector<std::string>>& selection = {},
                           const std::optional<std::vector<std::uint8_t>>& zone = {});

// One entry of a ZIP built byte by byte. data is stored as given (already compressed for method != 0).
struct BuiltEntry {
  std::string name;
  std::uint16_t method = 0;
  std::vector<std::uint8_t> data;
  std::uint32_t crc32 = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint16_t flags = 0;
  std::uint16_t dos_time = 0x6000;  // 12:00:00
  std::uint16_t dos_date = 0x58A5;  // 2024-05-05
  // The central record points at the local header and data of this earlier entry instead.
  std::optional<std::size_t> shares_data_of;
};
// A stored entry with the right CRC-32 and size.
BuiltEntry stored_entry(std::string name, std::vector<std::uint8_t> data);
// A raw DEFLATE entry (zlib level 6) with the right CRC-32 and size.
BuiltEntry deflated_entry(std::string name, const std::vector<std::uint8_t>& data);
std::vector<std::uint8_t> build_zip(const std::vector<BuiltEntry>& entries);

std::uint32_t crc_of(const std::vector<std::uint8_t>& data);

}  // namespace brosk::test
