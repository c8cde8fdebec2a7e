/*
 * Provides the data and the checks for tests that create archives. One function writes a fixed
 * source tree, another turns a folder into the sorted entry list, and the last hands the finished
 * archive to other programs and compares what they unpack with the source. The random parts use
 * fixed seeds, so the tree comes from the same calls on every run.
 */
#include "creation_fixture.hpp"

#include <gtest/gtest.h>

#include "platform/fs.hpp"
#include "progress/job_progress.hpp"
#include "support/test_support.hpp"

namespace brosk::test {

namespace {

constexpr std::size_t MiB = 1 << 20;

}  // namespace

std::filesystem::path write_creation_tree(const std::filesystem::path& parent) {
  const auto tree = parent / "tree";
  std::filesystem::create_directories(tree / "empty folder");
  write_file(tree / "empty.txt", std::vector<std::uint8_t>{});
  write_file(tree / "exact.txt", compressible_bytes(MiB, 21));
  // 2 MiB of compressible data followed by 1.5 MiB of noise, so how well the data packs changes in
  // the middle of one file.
  auto mixed = compressible_bytes(2 * MiB, 22);
  auto noise = random_bytes(MiB + MiB / 2, 23);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  write_file(tree / "mixed.dat", mixed);
  write_file(tree / "photo.jpg", random_bytes(2 * MiB, 24));
  write_file(tree / "sub" / "nested.txt", "nested\n");
  write_file(tree / "Über straße.txt", "non-ASCII name\n");
  // Sorted after every file (0xD1 is above the other names' first bytes).
  std::filesystem::create_directories(tree / "ї порожня");
  return tree;
}

std::vector<InputEntry> inputs_of_folder(const std::filesystem::path& folder) {
  auto meta = file_metadata(folder);
  EXPECT_TRUE(meta);
  const std::string name = folder.filename().string();
  // The folder itself comes first and the walk appends its contents under the same name. The
  // failures are EXPECTs because ASSERT cannot be used in a function that returns a value; if the
  // metadata is unavailable, the time becomes 0.
  std::vector<InputEntry> inputs{{folder, name, 0, meta ? meta->modified : 0, true}};
  JobProgress progress;
  EXPECT_TRUE(walk_sorted(folder, name, inputs, progress));
  return inputs;
}

void expect_peers_accept(const std::filesystem::path& archive, const std::filesystem::path& source_parent,
                         const std::optional<std::string>& password) {
  for (const char* tool : {"7zz", "unzip", "python3", "bsdtar", "diff"}) {
    if (!tool_available(tool)) {
      // The first absent tool ends the whole check. It counts as a failure only where the tools
      // are required, otherwise the archive goes unchecked.
      if (tools_required()) ADD_FAILURE() << "missing tool " << tool;
      return;
    }
  }
  const std::string path = archive.string();
  auto seven = password ? run_tool({"7zz", "t", "-p" + *password, path}) : run_tool({"7zz", "t", path});
  EXPECT_EQ(seven.exit_code, 0) << "7zz t: " << seven.output;
  if (!password) {
    // Neither Info-ZIP unzip nor Python's zipfile reads AES entries.
    auto unzip = run_tool({"unzip", "-t", path});
    EXPECT_EQ(unzip.exit_code, 0) << "unzip -t: " << unzip.output;
    auto python = run_tool({"python3", "-m", "zipfile", "-t", path});
    EXPECT_EQ(python.exit_code, 0) << "python zipfile -t: " << python.output;
  }
  TempDir out;
  std::vector<std::string> bsdtar{"bsdtar", "-x", "-f", path, "-C", out.path().string()};
  // Goes right after the program name, ahead of the other options.
  if (password) bsdtar.insert(bsdtar.begin() + 1, {"--passphrase", *password});
  auto extracted = run_tool(bsdtar);
  EXPECT_EQ(extracted.exit_code, 0) << "bsdtar -x: " << extracted.output;
  // Compares the parent folder, since the archive holds the tree's own name at its top. The parent
  // must contain nothing else: an archive written there would show up as a difference.
  auto diff = run_tool({"diff", "-r", source_parent.string(), out.path().string()});
  EXPECT_EQ(diff.exit_code, 0) << "diff -r: " << diff.output;
}

}  // namespace brosk::test
