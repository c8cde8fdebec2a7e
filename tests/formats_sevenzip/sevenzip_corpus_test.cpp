// Every 7z archive of the shared corpus: where 7zz extracts it, ours extracts the same; where 7zz lacks
// the coder (zstd, Brotli, LZ4), ours extracts it with every CRC checked; everything else fails with a
// clean message, never a crash or a hang (the sanitizer build runs this too).
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "formats/sevenzip/sevenzip_archive.hpp"
#include "formats_sevenzip/sevenzip_test_helpers.hpp"
#include "platform/file.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string>& passwords() {
  static const std::map<std::string, std::string> known{
      {"7Zip.LZMA.Aes.7z", "testpassword"}, {"7Zip.LZMA2.Aes.7z", "testpassword"}, {"bla.encrypted.7z", "foo"},
      {"encrypted_1.7z", "secret"},         {"encrypted_2.7z", "secret"},          {"encrypted_3.7z", "secret"},
      {"encrypted_4.7z", "secret"},         {"encrypted_5.7z", "secret"},          {"encrypted_6.7z", "secret"},
      {"filename_encryption.7z", "hello"},  {"zstdmt-brotli.7z", "secret"},
  };
  return known;
}

std::vector<fs::path> corpus_archives(const std::string& folder) {
  std::vector<fs::path> out;
  const fs::path root = corpus_dir() / folder;
  if (!fs::is_directory(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && e.path().extension() == ".7z") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool lacks_coder(const std::string& tool_output) { return tool_output.find("Unsupported Method") != std::string::npos; }

// The files 7zz lists (it lists what it cannot decode), as "name" -> "size crc" with the CRC-32 in
// upper-case hex; folders left out.
std::map<std::string, std::string> listed_files(const fs::path& archive, const std::optional<std::string>& pw) {
  const ToolRun run = run_tool({"7zz", "l", "-slt", "-bd", "-p" + pw.value_or(""), archive.string()});
  std::map<std::string, std::string> files;
  std::istringstream in(run.output.substr(std::min(run.output.size(), run.output.find("\n----------\n"))));
  std::string line, path, size, crc, attributes;
  auto flush = [&] {
    if (!path.empty() && attributes.find('D') != 0) files[path] = size + " " + crc;
    path.clear(), size.clear(), crc.clear(), attributes.clear();
  };
  while (std::getline(in, line)) {
    if (line.empty()) flush();
    if (line.starts_with("Path = ")) path = line.substr(7);
    if (line.starts_with("Size = ")) size = line.substr(7);
    if (line.starts_with("CRC = ")) crc = line.substr(6);
    if (line.starts_with("Attributes = ")) attributes = line.substr(13);
  }
  flush();
  return files;
}

// Our tree's files in the same form.
std::map<std::string, std::string> tree_files(const Tree& tree) {
  std::map<std::string, std::string> files;
  for (const auto& [name, content] : tree) {
    if (name.ends_with("/")) continue;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
    files[name] = fmt::format("{} {:08X}", content.size(), crc);
  }
  return files;
}

// One folder of the corpus per test, so that they run side by side.
class SevenZipCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(SevenZipCorpus, ExtractsLike7zzOrFailsCleanly) {
  BROSK_REQUIRE_TOOL("7zz");
  BROSK_REQUIRE_CORPUS();
  const auto archives = corpus_archives(GetParam());
  ASSERT_GT(archives.size(), 10u);
  int equal = 0, beyond_7zz = 0, refused = 0;
  for (const fs::path& archive : archives) {
    SCOPED_TRACE(archive.string());
    const std::string name = archive.filename().string();
    const auto pw = passwords().contains(name) ? std::optional(passwords().at(name)) : std::nullopt;
    TempDir dir;
    // 7zz's test decides; its extraction (which can fail for reasons of the file system, such as an
    // overlong name) is compared with ours where it succeeds. Archives of thousands of entries are
    // tested (decoded and checked) rather than written out.
    const ToolRun tool = run_tool({"7zz", "t", "-bd", "-p" + pw.value_or(""), archive.string()});
    const auto files_at = tool.output.find("Files: ");
    const bool huge = files_at != std::string::npos && std::stoul(tool.output.substr(files_at + 7)) > 2000;
    // An archive of gigabytes (a compression bomb among them) is only opened and listed.
    const auto size_at = tool.output.find("\nSize: ");
    if (tool.exit_code == 0 && size_at != std::string::npos && std::stoull(tool.output.substr(size_at + 7)) > (512u << 20)) {
      auto file = File::open_read(archive);
      ASSERT_TRUE(file);
      auto opened = sevenzip::SevenZipArchive::open(*file, pw.value_or(""));
      ASSERT_TRUE(opened) << opened.error().display();
      EXPECT_FALSE((*opened)->entries().empty());
      ++equal;
      continue;
    }
    const bool extracted = !huge && run_tool({"7zz", "x", "-bd", "-y", "-o" + (dir / "theirs").string(),
                                              "-p" + pw.value_or(""), archive.string()}).exit_code == 0;
    const std::string stem = archive.stem().string();
    const BranchRun ours = run_branch(archive, dir.path(), {.password = pw, .test_run = huge, .unnamed = stem});
    if (tool.exit_code == 0) {
      EXPECT_TRUE(ours.result) << describe(ours.result);
      if (ours.result && extracted) {
        EXPECT_EQ(ours.tree, read_tree(dir / "theirs")) << "differs from 7zz x: " << archive;
      }
      ++equal;
    } else if (lacks_coder(tool.output) && name.find("corrupt") == std::string::npos) {
      // 7zz still lists names, sizes and CRC-32s: our files must be those.
      EXPECT_TRUE(ours.result) << describe(ours.result);
      EXPECT_FALSE(ours.tree.empty());
      const auto listed = listed_files(archive, pw);
      EXPECT_FALSE(listed.empty());
      EXPECT_EQ(tree_files(ours.tree), listed);
      ++beyond_7zz;
    } else {
      EXPECT_FALSE(ours.result) << "7zz refuses it: " << tool.output.substr(0, 400);
      if (!ours.result) {
        const ArchiveError& e = ours.result.error();
        EXPECT_TRUE(e.kind() != ArchiveError::Kind::Message || describe(ours.result).rfind("7z: ", 0) == 0)
            << describe(ours.result);
      }
      ++refused;
    }
  }
  std::fprintf(stderr, "7z corpus %s: %d equal to 7zz, %d beyond 7zz's coders, %d refused\n", GetParam().c_str(), equal,
               beyond_7zz, refused);
}

INSTANTIATE_TEST_SUITE_P(Folders, SevenZipCorpus,
                         ::testing::Values("libarchive", "py7zr", "sharpcompress", "commons-compress"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace brosk::test
