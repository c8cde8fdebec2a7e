// Texts as written at their place of use: a Ukrainian and an English literal.
#pragma once

#include <array>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "locales/language.hpp"
#include "locales/translation_tables.hpp"

namespace brosk {

// Both texts are static UTF-8 strings; the English one is also the translation key.
struct TextPair {
  const char* uk;
  const char* en;
};

// Seven lookup maps, one per language, keyed by the exact bytes of the English text. The maps of de, fr,
// it, es and pl hold their table's rows (the first row wins for a repeated key); uk and en stay empty.
// Keys and texts are borrowed: the rows must outlive the maps. Read-only after construction, so safe for
// concurrent use.
class TranslationMaps {
 public:
  using TableSource = std::function<std::span<const TranslationRow>(UiLanguage)>;
  explicit TranslationMaps(const TableSource& tables);
  // The translation of `english` in that language, or nothing.
  std::optional<const char*> find(UiLanguage language, std::string_view english) const;

 private:
  std::array<std::unordered_map<std::string_view, const char*>, std::size(all_languages)> maps_;
};

// The program's maps, built from translation_table() on first use (a concurrent first caller waits).
const TranslationMaps& translation_maps();

// The translation of an English text in a table language; nothing for uk and en and for unknown texts.
// Safe for concurrent use.
std::optional<const char*> translate(UiLanguage language, std::string_view english);

// The text in the interface language: uk and en pick their literal, the others their translation or else
// the English text. Borrows a static text; allocates nothing. Safe for concurrent use.
const char* localized(const char* uk, const char* en);
inline const char* localized(TextPair text) { return localized(text.uk, text.en); }

}  // namespace brosk
