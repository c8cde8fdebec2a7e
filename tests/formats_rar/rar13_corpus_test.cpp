// The RAR 1.3/1.4 generation ("RE~^") on the corpus archives made by the DOS archiver of version 1.40:
// stored, compressed and solid entries, the 1.3 cipher, the 16-bit entry checksum and volume sets. No
// installed tool reads them; the expected digests are those the corpus notes give for every entry.
#include <gtest/gtest.h>

#include "formats/rar/rar13_archive.hpp"
#include "rar_test_helpers.hpp"

namespace brosk::test {
namespace {

using rar::RarErrorCategory;

constexpr const char* secret_listing =
    "SECRET.TXT 87 5f512316b5a4d27c6563b83299c5dd7061fc0c4ee6969a4483363b836c2d6951\n";
constexpr const char* solid_listing =
    "BIG.TXT 79404 26eea139ab8117eed88aa434760f5d9bc93e7d9f07de774442e2005880eb1a99\n"
    "SECOND.TXT 1720 865961ac8bce35f5d514086c45bcddefa5e4cdcee4a19b8441e605d21e1d211d\n"
    "THIRD.TXT 12 9860a4c20e692b8e23aa233227de5b7cb3fed718fbe6bae4172eccc14514df4e\n";

constexpr CorpusCase good_archives[] = {
    {"junrar/rar14-password-stored.rar", "password", secret_listing},
    {"junrar/rar14-password-compressed.rar", "password", secret_listing},
    // Solid: the second and third entries continue the first one's dictionary and tables.
    {"junrar/rar14-solid.rar", nullptr, solid_listing},
    {"junrar/rar14-solid-password.rar", "password", solid_listing},
    // A main header and nothing else.
    {"junrar/rar14-empty.rar", nullptr, ""},
};

TEST(Rar13Corpus, ArchivesExtractToTheDigestsOfTheCorpusNotes) {
  BROSK_REQUIRE_RAR_CORPUS();
  expect_corpus_listings(good_archives, ListingForm::Text);
}

struct Failure {
  const char* file;
  const char* password;
  RarErrorCategory category;
};

constexpr Failure failing_archives[] = {
    {"junrar/rar14-password-stored.rar", nullptr, RarErrorCategory::PasswordRequired},
    // No check value: a wrong key shows in the checksum after decoding (or as damaged data).
    {"junrar/rar14-password-stored.rar", "wrong", RarErrorCategory::ChecksumMismatch},
    {"junrar/rar14-password-compressed.rar", "wrong", RarErrorCategory::WrongPassword},
    {"junrar/rar14-solid-password.rar", "Password", RarErrorCategory::WrongPassword},
    // Volume sets, opened at their first part, stop at the first entry that continues elsewhere.
    {"junrar/volumes/rar14/r14volst.rar", nullptr, RarErrorCategory::Other},
    {"junrar/volumes/rar14/r14volcm.rar", nullptr, RarErrorCategory::Other},
    {"junrar/volumes/rar14/r14volst.r01", nullptr, RarErrorCategory::Other},
};

TEST(Rar13Corpus, PasswordsAndVolumesFailWithTheirCategory) {
  BROSK_REQUIRE_RAR_CORPUS();
  for (const Failure& f : failing_archives) {
    SCOPED_TRACE(std::string(f.file) + " " + (f.password ? f.password : "(no password)"));
    const RarRun run = run_corpus(f.file, f.password);
    ASSERT_FALSE(run.open_error) << run.open_error->display();
    ASSERT_TRUE(run.error.has_value()) << run.listing;
    // A wrong password may show as either: no check value tells them apart.
    const bool password_category = f.category == RarErrorCategory::WrongPassword ||
                                   f.category == RarErrorCategory::ChecksumMismatch;
    if (password_category && f.password)
      EXPECT_TRUE(run.error->category() == RarErrorCategory::WrongPassword ||
                  run.error->category() == RarErrorCategory::ChecksumMismatch)
          << run.error->display();
    else
      EXPECT_EQ(run.error->category(), f.category) << run.error->display();
  }
}

TEST(Rar13Corpus, VolumeEntriesAreListedAndTheSplitOneNamed) {
  BROSK_REQUIRE_RAR_CORPUS();
  const RarRun run = run_rar_file(rar_corpus() / "junrar/volumes/rar14/r14volcm.rar");
  ASSERT_FALSE(run.open_error);
  ASSERT_TRUE(run.error);
  EXPECT_NE(run.error->display().find("another volume"), std::string::npos) << run.error->display();
  EXPECT_TRUE(run.names.empty());  // the split entry ends the run before it gets a writer
}

// Each byte is added, then the 16-bit sum rotates left by one; computed by hand.
TEST(Rar13Checksum, SumsAndRotates) {
  struct Row {
    std::vector<std::uint8_t> data;
    std::uint16_t start;
    std::uint16_t expected;
  };
  const Row rows[] = {
      {{}, 0, 0x0000},
      {{0x61}, 0, 0x00C2},
      {{0x61, 0x62}, 0, 0x0248},
      {{0x01}, 0x8000, 0x0003},  // the top bit comes round to the bottom
      {{0xFF}, 0xFF02, 0x0002},  // the carry out of 16 bits is lost before the rotation
  };
  for (const Row& r : rows) EXPECT_EQ(rar::rar13_checksum(r.start, r.data), r.expected);
}

}  // namespace
}  // namespace brosk::test
