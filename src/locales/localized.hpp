// Texts as written at their place of use: a Ukrainian and an English literal.
#pragma once

#include <optional>
#include <string_view>

#include "locales/language.hpp"

namespace brosk {

// Both texts are static UTF-8 strings; the English one is also the translation key.
struct TextPair {
  const char* uk;
  const char* en;
};

// The translation of an English text in a table language; nothing for uk and en and for unknown texts.
std::optional<const char*> translate(UiLanguage language, std::string_view english);

// The text in the interface language: uk and en pick their literal, the others their translation or else
// the English text. Borrows a static text; allocates nothing. Safe for concurrent use.
const char* localized(const char* uk, const char* en);
inline const char* localized(TextPair text) { return localized(text.uk, text.en); }

}  // namespace brosk
