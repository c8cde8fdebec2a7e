#include "locales/translation_tables.hpp"

namespace brosk {

std::span<const TranslationRow> translation_table(UiLanguage) { return {}; }

}  // namespace brosk
