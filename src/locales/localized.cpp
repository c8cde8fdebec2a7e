#include "locales/localized.hpp"

namespace brosk {

std::optional<const char*> translate(UiLanguage, std::string_view) { return std::nullopt; }

const char* localized(const char* uk, const char* en) {
  switch (interface_language()) {
    case UiLanguage::Uk: return uk;
    case UiLanguage::En: return en;
    default: return translate(interface_language(), en).value_or(en);
  }
}

}  // namespace brosk
