/*
 * Pins down how a UI language is chosen and how texts follow it. current_language() works the
 * answer out anew on each call, from the Language preference first and the system locale second,
 * while interface_language() keeps its first answer until set_current_language() or
 * clear_language_cache() changes it. localized() then picks a text by the language set last. The
 * fixture gives each test its own registry root and locale variables and empties the language
 * cache before and after, so no choice leaks between tests.
 */
#include <gtest/gtest.h>

#include "locales/language.hpp"
#include "locales/localized.hpp"
#include "locales/locale_fixture.hpp"

namespace brosk {
namespace {

using namespace std::string_literals;
using test::LocaleTest;

// One row of the choice table; preference and system vary independently, so a row can show which
// of the two decided.
struct ChoiceCase {
  const char* what;
  std::optional<RegValue> preference;  // nullopt: no Language value
  std::optional<std::string> system;   // locale name; nullopt: no locale set
  UiLanguage expected;
};

TEST_F(LocaleTest, CurrentLanguageFromPreferenceThenSystem) {
  const std::string uk = "uk_UA.UTF-8";
  // A refused preference must be visible in the result, so the system locale in those rows names
  // another language: "PL" on a Ukrainian system gives Uk, not Pl. The length rows sit on both
  // sides of the limit: "pl" plus 61 NULs is 63 units and is accepted, 62 NULs make 64 and the
  // system decides, even though dropping the NULs would leave "pl" in both.
  const std::vector<ChoiceCase> cases = {
      {"preference pl on a Ukrainian system", RegValue::string("pl"), uk, UiLanguage::Pl},
      {"preference en on a German system", RegValue::string("en"), "de_DE.UTF-8", UiLanguage::En},
      {"preference uk on a Russian system", RegValue::string("uk"), "ru_RU.UTF-8", UiLanguage::Uk},
      {"upper case", RegValue::string("PL"), uk, UiLanguage::Uk},
      {"mixed case", RegValue::string("Pl"), uk, UiLanguage::Uk},
      {"region", RegValue::string("pl-PL"), uk, UiLanguage::Uk},
      {"trailing blank", RegValue::string("pl "), uk, UiLanguage::Uk},
      {"leading blank", RegValue::string(" pl"), uk, UiLanguage::Uk},
      {"empty", RegValue::string(""), uk, UiLanguage::Uk},
      {"unknown code", RegValue::string("ru"), "de_DE.UTF-8", UiLanguage::De},
      {"extra NULs are dropped", RegValue::string("pl\0\0"s), uk, UiLanguage::Pl},
      {"63 units with the NULs still fit", RegValue::string("pl" + std::string(61, '\0')), uk, UiLanguage::Pl},
      {"64 units with the NULs are too long", RegValue::string("pl" + std::string(62, '\0')), uk, UiLanguage::Uk},
      {"64 characters", RegValue::string(std::string(64, 'p')), "fr_FR.UTF-8", UiLanguage::Fr},
      {"a NUL inside", RegValue::string("p\0l"s), uk, UiLanguage::Uk},
      {"expandable string", RegValue::expand_string("pl"), uk, UiLanguage::Uk},
      {"number", RegValue::dword(6), uk, UiLanguage::Uk},
      {"binary", RegValue::binary({'p', 'l'}), uk, UiLanguage::Uk},
      {"no preference, Ukrainian", std::nullopt, uk, UiLanguage::Uk},
      {"no preference, German", std::nullopt, "de_AT.UTF-8", UiLanguage::De},
      {"no preference, French", std::nullopt, "fr_FR.UTF-8", UiLanguage::Fr},
      {"no preference, Italian", std::nullopt, "it_IT.UTF-8", UiLanguage::It},
      {"no preference, Spanish", std::nullopt, "es_ES.UTF-8", UiLanguage::Es},
      {"no preference, Polish", std::nullopt, "pl_PL.UTF-8", UiLanguage::Pl},
      {"no preference, English", std::nullopt, "en_US.UTF-8", UiLanguage::En},
      {"no preference, Russian", std::nullopt, "ru_RU.UTF-8", UiLanguage::En},
      {"no preference, Japanese", std::nullopt, "ja_JP.UTF-8", UiLanguage::En},
      {"no preference, C locale", std::nullopt, "C", UiLanguage::En},
      {"no preference, no locale", std::nullopt, std::nullopt, UiLanguage::En},
  };
  // The cases share one fixture and so one registry; each must overwrite or delete the value left
  // by the case before it.
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(RegKey::create(RegHive::CurrentUser, preferences_key));
    if (c.preference) {
      set_preference("Language", *c.preference);
    } else {
      // The delete result is ignored because the value may already be gone: of the rows without a
      // preference, just the first still finds one to delete.
      auto key = RegKey::open(RegHive::CurrentUser, preferences_key);
      ASSERT_TRUE(key);
      (void)key->delete_value("Language");
    }
    // The fixture has unset LC_ALL, LC_MESSAGES and LANGUAGE, so LANG alone stands for the system
    // here.
    set_system_locale(c.system);
    EXPECT_EQ(current_language(), c.expected);
  }
}

TEST_F(LocaleTest, WithoutPreferencesKeyOrReadableHiveTheSystemDecides) {
  set_system_locale("it_IT.UTF-8");
  EXPECT_EQ(current_language(), UiLanguage::It);
  // The key was not there for the first call; now the hive file itself cannot be parsed, and the
  // answer must still come from the system instead of an error.
  test::write_file(root_ / "registry" / "current_user.hive", "damaged");
  EXPECT_EQ(current_language(), UiLanguage::It);
}

TEST_F(LocaleTest, InterfaceLanguageIsChosenOnceUntilSwitched) {
  set_system_locale("uk_UA.UTF-8");
  set_preference("Language", RegValue::string("de"));
  EXPECT_EQ(interface_language(), UiLanguage::De);

  // A new preference takes effect at the next start; the switch takes effect at once.
  set_preference("Language", RegValue::string("fr"));
  EXPECT_EQ(current_language(), UiLanguage::Fr);
  // The cached De survives although current_language() already reports Fr.
  EXPECT_EQ(interface_language(), UiLanguage::De);
  set_current_language(UiLanguage::Pl);
  EXPECT_EQ(interface_language(), UiLanguage::Pl);

  // Clearing also forgets the explicit switch to Pl, so the next call reads the stored "fr" again.
  clear_language_cache();
  EXPECT_EQ(interface_language(), UiLanguage::Fr);
}

TEST_F(LocaleTest, LocalizedPicksTheLiteralOrTheTranslationOrEnglish) {
  static const char uk[] = "Скасувати цю зовсім особливу дію";
  static const char en[] = "Cancel this very special action (not in any table)";
  set_current_language(UiLanguage::Uk);
  // On const char* operands EXPECT_EQ compares addresses, which is why both texts are static
  // arrays with one fixed address.
  EXPECT_EQ(localized(uk, en), uk);
  EXPECT_EQ(localized(TextPair{uk, en}), uk);
  set_current_language(UiLanguage::En);
  EXPECT_EQ(localized(uk, en), en);
  for (const UiLanguage language : {UiLanguage::De, UiLanguage::Fr, UiLanguage::It, UiLanguage::Es, UiLanguage::Pl}) {
    set_current_language(language);
    // Borrowed, not copied: the very English literal comes back.
    EXPECT_EQ(localized(uk, en), en) << language_code(language);
  }
}

TEST(LanguageCodes, EveryLanguageRoundTripsItsCode) {
  // Must list one code per entry of all_languages, in the same order, since the loop indexes it by
  // the size of all_languages.
  const char* codes[] = {"uk", "en", "de", "fr", "it", "es", "pl"};
  for (std::size_t i = 0; i < std::size(all_languages); ++i) {
    // Ties the enum's numeric values to the positions in all_languages, starting at 0 for uk.
    EXPECT_EQ(static_cast<std::size_t>(all_languages[i]), i);
    EXPECT_EQ(language_code(all_languages[i]), codes[i]);
    EXPECT_EQ(language_from_code(codes[i]), all_languages[i]);
  }
  for (const char* other : {"UK", "u", "ukr", "", "pl "}) EXPECT_EQ(language_from_code(other), std::nullopt) << other;
}

}  // namespace
}  // namespace brosk
