/*
 * Checks how the locale variables turn into a Windows-style language identifier. Every row of the
 * table sets all four variables, asks for the language and compares the two parts of the
 * identifier. No row can be swayed by the locale of the machine running the tests.
 */
#include "platform/ui_language.hpp"

#include <gtest/gtest.h>

#include "support/scoped_env.hpp"

namespace brosk {
namespace {

struct LocaleCase {
  // nullopt leaves the variable unset, which is not the same input as a variable set to empty
  // text.
  std::optional<std::string> lc_all, lc_messages, lang, language;
  unsigned primary;
};

TEST(UserUiLanguage, PrimaryLanguageOfTheLocaleEnvironment) {
  const std::nullopt_t unset = std::nullopt;
  // Unknown languages give English, 0x09. In a LANGUAGE list empty entries are passed over:
  // ":it:en" gives Italian, 0x10, while ":" names nothing, so LANG decides and German, 0x07, comes
  // out.
  const std::vector<LocaleCase> cases = {
      {unset, unset, "uk_UA.UTF-8", unset, 0x22},
      {unset, unset, "de_DE.UTF-8", unset, 0x07},
      {unset, unset, "fr_CA", unset, 0x0C},
      {unset, unset, "it_IT@euro", unset, 0x10},
      {unset, unset, "es_MX.utf8", unset, 0x0A},
      {unset, unset, "pl_PL.ISO-8859-2", unset, 0x15},
      {unset, unset, "ru_RU.UTF-8", unset, 0x19},
      {unset, unset, "ja_JP.UTF-8", unset, 0x11},
      {unset, unset, "en_GB.UTF-8", unset, 0x09},
      {unset, unset, "uk", unset, 0x22},
      {unset, unset, "UK_ua", unset, 0x22},
      {unset, unset, "C.UTF-8", unset, 0x09},
      {unset, unset, "POSIX", unset, 0x09},
      {unset, unset, "xx_YY", unset, 0x09},
      {unset, unset, unset, unset, 0x09},
      // gettext's order: LANGUAGE first, then the first set of LC_ALL, LC_MESSAGES, LANG.
      {"pl_PL.UTF-8", "de_DE.UTF-8", "uk_UA.UTF-8", "fr", 0x0C},
      {"pl_PL.UTF-8", "de_DE.UTF-8", "uk_UA.UTF-8", unset, 0x15},
      {unset, "de_DE.UTF-8", "uk_UA.UTF-8", "", 0x07},
      {"", "", "uk_UA.UTF-8", unset, 0x22},
      {unset, unset, "de_DE.UTF-8", ":it:en", 0x10},
      {unset, unset, "de_DE.UTF-8", ":", 0x07},
      // A C or POSIX locale, set or by default, leaves LANGUAGE aside.
      {"C", unset, "uk_UA.UTF-8", "fr", 0x09},
      {"C.UTF-8", unset, unset, "uk", 0x09},
      {unset, unset, "POSIX", "uk", 0x09},
      {unset, unset, unset, "uk:en", 0x09},
  };
  for (const LocaleCase& c : cases) {
    test::ScopedEnv env;
    env.set("LC_ALL", c.lc_all);
    env.set("LC_MESSAGES", c.lc_messages);
    env.set("LANG", c.lang);
    env.set("LANGUAGE", c.language);
    const std::uint16_t id = user_ui_language();
    // The low ten bits hold the primary language and the bits above them the sublanguage.
    // Ukrainian is 0x0422: masked it gives 0x22, shifted right by ten it gives 1. The sublanguage
    // is 1 whatever the country, so fr_CA gives 0x040C.
    EXPECT_EQ(id & 0x3FFu, c.primary) << c.lc_all.value_or("-") << " " << c.lc_messages.value_or("-") << " "
                                      << c.lang.value_or("-") << " " << c.language.value_or("-");
    EXPECT_EQ(id >> 10, 1u);
  }
}

}  // namespace
}  // namespace brosk
