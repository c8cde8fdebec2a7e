/*
 * Checks how a free name is chosen for an extracted file or folder, how an archive's name loses
 * its extension, and how a finished item is moved into place. Two tables cover the naming rules.
 * The move tests pass their own rename function to move_to_free_name_with, so they can take a name
 * between its choice and the rename, or make the rename fail, without a second process. The rule
 * behind them is that an existing item is never replaced: a collision leads to the next number,
 * and any other error ends the move.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "locales/language.hpp"
#include "platform/fs.hpp"
#include "support/test_support.hpp"
#include "extract/free_name.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

TEST(FreeNameIn, Table) {
  struct Case {
    const char* name;
    bool is_directory;
    std::vector<std::string> taken;  // files, except names ending in "/" (folders) or "@" (dangling links)
    const char* expected;
  };
  // The bare name comes first even if "(2)" is taken. For files the number goes before the last
  // dot, so "archive.tar.gz" becomes "archive.tar (2).gz"; a leading dot starts no extension, and
  // a folder's name is not split at all. The last row needs an eleventh name, so the search itself
  // does not end at ten.
  const Case cases[] = {
      {"report.pdf", false, {}, "report.pdf"},
      {"report.pdf", false, {"report.pdf"}, "report (2).pdf"},
      {"report.pdf", false, {"report.pdf", "report (2).pdf"}, "report (3).pdf"},
      {"report.pdf", false, {"report (2).pdf"}, "report.pdf"},
      {"photos", true, {"photos/"}, "photos (2)"},
      {"photos.2024", true, {"photos.2024/"}, "photos.2024 (2)"},
      {"archive.tar.gz", false, {"archive.tar.gz"}, "archive.tar (2).gz"},
      {".profile", false, {".profile"}, ".profile (2)"},
      {".config.json", false, {".config.json"}, ".config (2).json"},
      {"a.", false, {"a."}, "a (2)."},
      {"notes", false, {"notes"}, "notes (2)"},
      {"x.txt", false, {"x.txt/"}, "x (2).txt"},       // a folder takes a file's name too
      {"x.txt", false, {"x.txt@"}, "x (2).txt"},       // so does a dangling link
      {"Звіт.docx", false, {"Звіт.docx"}, "Звіт (2).docx"},
      {"many.bin", false, {"many.bin", "many (2).bin", "many (3).bin", "many (4).bin", "many (5).bin",
                           "many (6).bin", "many (7).bin", "many (8).bin", "many (9).bin", "many (10).bin"},
       "many (11).bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, so names taken in one do not affect the next.
    test::TempDir dir;
    for (std::string t : c.taken) {
      if (t.ends_with('/')) {
        fs::create_directory(dir / t.substr(0, t.size() - 1));
      } else if (t.ends_with('@')) {
        // The target "nowhere" does not exist, so a check that follows links would wrongly report
        // the name as free.
        ASSERT_EQ(::symlink("nowhere", (dir / t.substr(0, t.size() - 1)).c_str()), 0);
      } else {
        test::write_file(dir / t, "x");
      }
    }
    EXPECT_EQ(free_name_in(dir.path(), c.name, c.is_directory), dir / c.expected);
  }
}

TEST(ArchiveStem, Table) {
  struct Case {
    const char* name;
    const char* stem;
  };
  // One extension goes, and ".tar" goes with it only before a compression ending, in either letter
  // case: "backup.tar.7z" keeps its ".tar", and "x.gz.tar" loses only the last part. A stem is
  // never emptied, so ".gz" stays whole and ".tar.gz" stops at ".tar". A name that is not valid
  // UTF-8 comes back unchanged.
  const Case cases[] = {
      {"photos.zip", "photos"},       {"photos.tar.gz", "photos"},  {"photos.TGZ", "photos"},
      {"photos.tar.XZ", "photos"},    {"photos.TAR.bz2", "photos"}, {"photos.tar.zst", "photos"},
      {"photos.tar.lz4", "photos"},   {"photos.tar.lzma", "photos"}, {"photos.tar.lz", "photos"},
      {"photos.tbz2", "photos"},      {"photos.tzst", "photos"},    {"photos.tar", "photos"},
      {"x.gz.tar", "x.gz"},           {"a.b.lzma", "a.b"},          {"notes", "notes"},
      {".hidden.zip", ".hidden"},     {".gz", ".gz"},               {".tar.gz", ".tar"},
      {"backup.tar.7z", "backup.tar"}, {"data.zip.001", "data.zip"}, {"a.", "a"},
      {"..", ".."},                   {"", ""},                     {"Фото.tar.gz", "Фото"},
      {"bad\xff.zip", "bad\xff.zip"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(archive_stem(c.name), c.stem) << c.name;
  }
}

TEST(MoveToFreeName, MovesToTheFirstFreeNameAndNeverReplaces) {
  test::TempDir dir;
  test::write_file(dir / "work" / "report.pdf", "new");
  test::write_file(dir / "out" / "report.pdf", "old");
  test::write_file(dir / "work" / "folder" / "inside.txt", "in");
  // The existing folder is empty on purpose: a plain rename() replaces an empty folder without an
  // error, so this is the case that would go wrong unnoticed.
  fs::create_directory(dir / "out" / "folder");

  auto file = move_to_free_name(dir / "work" / "report.pdf", dir / "out", "report.pdf", false);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, dir / "out" / "report (2).pdf");
  EXPECT_EQ(test::read_file(*file), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(test::read_file(dir / "out" / "report.pdf"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));

  auto folder = move_to_free_name(dir / "work" / "folder", dir / "out", "folder", true);
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, dir / "out" / "folder (2)");
  EXPECT_TRUE(fs::exists(*folder / "inside.txt"));
  // Still empty, so the moved folder was neither merged into it nor put inside it.
  EXPECT_TRUE(fs::is_empty(dir / "out" / "folder"));
}

TEST(MoveToFreeName, ANameTakenInBetweenIsRetriedTenTimesThenFails) {
  test::TempDir dir;
  test::write_file(dir / "work" / "source.bin", "data");
  std::vector<fs::path> tried;
  // Another process takes every name just before the rename reaches it.
  auto racing = [&](const fs::path& from, const fs::path& to) -> IoResult<void> {
    tried.push_back(to);
    // The name was free when it was chosen and is taken now, so the real rename that follows must
    // report a collision.
    test::write_file(to, "theirs");
    return rename_no_replace(from, to);
  };
  // The language is shared by the whole process and these tests have no fixture to reset it, so it
  // is saved here and put back below.
  const UiLanguage saved = interface_language();
  set_current_language(UiLanguage::En);
  auto moved = move_to_free_name_with(racing, dir / "work" / "source.bin", dir.path(), "source.bin", false);
  ASSERT_FALSE(moved);
  // After the last attempt the caller gets an error of its own kind and not the collision from the
  // rename.
  EXPECT_EQ(moved.error().kind(), IoErrorKind::Other);
  EXPECT_EQ(moved.error().message(), "could not find a free name");
  set_current_language(UiLanguage::Uk);
  // The text is looked up when the error is made, so it follows the language set just before.
  EXPECT_EQ(no_free_name_error().message(), "не вдалося підібрати вільне ім'я");
  set_current_language(saved);

  // Ten attempts are the bare name and the numbers 2 to 10.
  ASSERT_EQ(tried.size(), 10u);
  EXPECT_EQ(tried.front(), dir / "source.bin");
  EXPECT_EQ(tried.back(), dir / "source (10).bin");
  EXPECT_TRUE(fs::exists(dir / "work" / "source.bin"));  // the source stays for its guard to remove
}

TEST(MoveToFreeName, AnotherErrorIsReturnedAtOnce) {
  test::TempDir dir;
  int calls = 0;
  auto refused = [&](const fs::path&, const fs::path&) -> IoResult<void> {
    ++calls;
    return io_fail(IoErrorKind::PermissionDenied, "Permission denied (os error 13)");
  };
  // The source need not exist, because this rename function fails without touching the disk.
  auto moved = move_to_free_name_with(refused, dir / "s", dir.path(), "s", false);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind(), IoErrorKind::PermissionDenied);
  EXPECT_EQ(calls, 1);

  // With the real rename, a missing source is reported as such and not mistaken for a taken name,
  // which would only lead to useless retries.
  auto missing = move_to_free_name(dir / "absent", dir.path(), "target", false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), IoErrorKind::NotFound);
}

TEST(MoveToFreeName, ARaceLostTwiceLandsOnTheThirdName) {
  test::TempDir dir;
  test::write_file(dir / "s.txt", "mine");
  int collisions = 0;
  auto racing = [&](const fs::path& from, const fs::path& to) -> IoResult<void> {
    // Only the first two calls find the name taken: "t.txt" and "t (2).txt" are lost, and the
    // third attempt succeeds with "t (3).txt".
    if (collisions++ < 2) test::write_file(to, "theirs");
    return rename_no_replace(from, to);
  };
  auto moved = move_to_free_name_with(racing, dir / "s.txt", dir.path(), "t.txt", false);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, dir / "t (3).txt");
  // The other process's file keeps its content, so losing the race does no harm to it.
  EXPECT_EQ(test::read_file(dir / "t.txt"), (std::vector<std::uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
}

}  // namespace
}  // namespace brosk
