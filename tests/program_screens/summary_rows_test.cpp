/*
 * Checks how finished items become the closing summary: a heading for the whole list, the paths
 * that were produced, and a title with a detail line for one result. The functions are called
 * directly on results built by hand, so no window is needed. Only the row test touches the disk,
 * since part of a row's text depends on the archive file itself. Texts are expected in English
 * except where a LanguageScope switches to Ukrainian.
 */
#include <gtest/gtest.h>

#include "bin/brosk/app/summary_rows.hpp"
#include "bin/brosk/look/palette.hpp"
#include "language_scope.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

// A skipped item counts neither as produced nor as failed: beside an extraction the heading stays
// "Done", and beside a failure it is "Failed", not "Partially done".
TEST(SummaryHeading, ByFailuresAndWhatWasProduced) {
  struct Case {
    std::vector<ItemResult> results;
    std::string text;
    std::string glyph;
  };
  const Case cases[] = {
      {{ExtractedResult{"a.zip", "a"}, FailedResult{"b.zip", "bad"}, ExtractedResult{"c.zip", "c"}}, "Partially done",
       "\uE7BA"},
      {{FailedResult{"a", "x"}, FailedResult{"b", "y"}}, "Failed", "\uE711"},
      {{SkippedResult{"a"}, ExtractedResult{"b.zip", "b"}}, "Done", "\uE73E"},
      {{SkippedResult{"a"}, FailedResult{"b", "y"}}, "Failed", "\uE711"},
      {{CreatedResult{"a.zip"}}, "Done", "\uE73E"},
  };
  for (const Case& c : cases) {
    const SummaryHeading heading = summary_heading(c.results);
    EXPECT_EQ(heading.text, c.text);
    EXPECT_EQ(heading.glyph, c.glyph) << c.text;
  }
  // The same failure is red when alone and amber once another item produced something.
  EXPECT_EQ(summary_heading({FailedResult{"a", "x"}}).color.light, palette::accent_red.light);
  EXPECT_EQ(summary_heading({FailedResult{"a", "x"}, CreatedResult{"b"}}).color.dark, palette::accent_amber.dark);
}

TEST(OutputPaths, CreatedArchivesAndExtractedDestinationsInOrder) {
  // Four results give two paths. The extraction adds its destination /x/c, not the archive
  // /x/c.7z.
  const std::vector<ItemResult> results = {CreatedResult{"/x/a.zip"}, FailedResult{"/x/b", "no"},
                                           ExtractedResult{"/x/c.7z", "/x/c"}, SkippedResult{"/x/d"}};
  EXPECT_EQ(output_paths(results), (std::vector<std::filesystem::path>{"/x/a.zip", "/x/c"}));
}

TEST(DisplayName, LastComponentElseTheWholePath) {
  EXPECT_EQ(display_name("/home/u/a.zip"), "a.zip");
  EXPECT_EQ(display_name("/"), "/");
  // A lone 0xFF byte is not UTF-8 and becomes U+FFFD, written here as EF BF BD.
  EXPECT_EQ(display_name("bad\xFF.zip"), "bad\xEF\xBF\xBD.zip");
}

TEST(SummaryRow, TitleAndDetailPerResult) {
  test::TempDir dir;
  test::write_file(dir / "s.klna", std::string("KLNA") + std::string(40, '\0'));
  test::write_file(dir / "plain.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  struct Case {
    ItemResult result;
    std::string title, detail;
  };
  // The percentage is output over input: 1258291 / 3565158 is 0.353, shown as 35%. It may pass
  // 100, and it is left out when the input is 0 bytes. Volumes are named for 3 but not for 1.
  const Case cases[] = {
      {CreatedResult{dir / "plain.zip", 12, 3565158, 1258291, 1, false}, "plain.zip",
       "12 files · 3.4 MB → 1.2 MB (35%)"},
      {CreatedResult{dir / "plain.zip", 1, 0, 22, 1, false}, "plain.zip", "1 file · 0 B → 22 B"},
      {CreatedResult{dir / "set.zip.001", 2, 4096, 2048, 3, true}, "set.zip.001",
       "2 files · 4.0 KB → 2.0 KB (50%) · 3 volumes · ZIP with password (AES-256)"},
      // What the archive file begins with decides Kalyna; a vanished file falls back to the flag.
      {CreatedResult{dir / "s.klna", 1, 100, 300, 1, false}, "s.klna", "1 file · 100 B → 300 B (300%) · encrypted with Kalyna"},
      {CreatedResult{dir / "gone.zip", 1, 100, 50, 1, false}, "gone.zip", "1 file · 100 B → 50 B (50%)"},
      {ExtractedResult{"/x/photos.zip", "/x/photos (2)", 1536}, "photos (2)", "from “photos.zip” · 1.5 KB"},
      {FailedResult{"/x/b.rar", "wrong password or damaged file"}, "b.rar", "wrong password or damaged file"},
      {SkippedResult{"/x/c.7z"}, "c.7z", "skipped"},
  };
  for (const Case& c : cases) {
    const SummaryRow row = summary_row(c.result);
    EXPECT_EQ(row.title, c.title);
    EXPECT_EQ(row.detail, c.detail) << c.title;
  }
  test::LanguageScope uk(UiLanguage::Uk);
  // This file is not in the folder, so its password note comes from the flag. Ukrainian noun forms
  // follow the number: 22 файли but 5 файлів.
  EXPECT_EQ(summary_row(CreatedResult{dir / "set.zip.001", 22, 4096, 2048, 2, true}).detail,
            "22 файли · 4,0 КБ → 2,0 КБ (50%) · 2 томи · ZIP із паролем (AES-256)");
  EXPECT_EQ(summary_row(ExtractedResult{"/x/a.zip", "/x/a", 10}).detail, "з «a.zip» · 10 Б");
  EXPECT_EQ(summary_row(SkippedResult{"/x/a"}).detail, "пропущено");
  EXPECT_EQ(summary_row(CreatedResult{dir / "s.klna", 5, 1, 1, 1, false}).detail,
            "5 файлів · 1 Б → 1 Б (100%) · зашифровано «Калиною»");
}

}  // namespace
}  // namespace brosk
