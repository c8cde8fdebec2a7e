// The translation tables of the five table languages: rows of an English key and its translation, in
// table order. Built into the program as constant data.
#pragma once

#include <span>

#include "locales/language.hpp"

namespace brosk {

struct TranslationRow {
  const char* english;
  const char* text;
};

// The table of a language; empty for uk and en.
std::span<const TranslationRow> translation_table(UiLanguage language);

}  // namespace brosk
