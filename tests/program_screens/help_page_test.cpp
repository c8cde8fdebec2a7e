// The help pages: which file opens (the page beside the program, else the program's own copy in the
// user's private temporary folder, rewritten only when it differs), and the pages' structure.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

#include "bin/brosk/app/help_page.hpp"
#include "core/utf8.hpp"
#include "language_scope.hpp"
#include "platform/program_files.hpp"
#include "support/scoped_env.hpp"
#include "support/test_support.hpp"
#include "support/window_stubs.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using test::RecordingDesktop;

// Turns the bytes read into a string, so that a file can be compared with a literal and a mismatch
// prints as text.
std::string text_of(const fs::path& path) {
  const auto bytes = test::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// Identifies a file on disk, to tell a copy left alone from one replaced by a new file. lstat
// looks at the entry itself, so a symbolic link yields its own number and not its target's. The
// result is 0 when the path cannot be examined.
ino_t inode_of(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Gives each test its own pair of folders, one standing for the program's folder and one for the
// temporary folder. dir_ must stay declared before program_ and temp_, because their initialisers
// use it and members are built in declaration order.
class HelpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(program_);
    fs::create_directory(temp_);
  }
  // The short default page stands in for the real one, so tests can compare whole file contents.
  IoResult<fs::path> prepare(UiLanguage language, std::string_view page = "<html>page</html>") {
    return prepare_help_page(language, program_, temp_, page);
  }
  test::TempDir dir_;
  fs::path program_ = dir_ / "program";
  fs::path temp_ = dir_ / "temp";
};

// Ukrainian carries no language code in either name, while the other languages tested add theirs
// at the end. The copy's name also holds the version, so copies from two versions do not share a
// file. The version is written out in this file's expectations, which must change along with it.
TEST(HelpNames, BesideTheProgramAndTheVersionedCopy) {
  EXPECT_EQ(help_name_beside_program(UiLanguage::Uk), "BROSK-Help.html");
  EXPECT_EQ(help_name_beside_program(UiLanguage::De), "BROSK-Help-de.html");
  EXPECT_EQ(help_copy_name(UiLanguage::Uk), "BROSK-Help-1.9.0.html");
  EXPECT_EQ(help_copy_name(UiLanguage::Pl), "BROSK-Help-1.9.0-pl.html");
}

TEST_F(HelpFiles, TheCopyIsWrittenOnceAndReusedWhileItIsTheSame) {
  auto first = prepare(UiLanguage::Uk);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(*first, temp_ / "BROSK-Help-1.9.0.html");
  EXPECT_EQ(text_of(*first), "<html>page</html>");
  const ino_t written = inode_of(*first);
  auto second = prepare(UiLanguage::Uk);
  ASSERT_TRUE(second);
  // The first copy still exists here, so a new file put in its place would have a different inode.
  EXPECT_EQ(inode_of(*second), written) << "an equal copy is not written again";
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_), fs::directory_iterator()), 1) << "no stray file";
}

TEST_F(HelpFiles, APageBesideTheProgramWinsUnchangedAndAFolderOfThatNameDoesNot) {
  // The page differs from the one passed to prepare, which shows that a page beside the program is
  // neither compared nor refreshed.
  test::write_file(program_ / "BROSK-Help-en.html", "an old page");
  auto beside = prepare(UiLanguage::En);
  ASSERT_TRUE(beside);
  EXPECT_EQ(*beside, program_ / "BROSK-Help-en.html");
  EXPECT_EQ(text_of(*beside), "an old page");
  EXPECT_TRUE(fs::is_empty(temp_)) << "nothing written to the temporary folder";

  // A folder now has the very name expected for the Ukrainian page. Checking mere existence would
  // return the folder, so the rule has to ask for a file.
  fs::create_directory(program_ / "BROSK-Help.html");
  auto copy = prepare(UiLanguage::Uk);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, temp_ / "BROSK-Help-1.9.0.html");
}

TEST_F(HelpFiles, AHandEditedCopyIsRewrittenAndALinkInItsPlaceIsReplacedNotFollowed) {
  test::write_file(temp_ / "BROSK-Help-1.9.0-fr.html", "<html>edited</html>");
  auto rewritten = prepare(UiLanguage::Fr);
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(text_of(*rewritten), "<html>page</html>");

  // A link to a file with the very page: still replaced by a file of its own; its target stays as it was.
  test::write_file(dir_ / "elsewhere.html", "<html>page</html>");
  // The target already holds the right page, so comparing contents through the link would find
  // nothing to do. The link itself has to be noticed.
  fs::create_symlink(dir_ / "elsewhere.html", temp_ / "BROSK-Help-1.9.0-it.html");
  test::write_file(dir_ / "victim.txt", "keep me");
  // This target holds something else, so writing through the link would destroy victim.txt.
  fs::create_symlink(dir_ / "victim.txt", temp_ / "BROSK-Help-1.9.0-es.html");
  for (UiLanguage language : {UiLanguage::It, UiLanguage::Es}) {
    auto copy = prepare(language);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(fs::is_symlink(*copy));
    EXPECT_EQ(text_of(*copy), "<html>page</html>");
  }
  EXPECT_EQ(text_of(dir_ / "victim.txt"), "keep me");
}

TEST_F(HelpFiles, AFolderThatCannotBeWrittenIsTheErrorAndLeavesNothing) {
  // A plain file where the folder should be makes every write below it fail, whatever rights the
  // test runs with, which removing write permission would not ensure for root.
  test::write_file(dir_ / "not-a-folder", "x");
  auto failed = prepare_help_page(UiLanguage::En, program_, dir_ / "not-a-folder", "<html>page</html>");
  EXPECT_FALSE(failed);
  auto missing = prepare_help_page(UiLanguage::En, program_, dir_ / "gone", "<html>page</html>");
  EXPECT_FALSE(missing);
  // The missing folder must stay missing: failure is reported and nothing is created to get round
  // it.
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

TEST_F(HelpFiles, OpenedWithTheDesktopsProgramAndEveryFailureReported) {
  // The folder is about to serve as XDG_RUNTIME_DIR, which by its specification is accessible to
  // its owner alone, so the mode is set first.
  ASSERT_EQ(::chmod(temp_.c_str(), 0700), 0);
  test::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", temp_.string());
  // open_help_page takes no folders and finds them itself. This points it at the empty program_
  // folder, so no page lies beside the program and the temporary copy is used.
  set_own_program_path_for_testing(program_ / "brosk");
  test::LanguageScope de(UiLanguage::De);
  RecordingDesktop desktop;
  std::vector<std::string> reports;
  const auto report = [&](const std::string& text) { reports.push_back(text); };
  open_help_page(desktop, report);
  EXPECT_EQ(desktop.opened, std::vector<std::string>{(temp_ / "BROSK-Help-1.9.0-de.html").string()});
  // Here the file must hold the built-in German page, since no page text was passed in.
  EXPECT_EQ(text_of(temp_ / "BROSK-Help-1.9.0-de.html"), std::string(help_page(UiLanguage::De)));
  EXPECT_TRUE(reports.empty());

  desktop.refuse = true;
  // The report is compared in English, so the language changes before the second call. The German
  // scope is still alive, but the newer choice is the one in force.
  test::LanguageScope en(UiLanguage::En);
  open_help_page(desktop, report);
  // Exactly one report, checked by ASSERT because the next lines index it. The text is a heading,
  // a line break and then the desktop's own reason.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].starts_with("Could not open help:\n")) << reports[0];
  EXPECT_NE(reports[0].find("no program for HTML files"), std::string::npos) << reports[0];
  // The path is set for the whole process, so it is taken back before other tests run.
  set_own_program_path_for_testing(std::nullopt);
}

// The ids of the page's numbered sections, in order.
std::vector<std::string> section_ids(const std::string& page) {
  std::vector<std::string> ids;
  const std::string open = "<section id=\"";
  // Each hit is the start of an opening tag. The id begins 13 characters later, the length of the
  // searched text, and runs to the next quote, so a section with id "a" yields a. Order in the
  // page is kept, and the caller relies on it.
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    const std::size_t start = at + open.size();
    ids.push_back(page.substr(start, page.find('"', start) - start));
  }
  return ids;
}

// Whether any tag carries an event handler attribute (" onclick=", " onload=" …).
bool has_event_handler(const std::string& page) {
  for (std::size_t tag = page.find('<'); tag != std::string::npos; tag = page.find('<', tag + 1)) {
    const std::size_t end = page.find('>', tag);
    // Looking inside one tag at a time keeps ordinary prose such as "turn on" from being examined.
    // If the closing bracket is missing, substr takes the rest of the page.
    const std::string inside = page.substr(tag, end - tag);
    for (std::size_t on = inside.find(" on"); on != std::string::npos; on = inside.find(" on", on + 1)) {
      std::size_t i = on + 3;
      while (i < inside.size() && inside[i] >= 'a' && inside[i] <= 'z') ++i;
      // A match needs at least one letter after " on" and then an equals sign: " onclick=" counts,
      // while " on=" and a word such as " one" do not.
      if (i > on + 3 && i < inside.size() && inside[i] == '=') return true;
    }
  }
  return false;
}

TEST(HelpPages, CompleteDocumentsWithTheSameSectionsInEveryLanguage) {
  const std::vector<std::string> reference = section_ids(std::string(help_page(UiLanguage::En)));
  EXPECT_EQ(reference.size(), 16u);
  // A set drops duplicates, so equal sizes prove that no id occurs twice; a repeated id would make
  // links to it ambiguous.
  std::set<std::string> unique(reference.begin(), reference.end());
  EXPECT_EQ(unique.size(), reference.size()) << "every section id once";
  for (UiLanguage language : all_languages) {
    const std::string page(help_page(language));
    const std::string code(language_code(language));
    // Adds the language code to any failure below, as the loop runs the same checks for every
    // language.
    SCOPED_TRACE(code);
    EXPECT_TRUE(is_valid_utf8(page));
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(page.find("<html lang=\"" + code + "\""), std::string::npos);
    const std::size_t title = page.find("<title>BROSK ");
    // Must stop the test here, because substr throws when it is given npos as its start.
    ASSERT_NE(title, std::string::npos);
    EXPECT_TRUE(page.substr(title, page.find("</title>") - title).ends_with(" 1.9.0")) << "product, help, version";
    EXPECT_EQ(section_ids(page), reference);
    // Every section must be reachable by a link within the page itself, in each language.
    for (const std::string& id : reference) EXPECT_NE(page.find("href=\"#" + id + "\""), std::string::npos) << id;
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_FALSE(has_event_handler(page));
    EXPECT_EQ(page.find("http://"), std::string::npos) << "nothing fetched from elsewhere";
    EXPECT_NE(page.find("prefers-color-scheme: dark"), std::string::npos);
    EXPECT_NE(page.find("</html>"), std::string::npos);
  }
}

}  // namespace
}  // namespace brosk
