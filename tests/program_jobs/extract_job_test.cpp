// The extraction job on real archives: the job thread, the scripted window's answers and the program's
// own extraction, with the files it leaves beside the archives checked.
#include <gtest/gtest.h>

#include <algorithm>

#include "../program_screens/language_scope.hpp"
#include "archive/pack_archive.hpp"
#include "job_runner.hpp"
#include "support/test_support.hpp"
#include "support/zip_builder.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using test::bytes_of;
using test::names_in;
using Words = std::vector<std::string>;

// Runs one unpack job over the archives and gives its questions the answers in order. A nullopt
// entry means the user entered no password. With an empty list, a question also gets none, but is
// counted as unanswered in the record.
test::JobRecord unpack(std::vector<fs::path> archives, std::vector<std::optional<std::string>> answers = {}) {
  test::JobScript script;
  script.answers = std::move(answers);
  return test::run_job(UnpackRequest{std::move(archives)}, script);
}

// The archive our pack job's library writes for one input, with the given password and method.
fs::path packed(const fs::path& input, std::optional<std::string_view> password, PackEncryption method,
                std::optional<std::uint64_t> volume_size = std::nullopt) {
  PackArchiveRequest request;
  request.inputs = {input};
  request.volume_size = volume_size;
  if (password) request.password = bytes_of(*password);
  request.encryption = method;
  // The same low cost as the default in JobScript, so deriving a key takes little time in a test.
  request.klna_cost = KdfParams{8, 1, 1};
  JobProgress progress;
  auto out = pack_archive(request, progress);
  // error() may be read only when out holds no value, so the message is built conditionally.
  EXPECT_TRUE(out) << (out ? "" : display_action_error(out.error()));
  // EXPECT does not stop the test, so a failed pack hands the caller an empty path.
  return out ? out->archive : fs::path();
}

// English is fixed because the tests compare whole messages, and each test gets a folder of its
// own, so listings show exactly what its jobs left.
class ExtractJob : public ::testing::Test {
 protected:
  test::LanguageScope english_{UiLanguage::En};
  test::TempDir dir_;
};

TEST_F(ExtractJob, OneItemBesideTheArchiveSeveralInAFolderTakenNamesNumberedNothingOverwritten) {
  const auto data = test::compressible_bytes(90000, 4);
  test::write_file(dir_ / "single.zip", test::build_zip({test::deflated_entry("report.txt", data)}));
  // Takes the name that single.zip's entry wants, so that output has to become report (2).txt.
  test::write_file(dir_ / "report.txt", std::string_view("already here"));
  // Two entries make this archive extract into a folder, while single.zip's one entry lands beside
  // its archive. The folder's name loses only the last extension: photos.tar.zip gives photos.tar.
  test::write_file(dir_ / "photos.tar.zip",
                   test::build_zip({test::stored_entry("a.jpg", data), test::deflated_entry("b/c.txt", data)}));
  test::write_file(dir_ / "bad.zip", test::zip_with_damaged_second_entry(data));

  // The damaged archive stands between two good ones, which shows that a failure gives a row and
  // the job goes on.
  const test::JobRecord first = unpack({dir_ / "single.zip", dir_ / "bad.zip", dir_ / "photos.tar.zip"});
  const Words words = test::words(first);
  // Three progress messages, three results and one finish make seven. This has to be an ASSERT,
  // because the indexing below would run past a shorter list.
  ASSERT_EQ(words.size(), 7u) << ::testing::PrintToString(words);
  EXPECT_EQ(words[0], "progress 0/3");
  EXPECT_EQ(words[1], "extracted single.zip -> report (2).txt");
  EXPECT_EQ(words[2], "progress 1/3");
  EXPECT_TRUE(words[3].starts_with("failed bad.zip: ")) << words[3];
  EXPECT_EQ(words[4], "progress 2/3");
  EXPECT_EQ(words[5], "extracted photos.tar.zip -> photos.tar");
  EXPECT_EQ(words[6], "finished");
  const ExtractedResult extracted = std::get<ExtractedResult>(test::results(first)[0]);
  EXPECT_EQ(extracted.archive, dir_ / "single.zip");
  // The size reported is that of the extracted data, 90000 bytes, not that of the archive.
  EXPECT_EQ(extracted.size, data.size());

  EXPECT_EQ(test::read_file(dir_ / "report.txt"), std::vector<std::uint8_t>({'a', 'l', 'r', 'e', 'a', 'd', 'y', ' ', 'h', 'e', 'r', 'e'}));
  EXPECT_EQ(test::read_file(dir_ / "report (2).txt"), data);
  EXPECT_EQ(test::read_file(dir_ / "photos.tar" / "b" / "c.txt"), data);

  // The same archives again: every output takes the next free name; the failure leaves nothing.
  const test::JobRecord second = unpack({dir_ / "photos.tar.zip", dir_ / "single.zip"});
  // With report.txt and report (2).txt both taken, the next free number is 3. The folder
  // photos.tar exists from the first run, so its second copy gets (2).
  EXPECT_EQ(test::words(second), (Words{"progress 0/2", "extracted photos.tar.zip -> photos.tar (2)", "progress 1/2",
                                        "extracted single.zip -> report (3).txt", "finished"}));
  // The full listing also proves absence: neither output from bad.zip nor a temporary name is
  // left.
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"bad.zip", "photos.tar", "photos.tar (2)", "photos.tar.zip",
                                                            "report (2).txt", "report (3).txt", "report.txt",
                                                            "single.zip"}));
}

TEST_F(ExtractJob, AesZipTriedWithoutAPasswordThenWrongThenRight) {
  test::write_file(dir_ / "secret.txt", std::string_view("the secret text\n"));
  const fs::path archive = packed(dir_ / "secret.txt", "right one", PackEncryption::ZipAes);
  // The extracted file needs this name free. If the source stayed, the output would be numbered
  // secret (2).txt.
  fs::remove(dir_ / "secret.txt");
  const test::JobRecord record = unpack({archive}, {std::string("wrong"), std::string("right one")});
  // The first question is not marked wrong, as no password had been given yet; the second is,
  // after the first answer failed. Progress appears once, because retries belong to the same
  // archive.
  EXPECT_EQ(test::words(record), (Words{"progress 0/1", "question open secret.zip", "question open secret.zip wrong",
                                        "extracted secret.zip -> secret.txt", "finished"}));
  std::vector<std::uint8_t> expected;
  for (char c : std::string_view("the secret text\n")) expected.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(test::read_file(dir_ / "secret.txt"), expected);
  // The attempt with the wrong password must clear its temporary output too, not only the one that
  // succeeds.
  EXPECT_TRUE(test::temporary_leftovers(dir_.path()).empty());
}

TEST_F(ExtractJob, ZipCryptoSkippedThenTheNextArchiveStillExtracts) {
  // A missing zip tool normally skips the test. Where tools are required it is a failure, so that
  // such a run cannot pass by skipping.
  if (!test::tool_available("zip")) {
    if (test::tools_required()) FAIL() << "zip is not installed";
    GTEST_SKIP() << "zip is not installed; the ZipCrypto fixture is written with it";
  }
  test::write_file(dir_ / "in" / "a.txt", std::string_view("old-style encryption\n"));
  // Runs inside the input folder, so the entry is stored as plain a.txt with no folder in front.
  const test::ToolRun made = test::run_tool({"zip", "-q", "-P", "12345678", (dir_ / "pw.zip").string(), "a.txt"}, dir_ / "in");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  test::write_file(dir_ / "plain.zip", test::build_zip({test::stored_entry("b.txt", test::random_bytes(300, 5))}));

  // The nullopt answers the question with no password. That archive is reported as skipped and the
  // next one is still extracted.
  const test::JobRecord skipped = unpack({dir_ / "pw.zip", dir_ / "plain.zip"}, {std::nullopt});
  EXPECT_EQ(test::words(skipped), (Words{"progress 0/2", "question open pw.zip", "skipped pw.zip", "progress 1/2",
                                         "extracted plain.zip -> b.txt", "finished"}));
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));

  // The first answer is the right password without its last digit. It must lead to a second
  // question for the same archive, not to a failure row.
  const test::JobRecord opened = unpack({dir_ / "pw.zip"}, {std::string("1234567"), std::string("12345678")});
  EXPECT_EQ(test::words(opened), (Words{"progress 0/1", "question open pw.zip", "question open pw.zip wrong",
                                        "extracted pw.zip -> a.txt", "finished"}));
  EXPECT_EQ(test::read_file(dir_ / "a.txt"), test::read_file(dir_ / "in" / "a.txt"));
  EXPECT_TRUE(test::temporary_leftovers(dir_.path()).empty());
}

TEST_F(ExtractJob, VolumeSetsWholeWithAGapAndCutShort) {
  // Random bytes hardly compress, so about 2,600,000 bytes remain. Two volumes of 1,048,576 hold
  // 2,097,152, which makes a third volume necessary.
  test::write_file(dir_ / "big.bin", test::random_bytes(2'600'000, 6));
  // No password is passed, so the method named here has no effect and the extractions below ask
  // nothing.
  const fs::path first = packed(dir_ / "big.bin", std::nullopt, PackEncryption::ZipAes, 1'048'576);
  ASSERT_EQ(first, dir_ / "big.zip.001");
  ASSERT_TRUE(fs::exists(dir_ / "big.zip.003"));
  const auto source = test::read_file(dir_ / "big.bin");
  fs::remove(dir_ / "big.bin");

  const fs::path whole = dir_ / "whole", gap = dir_ / "gap", cut = dir_ / "cut";
  // Each folder gets the full set first. Then gap loses its middle volume and cut its last, which
  // gives two different failures.
  for (const fs::path& folder : {whole, gap, cut}) {
    fs::create_directory(folder);
    for (const char* volume : {"big.zip.001", "big.zip.002", "big.zip.003"}) fs::copy_file(dir_ / volume, folder / volume);
  }
  fs::remove(gap / "big.zip.002");
  fs::remove(cut / "big.zip.003");

  // All three volumes selected count as one archive.
  const test::JobRecord all = unpack({whole / "big.zip.002", whole / "big.zip.001", whole / "big.zip.003"});
  // The three paths collapse into a count of 1, and the row carries the path listed first, volume
  // 002, although the set begins with 001.
  EXPECT_EQ(test::words(all), (Words{"progress 0/1", "extracted big.zip.002 -> big.bin", "finished"}));
  EXPECT_EQ(test::read_file(whole / "big.bin"), source);

  const test::JobRecord missing = unpack({gap / "big.zip.001"});
  // Volume 003 is there, so the hole at 002 is certain and the message can name it.
  EXPECT_EQ(test::words(missing),
            (Words{"progress 0/1", "failed big.zip.001: volume big.zip.002 of archive “big.zip” is missing", "finished"}));

  const test::JobRecord short_set = unpack({cut / "big.zip.001"});
  const Words words = test::words(short_set);
  ASSERT_EQ(words.size(), 3u) << ::testing::PrintToString(words);
  // Nothing after volume 002 shows that the set was longer, so the message gives the number found
  // and says only that the last ones may be missing.
  EXPECT_TRUE(words[1].starts_with("failed big.zip.001: incomplete archive: volumes found — 2, the last ones may be missing ("))
      << words[1];
  // Two names are the two remaining volumes, so neither failure left any output.
  for (const fs::path& folder : {gap, cut})
    EXPECT_EQ(names_in(folder).size(), 2u) << ::testing::PrintToString(names_in(folder));
}

TEST_F(ExtractJob, KlnaAsksBeforeAnyAttemptEvenForASetWithAGap) {
  // As random data this again needs three volumes: 2,300,000 bytes are more than the 2,097,152
  // that two can hold.
  test::write_file(dir_ / "k.txt", test::random_bytes(2'300'000, 7));
  const fs::path first = packed(dir_ / "k.txt", "pw", PackEncryption::Kalyna, 1'048'576);
  ASSERT_EQ(first, dir_ / "k.klna.001");
  fs::remove(dir_ / "k.klna.002");

  const test::JobRecord skipped = unpack({first}, {std::nullopt});
  // The row says skipped, not failed, because the question comes before the missing volume is
  // noticed.
  EXPECT_EQ(test::words(skipped), (Words{"progress 0/1", "question open k.klna.001", "skipped k.klna.001", "finished"}));

  const test::JobRecord answered = unpack({first}, {std::string("pw")});
  // Once a password is given the gap ends the archive with a failure. No second question follows,
  // since the password was not what went wrong.
  EXPECT_EQ(test::words(answered),
            (Words{"progress 0/1", "question open k.klna.001",
                   "failed k.klna.001: volume k.klna.002 of archive “k.klna” is missing", "finished"}));
}

TEST_F(ExtractJob, CancelDuringAnExtractionGivesNoRowStopsTheJobAndLeavesNothing) {
  // Two entries of 48 MiB each keep the extraction busy long enough for the polling watcher to see
  // the phase and cancel within it.
  const auto data = test::compressible_bytes(48u << 20, 8);
  test::write_file(dir_ / "first.zip", test::build_zip({test::stored_entry("one.txt", test::random_bytes(100, 9))}));
  test::write_file(dir_ / "large.zip",
                   test::build_zip({test::deflated_entry("x.bin", data, 1), test::deflated_entry("y.bin", data, 1)}));
  test::write_file(dir_ / "third.zip", test::build_zip({test::stored_entry("three.txt", test::random_bytes(100, 10))}));

  // The watcher cancels once the first archive's extraction is under way.
  test::JobScript script;
  script.cancel_at_phase = static_cast<std::uint8_t>(Phase::Extracting);
  // The large archive comes first, so the cancel lands in it and the two small ones must never
  // start.
  const test::JobRecord record =
      test::run_job(UnpackRequest{{dir_ / "large.zip", dir_ / "first.zip", dir_ / "third.zip"}}, script);
  // The cancelled archive gets neither an extracted nor a failed row, and progress 1/3 is never
  // sent.
  EXPECT_EQ(test::words(record), (Words{"progress 0/3", "finished cancelled"}));
  // Only the three inputs remain, so the partly written output was removed.
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"first.zip", "large.zip", "third.zip"}));
}

}  // namespace
}  // namespace brosk
