// Archives the installed `lha` makes, at header levels 0, 1 and 2 with -lh0-, -lh5-, -lh6- and
// -lh7-, with folders, extract to what `lhasa` makes of them, times included.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "formats/lzh/extract_lzh.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

// Each case packs the same small source tree with `lha`, unpacks the archive once with `lhasa` and
// once with extract_lzh, and requires equal trees. Before comparing, the test reads the first
// header to prove that the archiver used the level and method asked for, as a silent fallback
// would leave the intended case untested.
const Branch lzh_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_lzh(input, request, guard, progress); };

// For example, {1, "o6", "-lh6-"} runs `lha a1o6q` and expects -lh6- in the first header.
struct ToolCase {
  int level;
  const char* method;  // the archiver's option: z stores, o5 to o7 choose -lh5- to -lh7-
  const char* stored_as;
};

class LhaArchives : public testing::TestWithParam<ToolCase> {};

TEST_P(LhaArchives, ExtractLikeLhasa) {
  BROSK_REQUIRE_TOOL("lha");
  BROSK_REQUIRE_TOOL("lhasa");
  const ToolCase c = GetParam();
  TempDir tmp;
  // 300 KiB is well over the 64 KiB window of -lh7-, the largest used here, so the window has to
  // slide for each method. This file is also named first on the command line, so the header
  // checked below is its own, and it must be compressible for the requested method to be kept.
  write_file(tmp / "src" / "text.txt", compressible_bytes(300 * 1024, 1));
  write_file(tmp / "src" / "noise.bin", random_bytes(70 * 1024, 2));
  write_file(tmp / "src" / "empty.txt", std::string_view());
  write_file(tmp / "src" / "dir" / "sub" / "deep.txt", compressible_bytes(9000, 3));
  fs::create_directories(tmp / "src" / "emptydir");
  const fs::path archive = tmp / "t.lzh";
  // The level must come before the method in the archiver's options.
  const auto made = run_tool({"lha", fmt::format("a{}{}q", c.level, c.method), archive.string(), "text.txt",
                              "noise.bin", "empty.txt", "dir", "emptydir"},
                             tmp / "src");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const auto bytes = read_file(archive);
  // Guards the fixed offsets read next: the method at 2 to 6 and the level at 20, which are the
  // same at every header level.
  ASSERT_GT(bytes.size(), 21u);
  EXPECT_EQ(bytes[20], c.level) << "the archiver wrote another header level";
  EXPECT_EQ(std::string(bytes.begin() + 2, bytes.begin() + 7), c.stored_as);

  fs::create_directories(tmp / "peer");
  // A failed peer run would leave an incomplete tree to compare with, so the test stops here.
  ASSERT_EQ(run_tool({"lhasa", "xqw=" + (tmp / "peer").string(), archive.string()}).exit_code, 0);
  const auto result = run_branch(lzh_branch, archive, tmp / "ours");
  ASSERT_TRUE(result) << error_text(result);
  const auto ours = snapshot_tree(tmp / "ours");
  EXPECT_EQ(ours, snapshot_tree(tmp / "peer")) << tree_listing(ours);
  // Equal trees could both lack an item, so the empty folder and the deepest file are also checked
  // by themselves.
  EXPECT_TRUE(ours.at("emptydir").folder);
  EXPECT_EQ(ours.at("dir/sub/deep.txt").bytes.size(), 9000u);
}

// Three levels with four methods make twelve cases; level 3 is covered by the hand-made archives.
INSTANTIATE_TEST_SUITE_P(LevelsAndMethods, LhaArchives,
                         testing::Values(ToolCase{0, "z", "-lh0-"}, ToolCase{0, "o5", "-lh5-"},
                                         ToolCase{0, "o6", "-lh6-"}, ToolCase{0, "o7", "-lh7-"},
                                         ToolCase{1, "z", "-lh0-"}, ToolCase{1, "o5", "-lh5-"},
                                         ToolCase{1, "o6", "-lh6-"}, ToolCase{1, "o7", "-lh7-"},
                                         ToolCase{2, "z", "-lh0-"}, ToolCase{2, "o5", "-lh5-"},
                                         ToolCase{2, "o6", "-lh6-"}, ToolCase{2, "o7", "-lh7-"}));

}  // namespace
}  // namespace brosk::test
