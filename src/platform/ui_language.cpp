#include "platform/ui_language.hpp"

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ascii.hpp"

namespace brosk {

namespace {

constexpr std::uint16_t sublang_default = 0x01 << 10;
constexpr std::uint16_t lang_english = 0x09;

struct LanguageId {
  std::string_view code;
  std::uint16_t primary;
};

// Two-letter language codes and the primary language numbers the system uses for them.
constexpr LanguageId language_ids[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14},
    {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A},
    {"bs", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20},
    {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27},
    {"fa", 0x29}, {"vi", 0x2A}, {"hy", 0x2B}, {"az", 0x2C}, {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36},
    {"ka", 0x37}, {"hi", 0x39}, {"ms", 0x3E}, {"kk", 0x3F}, {"ga", 0x3C}, {"sw", 0x41}, {"bn", 0x45},
    {"ta", 0x49}, {"gl", 0x56},
};

// The language part of a locale name: "uk_UA.UTF-8@euro" gives "uk".
std::string language_part(std::string_view locale) {
  const std::size_t end = locale.find_first_of("_-.@");
  return ascii_lower(locale.substr(0, end));
}

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

// gettext's order: the first language of LANGUAGE, unless the messages locale is C or POSIX (set so
// or not set at all), then that locale from LC_ALL, LC_MESSAGES or LANG.
std::string_view chosen_locale() {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const std::string_view value = env(name); !value.empty()) {
      locale = value;
      break;
    }
  const std::string language = language_part(locale);
  if (language.empty() || language == "c" || language == "posix") return locale;
  std::string_view list = env("LANGUAGE");
  while (!list.empty()) {
    const std::size_t cut = list.find(':');
    const std::string_view first = list.substr(0, cut);
    if (!first.empty()) return first;
    if (cut == std::string_view::npos) break;
    list.remove_prefix(cut + 1);
  }
  return locale;
}

}  // namespace

std::uint16_t user_ui_language() {
  const std::string code = language_part(chosen_locale());
  for (const LanguageId& id : language_ids)
    if (id.code == code) return sublang_default | id.primary;
  return sublang_default | lang_english;
}

}  // namespace brosk
