// Archives from other tools: folders marked only by their MS-DOS attribute, UTC times from the extra
// field instead of the creator's local DOS time, and an encrypted central directory named as such.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "actions/extract_archive.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/test_support.hpp"
#include "support/unzip_workers.hpp"
#include "unzip_test_helpers.hpp"

namespace brosk {
namespace {
namespace fs = std::filesystem;

// The name has no trailing slash, so the attribute 0x10 is the only sign of a folder. Were docs
// written as an empty file, docs/a.txt could not be created beneath it. The equally empty
// empty.txt has no such attribute and must stay a file.
TEST(ZipMends, AFolderMarkedOnlyByTheDosAttributeIsAFolder) {
  BROSK_REQUIRE_TOOL("python3");
  test::TempDir dir;
  const auto zip = dir / "dos.zip";
  const std::string script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    folder = zipfile.ZipInfo('docs')\n"
      "    folder.external_attr = 0x10\n"
      "    z.writestr(folder, b'')\n"
      "    z.writestr('docs/a.txt', b'inside')\n"
      "    z.writestr('empty.txt', b'')\n";
  auto made = test::run_tool({"python3", "-c", script, zip.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  ASSERT_TRUE(test::extract_file(zip, dir / "out"));
  EXPECT_EQ(test::list_tree(dir / "out"), (std::vector<std::string>{"docs/", "docs/a.txt", "empty.txt"}));
  EXPECT_EQ(test::read_file(dir / "out" / "docs" / "a.txt"), (std::vector<std::uint8_t>{'i', 'n', 's', 'i', 'd', 'e'}));
}

// abc is listed without a slash, so it must come out as a file beside the four folders, three of
// them empty.
TEST(ZipMends, TheCorpusArchiveOfDosFoldersExtractsItsFolders) {
  BROSK_REQUIRE_CORPUS();
  test::TempDir dir;
  ASSERT_TRUE(test::extract_file(test::corpus_dir() / "libarchive" / "test_read_format_zip_msdos.zip", dir / "out"));
  EXPECT_EQ(test::list_tree(dir / "out"),
            (std::vector<std::string>{"abc", "def/", "def/foo", "ghi/", "jkl/", "mno/"}));
}

TEST(ZipMends, AnArchiveMadeInAnotherTimeZoneKeepsItsFilesTimes) {
  BROSK_REQUIRE_TOOL("zip");
  test::TempDir dir;
  const std::int64_t when = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
  test::write_file(dir / "src" / "a.txt", std::string_view("tokyo"));
  const struct utimbuf times{when, when};
  ASSERT_EQ(::utime((dir / "src" / "a.txt").c_str(), &times), 0);
  // Only the tool runs in Tokyo time, nine hours ahead of UTC, so the DOS time it stores is
  // 2023-11-15 07:13:20.
  auto made = test::run_tool({"env", "TZ=Asia/Tokyo", "zip", "-q", (dir / "t.zip").string(), "a.txt"}, dir / "src");
  ASSERT_EQ(made.exit_code, 0) << made.output;

  // Set before extracting: the DOS time read as local time in this zone would land 32400 seconds
  // late, which the exact comparison below would catch.
  test::ScopedTimeZone utc("UTC");
  ASSERT_TRUE(test::extract_file(dir / "t.zip", dir / "out"));
  struct stat st{};
  ASSERT_EQ(::stat((dir / "out" / "a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, when);
}

TEST(ZipMends, AnEncryptedCentralDirectoryIsNamedAsSuch) {
  BROSK_REQUIRE_CORPUS();
  test::TempDir dir;
  const fs::path archive = dir / "enc.zip";
  // Works on a copy in the temporary folder, so the listing at the end shows whatever the failed
  // extraction left beside the archive.
  fs::copy_file(test::corpus_dir() / "libarchive" / "test_read_format_zip_encryption_header.zip", archive);
  JobProgress progress;
  auto out = extract_archive(archive, std::nullopt, progress, test::default_tuning());
  ASSERT_FALSE(out);
  const std::string text = display_action_error(out.error());
  // Searches for the phrase within the message, so text around it may change without breaking the
  // test.
  EXPECT_NE(text.find("an encrypted central directory is not supported"), std::string::npos) << text;
  // The archive must be the only thing left: a refused extraction leaves no output folder or
  // partial file here.
  EXPECT_EQ(test::list_tree(dir.path()), (std::vector<std::string>{"enc.zip"}));
}

}  // namespace
}  // namespace brosk
