/*
 * Feeds selections of paths to default_archive_name and typed text to validate_archive_name, and
 * compares the exact strings that come back. Both answers depend on the current UI language, which
 * is shared state: each test sets English first, switches to Ukrainian for its last checks and
 * then restores English, so that tests run later in the same process start from the same language.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "actions/archive_names.hpp"
#include "locales/language.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

TEST(DefaultArchiveName, FromTheSelection) {
  set_current_language(UiLanguage::En);
  test::TempDir dir;
  std::filesystem::create_directories(dir / "My.Photos");
  test::write_file(dir / "Docs" / "report.pdf", "x");
  test::write_file(dir / "Docs" / "a.tar.gz", "x");
  test::write_file(dir / "Docs" / ".profile", "x");
  test::write_file(dir / "Docs" / "README", "x");
  // The link points at a folder, yet its name is cut like a file name, "link.to.folder" to
  // "link.to", while the folder itself keeps "My.Photos" whole.
  ASSERT_EQ(symlink((dir / "My.Photos").c_str(), (dir / "link.to.folder").c_str()), 0);

  struct Case {
    std::vector<std::filesystem::path> paths;
    std::string name;
  };
  const Case cases[] = {
      {{dir / "My.Photos"}, "My.Photos"},
      {{dir / "My.Photos/"}, "My.Photos"},
      {{dir / "Docs" / "report.pdf"}, "report"},
      {{dir / "Docs" / "a.tar.gz"}, "a.tar"},
      {{dir / "Docs" / ".profile"}, ".profile"},
      {{dir / "Docs" / "README"}, "README"},
      {{dir / "missing.file.txt"}, "missing.file"},
      {{dir / "link.to.folder"}, "link.to"},  // a link is never taken for its folder
      {{dir / "Docs" / "report.pdf", dir / "Docs" / "README"}, "Docs"},
      {{"/a.txt", "/b.txt"}, "Archive"},
      {{"/"}, "Archive"},
  };
  for (const Case& c : cases) EXPECT_EQ(default_archive_name(c.paths), c.name) << c.paths.front();

  set_current_language(UiLanguage::Uk);
  // The root path has no file name to borrow, so the fallback word is used, and that word follows
  // the language.
  EXPECT_EQ(default_archive_name({"/"}), "Архів");
  set_current_language(UiLanguage::En);
}

TEST(ValidateArchiveName, CleansOrExplains) {
  set_current_language(UiLanguage::En);
  struct Case {
    std::string typed;
    bool ok;
    std::string result;
  };
  // Order matters in the endings: "a.klna.zip" loses both, "a.zip.klna" loses just the last, and
  // "x.zip." loses its dot but keeps ".zip". With two forbidden characters, the first one typed is
  // reported.
  const Case cases[] = {
      {"Backup.ZIP", true, "Backup"},
      {"a.klna.zip", true, "a"},
      {"a.zip.klna", true, "a.zip"},
      {"x.zip.", true, "x.zip"},
      {"  \xE2\x80\x83name. . \xC2\xA0", true, "name"},  // Unicode spaces trimmed, then dots and blanks
      {"photos 2024", true, "photos 2024"},
      {"   ", false, "enter the archive name"},
      {".zip", false, "enter the archive name"},
      {"...", false, "enter the archive name"},
      {"a:b", false, "the name cannot contain “:”"},
      {"a/b\\c", false, "the name cannot contain “/”"},
      {"tab\there", false, "the name cannot contain “\t”"},
      {"what?*", false, "the name cannot contain “?”"},
  };
  for (const Case& c : cases) {
    auto result = validate_archive_name(c.typed);
    // Stops on a mismatch, because the next line picks the value or the error by c.ok and would
    // otherwise read the one that is not there.
    ASSERT_EQ(result.has_value(), c.ok) << c.typed;
    EXPECT_EQ(c.ok ? *result : result.error(), c.result) << c.typed;
  }
  set_current_language(UiLanguage::Uk);
  EXPECT_EQ(validate_archive_name("a|b").error(), "назва не може містити символ «|»");
  EXPECT_EQ(validate_archive_name(" .zip").error(), "вкажіть назву архіву");
  set_current_language(UiLanguage::En);
}

}  // namespace
}  // namespace brosk
