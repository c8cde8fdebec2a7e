/*
 * Checks which form of a noun follows a number in each interface language. The first three tests
 * pass language and tables to format_count_in, so they depend on no global state; the last goes
 * through format_count, which uses the language set before it. Ukrainian and English forms come
 * from the caller, the other languages look theirs up, and a pair without a translation falls back
 * to English words.
 */
#include <gtest/gtest.h>

#include <limits>

#include "locales/placeholders.hpp"
#include "locales/test_tables.hpp"

namespace brosk {
namespace {

// In the order one, few, many: 1 файл, 2 файли, 5 файлів.
const UkForms files_uk{"файл", "файли", "файлів"};
const EnForms files_en{"file", "files"};
// The test indexes `forms` by the numeric value of UiLanguage, so the order has to match that
// enum. A language added to all_languages needs a form in every row, or the index runs past the
// end.
struct CountRow {
  std::uint64_t n;
  std::vector<const char*> forms;  // uk, en, de, fr, it, es, pl
};

TEST(FormatCount, PluralRuleOfEveryLanguage) {
  // The numbers sit where the rules part. 11, 12, 14, 111 and 112 take "many" in Ukrainian and
  // Polish despite their last digit. 21 and 101 are singular in Ukrainian but "many" in Polish,
  // where only 1 itself is singular. French counts 0 as singular.
  const std::vector<CountRow> rows = {
      {0, {"файлів", "files", "Dateien", "fichier", "documenti", "archivos", "plików"}},
      {1, {"файл", "file", "Datei", "fichier", "documento", "archivo", "plik"}},
      {2, {"файли", "files", "Dateien", "fichiers", "documenti", "archivos", "pliki"}},
      {4, {"файли", "files", "Dateien", "fichiers", "documenti", "archivos", "pliki"}},
      {5, {"файлів", "files", "Dateien", "fichiers", "documenti", "archivos", "plików"}},
      {11, {"файлів", "files", "Dateien", "fichiers", "documenti", "archivos", "plików"}},
      {12, {"файлів", "files", "Dateien", "fichiers", "documenti", "archivos", "plików"}},
      {14, {"файлів", "files", "Dateien", "fichiers", "documenti", "archivos", "plików"}},
      {21, {"файл", "files", "Dateien", "fichiers", "documenti", "archivos", "plików"}},
      {22, {"файли", "files", "Dateien", "fichiers", "documenti", "archivos", "pliki"}},
      {24, {"файли", "files", "Dateien", "fichiers", "documenti", "archivos", "pliki"}},
      {25, {"файлів", "files", "Dateien", "fichiers", "documenti", "archivos", "plików"}},
      {101, {"файл", "files", "Dateien", "fichiers", "documenti", "archivos", "plików"}},
      {111, {"файлів", "files", "Dateien", "fichiers", "documenti", "archivos", "plików"}},
      {112, {"файлів", "files", "Dateien", "fichiers", "documenti", "archivos", "plików"}},
      {1002, {"файли", "files", "Dateien", "fichiers", "documenti", "archivos", "pliki"}},
  };
  const TranslationMaps maps(test::tiny_table);
  for (const CountRow& row : rows)
    for (const UiLanguage language : all_languages)
      EXPECT_EQ(format_count_in(language, maps, row.n, files_uk, files_en),
                std::to_string(row.n) + " " + row.forms[static_cast<std::size_t>(language)])
          << language_code(language) << " " << row.n;
}

TEST(FormatCount, FewerFormsOrNoTranslation) {
  const TranslationMaps maps(test::tiny_table);
  const UkForms items_uk{"об'єкт", "об'єкти", "об'єктів"};
  const EnForms items_en{"more item", "more items"};
  // Two forms where Polish asks for a third: the last form.
  EXPECT_EQ(format_count_in(UiLanguage::Pl, maps, 1, items_uk, items_en), "1 element");
  EXPECT_EQ(format_count_in(UiLanguage::Pl, maps, 2, items_uk, items_en), "2 elementy");
  // Polish wants the third form for 5, but the table has two for this noun, so the last one is
  // used.
  EXPECT_EQ(format_count_in(UiLanguage::Pl, maps, 5, items_uk, items_en), "5 elementy");
  // No row: the English forms, so Polish shows the English plural for "many".
  const UkForms volumes_uk{"том", "томи", "томів"};
  const EnForms volumes_en{"volume", "volumes"};
  EXPECT_EQ(format_count_in(UiLanguage::Pl, maps, 1, volumes_uk, volumes_en), "1 volume");
  EXPECT_EQ(format_count_in(UiLanguage::Pl, maps, 3, volumes_uk, volumes_en), "3 volumes");
  EXPECT_EQ(format_count_in(UiLanguage::Pl, maps, 7, volumes_uk, volumes_en), "7 volumes");
  EXPECT_EQ(format_count_in(UiLanguage::De, maps, 1, volumes_uk, volumes_en), "1 volume");
  // The words are English but the choice follows the French rule, in which 0 is singular; English
  // itself would say "0 volumes".
  EXPECT_EQ(format_count_in(UiLanguage::Fr, maps, 0, volumes_uk, volumes_en), "0 volume");
  // Ukrainian needs no table row, as its three forms come with the call.
  EXPECT_EQ(format_count_in(UiLanguage::Uk, maps, 3, volumes_uk, volumes_en), "3 томи");
}

TEST(FormatCount, LargestCountInFullDecimal) {
  const TranslationMaps maps(test::tiny_table);
  // Does not fit a signed 64-bit number, so a signed conversion on the way would print -1. It ends
  // in 15, hence "many" in Ukrainian and Polish.
  const std::uint64_t n = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(format_count_in(UiLanguage::Uk, maps, n, files_uk, files_en), "18446744073709551615 файлів");
  EXPECT_EQ(format_count_in(UiLanguage::En, maps, n, files_uk, files_en), "18446744073709551615 files");
  EXPECT_EQ(format_count_in(UiLanguage::Pl, maps, n, files_uk, files_en), "18446744073709551615 plików");
}

TEST(FormatCount, FollowsTheInterfaceLanguage) {
  set_current_language(UiLanguage::Uk);
  EXPECT_EQ(format_count(21, files_uk, files_en), "21 файл");
  set_current_language(UiLanguage::En);
  EXPECT_EQ(format_count(21, files_uk, files_en), "21 files");
  // A pair no table holds shows its English forms in a table language.
  set_current_language(UiLanguage::Pl);
  // 22 asks for the Polish "few" form; from the English pair that gives the plural.
  EXPECT_EQ(format_count(22, {"ґудзик", "ґудзики", "ґудзиків"}, {"button", "buttons"}),
            "22 buttons");
  clear_language_cache();
}

}  // namespace
}  // namespace brosk
