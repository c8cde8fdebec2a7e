// Shared fixtures of the ZIP extraction tests: source trees, archives made by the real tools or built
// byte by byte, and tree comparison.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "extract/extract_request.hpp"
#include "progress/job_progress.hpp"
#include "support/zip_builder.hpp"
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

}  // namespace brosk::test
