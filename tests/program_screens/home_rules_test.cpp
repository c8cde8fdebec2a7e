// The Home screen's decisions: the installation's status line, the how-to text, the compact-menu row,
// the theme and language lists and the switch's status message, in Ukrainian and English.
#include <gtest/gtest.h>

#include "bin/brosk/app/home_rules.hpp"
#include "bin/brosk/app/home_state.hpp"
#include "language_scope.hpp"

namespace brosk {
namespace {

TEST(InstallStatus, VersionMsiAndNotInstalled) {
  struct Case {
    InstallState install;
    const char* en;
    const char* uk;
  };
  // The first row has a version but is not installed, so the version must not be shown. An unknown
  // version becomes a question mark. A product code adds the MSI part, and the last flag adds "for
  // all users" to it, as the two MSI rows show.
  const Case cases[] = {
      {{false, "1.9.0", std::nullopt, false}, "Not installed in the context menu", "Не встановлено в контекстне меню"},
      {{true, "1.9.0", std::nullopt, false}, "Installed · version 1.9.0", "Встановлено · версія 1.9.0"},
      {{true, std::nullopt, std::nullopt, false}, "Installed · version ?", "Встановлено · версія ?"},
      {{true, "1.9.0", "{P}", true}, "Installed · version 1.9.0 · MSI, for all users",
       "Встановлено · версія 1.9.0 · MSI, для всіх користувачів"},
      {{true, "1.8.2", "{P}", false}, "Installed · version 1.8.2 · MSI", "Встановлено · версія 1.8.2 · MSI"},
  };
  for (const Case& c : cases) {
    {
      // The inner block ends this scope before Ukrainian is chosen, so the clearing done by its
      // destructor comes first.
      test::LanguageScope en(UiLanguage::En);
      EXPECT_EQ(install_status_text(c.install), c.en);
    }
    test::LanguageScope uk(UiLanguage::Uk);
    EXPECT_EQ(install_status_text(c.install), c.uk);
  }
}

// The second argument tells whether the compact menu's package is there. It changes the text when
// that menu exists but is not enabled: without the package, the user is also told that the MSI
// brings it. Outside Windows 11 both values give the same sentence.
TEST(HowTo, TextByTheCompactMenuAndItsPackage) {
  test::LanguageScope en(UiLanguage::En);
  EXPECT_STREQ(howto_text(Win11MenuState::NotWindows11, true), "Right-click a file or folder → BROSK");
  EXPECT_STREQ(howto_text(Win11MenuState::NotWindows11, false), "Right-click a file or folder → BROSK");
  EXPECT_STREQ(howto_text(Win11MenuState::Enabled, false),
               "Right-click a file or folder → BROSK (also in the new Windows 11 menu)");
  EXPECT_STREQ(howto_text(Win11MenuState::NotEnabled, true), "Right-click → “Show more options” (Shift+F10) → BROSK");
  EXPECT_STREQ(howto_text(Win11MenuState::NotEnabled, false),
               "Right-click → “Show more options” (Shift+F10) → BROSK. The new Windows 11 menu — after installing "
               "from MSI");
  test::LanguageScope uk(UiLanguage::Uk);
  EXPECT_STREQ(howto_text(Win11MenuState::NotWindows11, false), "ПКМ на файлі чи папці → BROSK");
}

// All three conditions must hold. The row is shown for Enabled as well as NotEnabled, since the
// switch works in both directions.
TEST(Win11Row, OnlyWithTheMenuItsPackageAndAnInstalledCopy) {
  EXPECT_TRUE(win11_row_shown(Win11MenuState::NotEnabled, true, true));
  EXPECT_TRUE(win11_row_shown(Win11MenuState::Enabled, true, true));
  EXPECT_FALSE(win11_row_shown(Win11MenuState::NotWindows11, true, true));
  EXPECT_FALSE(win11_row_shown(Win11MenuState::NotEnabled, false, true));
  EXPECT_FALSE(win11_row_shown(Win11MenuState::Enabled, true, false)) << "not installed";
}

TEST(ThemeList, StoredValueShownExactlyAndStoredBack) {
  // No stored value and an unknown one both fall back to entry 0, the system theme. The comparison
  // is exact, so "Dark" and "dark " are unknown.
  EXPECT_EQ(shown_theme_entry(std::nullopt), 0);
  EXPECT_EQ(shown_theme_entry("system"), 0);
  EXPECT_EQ(shown_theme_entry("light"), 1);
  EXPECT_EQ(shown_theme_entry("dark"), 2);
  EXPECT_EQ(shown_theme_entry("Dark"), 0) << "case counts";
  EXPECT_EQ(shown_theme_entry("dark "), 0);
  // Going from entry to stored value and back must end at the same entry. This catches the two
  // directions getting out of step when a theme is added or moved.
  for (int entry = 0; entry < theme_entries; ++entry)
    EXPECT_EQ(shown_theme_entry(std::string(theme_entry_value(entry))), entry);
  test::LanguageScope uk(UiLanguage::Uk);
  EXPECT_STREQ(theme_entry_caption(0), "Як у системі");
  EXPECT_STREQ(theme_entry_caption(2), "Темна");
  // The newer scope takes over while the Ukrainian one is still alive, so the caption must be
  // looked up on each call.
  test::LanguageScope de(UiLanguage::De);
  EXPECT_STREQ(theme_entry_caption(0), "Wie das System");
}

// No language is set here, as these names do not depend on the one in use: each is written in its
// own language. The test also pins the order of all_languages, so a new language has to be added
// in the matching place.
TEST(LanguageList, EachLanguageUnderItsOwnName) {
  std::vector<std::string> names;
  for (UiLanguage language : all_languages) names.push_back(language_own_name(language));
  EXPECT_EQ(names, (std::vector<std::string>{"Українська", "English", "Deutsch", "Français", "Italiano", "Español",
                                             "Polski"}));
}

TEST(Win11SwitchStatus, SuccessAndFailureInBothDirections) {
  test::LanguageScope en(UiLanguage::En);
  // The first argument is the direction, true for switching on. The second is the error, and an
  // empty optional means success.
  const HomeStatus on = win11_switch_status(true, std::nullopt);
  EXPECT_EQ(on.text, "Done: BROSK will appear in the new Windows 11 menu.");
  EXPECT_TRUE(on.ok);
  EXPECT_EQ(win11_switch_status(false, std::nullopt).text,
            "BROSK was removed from the new Windows 11 menu. The classic menu remains.");
  // The reason is appended unchanged after the colon, and ok turns false even for a cancelled
  // request.
  const HomeStatus refused = win11_switch_status(true, std::string("cancelled"));
  EXPECT_EQ(refused.text, "The new menu was not enabled: cancelled");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(win11_switch_status(false, std::string("x")).text, "Could not remove from the new menu: x");
  test::LanguageScope uk(UiLanguage::Uk);
  EXPECT_EQ(win11_switch_status(true, std::string("скасовано")).text, "Нове меню не ввімкнено: скасовано");
}

}  // namespace
}  // namespace brosk
