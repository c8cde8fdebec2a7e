// PPMd blocks of RAR 2.9-4.x archives: text compressed with PPMd, the switch between PPMd and LZ inside
// one stream, a solid archive, model sizes from 1 to 64 MiB, and damaged models refused cleanly.
// Expected contents from the corpus notes (the expected payload files, the source WAV) and unar.
#include <gtest/gtest.h>

#include "rar_test_helpers.hpp"

namespace brosk::test {
namespace {

struct Case {
  const char* file;
  const char* listing;
};

constexpr Case good_streams[] = {
    {"libarchive/test_read_format_rar_ppmd_lzss_conversion.rar", "3cb32adf50153facd0df1c4219d07fbbbbeac0fc43f843d39f8abbeaec9eb103"},
    {"libarchive/test_read_format_rar_compress_best.rar", "75c4af08392fc0585ebf48f97adde172a103221b6c86ad5b21e4f4fe8da62048"},
    {"rar-test-files/testfile.rar3.solid.rar", "b7771f3a5233dfc929ff52684afd2ba8177df544960547ba41d2d281ae2a848d"},
    {"junrar/ppm/legit-maxmb63.rar", "e0be150de573fb6af255e3014bce4784c0c87ee3b97ce907a27e247190fd2f36"},
    {"junrar/ppm/preserved-maxmb0.rar", "56cb078bad4c617b1fb62c5447f718bf0e38e6249451ba40900944e4a13e8c85"},
    {"junrar/audio/BoatModernEnglish-audio-text-unpack30.rar", "fec87ebeeee9d910987154a55fa0094fb950f2d1795664522934d90fb3f32939"},
    {"rarfile/unicode.rar", "a419cbbc50caa56122d24d9a9703208b45c54d9dcc8bd368c87dba51d004e2d0"},
};

TEST(RarPpmd, ArchivesExtractToTheirKnownContents) {
  BROSK_REQUIRE_RAR_CORPUS();
  for (const Case& c : good_streams) {
    SCOPED_TRACE(c.file);
    const RarRun run = run_rar_file(rar_corpus() / c.file);
    ASSERT_FALSE(run.open_error) << run.open_error->display();
    ASSERT_FALSE(run.error) << run.error->display();
    std::string listing = run.listing;
    std::replace(listing.begin(), listing.end(), '\\', '/');
    EXPECT_EQ(sha256_hex(listing), c.listing) << listing;
  }
}

TEST(RarPpmd, HostileModelsFailCleanly) {
  BROSK_REQUIRE_RAR_CORPUS();
  for (const char* file : {"junrar/ppm/hostile-ppm-decodechar.rar", "junrar/ppm/hostile-ppm-ps-collect.rar",
                           "junrar/ppm/hostile-ppm-ps-count.rar", "junrar/ppm/hostile-ppm-ps-mask.rar",
                           "libarchive/test_read_format_rar_ppmd_use_after_free.rar",
                           "libarchive/test_read_format_rar_ppmd_use_after_free2.rar",
                           "libarchive/test_read_format_rar_invalid1.rar"}) {
    SCOPED_TRACE(file);
    const RarRun run = run_rar_file(rar_corpus() / file);
    EXPECT_TRUE(run.open_error || run.error);
  }
}

}  // namespace
}  // namespace brosk::test
