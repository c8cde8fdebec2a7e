// The Home screen's language and theme lists: applied at once, in the same frame, and stored.
#include <gtest/gtest.h>

#include "bin/brosk/app/home_settings.hpp"
#include "bin/brosk/look/theme.hpp"
#include "integration/registry_ops.hpp"
#include "language_scope.hpp"
#include "locales/localized.hpp"
#include "locales/preferences.hpp"
#include "platform/desktop/font_locator.hpp"
#include "support/imgui_harness.hpp"
#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

class HomeSettings : public ::testing::Test {
 protected:
  // Runs before each test body, so BROSK_ROOT already names the temporary folder when a preference
  // is first read or written. env_ is declared after root_ and is therefore destroyed before it.
  HomeSettings() { env_.set("BROSK_ROOT", root_.path().string()); }
  test::TempDir root_;
  test::ScopedEnv env_;
};

TEST_F(HomeSettings, ALanguageAppliesToTheNextTextAtOnceAndIsStored) {
  test::LanguageScope uk(UiLanguage::Uk);
  choose_language(UiLanguage::De);
  EXPECT_STREQ(localized("Мова", "Language"), "Sprache") << "the same frame already speaks German";
  EXPECT_EQ(read_pref_string("Language"), "de");
  choose_language(UiLanguage::Pl);
  EXPECT_EQ(read_pref_string("Language"), "pl");

  // The language already in use stores nothing.
  ASSERT_TRUE(write_pref_string("Language", "marker"));
  // The marker makes a write visible: storing the language again would put "pl" back in its place.
  choose_language(UiLanguage::Pl);
  EXPECT_EQ(read_pref_string("Language"), "marker");
}

TEST_F(HomeSettings, AThemeRecoloursAtOnceAndIsStored) {
  auto locator = make_system_font_locator();
  // Choosing a theme also recolours the ImGui style, so the harness must exist before the first
  // choose_theme call.
  test::ImGuiHarness harness(*locator);
  App app;
  choose_theme(app, 1);
  EXPECT_TRUE(light_theme());
  EXPECT_EQ(read_pref_string("Theme"), "light");
  choose_theme(app, 2);
  EXPECT_FALSE(light_theme());
  EXPECT_EQ(read_pref_string("Theme"), "dark");
  // Copied by value while the dark theme is active; a reference would follow the next change and
  // compare equal to itself.
  const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  choose_theme(app, 1);
  EXPECT_NE(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, background.x) << "the toolkit's colours follow";
  // Only the stored word is checked for entry 0, because whether the system theme is light or dark
  // depends on the machine.
  choose_theme(app, 0);
  EXPECT_EQ(read_pref_string("Theme"), "system");
}

}  // namespace
}  // namespace brosk
