// Damaged copies of LZH archives of every method and header level: bytes changed anywhere, cut short
// anywhere. Each run must end with a result, never a crash or a hang, and write nothing outside the
// destination.
#include <gtest/gtest.h>

#include "formats/lzh/extract_lzh.hpp"
#include "formats_lzh/lzh_builder.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

const Branch lzh_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_lzh(input, request, guard, progress); };

TEST(LzhMutation, DamagedArchivesEndCleanly) {
  std::vector<LzhFixtureEntry> entries;
  for (const int level : {0, 1, 2, 3}) {
    LzhFixtureEntry e;
    e.level = level;
    e.name = "f" + std::to_string(level) + ".txt";
    e.data = std::string(3000, static_cast<char>('a' + level));
    entries.push_back(e);
  }
  run_on_mutations(lzh_branch, build_lzh(entries), 31, 150);

  BROSK_REQUIRE_CORPUS();
  const char* samples[] = {
      "lhasa/archives/lha_amiga_122/lh1.lzh",       "lhasa/archives/larc333/lz5.lzs",
      "lhasa/archives/generated/lzs/lzs.lzs",       "lhasa/archives/lha_unix114i/h2_lh5.lzh",
      "lhasa/archives/lha_unix114i/h2_lh6.lzh",     "lhasa/archives/lha_unix114i/h2_lh7.lzh",
      "lhasa/archives/unlha32/lhx_long.lzh",        "lhasa/archives/lha_os2_208/h3_lh5.lzh",
      "lhasa/archives/lha_amiga_122/lh4.lzh",
  };
  std::uint32_t seed = 32;
  for (const char* name : samples) {
    SCOPED_TRACE(name);
    run_on_mutations(lzh_branch, read_file(corpus_dir() / name), seed++, 60);
  }
}

}  // namespace
}  // namespace brosk::test
