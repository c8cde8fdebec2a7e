/*
 * Builds a source tree with known bytes and file times, runs an extraction and compares the two
 * trees. The file sizes and the seeds passed for their contents are fixed numbers. Both trees go
 * through the same sorted listing, so names are checked before contents and times. The extraction
 * wrapper owns the password bytes and the fallback progress object until the call returns.
 */
#include "unzip_test_helpers.hpp"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <fmt/format.h>

#include "support/test_support.hpp"
#include "support/unzip_workers.hpp"
#include "volumes/archive_reader.hpp"

namespace brosk::test {
namespace fs = std::filesystem;

namespace {

// The factor 2 keeps each time on an even second: offset 3 gives 1700000006. Call it after the
// file's last write, which would otherwise replace the time.
void set_time(const fs::path& path, int offset_seconds) {
  // 2023-11-14 22:13:20 UTC plus an even offset.
  const auto when = std::chrono::sys_seconds(std::chrono::seconds(1700000000 + 2 * offset_seconds));
  fs::last_write_time(path, fs::file_time_type::clock::from_sys(when));
}


}  // namespace


void make_source_tree(const fs::path& root, bool with_big_files) {
  fs::create_directories(root / "d" / "e");
  fs::create_directories(root / "d" / "empty folder");
  // Counts up before each use, so no two files share a time and a mixed-up time can show.
  int n = 0;
  // Sizes sit on and one byte to either side of 256 KiB (262144), and one byte past 1 MiB.
  for (std::size_t size : {1, 2, 100, 1000, 4096, 65536, 262143, 262144, 262145, 300000, 1048577}) {
    const fs::path p = root / "d" / fmt::format("f{}.txt", size);
    write_file(p, compressible_bytes(size, size));
    set_time(p, ++n);
  }
  for (int i = 0; i < 30; ++i) {
    const fs::path p = root / "d" / "e" / fmt::format("small-{:02}.dat", i);
    // Sizes run from 500 to 28833 bytes, each with its own seed.
    write_file(p, compressible_bytes(static_cast<std::size_t>(500 + 977 * i), 100 + i));
    set_time(p, ++n);
  }
  write_file(root / "d" / "empty.bin", std::vector<std::uint8_t>{});
  set_time(root / "d" / "empty.bin", ++n);
  write_file(root / "d" / "e" / "ünïcødé – ✓.txt", std::string_view("non-ASCII name\n"));
  set_time(root / "d" / "e" / "ünïcødé – ✓.txt", ++n);
  write_file(root / "top.txt", random_bytes(5000, 77));
  set_time(root / "top.txt", ++n);
  if (with_big_files) {
    fs::create_directories(root / "big");
    write_file(root / "big" / "random.bin", random_bytes((17u << 20) + 12345, 4242));
    set_time(root / "big" / "random.bin", ++n);
    write_file(root / "big" / "text.bin", compressible_bytes(20u << 20, 4343));
    set_time(root / "big" / "text.bin", ++n);
  }
}

std::vector<std::string> list_tree(const fs::path& root) {
  std::vector<std::string> out;
  // A missing root lists as empty, so it compares equal to an empty folder.
  if (!fs::exists(root)) return out;
  // Directory iteration has no fixed order, hence the sort below. The trailing slash tells a
  // folder from a file of the same name.
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string> compare_trees(const fs::path& expected, const fs::path& actual) {
  const auto want = list_tree(expected);
  const auto got = list_tree(actual);
  if (want != got) {
    std::string text = "trees differ; expected:";
    for (const auto& w : want) text += " " + w;
    text += "; actual:";
    for (const auto& g : got) text += " " + g;
    return text;
  }
  for (const auto& rel : want) {
    // Folders are compared by name only; their times are not checked.
    if (rel.ends_with("/")) continue;
    if (read_file(expected / rel) != read_file(actual / rel)) return "content differs: " + rel;
    const auto a = fs::last_write_time(expected / rel);
    const auto b = fs::last_write_time(actual / rel);
    // Subtracts the smaller time from the larger, so a difference of exactly 2 seconds either way
    // passes.
    if ((a > b ? a - b : b - a) > std::chrono::seconds(2)) return "time differs: " + rel;
  }
  return std::nullopt;
}

ArchiveResult extract_file(const fs::path& zip, const std::optional<fs::path>& destination,
                           const UnzipOptions& options, const std::optional<std::string>& password,
                           JobProgress* progress, const std::optional<std::vector<std::string>>& selection,
                           const std::optional<std::vector<std::uint8_t>>& zone) {
  auto reader = open_archive_reader(zip);
  EXPECT_TRUE(reader.has_value());
  // EXPECT only records the failure, so the function must still return before the reader is used.
  if (!reader) return std::unexpected(ArchiveError::io(reader.error()));
  ExtractRequest request;
  request.destination = destination;
  request.selection = selection;
  request.zone = zone;
  JobProgress own;
  // Declared outside the if because pw only views these bytes, which must last until the
  // extraction returns.
  std::optional<std::vector<std::uint8_t>> bytes;
  std::optional<std::span<const std::uint8_t>> pw;
  if (password) {
    bytes.emplace(password->begin(), password->end());
    pw = std::span<const std::uint8_t>(*bytes);
  }
  return extract_zip_parallel(std::move(*reader), request, pw, progress ? *progress : own, with_default_workers(options));
}


}  // namespace brosk::test
