// Damaged copies of real archives: every byte changed somewhere, cut short anywhere. The reader must
// end each with a result, never a crash, a hang or a file outside the destination.
#include <gtest/gtest.h>

#include <fmt/format.h>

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
  for (const int method : {0, 1, 4}) {
    const fs::path archive = tmp / fmt::format("m{}.arj", method);
    ASSERT_EQ(run_tool({"arj", "a", "-r", "-y", fmt::format("-m{}", method), archive.string(), "*"}, tmp / "src")
                  .exit_code,
              0);
    run_on_mutations(arj_branch, read_file(archive), 20240601 + method, 150);
  }
}

}  // namespace
}  // namespace brosk::test
