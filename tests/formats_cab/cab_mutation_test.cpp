// Damaged copies of cabinets (hand-made ones with every folder type, and the corpus's MSZIP and LZX
// ones): bytes changed anywhere, cut short anywhere. Each run must end with a result, never a crash or
// a hang, and write nothing outside the destination.
#include <gtest/gtest.h>

#include <random>

#include "formats/cab/extract_cab.hpp"
#include "formats_cab/cab_builder.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

const Branch cab_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_cab(input, request, guard, progress); };

void mutate_and_run(const std::vector<std::uint8_t>& original, std::mt19937& random, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    auto bytes = original;
    const std::size_t at = random() % bytes.size();
    if (round % 5 == 0) {
      bytes.resize(at);
    } else {
      bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    }
    TempDir out;
    const auto result = run_branch_on(cab_branch, bytes, out / "dest");
    if (!result) {
      EXPECT_FALSE(error_text(result).empty());
    }
    for (const auto& item : fs::directory_iterator(out.path())) EXPECT_EQ(item.path().filename(), "dest");
  }
}

TEST(CabMutation, DamagedCabinetsEndCleanly) {
  std::mt19937 random(20210601);
  CabFixtureFolder stored{0, {{"a.txt", std::string(40000, 'a')}, {"b\\c.txt", "c"}}};
  CabFixtureFolder mszip{1, {{"m.txt", std::string(70000, 'm') + "tail"}}};
  CabFixtureFolder quantum{2, {{"q.txt", "q"}}};
  mutate_and_run(build_cab({stored, mszip, quantum}), random, 200);

  if (!fs::is_directory(corpus_dir())) return;
  for (const char* name : {"libarchive/test_read_format_cab_2.cab", "libarchive/test_read_format_cab_lzx_e8.cab",
                           "libmspack/cabextract/test/cabs/mixed.cab"}) {
    SCOPED_TRACE(name);
    mutate_and_run(read_file(corpus_dir() / name), random, 100);
  }
}

}  // namespace
}  // namespace brosk::test
