// ISO 9660 images made by xorriso (Joliet with Rock Ridge, Rock Ridge alone, a relocated deep tree, plain
// level 1) extract equal to their source trees; the images of the shared corpus read like bsdtar reads
// them, or fail with a clear error.
#include <gtest/gtest.h>

#include <utime.h>

#include <fstream>
#include <set>

#include "format_test_helpers.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

constexpr DetectedKind iso{ArchiveKind::Iso, StreamKind::None};

// Relies on write_file to make missing folders, since nothing else makes src or docs. The time is
// set after the write, which would otherwise replace it.
void put(const fs::path& path, std::string_view bytes, std::int64_t mtime) {
  write_file(path, bytes);
  const struct utimbuf times{mtime, mtime};
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// Gives "level1/level2/" for 2. The trailing slash lets the caller append a file name directly,
// and a shorter path is a prefix of a longer one.
std::string deep_path(int levels) {
  std::string path;
  for (int i = 1; i <= levels; ++i) path += "level" + std::to_string(i) + "/";
  return path;
}

// Names that Joliet keeps (at most 64 UTF-16 units) and Rock Ridge keeps alike.
void make_common_tree(const fs::path& src) {
  // Every file gets a time of its own, so times swapped between files would show in the
  // comparison.
  put(src / "top.txt", "top\n", 1'600'000'000);
  put(src / "Mixed Case, Spaces.txt", "mixed\n", 1'600'000'100);
  put(src / "\u0444\u0430\u0439\u043b.txt", "ukrainian name\n", 1'600'000'200);
  put(src / "docs" / "empty.bin", "", 1'600'000'300);
  // 3 MiB fill exactly 1536 sectors of 2048 bytes and the 17 extra bytes start another. A reader
  // that wrote whole sectors would give a longer file.
  const auto big = random_bytes(3 * 1024 * 1024 + 17, 7);
  put(src / "docs" / "nested" / "big.bin", std::string(big.begin(), big.end()), 1'600'000'400);
  // Holds no file that would bring it into being, so it appears only if folder records are
  // extracted in their own right.
  fs::create_directories(src / "empty folder");
}

// A source tree and the command that turns it into an image. Both are functions because the paths
// are known only once the row has its temporary folder.
struct Maker {
  const char* label;
  std::function<void(const fs::path&)> tree;
  std::function<std::vector<std::string>(const fs::path& src, const fs::path& image)> argv;
};

TEST(IsoRealImages, XorrisoImagesExtractEqualToTheirSource) {
  BROSK_REQUIRE_TOOL("xorriso");
  const std::vector<Maker> makers = {
      {"joliet and rock ridge", make_common_tree,
       [](const fs::path& src, const fs::path& image) {
         return std::vector<std::string>{"xorriso", "-as", "mkisofs", "-J", "-R", "-o", image.string(), src.string()};
       }},
      {"rock ridge alone, a 158-character name",
       [](const fs::path& src) {
         make_common_tree(src);
         put(src / std::string(158, 'n'), "long\n", 1'600'000'500);
         // 157 characters, the first 150 equal to those of the other long name. Names cut short
         // would fall together, and one file would be lost.
         put(src / (std::string(150, 'n') + "-second"), "second\n", 1'600'000'600);
       },
       [](const fs::path& src, const fs::path& image) {
         return std::vector<std::string>{"xorriso", "-as", "mkisofs", "-R", "-o", image.string(), src.string()};
       }},
      {"rock ridge with the deep tree relocated",
       [](const fs::path& src) {
         make_common_tree(src);
         // ISO 9660 allows eight levels of folders, so both deep files lie beyond the limit. They
         // share their first nine levels and part after that.
         put(src / (deep_path(12) + "deep.txt"), "deep\n", 1'600'000'700);
         put(src / (deep_path(9) + "nine.txt"), "nine\n", 1'600'000'800);
       },
       [](const fs::path& src, const fs::path& image) {
         // Turning deep paths off makes xorriso move the deep folders to rr_moved. The result must
         // equal the source, so they have to be back in place and rr_moved must not appear.
         return std::vector<std::string>{"xorriso", "-compliance", "deep_paths_off", "-rr_reloc_dir", "rr_moved",
                                         "-outdev", image.string(), "-map", src.string(), "/"};
       }},
      {"plain level 1",
       [](const fs::path& src) {
         // Without Joliet or Rock Ridge only the ISO 9660 names remain, so the source uses
         // capitals in 8.3 form. A version suffix or trailing dot in the image must not reach the
         // extracted name.
         put(src / "README.TXT", "readme\n", 1'600'000'000);
         put(src / "NOEXT", "no extension\n", 1'600'000'100);
         put(src / "DATA" / "FILE1.BIN", "one\n", 1'600'000'200);
       },
       [](const fs::path& src, const fs::path& image) {
         return std::vector<std::string>{"xorriso", "-as", "mkisofs", "-o", image.string(), src.string()};
       }},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.label);
    TempDir work;
    m.tree(work / "src");
    const auto made = run_tool(m.argv(work / "src", work / "image.iso"));
    ASSERT_EQ(made.exit_code, 0) << made.output;
    ASSERT_EQ(kind_of_path(work / "image.iso"), iso);
    const auto result = extract_archive(work / "image.iso", iso, work / "out");
    ASSERT_TRUE(result) << failure_text(result);
    // File times are compared too, so they must survive both the making of the image and the
    // extraction.
    EXPECT_EQ(read_tree(work / "out"), read_tree(work / "src"));
  }
}

// Reduces a tree to its files and their bytes, so folders, special items and times do not count in
// the comparison with bsdtar.
std::map<std::string, std::string> plain_files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& [name, item] : read_tree(dir, false))
    if (item.type == 'f') out[name] = item.data;
  return out;
}

TEST(IsoRealImages, CorpusImagesReadLikeBsdtar) {
  BROSK_REQUIRE_CORPUS();
  BROSK_REQUIRE_TOOL("bsdtar");
  // Images where the two differ by design: bsdtar makes device nodes of Rock Ridge devices, which we
  // extract as the empty files the image holds; malformed images both refuse.
  const std::map<std::string, std::string> differ = {
      {"copying-rr.iso", "Rock Ridge device entries"},
  };
  std::size_t compared = 0;
  for (const auto& item : fs::recursive_directory_iterator(corpus_dir())) {
    if (!item.is_regular_file() || kind_of_file(item.path()).archive != ArchiveKind::Iso) continue;
    const std::string name = item.path().filename().string();
    SCOPED_TRACE(name);
    TempDir work;
    const auto result = extract_archive(item.path(), iso, work / "ours");
    // bsdtar's -C changes into a folder that must already exist.
    fs::create_directories(work / "theirs");
    const auto run = run_tool({"bsdtar", "-xf", item.path().string(), "-C", (work / "theirs").string()});
    // Handled before the success check below, because these images are expected to fail.
    if (name.starts_with("malformed")) {
      EXPECT_FALSE(result);
      continue;
    }
    // Comes before the look at bsdtar's exit code, so an image has to extract here even where
    // bsdtar gives up on it.
    ASSERT_TRUE(result) << failure_text(result);
    if (run.exit_code != 0 || differ.count(name)) continue;
    EXPECT_EQ(plain_files(work / "ours"), plain_files(work / "theirs"));
    ++compared;
  }
  // Guards against a loop that skipped nearly everything and so compared nothing.
  EXPECT_GE(compared, 4u);
}

// The corpus's relocated tree (14 levels through a relocation folder): the listing the image's makers
// expect, with the files at depth 8 and 14 at their real places and no relocation folder.
TEST(IsoRealImages, RelocatedDeepTreeGivesTheExpectedListing) {
  BROSK_REQUIRE_CORPUS();
  const fs::path base = corpus_dir() / "libcdio";
  std::set<std::string> expected;
  std::ifstream listing(base / "deep_directory.right");
  std::string line, folder;
  while (std::getline(listing, line)) {
    if (line.starts_with("/") && line.ends_with(":")) {
      // Drops the leading slash and the final colon: "/1/2/:" becomes "1/2/", and the root's "/:"
      // becomes an empty prefix. The slash that stays joins the folder to the names below it.
      folder = line.substr(1, line.size() - 2);
    } else if (line.size() > 2 && line.starts_with("  ") && (line[2] == 'd' || line[2] == '-')) {
      // The name is what follows the last space, which holds as long as no name in the listing
      // contains one.
      const std::string name = line.substr(line.rfind(' ') + 1);
      if (name != "." && name != "..") expected.insert(folder + name + (line[2] == 'd' ? "/" : ""));
    }
  }
  // A listing that cannot be opened or parsed leaves the set empty without any error, so this
  // stops the test before a pointless comparison.
  ASSERT_GT(expected.size(), 15u);
  TempDir work;
  const auto result = extract_archive(base / "data" / "deep-directory.iso", iso, work / "out");
  ASSERT_TRUE(result) << failure_text(result);
  std::set<std::string> got;
  // Folders get the same trailing slash as in the expected set, so a file in place of a folder
  // counts as a difference.
  for (const auto& [name, item] : read_tree(work / "out", false)) got.insert(name + (item.type == 'd' ? "/" : ""));
  EXPECT_EQ(got, expected);
  const std::string eight = "1/2/3/4/5/6/7/8/8.txt";
  const std::string fourteen = "1/2/3/4/5/6/7/8/9/10/11/12/13/14/14.txt";
  // The listing proves names only. Comparing the bytes shows that the relocated entries lead to
  // the right data.
  EXPECT_EQ(read_file(work / "out" / eight), read_file(base / "data" / "deep_directory1_file"));
  EXPECT_EQ(read_file(work / "out" / fourteen), read_file(base / "data" / "deep_directory2_file"));
}

}  // namespace
}  // namespace brosk::test
