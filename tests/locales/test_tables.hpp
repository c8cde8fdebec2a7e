// A tiny translation table per table language, standing in for the program's tables.
#pragma once

#include <span>

#include "locales/localized.hpp"

namespace brosk::test {

// Has the signature that TranslationMaps takes as its source of rows. The arrays are static, so
// the returned spans stay valid after the call. The gaps and the repeated German key are
// deliberate: tests look up "Cancel" in Italian to get a miss and in German to see which row wins.
inline std::span<const TranslationRow> tiny_table(UiLanguage language) {
  static constexpr TranslationRow de[] = {
      {"Cancel", "Abbrechen"}, {"file|files", "Datei|Dateien"}, {"Cancel", "a second row for the same key"}};
  static constexpr TranslationRow fr[] = {{"Cancel", "Annuler"}, {"file|files", "fichier|fichiers"}};
  static constexpr TranslationRow it[] = {{"file|files", "documento|documenti"}};
  static constexpr TranslationRow es[] = {{"file|files", "archivo|archivos"}};
  static constexpr TranslationRow pl[] = {
      {"file|files", "plik|pliki|plików"}, {"more item|more items", "element|elementy"}};
  // Returned for Ukrainian and English, so that a map built for them by mistake would give a
  // visible hit.
  static constexpr TranslationRow source_languages[] = {{"Cancel", "must never be found"}};
  switch (language) {
    case UiLanguage::De: return de;
    case UiLanguage::Fr: return fr;
    case UiLanguage::It: return it;
    case UiLanguage::Es: return es;
    case UiLanguage::Pl: return pl;
    default: return source_languages;
  }
}

}  // namespace brosk::test
