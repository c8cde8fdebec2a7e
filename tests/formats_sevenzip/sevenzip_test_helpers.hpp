// Helpers of the 7z tests: sample trees, archives that 7zz makes of them, runs of the 7z branch, and
// the trees it and 7zz extract.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/sevenzip/extract_7z.hpp"
#include "support/test_support.hpp"

namespace brosk::test {

// Files and folders below a root: "name" -> content for files, "name/" -> "" for folders.
using Tree = std::map<std::string, std::string>;
Tree read_tree(const std::filesystem::path& root);

// A small tree with text, machine code, an empty file, an empty folder, nested and non-ASCII names.
void write_sample_tree(const std::filesystem::path& root);

// Runs 7zz with the arguments in `cwd`; the test fails with 7zz's output when it does not exit 0.
void run_7zz(const std::vector<std::string>& args, const std::filesystem::path& cwd);

struct BranchRun {
  SevenZipBranchResult result;
  Tree tree;  // what was written (empty for a test run)
};

struct BranchOptions {
  std::optional<std::string> password = {};
  bool test_run = false;
  std::optional<std::vector<std::string>> selection = {};
  std::uint64_t cancel_after = 0;  // cancel once this many archive bytes were read (0: never)
  std::optional<std::string> unnamed = {};  // the name of entries without one
};

// Runs extract_7z over the archive file into a fresh folder below `work` (or a test run).
BranchRun run_branch(const std::filesystem::path& archive, const std::filesystem::path& work, const BranchOptions& options = {});

// What `7zz x` extracts from the archive (with the password when given).
Tree extract_with_7zz(const std::filesystem::path& archive, const std::filesystem::path& work,
                      const std::optional<std::string>& password = {});

std::string describe(const SevenZipBranchResult& result);


}  // namespace brosk::test
