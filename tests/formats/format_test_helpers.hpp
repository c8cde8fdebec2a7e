// Running extract_by_format on a file as the job does, and reading back the tree it wrote.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "actions/kind_detection.hpp"
#include "formats/extract_by_format.hpp"
#include "platform/file.hpp"
#include "support/test_support.hpp"

namespace brosk::test {

// Extracts `archive` as `kind` under `destination` (nothing: a test run), its name as the archive name.
inline FormatResult extract_archive(const std::filesystem::path& archive, DetectedKind kind,
                                    const std::optional<std::filesystem::path>& destination, JobProgress& progress,
                                    std::optional<std::vector<std::string>> selection = {},
                                    std::optional<std::string> password = {}) {
  auto file = File::open_read(archive);
  EXPECT_TRUE(file) << archive;
  if (!file) return std::unexpected(ArchiveError::io(file.error()));
  const std::uint64_t total = file->length().value_or(0);
  ExtractRequest request;
  request.destination = destination;
  request.selection = std::move(selection);
  return extract_by_format(kind.archive, kind.stream, std::make_unique<File>(std::move(*file)), total,
                           archive.filename().string(), request,
                           password ? std::optional(std::span<const std::uint8_t>(
                                          reinterpret_cast<const std::uint8_t*>(password->data()), password->size()))
                                    : std::nullopt,
                           progress);
}

inline FormatResult extract_archive(const std::filesystem::path& archive, DetectedKind kind,
                                    const std::optional<std::filesystem::path>& destination) {
  JobProgress progress;
  return extract_archive(archive, kind, destination, progress);
}

inline std::string failure_text(const FormatResult& result) {
  return result ? std::string("success") : display_archive_error(result.error());
}

// One item of an extracted tree: 'f' a plain file with its bytes and modification time in seconds,
// 'd' a folder, 'o' anything else (a link, a FIFO, a device).
struct TreeItem {
  char type = 'o';
  std::string data;
  std::int64_t mtime = 0;
  bool operator==(const TreeItem&) const = default;
};

inline void PrintTo(const TreeItem& item, std::ostream* os) {
  *os << item.type << " " << item.data.size() << " bytes, mtime " << item.mtime;
}

// Every item under root by relative path; with_times false leaves the times at 0.
inline std::map<std::string, TreeItem> read_tree(const std::filesystem::path& root, bool with_times = true) {
  std::map<std::string, TreeItem> out;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    const auto status = it->symlink_status();
    TreeItem item;
    if (std::filesystem::is_regular_file(status)) {
      const auto bytes = read_file(it->path());
      item.type = 'f';
      item.data.assign(bytes.begin(), bytes.end());
      struct stat st {};
      if (with_times && ::stat(it->path().c_str(), &st) == 0) item.mtime = st.st_mtime;
    } else if (std::filesystem::is_directory(status)) {
      item.type = 'd';
    }
    out[std::filesystem::relative(it->path(), root).string()] = std::move(item);
  }
  return out;
}

}  // namespace brosk::test
