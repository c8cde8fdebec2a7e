// Cabinets the installed `gcab` makes, stored and MSZIP, with long, nested and non-ASCII names,
// extract to what `cabextract` makes of them, times included.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "formats/cab/extract_cab.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

const Branch cab_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_cab(input, request, guard, progress); };

// The parameter chooses between MSZIP (true) and stored (false) cabinets.
class GcabCabinets : public testing::TestWithParam<bool> {};

TEST_P(GcabCabinets, ExtractLikeCabextract) {
  BROSK_REQUIRE_TOOL("gcab");
  BROSK_REQUIRE_TOOL("cabextract");
  const bool mszip = GetParam();
  TempDir tmp;
  // These relative paths serve three times: to write the sources, as gcab's arguments and to look
  // up the results. The contents written below cover the block edges: exact.bin is 65536 bytes,
  // exactly two 32 KiB blocks, noise.bin hardly compresses and ends in a partial third block, and
  // empty.txt has no data.
  const std::vector<std::string> names{
      "text.txt", "noise.bin", "empty.txt", "with space/a file.txt", "deep/er/est.txt",
      "ünïcödé/файл.txt", std::string(200, 'L') + ".txt", "exact.bin"};
  write_file(tmp / "src" / names[0], compressible_bytes(300 * 1024, 1));
  write_file(tmp / "src" / names[1], random_bytes(70 * 1024, 2));
  write_file(tmp / "src" / names[2], std::string_view());
  write_file(tmp / "src" / names[3], compressible_bytes(5000, 3));
  write_file(tmp / "src" / names[4], std::string_view("x"));
  write_file(tmp / "src" / names[5], std::string_view("кирилиця"));
  write_file(tmp / "src" / names[6], std::string_view("long"));
  write_file(tmp / "src" / names[7], random_bytes(64 * 1024, 4));
  std::vector<std::string> argv{"gcab", "-c"};
  if (mszip) argv.push_back("-z");
  argv.push_back((tmp / "t.cab").string());
  argv.insert(argv.end(), names.begin(), names.end());
  // gcab runs inside src so that the relative names resolve there.
  const auto made = run_tool(argv, tmp / "src");
  ASSERT_EQ(made.exit_code, 0) << made.output;

  fs::create_directories(tmp / "peer");
  ASSERT_EQ(run_tool({"cabextract", "-q", "-d", (tmp / "peer").string(), (tmp / "t.cab").string()}).exit_code, 0);
  // Both extractors start from the same cabinet but write to separate directories, so neither can
  // hide a file the other missed.
  const auto result = run_branch(cab_branch, tmp / "t.cab", tmp / "ours");
  ASSERT_TRUE(result) << error_text(result);
  const auto ours = snapshot_tree(tmp / "ours");
  EXPECT_EQ(ours, snapshot_tree(tmp / "peer")) << tree_listing(ours);
  for (const auto& name : names) {
    // Agreement with cabextract alone would not show a file absent from both trees; at() throws
    // for a missing name, and the size is held against the source file.
    EXPECT_EQ(ours.at(name).bytes.size(), fs::file_size(tmp / "src" / name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(StoredAndMszip, GcabCabinets, testing::Bool());

}  // namespace
}  // namespace brosk::test
