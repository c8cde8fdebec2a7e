/*
 * Runs the program as a separate process against the fixture's X display and checks from outside
 * what its windows show: title, size, place, properties, pixels and exit code. A test on the
 * fixture starts a ProgramRun, waits for a window with a given title, inspects it by its id,
 * closes it and then waits for the exit code. Preferences have to be written before the start. The
 * last test stands apart from the fixture and looks at what the program reports when it has no
 * display at all.
 */
#include <gtest/gtest.h>

#include "window_fixture.hpp"

namespace brosk {
namespace {

using namespace std::chrono_literals;
using test::WindowTest;
using test::appear;
using test::end;
using test::dark_background;
using test::light_background;

// One way to start the program and the window it must open. A second argument is only a
// placeholder, which the loop replaces by the path of the fixture's sample file.
struct LaunchCase {
  const char* name;
  std::vector<std::string> args;
  std::string title;
  int width, height;
};

TEST_F(WindowTest, EachLaunchModeOpensItsFixedCentredWindow) {
  const LaunchCase cases[] = {
      {"home", {}, "BROSK", 520, 570},
      {"add", {"add", "file"}, "BROSK — Add to archive", 520, 600},
      {"pack-enc", {"pack-enc", "file"}, "BROSK — Encrypting", 520, 440},
  };
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // The home case has no arguments, so the size test keeps this from indexing an empty vector.
    if (args.size() > 1) args[1] = sample_file();
    test::ProgramRun run(program(args), environment());
    auto window = test::find_window(display_.display(), c.title, appear);
    // Fatal, because the window is dereferenced from here on; the program's own error output then
    // explains why none appeared.
    ASSERT_TRUE(window) << run.error_output();
    EXPECT_EQ(window->title, c.title);
    EXPECT_EQ(window->width, c.width);
    EXPECT_EQ(window->height, c.height);
    // The expected place assumes a screen of 1280 × 1024: the home window of 520 × 570 must sit at
    // x = 380 and y = 227, the one 440 high at y = 292.
    EXPECT_EQ(window->x, (1280 - c.width) / 2);
    EXPECT_EQ(window->y, (1024 - c.height) / 2);
    // Not resizable: the smallest and the largest size are the size itself.
    const auto limits = test::size_limits(display_.display(), window->id);
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->first, std::pair(c.width, c.height));
    EXPECT_EQ(limits->second, std::pair(c.width, c.height));
    EXPECT_EQ(test::text_property(display_.display(), window->id, "_BROSK_PAINTER"), "OpenGL");
    // The program's 64 × 64 icon.
    const auto icon = test::cardinal_property(display_.display(), window->id, "_NET_WM_ICON");
    ASSERT_TRUE(icon);
    // Width and height come first, then one value for each pixel: 2 + 4096 = 4098. Fatal, so that
    // the two index reads below stay in range.
    ASSERT_EQ(icon->size(), 2u + 64u * 64u);
    EXPECT_EQ((*icon)[0], 64u);
    EXPECT_EQ((*icon)[1], 64u);
    // A window can be found before its first frame is painted, so the pixel is waited for. The
    // point lies on the middle column, 60 above the lower edge: (260, 510) for home.
    EXPECT_TRUE(test::wait_for_pixel(display_.display(), window->id, c.width / 2, c.height - 60, dark_background, 5s));
    EXPECT_EQ(test::text_property(display_.display(), window->id, "_GTK_THEME_VARIANT"), "dark");
    test::save_screenshot(display_.name(), window->id, std::string("launch-") + c.name);
    // Escape must end the program just as a close request does in the other tests.
    test::press_key(display_.name(), window->id, "Escape");
    EXPECT_EQ(run.wait(end), 0) << run.error_output();
  }
}

TEST_F(WindowTest, CloseRequestWithoutAJobEndsWithCodeZero) {
  test::ProgramRun run(program({"unpack", sample_file()}), environment());
  auto window = test::find_window(display_.display(), "BROSK — Extracting", appear);
  ASSERT_TRUE(window) << run.error_output();
  test::request_close(display_.display(), window->id);
  EXPECT_EQ(run.wait(end), 0) << run.error_output();
}

TEST_F(WindowTest, OpenGlTwoOnlyHandsTheWindowToTheSdlPainter) {
  // Mesa reads this variable and reports OpenGL 2.1 to this one process, so the fallback to the
  // other painter is reached on any machine that draws through Mesa.
  test::ProgramRun run(program({"pack", sample_file()}), environment({{"MESA_GL_VERSION_OVERRIDE", "2.1"}}));
  auto window = test::find_window(display_.display(), "BROSK — Archiving", appear);
  ASSERT_TRUE(window) << run.error_output();
  EXPECT_EQ(window->width, 520);
  EXPECT_EQ(window->height, 440);
  EXPECT_EQ(test::text_property(display_.display(), window->id, "_BROSK_PAINTER"), "SDL");
  const auto icon = test::cardinal_property(display_.display(), window->id, "_NET_WM_ICON");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->size(), 2u + 64u * 64u);
  // Below the progress and the summary alike, the window's background.
  EXPECT_TRUE(test::wait_for_pixel(display_.display(), window->id, 260, 320, dark_background, 5s));
  test::save_screenshot(display_.name(), window->id, "launch-sdl-painter");
  test::request_close(display_.display(), window->id);
  EXPECT_EQ(run.wait(end), 0) << run.error_output();
}

TEST_F(WindowTest, LightThemePreferencePaintsTheLightBackground) {
  // Comes before the launch, since the running program gets no other word of the theme from this
  // test.
  set_preference("Theme", "light");
  test::ProgramRun run(program({}), environment());
  auto window = test::find_window(display_.display(), "BROSK", appear);
  ASSERT_TRUE(window) << run.error_output();
  EXPECT_TRUE(test::wait_for_pixel(display_.display(), window->id, 260, 500, light_background, 5s));
  EXPECT_EQ(test::text_property(display_.display(), window->id, "_GTK_THEME_VARIANT"), "light");
  test::save_screenshot(display_.name(), window->id, "home-light");
  test::request_close(display_.display(), window->id);
  EXPECT_EQ(run.wait(end), 0);
}

TEST_F(WindowTest, HomeInUkrainianAndPolish) {
  // Both home windows carry the same title, so each run has to end before the next one starts;
  // otherwise the search could find the window of the language before. No text is compared, the
  // screenshots show it.
  for (const char* language : {"uk", "pl"}) {
    SCOPED_TRACE(language);
    set_preference("Language", language);
    test::ProgramRun run(program({}), environment());
    auto window = test::find_window(display_.display(), "BROSK", appear);
    ASSERT_TRUE(window) << run.error_output();
    EXPECT_TRUE(test::wait_for_pixel(display_.display(), window->id, 260, 500, dark_background, 5s));
    test::save_screenshot(display_.name(), window->id, std::string("home-") + language);
    test::request_close(display_.display(), window->id);
    EXPECT_EQ(run.wait(end), 0);
  }
}

TEST_F(WindowTest, CommandLineMessageIsAnErrorBoxThatWaitsForTheUser) {
  test::ProgramRun run(program({"frob", "a"}), environment());
  auto box = test::find_window(display_.display(), "BROSK", appear);
  ASSERT_TRUE(box) << run.error_output();
  EXPECT_EQ(box->title, "BROSK");
  // The result tests false as long as there is no exit code, so this holds only if the program is
  // still running after 300 ms.
  EXPECT_FALSE(run.wait(300ms)) << "the program ended before the box was closed";
  test::save_screenshot(display_.name(), box->id, "message-box");
  test::request_close(display_.display(), box->id);
  EXPECT_EQ(run.wait(end), 0) << run.error_output();
}

TEST(WindowWithoutDisplay, EndsPromptlyWithBothReasonsOnStandardError) {
  test::TempDir root;
  // Without either display variable neither painter can open a window. Leak detection is off
  // because, in a build with the address sanitizer, its report would change the exit code and add
  // to standard error.
  test::ProgramRun run({BROSK_PROGRAM},
                       {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"BROSK_ROOT", root.path().string()},
                        {"LC_ALL", "C.UTF-8"}, {"LANGUAGE", std::nullopt}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_EQ(run.wait(end), 0);
  const std::string output = run.error_output();
  // The first search ties the OpenGL reason directly to the heading; the second wants the SDL2
  // reason at the start of a line of its own.
  EXPECT_NE(output.find("Could not open the window.\n\nOpenGL: "), std::string::npos) << output;
  EXPECT_NE(output.find("\nSDL2: "), std::string::npos) << output;
}

}  // namespace
}  // namespace brosk
