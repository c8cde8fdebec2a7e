// The RAR 1.5 and 2.0 decoders (2.0 with its multimedia audio mode) and the ciphers of RAR 1.5 and 2.0,
// on corpus archives made by the archivers of those versions; expected contents from the corpus notes
// (the source WAV, the SECRET.TXT digest) and unar.
#include <gtest/gtest.h>

#include "rar_test_helpers.hpp"

namespace brosk::test {
namespace {

constexpr const char* secret_digest = "bccf5bf71553a55e27eb6346985bc0a05bece7992190b4abc37fe2cae4c3f9b8";
constexpr const char* wav_digest = "fec87ebeeee9d910987154a55fa0094fb950f2d1795664522934d90fb3f32939";

constexpr CorpusCase good_archives[] = {
    // RAR 1.5 compression, made on DOS (short names) and on Windows.
    {"junrar/audio/BoatModernEnglish-regular-unpack15-win.rar", nullptr, wav_digest},
    {"junrar/audio/BoatModernEnglish-regular-unpack15-dos.rar", nullptr, "7453d72ab7f3988544269d241427cd42f0671e9834fdd5725a352e1c523b405a"},
    // Folders marked by their DOS attribute only.
    {"sharpcompress/Archives/Rar15.rar", nullptr, "29bbf66c74141e3049dba23a30b919f16cdc303e17451e229cc0ec64c9745681"},
    {"junrar/rar15-password-compressed.rar", "password", secret_digest},
    {"junrar/audio/BoatModernEnglish-regular-unpack20.rar", nullptr, wav_digest},
    {"junrar/audio/BoatModernEnglish-audio-text-unpack20.rar", nullptr, wav_digest},  // audio mode
    {"rarfile/rar2-unix-owner.rar", nullptr, "e4ce3af50765615921b482fe6115cf1c3f5f33aa3660ce91f401600d7e59847a"},
    {"sharpcompress/Archives/Rar2.rar", nullptr, "58fa29a9b1971f9f2bf0511adad08301e57411b6302e5f69eca7ebb5e6203d10"},
    {"junrar/rar20-password-compressed.rar", "password", secret_digest},
    {"junrar/rar20-password-stored.rar", "password", secret_digest},  // 2.0 block cipher, padded to 16 bytes
    {"junrar/rar15-password-stored.rar", "password", secret_digest},  // 1.5 stream cipher
    {"rarfile/rar202-comment-psw.rar", "password", "e9514b33e75bc92f7c154830724b5b451c3578da27f856b94a7a073d3e1d0f78"},
};

TEST(RarLegacy, ArchivesExtractToTheirKnownContents) {
  BROSK_REQUIRE_RAR_CORPUS();
  expect_corpus_listings(good_archives, ListingForm::DigestWithSlashes);
}

// These ciphers have no check value: a wrong password shows in the CRC after decoding, or as damage.
TEST(RarLegacy, WrongOrMissingPasswordOfOldCiphers) {
  BROSK_REQUIRE_RAR_CORPUS();
  for (const char* file : {"junrar/rar20-password-compressed.rar", "junrar/rar20-password-stored.rar",
                           "junrar/rar15-password-stored.rar", "junrar/rar15-password-compressed.rar"}) {
    SCOPED_TRACE(file);
    const RarRun wrong = run_rar_file(rar_corpus() / file, std::string("wrong"));
    ASSERT_TRUE(wrong.error);
    EXPECT_TRUE(wrong.error->category() == rar::RarErrorCategory::ChecksumMismatch ||
                wrong.error->category() == rar::RarErrorCategory::WrongPassword)
        << wrong.error->display();
    const RarRun none = run_rar_file(rar_corpus() / file);
    ASSERT_TRUE(none.error);
    EXPECT_EQ(none.error->category(), rar::RarErrorCategory::PasswordRequired);
  }
}

// Crafted streams: a match reaching before the start of the output gives zero bytes and then a CRC
// mismatch; a flag code one past its table is ignored the same way. Either ends the run, never a read
// outside the tables.
TEST(RarLegacy, CraftedStreamsEndInAChecksumMismatch) {
  BROSK_REQUIRE_RAR_CORPUS();
  for (const char* file : {"junrar/abnormal/void-dist-v15.rar", "junrar/abnormal/void-dist-v20.rar",
                           "junrar/abnormal/flagsplace-oob.rar"}) {
    SCOPED_TRACE(file);
    const RarRun run = run_rar_file(rar_corpus() / file);
    ASSERT_FALSE(run.open_error) << run.open_error->display();
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->category(), rar::RarErrorCategory::ChecksumMismatch) << run.error->display();
  }
}

// A volume set of the 2.0 generation, opened at its first part, stops at its first split entry.
TEST(RarLegacy, VolumeSetStopsAtItsFirstSplitEntry) {
  BROSK_REQUIRE_RAR_CORPUS();
  const RarRun run = run_rar_file(rar_corpus() / "sharpcompress/Archives/Rar2.multi.rar");
  ASSERT_FALSE(run.open_error) << run.open_error->display();
  ASSERT_TRUE(run.error);
  EXPECT_NE(run.error->display().find("another volume"), std::string::npos) << run.error->display();
}

}  // namespace
}  // namespace brosk::test
