// Helpers shared by the test programs: temporary folders, files, generated data and outside tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brosk::test {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  // The same under another folder (for instance a memory file system).
  explicit TempDir(const std::filesystem::path& under);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
// Creates the parent folders as needed and replaces any existing file.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void write_file(const std::filesystem::path& path, std::string_view text);

// Reproducible incompressible bytes for a seed.
std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint64_t seed = 1);
// Reproducible text-like bytes that compress well.
std::vector<std::uint8_t> compressible_bytes(std::size_t size, std::uint64_t seed = 1);
// The bytes of a text, viewed in place.
std::span<const std::uint8_t> bytes_of(std::string_view text);
// Lowercase hexadecimal digits of bytes, two per byte.
std::string hex(std::span<const std::uint8_t> bytes);
// The names of the items directly in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

struct ToolRun {
  int exit_code = -1;  // -1 when the program could not be started; 128 + N when signal N ended it
  std::string output;  // standard output and standard error together
};
// Runs a program found on PATH with an argument vector (no shell), optionally in another folder.
ToolRun run_tool(const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& cwd = {});
// Whether a program is found on PATH.
bool tool_available(const std::string& name);
// BROSK_REQUIRE_TOOLS=1 (CI): a missing tool is a failure rather than a skip.
bool tools_required();

std::filesystem::path source_dir();
// The known-answer vectors kept in the repository (tests/vectors).
std::filesystem::path vectors_dir();

// The archive corpus, which is not part of the repository: $BROSK_CORPUS_DIR when set, else the folder
// "shared/corpus" beside the main checkout (found at configure time). Whether it is there is the caller's
// question: see BROSK_REQUIRE_CORPUS below.
std::filesystem::path corpus_dir();
// A missing corpus is a failure rather than a skip when it was asked for: BROSK_CORPUS_DIR set, or
// BROSK_REQUIRE_CORPUS=1. A clean clone has no corpus and asks for none, so its corpus tests skip.
bool corpus_required();

}  // namespace brosk::test

// Skips the test when a tool is missing, or fails it when tools are required.
// Skips the test, with one line saying where the corpus was expected, when the corpus is missing; fails
// instead when the corpus was asked for (corpus_required).
#define BROSK_REQUIRE_CORPUS()                                                                  \
  do {                                                                                          \
    if (!std::filesystem::is_directory(::brosk::test::corpus_dir())) {                          \
      if (::brosk::test::corpus_required()) FAIL() << "no corpus at " << ::brosk::test::corpus_dir(); \
      GTEST_SKIP() << "corpus tests skipped: no corpus at " << ::brosk::test::corpus_dir()       \
                   << " (set BROSK_CORPUS_DIR to run them)";                                   \
    }                                                                                           \
  } while (0)

#define BROSK_REQUIRE_TOOL(name)                                          \
  do {                                                                    \
    if (!::brosk::test::tool_available(name)) {                           \
      if (::brosk::test::tools_required()) FAIL() << "missing tool " << (name); \
      GTEST_SKIP() << "missing tool " << (name);                          \
    }                                                                     \
  } while (0)
