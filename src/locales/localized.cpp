#include "locales/localized.hpp"

namespace brosk {

TranslationMaps::TranslationMaps(const TableSource& tables) {
  for (const UiLanguage language : {UiLanguage::De, UiLanguage::Fr, UiLanguage::It, UiLanguage::Es, UiLanguage::Pl}) {
    auto& map = maps_[static_cast<std::size_t>(language)];
    const std::span<const TranslationRow> rows = tables(language);
    map.reserve(rows.size());
    for (const TranslationRow& row : rows) map.emplace(std::string_view(row.english), row.text);
  }
}

std::optional<const char*> TranslationMaps::find(UiLanguage language, std::string_view english) const {
  const auto& map = maps_[static_cast<std::size_t>(language)];
  if (map.empty()) return std::nullopt;
  const auto it = map.find(english);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

const TranslationMaps& translation_maps() {
  // A function-local static is initialised once; concurrent first callers wait for it.
  static const TranslationMaps maps(translation_table);
  return maps;
}

std::optional<const char*> translate(UiLanguage language, std::string_view english) {
  if (language == UiLanguage::Uk || language == UiLanguage::En) return std::nullopt;
  return translation_maps().find(language, english);
}

const char* localized(const char* uk, const char* en) {
  switch (const UiLanguage language = interface_language()) {
    case UiLanguage::Uk: return uk;
    case UiLanguage::En: return en;
    default: return translate(language, en).value_or(en);
  }
}

}  // namespace brosk
