// The Home screen under a virtual display: its look in two languages and both themes, and Install then
// Uninstall through its buttons against a test's own registry and desktop folders.
#include <gtest/gtest.h>

#include "window_fixture.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t danger_fill = 0xF25C78;    // the confirmation's Uninstall button, dark theme

class HomeTest : public test::WindowTest {
 protected:
  // The user's desktop folders below the test's own root, so installing touches nothing else.
  test::Env home_environment() {
    return environment({{"HOME", (home_ / "home").string()},
                        {"XDG_DATA_HOME", (home_ / "data").string()},
                        {"XDG_CONFIG_HOME", (home_ / "config").string()},
                        {"XDG_CACHE_HOME", (home_ / "cache").string()},
                        {"LOCALAPPDATA", std::nullopt}});
  }
  // The status message: thin green text (antialiased, so judged by its hue) at the foot of the panel.
  bool success_message_shown(std::uint64_t window) {
    return test::region_has(display_.display(), window, 40, 294, 300, 312,
                            [](int r, int g, int b) { return g > 120 && g - r > 60 && g - b > 25; });
  }
  test::TempDir home_;
};

TEST_F(HomeTest, UkrainianAndPolishInTheLightAndTheDarkTheme) {
  for (const char* theme : {"light", "dark"})
    for (const char* language : {"uk", "pl"}) {
      SCOPED_TRACE(std::string(language) + " " + theme);
      set_preference("Language", language);
      set_preference("Theme", theme);
      test::ProgramRun run(program({}), home_environment());
      auto window = test::find_window(display_.display(), "BROSK", test::appear);
      ASSERT_TRUE(window) << run.error_output();
      const std::uint32_t background = std::string(theme) == "light" ? test::light_background : test::dark_background;
      EXPECT_TRUE(test::wait_for_pixel(display_.display(), window->id, 260, 480, background, 5s));
      // The panel is drawn: its surface between the cards' text and the border.
      EXPECT_TRUE(test::wait_for_pixel(display_.display(), window->id, 480, 200,
                                       std::string(theme) == "light" ? 0xFFFFFFu : 0x1B1F28u, 5s));
      test::save_screenshot(display_.name(), window->id, std::string("home-") + language + "-" + theme);
      test::request_close(display_.display(), window->id);
      EXPECT_EQ(run.wait(test::end), 0);
    }
}

TEST_F(HomeTest, InstallThenUninstallFromTheButtons) {
  set_preference("Language", "en");
  test::ProgramRun run(program({}), home_environment());
  auto window = test::find_window(display_.display(), "BROSK", test::appear);
  ASSERT_TRUE(window) << run.error_output();
  ASSERT_TRUE(test::wait_for_focus(display_.display(), window->id, 20s));
  const fs::path installed = home_ / "data" / "BROSK";

  // Install: the only button, at the bar's right end.
  test::click(display_.name(), window->id, 434, 528);
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(installed / "brosk"); }, 20s)) << run.error_output();
  // The status message sits at the foot of the panel.
  EXPECT_TRUE(test::wait_until([&] { return success_message_shown(window->id); }, 20s))
      << "the success message";
  test::save_screenshot(display_.name(), window->id, "home-installed");

  // Uninstall (left of Reinstall) opens the question; its Uninstall button is then the rightmost.
  bool asked = false;
  for (int attempt = 0; attempt < 4 && !asked; ++attempt) {
    test::click(display_.name(), window->id, 300, 528);
    asked = test::wait_for_pixel(display_.display(), window->id, 480, 528, danger_fill, 3s);
  }
  ASSERT_TRUE(asked) << "the question's buttons";
  test::save_screenshot(display_.name(), window->id, "home-confirm-uninstall");
  EXPECT_TRUE(fs::exists(installed / "brosk")) << "nothing is removed before the answer";
  test::click(display_.name(), window->id, 434, 528);
  ASSERT_TRUE(test::wait_until([&] { return !fs::exists(installed); }, 20s)) << run.error_output();
  const bool told = test::wait_until([&] { return success_message_shown(window->id); }, 20s);
  test::save_screenshot(display_.name(), window->id, "home-uninstalled");
  EXPECT_TRUE(told) << "the success message (see the home-uninstalled screenshot)";

  // Only Close is left; it ends the program.
  test::click(display_.name(), window->id, 434, 528);
  EXPECT_EQ(run.wait(test::end), 0) << run.error_output();
}

}  // namespace
}  // namespace brosk
