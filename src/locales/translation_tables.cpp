#include "locales/translation_tables.hpp"

#include "locales/table_rows.hpp"

namespace brosk {

std::span<const TranslationRow> translation_table(UiLanguage language) {
  switch (language) {
    case UiLanguage::De: return table_de;
    case UiLanguage::Fr: return table_fr;
    case UiLanguage::It: return table_it;
    case UiLanguage::Es: return table_es;
    case UiLanguage::Pl: return table_pl;
    case UiLanguage::Uk:
    case UiLanguage::En: break;
  }
  return {};
}

}  // namespace brosk
