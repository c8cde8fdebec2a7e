// RAR 5.0 archives of the shared corpus. Each listing digest is the SHA-256 of "name size sha256" lines
// (folders as "name/ DIR"), checked once against what unar and bsdtar extract (links aside: we write
// plain files) and against the contents the corpus notes give; the error cases pin their category.
#include <gtest/gtest.h>

#include "rar_test_helpers.hpp"

namespace brosk::test {
namespace {

using rar::RarErrorCategory;

// Checks the RAR 5 reader against two tables of corpus archives, one that must extract to known
// listings and one that must fail in a known way. The good archives go through
// expect_corpus_listings as digests. The failing ones go through run_corpus, whose RarRun keeps an
// error from opening apart from one met during extraction, and each row says which of the two to
// look at. Two more tests call run_rar_file for what a category cannot show: which entries came
// out before the failure, what the message says and how long the refusal took.
constexpr CorpusCase good_archives[] = {
    {"libarchive/test_read_format_rar5_stored.rar", nullptr, "ba745834b2a6d8a0bbdcc71cb5cbb97c1ee9824ca8203dffb33506cae6642b30"},
    {"libarchive/test_read_format_rar5_compressed.rar", nullptr, "681358ddf83743c086fd73d941cb5ca0938224a4348296875d98df1964a50c91"},
    {"libarchive/test_read_format_rar5_multiple_files_solid.rar", nullptr, "f5551c3413ebf5f7fbbf6d75bbe044e7bfb1ecb0ad63f9841993207e6367a98d"},
    {"libarchive/test_read_format_rar5_arm.rar", nullptr, "42fa0c5ac4e2d50cd0b8402e57f3bf985a857c328131f2cbfde17414164152ec"},
    {"libarchive/test_read_format_rar5_blake2.rar", nullptr, "b68f5077aa51bb120f50fd6f29f5c490f78271286a9ff3dad5c7dba12eb01eb3"},
    {"libarchive/test_read_format_rar5_unicode.rar", nullptr, "33bff66cb1bb8f503da44a7ba589757e52722159e43d07f02d3d58aed4802f1d"},
    {"libarchive/test_read_format_rar5_symlink.rar", nullptr, "11340fe24086fb1c0ae1e338bf1d3780d572249ff5b08c6d779cd8fdbf14955c"},
    {"libarchive/test_read_format_rar5_hardlink.rar", nullptr, "44a8d0d7cca7ab46a0b8b32309f847272c2c0bbfbadea89f96fc805011aadab6"},
    {"libarchive/test_read_format_rar5_sfx.exe", nullptr, "47be91eced8d7f8eb847c4f3a359ddb8fa85afc9cc59182ded7b4426c659b709"},
    {"libarchive/test_read_format_rar5_stored_manyfiles.rar", nullptr, "edd6e6d80d27d4f4db3a24ed5b2a44650816ad55000ef01f01ce5a633dd58491"},
    {"libarchive/test_read_format_rar5_win32.rar", nullptr, "7d51e2177a99a1f33cee168b770de16314e9290dfb44cae37909bbfe879505a0"},
    {"libarchive/test_read_format_rar5_encrypted_filenames.rar", "password", "255036f7c4123666991d4953acc5ecce5c9448c868842261f5a60ff32844a8d1"},
    {"libarchive/test_read_format_rar5_solid_encrypted.rar", "password", "255036f7c4123666991d4953acc5ecce5c9448c868842261f5a60ff32844a8d1"},
    {"junrar/rar5filters/rar5-delta.rar", nullptr, "0420cc30118851a1eef48d1295beba04a0a092ac6249d64fe65df362c00fafa4"},
    {"junrar/rar5filters/rar5-e8.rar", nullptr, "9b579de15d1a61730ebdd643f0137ffaaefc2ef8fe9b513fae5871c7cb318037"},
    {"junrar/rar5filters/rar5-e8e9.rar", nullptr, "6c0513495e50040a0c99f2e522576c396f5331231b49cea568bd47bf17e3ec7a"},
    // 300 KB through a 128 KB dictionary: the window wraps.
    {"junrar/rar5unpack/m3-plain-128k.rar", nullptr, "a35af89c23fcaa7fa6e352b0571dd34d13610aae9d075f5f51d7ca77e638c866"},
    {"junrar/rar5unpack/m3-enc-hp.rar", "junrar", "a35af89c23fcaa7fa6e352b0571dd34d13610aae9d075f5f51d7ca77e638c866"},
    {"junrar/rar5unpack/m5-solid-128k.rar", nullptr, "e7ece690a5b3bcb7d6197eab08f09fe01f854f888f226b4211bd9a9ca43dc397"},
    {"junrar/rar5unpack/m3-plain-32m.rar", nullptr, "d5491961e2f3d81b95ea6a0ea365827a2b5c5384164a3415a82039ab80970c49"},
    // Hard links and file copies carry their target's content, symbolic links their target's name.
    {"junrar/links/rar5-links.rar", nullptr, "a5a0099c1b8b45a9ecfb204c2a7efcbcfef3acdf2c995fe5d29ce433398a2542"},
    {"junrar/blake2/rar5-htb-mac.rar", "junrar", "b1c0292ba3029ad21f9aa04ceb0b4d78fb2cb8617247a2689c6da3902eceab2e"},
    {"junrar/password/rar5-nonascii-password.rar", "пароль密码ü", "cf85a6a6d6c6e7f2633b733c98a434013a2fd4d1ba1400dfb629d9514c141aec"},
    {"rarfile/rar5-subdirs.rar", nullptr, "925f4ce625b37fc092647ca69d7af999c2d2d2e4fe9a89046e36b86c6ab79e36"},
    {"rarfile/rar5-hlink.rar", nullptr, "8d260c22572684a646c8633fc0f956f9acda1f605870547bf1b4b1d1c79e4911"},
    {"rarfile/rar5-psw.rar", "password", "4b6bb2f83949b010427484ec72e37f4bb047756dffca4ce7db396ee2e52c8004"},
    {"rarfile/rar5-hpsw.rar", "password", "4b6bb2f83949b010427484ec72e37f4bb047756dffca4ce7db396ee2e52c8004"},
    {"rarfile/rar5-psw-blake.rar", "password", "4b6bb2f83949b010427484ec72e37f4bb047756dffca4ce7db396ee2e52c8004"},
    {"sharpcompress/Archives/Rar5.solid.rar", nullptr, "a257d3a29e41a28ce8abf53ee1e2c8acce434a21288df4c847cbfcd520236a49"},
    {"sharpcompress/Archives/Rar5.encrypted_filesAndHeader.rar", "test", "4db2f30fd7dc7b66e170dfb5bc7efb6355fd0ec67d87c11098a199a08f5565a7"},
    {"sharpcompress/Archives/Rar5.encrypted_filesOnly.rar", "test", "4db2f30fd7dc7b66e170dfb5bc7efb6355fd0ec67d87c11098a199a08f5565a7"},
    {"rar-test-files/testfile.rar5.wingui.sfx.exe", nullptr, "1a09f5c8eb789e9d65e68c409a3fcd7ac06afca238dd4890654e857e767ee381"},
};

// A digest covers names, sizes and contents but not how the archive stores them, so archives of
// the same files share one. rar5-psw, rar5-hpsw and rar5-psw-blake all expect 4b6d99..., and
// m3-enc-hp must match the unencrypted m3-plain-128k. When a row is added for the same files in
// another form, its digest should equal the existing one.
TEST(Rar5Corpus, ArchivesExtractToTheirKnownContents) {
  BROSK_REQUIRE_RAR_CORPUS();
  expect_corpus_listings(good_archives, ListingForm::Digest);
}

// One expected failure. The same archive may appear in several rows with different passwords,
// because the password alone can change the outcome: rar5-psw gives PasswordRequired without one
// and WrongPassword with "wrong".
struct Failure {
  const char* file;
  // Null means that no password is given, which is not the same as an empty one.
  const char* password;
  // True if opening itself must fail, false if the archive must open and the error come while its
  // entries are extracted. rar5-hpsw without a password fails at opening, while rar5-psw opens and
  // fails only in the run.
  bool at_open;
  RarErrorCategory category;
};

// Other covers unrelated faults, from split entries to bad tables, so those rows pin the stage and
// the category but not the reason. Where the reason matters, a test of its own below looks at the
// message.
constexpr Failure failing_archives[] = {
    {"rarfile/rar5-hpsw.rar", nullptr, true, RarErrorCategory::PasswordRequired},
    {"rarfile/rar5-hpsw.rar", "wrong", true, RarErrorCategory::WrongPassword},
    {"rarfile/rar5-psw.rar", nullptr, false, RarErrorCategory::PasswordRequired},
    {"rarfile/rar5-psw.rar", "wrong", false, RarErrorCategory::WrongPassword},
    // d.txt uses another password.
    {"libarchive/test_read_format_rar5_encrypted.rar", "password", false, RarErrorCategory::WrongPassword},
    // A 4.56 GB entry with a 6 GB dictionary in 183 KB: refused before anything is allocated.
    {"junrar/rar7/rar7-md6g.rar", nullptr, false, RarErrorCategory::Other},
    // Volume sets stop at their first split entry.
    {"rarfile/rar5-vols.part1.rar", nullptr, false, RarErrorCategory::Other},
    {"libarchive/test_read_format_rar5_multiarchive.part01.rar", nullptr, false, RarErrorCategory::Other},
    // Crafted faults.
    {"libarchive/test_read_format_rar5_blake2sp_hash_too_short.rar", nullptr, true, RarErrorCategory::Other},
    {"libarchive/test_read_format_rar5_htime_ctime_truncated.rar", nullptr, true, RarErrorCategory::Other},
    {"libarchive/test_read_format_rar5_bad_tables.rar", nullptr, false, RarErrorCategory::Other},
    {"libarchive/test_read_format_rar5_loop_bug.rar", nullptr, false, RarErrorCategory::Other},
};

TEST(Rar5Corpus, FailuresHaveTheirCategory) {
  BROSK_REQUIRE_RAR_CORPUS();
  for (const Failure& f : failing_archives) {
    // The null check is needed because a null pointer must not be added to a std::string. The
    // trace names the archive and password of the row in any failure message.
    SCOPED_TRACE(std::string(f.file) + " " + (f.password ? f.password : "(no password)"));
    const RarRun run = run_corpus(f.file, f.password);
    // Only the error of the expected stage is read. A row that fails at the other stage finds no
    // value here and stops at the next line.
    const auto& error = f.at_open ? run.open_error : run.error;
    // An assertion rather than an expectation, since the lines below dereference the error. When
    // it fails it leaves the whole test, so later rows are not tried.
    ASSERT_TRUE(error.has_value());
    // The match is exact: a wrong password must be reported as WrongPassword, and a
    // ChecksumMismatch in its place fails the row.
    EXPECT_EQ(error->category(), f.category) << error->display();
    // A row for the extraction stage must also have opened cleanly, so an error at both stages
    // does not pass.
    if (!f.at_open) {
      EXPECT_FALSE(run.open_error);
    }
  }
}

TEST(Rar5Corpus, SplitEntryEndsTheRunAfterTheEntriesBeforeIt) {
  BROSK_REQUIRE_RAR_CORPUS();
  const RarRun run = run_rar_file(rar_corpus() / "junrar/volumes/rar5-part/vols.part1.rar");
  ASSERT_TRUE(run.error);
  // The category would be Other for many faults, so the text is what shows that the run ended at
  // the split entry and not at damaged data.
  EXPECT_NE(run.error->display().find("another volume"), std::string::npos);
  // Entries finished before the failure stay in names even though the run as a whole reports an
  // error.
  EXPECT_EQ(run.names.size(), 1u);  // note.txt decoded and checked; spanned.bin never reaches the sink
}

TEST(Rar5Corpus, HugeDictionaryIsRefusedQuickly) {
  BROSK_REQUIRE_RAR_CORPUS();
  // Taken before the file is opened, so the limit covers opening and listing as well as the
  // refusal. A steady clock keeps changes of the system time out of the measurement.
  const auto start = std::chrono::steady_clock::now();
  const RarRun run = run_rar_file(rar_corpus() / "junrar/rar7/rar7-md6g.rar");
  ASSERT_TRUE(run.error);
  // The table above accepts any Other error for this archive. Here the message must name the
  // dictionary, so that a quick failure for another reason does not count as the refusal.
  EXPECT_NE(run.error->display().find("dictionary"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace brosk::test
