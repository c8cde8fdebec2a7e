// Damaged copies of real archives: every byte changed somewhere, cut short anywhere. The reader must
// end each with a result, never a crash, a hang or a file outside the destination.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>

#include "formats/arj/extract_arj.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

const Branch arj_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_arj(input, request, progress, guard); };

TEST(ArjMutation, DamagedArchivesEndCleanly) {
  BROSK_REQUIRE_TOOL("arj");
  TempDir tmp;
  write_file(tmp / "src" / "text.txt", compressible_bytes(40000, 7));
  write_file(tmp / "src" / "dir" / "noise.bin", random_bytes(3000, 8));
  std::mt19937 random(20240601);
  for (const int method : {0, 1, 4}) {
    const fs::path archive = tmp / fmt::format("m{}.arj", method);
    ASSERT_EQ(run_tool({"arj", "a", "-r", "-y", fmt::format("-m{}", method), archive.string(), "*"}, tmp / "src")
                  .exit_code,
              0);
    const auto original = read_file(archive);
    for (int round = 0; round < 150; ++round) {
      auto bytes = original;
      // Past the headers most changes land in data, where the decoders see them.
      const std::size_t at = random() % bytes.size();
      if (round % 5 == 0) {
        bytes.resize(at);
      } else {
        bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      }
      TempDir out;
      const auto result = run_branch_on(arj_branch, bytes, out / "dest");
      if (!result) {
        EXPECT_FALSE(error_text(result).empty());
      }
      // Nothing lands outside the destination.
      for (const auto& item : fs::directory_iterator(out.path())) EXPECT_EQ(item.path().filename(), "dest");
    }
  }
}

}  // namespace
}  // namespace brosk::test
