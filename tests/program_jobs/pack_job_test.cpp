/*
 * Runs whole pack requests through the job runner in a temporary folder and checks both the
 * events, flattened to words, and what is left on disk. Each test writes its input and hands
 * run_job a request, with a script of password answers or a cancel point where it needs one. Where
 * an archive is expected, created() pulls its result out of the record so that counts and sizes
 * can be compared with the real files. Archives land beside the input, so the tests that count
 * folder entries rely on the input being the only other thing there.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "../archive/creation_fixture.hpp"
#include "job_runner.hpp"
#include "klna/klna_decrypt_stream.hpp"
#include "support/test_support.hpp"
#include "volumes/archive_reader.hpp"
#include "volumes/volume_set.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// A copy: the results are a list made afresh for each call.
CreatedResult created(const test::JobRecord& record) {
  for (const ItemResult& r : test::results(record))
    if (const auto* c = std::get_if<CreatedResult>(&r)) return *c;
  // ADD_FAILURE records the failure without leaving the function, so the caller goes on with an
  // empty result and its own checks may fail after this one.
  ADD_FAILURE() << "no Created result";
  return {};
}

// This is a view, not a copy, so the characters must outlive the span. A string literal does.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(PackJob, PlainZipOfAFolderBesideItWhichThePeersAccept) {
  test::TempDir dir;
  const fs::path tree = test::write_creation_tree(dir.path());
  const test::JobRecord record = test::run_job(PackRequest{{tree}, false});
  EXPECT_EQ(test::words(record), (Words{"progress 0/1", "created tree.zip", "finished"}));
  const CreatedResult result = created(record);
  EXPECT_EQ(result.archive, dir / "tree.zip");
  EXPECT_EQ(result.files, 6u);
  EXPECT_EQ(result.volumes, 1u);
  EXPECT_FALSE(result.zip_aes);
  EXPECT_EQ(result.output_bytes, fs::file_size(dir / "tree.zip"));
  EXPECT_TRUE(test::temporary_leftovers(dir.path()).empty());

  // Packed again: the name is taken, so the new archive gets the next free one.
  const test::JobRecord again = test::run_job(PackRequest{{tree}, false});
  EXPECT_EQ(test::words(again), (Words{"progress 0/1", "created tree (2).zip", "finished"}));

  // The peers compare what they extract with the folder that holds the tree alone.
  test::TempDir archives;
  fs::rename(dir / "tree.zip", archives / "tree.zip");
  // Both archives have to be out of the folder before the comparison, since either would be an
  // extra file that the extracted copy lacks.
  fs::remove(dir / "tree (2).zip");
  test::expect_peers_accept(archives / "tree.zip", dir.path());
}

TEST(PackJob, EncryptedAsksForTheNewPasswordFirstAndWritesKlna) {
  test::TempDir dir;
  test::write_file(dir / "a.txt", "the text to keep secret\n");
  test::JobScript script;
  // The same literal is used again to decrypt below. Its six Cyrillic letters take 12 bytes in
  // UTF-8, so a password altered on its way through the job would not open the container.
  script.answers = {std::string("пароль")};
  const test::JobRecord record = test::run_job(PackRequest{{dir / "a.txt"}, true}, script);
  EXPECT_EQ(test::words(record), (Words{"question new", "progress 0/1", "created a.klna", "finished"}));
  const CreatedResult result = created(record);
  EXPECT_FALSE(result.zip_aes);
  // Our own reader opens it with the password: a ZIP stream inside.
  auto reader = open_archive_reader(dir / "a.klna", std::nullopt);
  ASSERT_TRUE(reader);
  JobProgress progress;
  VectorWriter plain;
  auto decrypted = decrypt_klna_container(**reader, progress, bytes_of("пароль"), plain);
  ASSERT_TRUE(decrypted) << display_klna_error(decrypted.error());
  // This must be an ASSERT: the next line reads up to begin() + 4, which would run past the end of
  // a shorter buffer.
  ASSERT_GE(plain.bytes().size(), 4u);
  EXPECT_EQ(std::string(plain.bytes().begin(), plain.bytes().begin() + 4), std::string("PK\x03\x04", 4));
}

TEST(PackJob, RefusedNewPasswordEndsAtOnceWithNothingWritten) {
  test::TempDir dir;
  test::write_file(dir / "a.txt", "a");
  test::JobScript script;
  // A nullopt entry is a refusal, not an empty password. The job then ends before its first
  // progress event.
  script.answers = {std::nullopt};
  const test::JobRecord record = test::run_job(PackRequest{{dir / "a.txt"}, true}, script);
  EXPECT_EQ(test::words(record), (Words{"question new", "finished cancelled"}));
  // A default-constructed directory_iterator is the end, so the distance is the number of entries.
  // The one left is a.txt itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(PackJob, FormWithAesVolumesAndItsPresetPassword) {
  test::TempDir dir;
  // 3 * 1048576 + 5000 is 3,150,728 bytes, and random data hardly compresses. Cut into volumes of
  // 1,048,576 bytes, that fills three and leaves a short fourth, hence the 4 volumes expected
  // below.
  test::write_file(dir / "data.bin", test::random_bytes(3 * 1048576 + 5000, 9));
  const PackOptions options{1048576, std::string("parts"), EncryptionMethod::ZipAes};
  // The script is empty and the password goes in as the third argument, so a question here would
  // find no scripted answer.
  const test::JobRecord record =
      test::run_job(FormPackRequest{options, {dir / "data.bin"}, true}, {}, std::string("pw-1"));
  EXPECT_EQ(test::words(record), (Words{"progress 0/1", "created parts.zip.001", "finished"}));  // no question
  const CreatedResult result = created(record);
  EXPECT_TRUE(result.zip_aes);
  EXPECT_EQ(result.volumes, 4u);
  std::uint64_t total = 0;
  for (int i = 1; i <= 4; ++i) total += fs::file_size(dir / fmt::format("parts.zip.{:03}", i));
  EXPECT_EQ(result.output_bytes, total);
  // The external tool is needed only from here on, so the job's own checks have already run by
  // then.
  BROSK_REQUIRE_TOOL("7zz");
  const auto tested = test::run_tool({"7zz", "t", "-ppw-1", (dir / "parts.zip.001").string()});
  EXPECT_EQ(tested.exit_code, 0) << tested.output;
}

TEST(PackJob, FailuresBecomeOneRowAndLeaveNothing) {
  test::TempDir dir;
  test::write_file(dir / "a.txt", "a");
  struct Case {
    JobRequest request;
    Words words;
  };
  // The text before the colon names the input, not the archive to be made: the bad archive name is
  // reported against a.txt. With no input at all there is nothing to name, which gives "failed :
  // ". A failure still ends in a plain "finished", unlike a cancel.
  const Case cases[] = {
      {PackRequest{{dir / "missing.txt"}, false},
       {"progress 0/1", "failed missing.txt: path does not exist: " + (dir / "missing.txt").string(), "finished"}},
      {PackRequest{{}, false}, {"progress 0/1", "failed : nothing to archive", "finished"}},
      {FormPackRequest{PackOptions{std::nullopt, std::string("bad:name"), EncryptionMethod::Kalyna}, {dir / "a.txt"}, false},
       {"progress 0/1", "failed a.txt: the name cannot contain “:”", "finished"}},
  };
  for (const Case& c : cases) {
    const test::JobRecord record = test::run_job(c.request);
    EXPECT_EQ(test::words(record), c.words);
    EXPECT_TRUE(test::temporary_leftovers(dir.path()).empty());
  }
  // The cases share one folder, so a file left by any of them would raise this count above the
  // single a.txt.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(PackJob, CancelInEachPhaseEndsWithoutARowOrLeftovers) {
  test::TempDir dir;
  const fs::path tree = test::write_creation_tree(dir.path());
  // 8 << 20 is 8 MiB, so the six files add 48 MiB and keep the compressing phases busy long enough
  // for a cancel to arrive while they run.
  for (int i = 0; i < 6; ++i) test::write_file(tree / fmt::format("big{}.txt", i), test::compressible_bytes(8 << 20, 30 + i));
  struct Case {
    const char* name;
    bool encrypt;
    test::JobScript script;
  };
  test::JobScript at_start;
  at_start.cancel_at_start = true;
  test::JobScript deriving;
  deriving.answers = {std::string("pw")};
  deriving.cancel_at_phase = static_cast<std::uint8_t>(Phase::DerivingKey);
  deriving.settings.klna_cost = {65536, 2, 1};  // long enough to be caught in the act
  test::JobScript compressing;
  compressing.cancel_at_phase = static_cast<std::uint8_t>(Phase::Compressing);
  test::JobScript encrypting;
  // An encrypting job asks for its password before it starts work, so the question has to be
  // answered for this phase to be reached.
  encrypting.answers = {std::string("pw")};
  encrypting.cancel_at_phase = static_cast<std::uint8_t>(Phase::CompressingAndEncrypting);
  const Case cases[] = {{"preparing", false, at_start},
                        {"deriving the key", true, deriving},
                        {"compressing", false, compressing},
                        {"compressing and encrypting", true, encrypting}};
  for (const Case& c : cases) {
    const test::JobRecord record = test::run_job(PackRequest{{tree}, c.encrypt}, c.script);
    const Words words = test::words(record);
    ASSERT_FALSE(words.empty()) << c.name;
    // Only the last word is compared, because the events before it depend on the phase in which
    // the cancel arrives.
    EXPECT_EQ(words.back(), "finished cancelled") << c.name;
    EXPECT_TRUE(test::results(record).empty()) << c.name;
    EXPECT_TRUE(test::temporary_leftovers(dir.path()).empty()) << c.name;
    // Both names are checked in each case. The cases use the same tree and folder, so an archive
    // left by an earlier one would show up here too.
    EXPECT_FALSE(fs::exists(dir / "tree.zip")) << c.name;
    EXPECT_FALSE(fs::exists(dir / "tree.klna")) << c.name;
  }
}

}  // namespace
}  // namespace brosk
