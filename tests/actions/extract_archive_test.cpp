// The job-level extraction: a temporary folder beside the archive, the result moved out under a free
// name (one item by itself, several in a folder named after the archive), nothing left on a failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "actions/extract_archive.hpp"
#include "platform/zone_identifier.hpp"
#include "support/test_support.hpp"
#include "support/unzip_workers.hpp"
#include "support/zip_builder.hpp"

namespace brosk {
namespace {
namespace fs = std::filesystem;
using test::bytes_of;
using test::names_in;

// Both passes extract the same archive. The first result occupies "photos", so the second must
// choose "photos (2)" instead of merging into the existing folder.
TEST(ExtractArchive, SeveralItemsLandInAFolderNamedAfterTheArchiveUnderAFreeName) {
  test::TempDir dir;
  const auto data = test::compressible_bytes(70000, 1);
  test::write_file(dir / "photos.zip",
                   test::build_zip({test::deflated_entry("a.txt", data), test::stored_entry("b/c.txt", data)}));
  for (const char* expected : {"photos", "photos (2)"}) {
    JobProgress progress;
    auto out = extract_archive(dir / "photos.zip", std::nullopt, progress, test::default_tuning());
    ASSERT_TRUE(out) << display_action_error(out.error());
    EXPECT_EQ(out->destination, dir / expected);
    // The size counts unpacked bytes of both entries, 2 × 70000 = 140000, although one of them is
    // stored deflated.
    EXPECT_EQ(out->size, 2 * data.size());
    EXPECT_EQ(progress.phase_value(), static_cast<std::uint8_t>(Phase::Extracting));
    EXPECT_EQ(test::read_file(dir / expected / "b" / "c.txt"), data);
  }
  // The full listing is compared, so a temporary folder left beside the archive would fail here as
  // well.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"photos", "photos (2)", "photos.zip"}));
}

TEST(ExtractArchive, OneItemIsMovedOutByItselfAndCarriesTheMarkOfTheWeb) {
  test::TempDir dir;
  const auto data = test::random_bytes(5000, 2);
  test::write_file(dir / "single.zip", test::build_zip({test::stored_entry("report.pdf", data)}));
  // Takes the name the entry wants. The free name must then put its number before the extension,
  // "report (2).pdf", and leave this file alone.
  test::write_file(dir / "report.pdf", std::string_view("already here"));
  const std::string zone_text = "[ZoneTransfer]\r\nZoneId=3\r\n";
  const std::vector<std::uint8_t> zone(zone_text.begin(), zone_text.end());
  write_zone_identifier(dir / "single.zip", zone);
  // Whether the mark can be stored depends on the file system, so it is read back from the archive
  // first. Without it there is nothing to carry over, and the last check is skipped.
  const bool marks = read_zone_identifier(dir / "single.zip").has_value();

  JobProgress progress;
  auto out = extract_archive(dir / "single.zip", std::nullopt, progress, test::default_tuning());
  ASSERT_TRUE(out) << display_action_error(out.error());
  EXPECT_EQ(out->destination, dir / "report (2).pdf");
  EXPECT_EQ(test::read_file(dir / "report (2).pdf"), data);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"report (2).pdf", "report.pdf", "single.zip"}));
  if (marks) {
    EXPECT_EQ(read_zone_identifier(dir / "report (2).pdf"), zone);
  }
}

TEST(ExtractArchive, FailuresAndTestRunsLeaveNothingBesideTheArchive) {
  test::TempDir dir;
  const auto data = test::compressible_bytes(50000, 3);
  test::write_file(dir / "bad.zip", test::zip_with_damaged_second_entry(data));
  test::write_file(dir / "empty.zip", test::build_zip({}));
  test::write_file(dir / "notes.txt", std::string_view("not an archive"));
  test::write_file(dir / "x.7z", std::vector<std::uint8_t>{0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 0, 4, 1, 2, 3, 4});
  test::write_file(dir / "box.klna", std::string_view("KLNA and some bytes"));
  // A folder with an archive's name must be refused with the same message as a path that does not
  // exist.
  fs::create_directory(dir / "folder.zip");
  // Taken before gap.zip.002 is written, which is why the loop removes that name from each later
  // listing before comparing.
  const auto before = names_in(dir.path());
  struct Case {
    const char* archive;
    ActionError::Kind kind;
    // A part of the expected message, searched for with find. It is a std::string because two of
    // the cases build it from the temporary folder's path.
    std::string says;
  };
  const Case cases[] = {
      {"bad.zip", ActionError::Kind::Archive, "damaged archive entry: z.txt"},
      {"empty.zip", ActionError::Kind::Message, "the archive is empty"},
      {"notes.txt", ActionError::Kind::Message, "unknown archive format (supported: ZIP, .klna, 7z, RAR"},
      // A damaged 7z archive fails in its own branch; its temporary folder goes too.
      {"x.7z", ActionError::Kind::Archive, "7z: "},
      {"box.klna", ActionError::Kind::PasswordRequired, "password required"},
      {"missing.zip", ActionError::Kind::Message, "file does not exist: " + (dir / "missing.zip").string()},
      {"folder.zip", ActionError::Kind::Message, "file does not exist: " + (dir / "folder.zip").string()},
      {"gap.zip.002", ActionError::Kind::Message, "volume gap.zip.001 of archive “gap.zip” is missing"},
  };
  // Volume 2 is written without volume 1, so the error has to name gap.zip.001. The content plays
  // no part in that message.
  test::write_file(dir / "gap.zip.002", data);
  for (const Case& c : cases) {
    for (bool test_run : {false, true}) {
      // An empty archive tests fine: only its extraction has nothing to show.
      if (test_run && c.says == "the archive is empty") continue;
      JobProgress progress;
      // The two calls return different value types, a byte count and a description of the output,
      // so just the error is kept and the checks below serve both.
      std::optional<ActionError> error;
      if (test_run) {
        auto tested = test_archive(dir / c.archive, std::nullopt, progress, test::default_tuning());
        if (!tested) error = tested.error();
      } else {
        auto out = extract_archive(dir / c.archive, std::nullopt, progress, test::default_tuning());
        if (!out) error = out.error();
      }
      ASSERT_TRUE(error) << c.archive;
      EXPECT_EQ(error->kind(), c.kind) << c.archive;
      EXPECT_NE(display_action_error(*error).find(c.says), std::string::npos)
          << c.archive << ": " << display_action_error(*error);
      auto now = names_in(dir.path());
      // The lone volume is an input of the test and not something left behind, so it must not
      // count as a difference.
      now.erase(std::remove(now.begin(), now.end(), "gap.zip.002"), now.end());
      EXPECT_EQ(now, before) << c.archive;
    }
  }
  JobProgress progress;
  test::write_file(dir / "good.zip", test::build_zip({test::deflated_entry("a.txt", data)}));
  // The opposite case: testing a good archive succeeds, reports the 50000 unpacked bytes and still
  // writes no a.txt beside it.
  auto tested = test_archive(dir / "good.zip", std::nullopt, progress, test::default_tuning());
  ASSERT_TRUE(tested) << display_action_error(tested.error());
  EXPECT_EQ(*tested, data.size());
  EXPECT_FALSE(fs::exists(dir / "a.txt"));
}

// A file detection could not read is not "of no known format": the read error itself is reported.
TEST(ExtractArchive, AnArchiveThatCannotBeReadGivesTheReadError) {
  test::TempDir dir;
  // Reading the first bytes of a process's memory file fails with an I/O error, even for root.
  fs::create_symlink("/proc/self/mem", dir / "device.zip");
  std::vector<std::pair<std::string, std::string>> cases = {
      {"device.zip", "I/O error: Input/output error (os error 5)"}};
  if (::geteuid() != 0) {  // root reads a file whatever its permissions
    test::write_file(dir / "locked.zip", test::build_zip({test::stored_entry("a.txt", test::random_bytes(10))}));
    // Removing all permissions does not get in the way of cleaning up, since deleting a file needs
    // write access to its folder and not to the file.
    fs::permissions(dir / "locked.zip", fs::perms::none);
    cases.push_back({"locked.zip", "I/O error: Permission denied (os error 13)"});
  }
  // Listed after the optional locked.zip has been added, so the comparison holds both for root and
  // for other users.
  const auto before = names_in(dir.path());
  for (const auto& [archive, says] : cases) {
    JobProgress progress;
    auto out = extract_archive(dir / archive, std::nullopt, progress, test::default_tuning());
    ASSERT_FALSE(out) << archive;
    EXPECT_EQ(out.error().kind(), ActionError::Kind::Io) << archive;
    EXPECT_EQ(display_action_error(out.error()), says);
    // Testing must give the same text as extraction, so the read error may not turn into "unknown
    // archive format" on either path.
    auto tested = test_archive(dir / archive, std::nullopt, progress, test::default_tuning());
    ASSERT_FALSE(tested) << archive;
    EXPECT_EQ(display_action_error(tested.error()), says);
    EXPECT_EQ(names_in(dir.path()), before);
  }
}

TEST(ExtractArchive, AVolumeSetIsOneArchiveAndASetCutShortSaysSo) {
  test::TempDir dir;
  const auto data = test::random_bytes(40000, 4);
  const auto whole = test::build_zip({test::stored_entry("one.bin", data), test::stored_entry("two.bin", data)});
  // Rounds down, and the last volume takes the remainder: 100 bytes would be cut into 33, 33 and
  // 34.
  const std::size_t third = whole.size() / 3;
  for (int i = 0; i < 3; ++i) {
    const auto from = whole.begin() + i * third;
    const auto to = i == 2 ? whole.end() : from + third;
    test::write_file(dir / "full" / ("set.zip.00" + std::to_string(i + 1)), std::vector<std::uint8_t>(from, to));
    // The "cut" set gets the first two volumes only. A ZIP keeps its central directory at the end,
    // so the list of entries is lost together with the third.
    if (i < 2)
      test::write_file(dir / "cut" / ("set.zip.00" + std::to_string(i + 1)), std::vector<std::uint8_t>(from, to));
  }
  JobProgress progress;
  // Starts from the middle volume on purpose: the whole set must be found from any member, and the
  // folder is called "set", without ".zip" and the number.
  auto out = extract_archive(dir / "full" / "set.zip.002", std::nullopt, progress, test::default_tuning());
  ASSERT_TRUE(out) << display_action_error(out.error());
  EXPECT_EQ(out->destination, dir / "full" / "set");
  // The archive is a little over 80000 bytes and is cut near 26700 and 53500. The data of two.bin
  // begins after 40000, so reading it crosses from the second volume into the third.
  EXPECT_EQ(test::read_file(dir / "full" / "set" / "two.bin"), data);

  auto cut = extract_archive(dir / "cut" / "set.zip.001", std::nullopt, progress, test::default_tuning());
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind(), ActionError::Kind::Message);
  // Compared up to the opening bracket only, so the detail that follows it can change without
  // breaking the check.
  EXPECT_TRUE(display_action_error(cut.error()).starts_with("incomplete archive: volumes found — 2, the last ones may be missing ("))
      << display_action_error(cut.error());
  EXPECT_EQ(names_in(dir / "cut"), (std::vector<std::string>{"set.zip.001", "set.zip.002"}));
}

TEST(ExtractArchive, APasswordOpensEncryptedEntriesAndAWrongOneIsReported) {
  BROSK_REQUIRE_TOOL("7zz");
  test::TempDir dir;
  test::write_file(dir / "src" / "secret.txt", std::string_view("the contents"));
  // Runs inside "src", so the entry is stored as plain "secret.txt" with no folder in front. The
  // password is attached directly to -p, as 7zz expects.
  auto made = test::run_tool(
      {"7zz", "a", "-tzip", "-bd", "-bso0", "-pright", "-mem=AES256", (dir / "locked.zip").string(), "secret.txt"},
      dir / "src");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  JobProgress progress;
  // The three attempts share one folder and their order matters. If a failed one left secret.txt
  // behind, the last would land under another free name and the final listing would differ.
  auto none = extract_archive(dir / "locked.zip", std::nullopt, progress, test::default_tuning());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind(), ActionError::Kind::PasswordRequired);
  auto wrong = extract_archive(dir / "locked.zip", bytes_of("wrong"), progress, test::default_tuning());
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind(), ActionError::Kind::WrongPassword);
  // The archive holds one item, so it is moved out by itself beside locked.zip and not into a
  // folder called "locked".
  auto right = extract_archive(dir / "locked.zip", bytes_of("right"), progress, test::default_tuning());
  ASSERT_TRUE(right) << display_action_error(right.error());
  EXPECT_EQ(test::read_file(dir / "secret.txt"), test::read_file(dir / "src" / "secret.txt"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"locked.zip", "secret.txt", "src"}));
}

}  // namespace
}  // namespace brosk
