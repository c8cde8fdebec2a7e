// The interface language for the length of one scope (the process's cached choice, restored after).
#pragma once

#include "locales/language.hpp"

namespace brosk::test {

class LanguageScope {
 public:
  explicit LanguageScope(UiLanguage language) { set_current_language(language); }
  ~LanguageScope() { clear_language_cache(); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;
};

}  // namespace brosk::test
