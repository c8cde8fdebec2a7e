// Helpers shared by the test programs: temporary folders, files, generated data and outside tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

struct ToolRun {
  int exit_code = -1;  // -1 when the program could not be started or was killed
  std::string output;  // standard output and standard error together
};
// Runs a program found on PATH with an argument vector (no shell), optionally in another folder.
ToolRun run_tool(const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& cwd = {});
// Whether a program is found on PATH.
bool tool_available(const std::string& name);
// BROSK_REQUIRE_TOOLS=1 (CI): a missing tool is a failure rather than a skip.
bool tools_required();

// The project's shared folder (specification-free data: corpus, vectors).
std::filesystem::path shared_dir();
std::filesystem::path source_dir();

}  // namespace brosk::test

// Skips the test when a tool is missing, or fails it when tools are required.
#define BROSK_REQUIRE_TOOL(name)                                          \
  do {                                                                    \
    if (!::brosk::test::tool_available(name)) {                           \
      if (::brosk::test::tools_required()) FAIL() << "missing tool " << (name); \
      GTEST_SKIP() << "missing tool " << (name);                          \
    }                                                                     \
  } while (0)
