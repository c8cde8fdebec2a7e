#include "locales/language.hpp"

#include <atomic>

#include "locales/preferences.hpp"
#include "platform/ui_language.hpp"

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

// The interface language for the system's primary language number.
static UiLanguage language_of_primary_id(unsigned primary) {
  switch (primary) {
    case 0x22: return UiLanguage::Uk;
    case 0x07: return UiLanguage::De;
    case 0x0C: return UiLanguage::Fr;
    case 0x10: return UiLanguage::It;
    case 0x0A: return UiLanguage::Es;
    case 0x15: return UiLanguage::Pl;
    default: return UiLanguage::En;
  }
}

UiLanguage current_language() {
  if (const auto preference = read_pref_string("Language"); preference && preference->size() == 2)
    if (const auto language = language_from_code(*preference)) return *language;
  return language_of_primary_id(user_ui_language() & 0x3FF);
}

UiLanguage interface_language() {
  std::uint8_t cached = language_cache.load(std::memory_order_relaxed);
  if (cached == no_language) {
    // Two threads that both find no language compute the same value. The store happens only while the
    // cache is still empty, so that a language switch made meanwhile is never overwritten by it.
    const std::uint8_t chosen = static_cast<std::uint8_t>(current_language());
    cached = no_language;
    if (language_cache.compare_exchange_strong(cached, chosen, std::memory_order_relaxed)) cached = chosen;
  }
  return static_cast<UiLanguage>(cached);
}

void set_current_language(UiLanguage language) {
  language_cache.store(static_cast<std::uint8_t>(language), std::memory_order_relaxed);
}

void clear_language_cache() { language_cache.store(no_language, std::memory_order_relaxed); }

}  // namespace brosk
