// The translation tables as data: shape, keys, placeholders, count-phrase forms and the fixed rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "locales/language.hpp"
#include "locales/translation_tables.hpp"

namespace brosk {
namespace {

// The languages that have a table; Ukrainian and English are tested separately for having none.
constexpr UiLanguage table_languages[] = {UiLanguage::De, UiLanguage::Fr, UiLanguage::It, UiLanguage::Es,
                                          UiLanguage::Pl};
// The exact size of each table. Adding or removing a row means changing all five tables and this
// number together.
constexpr std::size_t row_count = 257;

// A std::string, so that messages can be put together with +.
std::string name_of(UiLanguage language) { return std::string(language_code(language)); }

// "{0}", "{12}" and "{}", in the order they occur; a brace pair with anything else inside is text.
std::vector<std::string> placeholders(std::string_view text) {
  // The search resumes one character after each "{", so nested braces are handled: in "{{0}}" the
  // brace at 0 is followed by another brace and is skipped, and the one at 1 yields "{0}".
  std::vector<std::string> found;
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    // Stops at the first character that is not a digit. For "{12}" at position 0 close ends at 3
    // and four characters are taken; for "{}" it stays at 1. A text that ends in "{1" runs to its
    // end and yields nothing.
    std::size_t close = open + 1;
    while (close < text.size() && text[close] >= '0' && text[close] <= '9') ++close;
    if (close < text.size() && text[close] == '}') found.emplace_back(text.substr(open, close - open + 1));
  }
  // A translation may reorder its placeholders: "{1} vor {0}" and "{0} before {1}" both give
  // "{0}", "{1}". Repeats are kept, so a placeholder used twice in the key must be used twice in
  // the translation.
  std::sort(found.begin(), found.end());
  return found;
}

// Gives one form more than there are bars: "plik|pliki|plików" yields three, a text without a bar
// yields itself, and an empty text yields one empty form. Empty pieces are kept so that the caller
// can reject them. The views point into text.
std::vector<std::string_view> split_forms(std::string_view text) {
  std::vector<std::string_view> forms;
  for (std::size_t start = 0;;) {
    std::size_t bar = text.find('|', start);
    // With no bar left, npos - start is still larger than the rest of the text, and substr() cuts
    // it to what remains.
    forms.push_back(text.substr(start, bar - start));
    if (bar == std::string_view::npos) return forms;
    start = bar + 1;
  }
}

// A count phrase joins its forms with a bare "|"; "a | b" in a help text is a list of option values.
bool is_count_phrase(std::string_view key) {
  // One bar with a non-blank on both sides is enough: "file|files" qualifies, "a | b" does not.
  // The two position checks come first because a bar at either end has no neighbour to look at
  // there.
  for (std::size_t bar = key.find('|'); bar != std::string_view::npos; bar = key.find('|', bar + 1))
    if (bar > 0 && bar + 1 < key.size() && key[bar - 1] != ' ' && key[bar + 1] != ' ') return true;
  return false;
}

// Walks from lead byte to lead byte. For "é", the bytes C3 A9, C3 >> 5 is 6 and gives length 2, A9
// >> 6 is 2 and marks a continuation byte, and the walk moves on by 2. An empty text is valid.
bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = byte < 0x80           ? 1
                         : (byte >> 5) == 0x6  ? 2
                         : (byte >> 4) == 0xE  ? 3
                         : (byte >> 3) == 0x1E ? 4
                                               : 0;
    // Length 0 means a stray continuation byte or an impossible lead byte. The size check covers a
    // sequence cut off at the end and must come before the inner loop reads ahead. C0 and C1 are
    // refused because they could encode just ASCII in two bytes.
    if (length == 0 || i + length > text.size() || (length == 2 && byte < 0xC2)) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    i += length;
  }
  return true;
}

// For a text of blanks alone find_first_not_of() gives npos and the whole text is returned;
// trailing_space() does the same by its explicit test.
std::string_view leading_space(std::string_view text) { return text.substr(0, text.find_first_not_of(' ')); }
std::string_view trailing_space(std::string_view text) {
  std::size_t last = text.find_last_not_of(' ');
  // Without this test npos + 1 would wrap to 0; the result would be the same, but by accident of
  // the arithmetic. "Password: " gives one blank.
  return last == std::string_view::npos ? text : text.substr(last + 1);
}

// A call to localized() carries both of these texts itself, so they need no table.
TEST(TranslationTables, UkrainianAndEnglishHaveNoTable) {
  EXPECT_TRUE(translation_table(UiLanguage::Uk).empty());
  EXPECT_TRUE(translation_table(UiLanguage::En).empty());
}

TEST(TranslationTables, EveryTableHasTheSameKeysInTheSameOrder) {
  // German serves as the reference here and in the tests below that read keys from one table.
  auto reference = translation_table(UiLanguage::De);
  ASSERT_EQ(reference.size(), row_count);
  for (UiLanguage language : table_languages) {
    auto table = translation_table(language);
    // Stops before the loop, which indexes by row_count and would run past the end of a shorter
    // table.
    ASSERT_EQ(table.size(), row_count) << name_of(language);
    for (std::size_t row = 0; row < row_count; ++row) {
      // Must come before the comparison, since building a string_view from a null pointer is
      // undefined.
      ASSERT_NE(table[row].english, nullptr) << name_of(language) << " row " << row;
      ASSERT_NE(table[row].text, nullptr) << name_of(language) << " row " << row;
      // Wrapped in string_view to compare characters; the bare pointers would be compared by
      // address.
      EXPECT_EQ(std::string_view(table[row].english), std::string_view(reference[row].english))
          << name_of(language) << " row " << row;
    }
  }
}

TEST(TranslationTables, KeysAreDistinctAndTextsAreWellFormed) {
  std::set<std::string_view> keys;
  // Checking one table is enough, because the test above holds the others to the same keys.
  for (const TranslationRow& row : translation_table(UiLanguage::De))
    EXPECT_TRUE(keys.insert(row.english).second) << "duplicate key: " << row.english;
  for (UiLanguage language : table_languages)
    for (const TranslationRow& row : translation_table(language)) {
      std::string_view key = row.english, text = row.text;
      SCOPED_TRACE(name_of(language) + ": " + std::string(key));
      EXPECT_FALSE(text.empty());
      EXPECT_TRUE(valid_utf8(key));
      EXPECT_TRUE(valid_utf8(text));
      // Pieces such as " · MSI, for all users" or "Password: " are joined to other text.
      EXPECT_EQ(leading_space(text), leading_space(key));
      EXPECT_EQ(trailing_space(text), trailing_space(key));
      // Compares just whether there is a line break, not how many or where.
      EXPECT_EQ(text.find('\n') == std::string_view::npos, key.find('\n') == std::string_view::npos);
    }
}

TEST(TranslationTables, TranslationsKeepThePlaceholdersOfTheirKey) {
  std::size_t keys_with_placeholders = 0;
  for (const TranslationRow& row : translation_table(UiLanguage::De))
    if (!placeholders(row.english).empty()) ++keys_with_placeholders;
  // Counts keys, not placeholders, so a key with two of them adds one.
  EXPECT_GE(keys_with_placeholders, 8u);  // the check below is not vacuous
  for (UiLanguage language : table_languages)
    for (const TranslationRow& row : translation_table(language))
      EXPECT_EQ(placeholders(row.text), placeholders(row.english))
          << name_of(language) << ": " << row.english << " -> " << row.text;
}

TEST(TranslationTables, CountPhrasesHaveTheFormsOfTheirLanguage) {
  std::vector<std::string_view> count_keys;
  for (const TranslationRow& row : translation_table(UiLanguage::De))
    if (is_count_phrase(row.english)) count_keys.push_back(row.english);
  // Lists the count phrases in table order; a new one must be added here and given its forms in
  // each language.
  EXPECT_EQ(count_keys,
            (std::vector<std::string_view>{"file|files", "more item|more items", "volume|volumes"}));

  for (UiLanguage language : table_languages) {
    // Polish needs a third form: 1 plik, 2 pliki, 5 plików. The other four languages have a
    // singular and a plural.
    std::size_t wanted = language == UiLanguage::Pl ? 3 : 2;
    for (const TranslationRow& row : translation_table(language)) {
      std::string_view key = row.english, text = row.text;
      if (is_count_phrase(key)) {
        auto forms = split_forms(text);
        EXPECT_EQ(forms.size(), wanted) << name_of(language) << ": " << key << " -> " << text;
        for (std::string_view form : forms)
          EXPECT_FALSE(form.empty() || form.front() == ' ' || form.back() == ' ')
              << name_of(language) << ": " << key << " -> " << text;
      } else {
        // Any other row keeps exactly the bars of its key, so a text is never split into forms by mistake.
        EXPECT_EQ(std::count(text.begin(), text.end(), '|'), std::count(key.begin(), key.end(), '|'))
            << name_of(language) << ": " << key << " -> " << text;
      }
    }
  }
}

// One translation spelled out in full; key is the English text as it stands in the table.
struct FixedRow {
  UiLanguage language;
  std::string_view key;
  std::string_view expected;
};

// The comparison is exact, so a change of wording, quotation marks or spacing in these rows has to
// be made here too. Equal forms are allowed: Italian has "file|file", still two forms as the
// count-phrase test demands.
const FixedRow fixed_rows[] = {
    {UiLanguage::De, "file|files", "Datei|Dateien"},
    {UiLanguage::Fr, "file|files", "fichier|fichiers"},
    {UiLanguage::It, "file|files", "file|file"},
    {UiLanguage::Es, "file|files", "archivo|archivos"},
    {UiLanguage::Pl, "file|files", "plik|pliki|plików"},
    {UiLanguage::De, "volume|volumes", "Teil|Teile"},
    {UiLanguage::Fr, "volume|volumes", "volume|volumes"},
    {UiLanguage::It, "volume|volumes", "volume|volumi"},
    {UiLanguage::Es, "volume|volumes", "volumen|volúmenes"},
    {UiLanguage::Pl, "volume|volumes", "wolumin|woluminy|woluminów"},
    {UiLanguage::De, "more item|more items", "weiteres Element|weitere Elemente"},
    {UiLanguage::Fr, "more item|more items", "autre élément|autres éléments"},
    {UiLanguage::It, "more item|more items", "altro elemento|altri elementi"},
    {UiLanguage::Es, "more item|more items", "elemento más|elementos más"},
    {UiLanguage::Pl, "more item|more items", "inny element|inne elementy|innych elementów"},
    {UiLanguage::De, "Not enough disk space: {0} MB needed, {1} MB free.",
     "Nicht genügend Speicherplatz: {0} MB benötigt, {1} MB frei."},
    {UiLanguage::Fr, "Not enough disk space: {0} MB needed, {1} MB free.",
     "Espace disque insuffisant : {0} Mo nécessaires, {1} Mo libres."},
    {UiLanguage::It, "Not enough disk space: {0} MB needed, {1} MB free.",
     "Spazio su disco insufficiente: servono {0} MB, liberi {1} MB."},
    {UiLanguage::Es, "Not enough disk space: {0} MB needed, {1} MB free.",
     "No hay suficiente espacio en disco: se necesitan {0} MB, hay {1} MB libres."},
    {UiLanguage::Pl, "Not enough disk space: {0} MB needed, {1} MB free.",
     "Za mało miejsca na dysku: potrzeba {0} MB, wolne {1} MB."},
    {UiLanguage::De, "volume {0} of archive “{1}” is missing", "Teil {0} des Archivs „{1}“ fehlt"},
    {UiLanguage::Fr, "volume {0} of archive “{1}” is missing", "le volume {0} de l'archive « {1} » manque"},
    {UiLanguage::It, "volume {0} of archive “{1}” is missing", "manca il volume {0} dell'archivio «{1}»"},
    {UiLanguage::Es, "volume {0} of archive “{1}” is missing", "falta el volumen {0} del archivo «{1}»"},
    {UiLanguage::Pl, "volume {0} of archive “{1}” is missing", "brak woluminu {0} archiwum „{1}”"},
    {UiLanguage::De, "Archive {0} of {1}", "Archiv {0} von {1}"},
    {UiLanguage::Fr, "Archive {0} of {1}", "Archive {0} sur {1}"},
    {UiLanguage::It, "Archive {0} of {1}", "Archivio {0} di {1}"},
    {UiLanguage::Es, "Archive {0} of {1}", "Archivo {0} de {1}"},
    {UiLanguage::Pl, "Archive {0} of {1}", "Archiwum {0} z {1}"},
    // The archive-kind label that the error texts name.
    {UiLanguage::De, "TAR (compressed)", "TAR (komprimiert)"},
};

TEST(TranslationTables, FixedRowsReadExactly) {
  for (const FixedRow& fixed : fixed_rows) {
    auto table = translation_table(fixed.language);
    // Keys are compared by content, as a pointer comparison could miss equal literals from
    // different source files.
    auto row = std::find_if(table.begin(), table.end(), [&](const TranslationRow& r) {
      return std::string_view(r.english) == fixed.key;
    });
    // Has to stop the test here, because the next line dereferences the iterator.
    ASSERT_NE(row, table.end()) << name_of(fixed.language) << ": no row " << fixed.key;
    EXPECT_EQ(std::string_view(row->text), fixed.expected) << name_of(fixed.language) << ": " << fixed.key;
  }
}

}  // namespace
}  // namespace brosk
