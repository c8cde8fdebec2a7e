// The interface language of the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brosk {

// Values are also the index of each language's translation table.
enum class UiLanguage : std::uint8_t { Uk = 0, En = 1, De = 2, Fr = 3, It = 4, Es = 5, Pl = 6 };

inline constexpr UiLanguage all_languages[] = {UiLanguage::Uk, UiLanguage::En, UiLanguage::De, UiLanguage::Fr,
                                               UiLanguage::It, UiLanguage::Es, UiLanguage::Pl};

// Two-letter code ("uk", "en", …).
std::string_view language_code(UiLanguage language);
// The language of an exact lower-case two-letter code, or nothing.
std::optional<UiLanguage> language_from_code(std::string_view code);

// Works the language out afresh: the `Language` preference when it is exactly one of the seven codes,
// else the system's interface language (English for any language but the seven). No cache; cannot fail.
UiLanguage current_language();
// The cached language of the process, chosen on first use. Safe for concurrent use.
UiLanguage interface_language();
// Replaces the cached language (the home screen's language switch). Safe for concurrent use.
void set_current_language(UiLanguage language);
// Empties the cache, so that the next interface_language() chooses afresh. For tests.
void clear_language_cache();

}  // namespace brosk
