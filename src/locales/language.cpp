#include "locales/language.hpp"

#include <atomic>

namespace brosk {

static constexpr std::uint8_t no_language = 255;
static std::atomic<std::uint8_t> language_cache{no_language};

std::string_view language_code(UiLanguage language) {
  static constexpr std::string_view codes[] = {"uk", "en", "de", "fr", "it", "es", "pl"};
  return codes[static_cast<std::uint8_t>(language)];
}

std::optional<UiLanguage> language_from_code(std::string_view code) {
  for (UiLanguage language : all_languages)
    if (language_code(language) == code) return language;
  return std::nullopt;
}

UiLanguage current_language() { return UiLanguage::En; }

UiLanguage interface_language() {
  std::uint8_t cached = language_cache.load(std::memory_order_relaxed);
  if (cached == no_language) {
    // Two threads that both find no language compute the same value; either store is fine.
    cached = static_cast<std::uint8_t>(current_language());
    language_cache.store(cached, std::memory_order_relaxed);
  }
  return static_cast<UiLanguage>(cached);
}

void set_current_language(UiLanguage language) {
  language_cache.store(static_cast<std::uint8_t>(language), std::memory_order_relaxed);
}

}  // namespace brosk
