// Damaged copies of cabinets (hand-made ones with every folder type, and the corpus's MSZIP and LZX
// ones): bytes changed anywhere, cut short anywhere. Each run must end with a result, never a crash or
// a hang, and write nothing outside the destination.
#include <gtest/gtest.h>

#include "formats/cab/extract_cab.hpp"
#include "formats_cab/cab_builder.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

const Branch cab_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_cab(input, request, guard, progress); };

TEST(CabMutation, DamagedCabinetsEndCleanly) {
  CabFixtureFolder stored{0, {{"a.txt", std::string(40000, 'a')}, {"b\\c.txt", "c"}}};
  CabFixtureFolder mszip{1, {{"m.txt", std::string(70000, 'm') + "tail"}}};
  CabFixtureFolder quantum{2, {{"q.txt", "q"}}};
  run_on_mutations(cab_branch, build_cab({stored, mszip, quantum}), 20210601, 200);
}

TEST(CabMutation, DamagedCorpusCabinetsEndCleanly) {
  BROSK_REQUIRE_CORPUS();
  for (const char* name : {"libarchive/test_read_format_cab_2.cab", "libarchive/test_read_format_cab_lzx_e8.cab",
                           "libmspack/cabextract/test/cabs/mixed.cab"}) {
    SCOPED_TRACE(name);
    run_on_mutations(cab_branch, read_file(corpus_dir() / name), 20210602, 100);
  }
}

}  // namespace
}  // namespace brosk::test
