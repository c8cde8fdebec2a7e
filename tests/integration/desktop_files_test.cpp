/*
 * Checks the two generated texts, the desktop entry and the MIME package, as plain strings with
 * nothing written to disk. Each text is searched for the lines that matter and is handed back to
 * is_our_desktop_file, which must recognise our own output and turn foreign text away.
 */
#include "integration/desktop_files.hpp"

#include <gtest/gtest.h>

#include "integration/integration_fixture.hpp"
#include "locales/language.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

using namespace std::string_literals;

TEST(DesktopFiles, ExecQuotesThePathSoThatItStaysOneArgument) {
  struct Case {
    std::string path;
    std::string exec;  // the Exec line as it stands in the file
  };
  // Two escapings stack up. Quoting puts a backslash before a quote, dollar, backtick or
  // backslash, and the entry's string rules then double every backslash. One quote in the path
  // thus becomes two backslashes and a quote, and one backslash becomes four. A percent sign is
  // doubled because it would otherwise start a field code such as %F.
  const Case cases[] = {
      {"/usr/bin/brosk", R"(Exec="/usr/bin/brosk" unpack %F)"},
      {"/opt/a b/brosk", R"(Exec="/opt/a b/brosk" unpack %F)"},
      {"/o/\"q\"/brosk", R"(Exec="/o/\\"q\\"/brosk" unpack %F)"},
      {"/o/$HOME/`id`/brosk", R"(Exec="/o/\\$HOME/\\`id\\`/brosk" unpack %F)"},
      {"/o/back\\slash/brosk", R"(Exec="/o/back\\\\slash/brosk" unpack %F)"},
      {"/o/100%F/brosk", R"(Exec="/o/100%%F/brosk" unpack %F)"},
      {"/o/Архів/brosk", R"(Exec="/o/Архів/brosk" unpack %F)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto text = desktop_entry_text(c.path);
    ASSERT_TRUE(text);
    // The newlines on both sides make this a whole-line match, so extra text around the expected
    // Exec line fails too.
    EXPECT_NE(text->find("\n" + c.exec + "\n"), std::string::npos) << *text;
    EXPECT_TRUE(is_our_desktop_file(*text));
  }
  // Control characters and bytes that are not valid UTF-8 give an InvalidInput error instead of an
  // entry.
  for (const std::string& bad : {"/o/new\nline/brosk"s, "/o/tab\t/brosk"s, "/o/\xff/brosk"s}) {
    auto text = desktop_entry_text(bad);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind(), IoErrorKind::InvalidInput);
  }
}

TEST(DesktopFiles, TheEntryOpensTheArchiveKindsAndKlna) {
  const std::string text = *desktop_entry_text("/usr/bin/brosk");
  const std::size_t at = text.find("\nMimeType=");
  ASSERT_NE(at, std::string::npos);
  // The searched key is 10 characters long with its leading newline. With the match at 100 and the
  // next newline at 150, the value is the 40 characters from 110. Searching from at + 1 skips the
  // newline that begins the match.
  const std::string types = text.substr(at + 10, text.find('\n', at + 1) - at - 10);
  for (const char* type : {"application/zip;", "application/x-7z-compressed;", "application/vnd.rar;",
                           "application/x-compressed-tar;", "application/vnd.ms-cab-compressed;", "application/x-cd-image;",
                           "application/x-arj;", "application/x-lha;", "application/zstd;", "application/x-klna;"})
    EXPECT_NE(types.find(type), std::string::npos) << type;
}

TEST(DesktopFiles, TheKlnaTypeIsNamedInEveryLanguage) {
  const std::string text = mime_package_text();
  EXPECT_TRUE(is_our_desktop_file(text));
  EXPECT_NE(text.find("<mime-type type=\"application/x-klna\">"), std::string::npos);
  EXPECT_NE(text.find("<glob pattern=\"*.klna\"/>"), std::string::npos);
  EXPECT_NE(text.find("<comment>BROSK encrypted archive (Kalyna)</comment>"), std::string::npos);
  EXPECT_NE(text.find("<comment xml:lang=\"uk\">Зашифрований архів BROSK (Калина)</comment>"), std::string::npos);
  EXPECT_NE(text.find("<comment xml:lang=\"de\">Verschlüsseltes BROSK-Archiv (Kalyna)</comment>"), std::string::npos);
  for (const UiLanguage language : {UiLanguage::Fr, UiLanguage::It, UiLanguage::Es, UiLanguage::Pl}) {
    const auto name = translate(language, "BROSK encrypted archive (Kalyna)");
    ASSERT_TRUE(name) << "the table has the row";
    // The trailing "<" ends the element, so a longer name that merely begins with the translation
    // does not pass.
    EXPECT_NE(text.find("xml:lang=\"" + std::string(language_code(language)) + "\">" + *name + "<"), std::string::npos);
  }
}

TEST(DesktopFiles, TheMarkIsLookedForOnlyAtTheStart) {
  const std::string ours = mime_package_text();
  EXPECT_FALSE(is_our_desktop_file(""));
  EXPECT_FALSE(is_our_desktop_file("#!/bin/sh\necho hello\n"));
  EXPECT_FALSE(is_our_desktop_file(std::string(300, '#') + ours)) << "a mark deep inside a foreign file";
}

}  // namespace
}  // namespace brosk
