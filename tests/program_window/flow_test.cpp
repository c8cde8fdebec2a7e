// Whole jobs through the window under a virtual display, driven by xdotool as a user would drive them.
#include <gtest/gtest.h>

#include <thread>

#include "klna/klna_decrypt_stream.hpp"
#include "volumes/archive_reader.hpp"
#include "window_fixture.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Points of the 520-point-wide screens (the layout is fixed: fonts, sizes and margins are the program's).
constexpr std::uint32_t field_fill = 0x101319;      // a text field's interior, dark theme
constexpr std::uint32_t panel_surface = 0x1B1F28;   // the summary's panel, dark theme
constexpr std::uint32_t primary_fill = 0x5AA8FF;    // an enabled primary button, dark theme
// A job of the Argon2id cost the program uses takes its time under a sanitizer.
constexpr auto job_done = 120s;

std::optional<fs::path> first_with_suffix(const fs::path& folder, const std::string& suffix) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return entry.path();
  }
  return std::nullopt;
}

class FlowTest : public test::WindowTest {
 protected:
  // Waits for the window's first screen: its pixel at (x, y) turns `colour`.
  std::optional<test::WindowInfo> open(const std::string& title, int x, int y, std::uint32_t colour) {
    auto window = test::find_window(display_.display(), title, test::appear);
    if (!window) return std::nullopt;
    EXPECT_TRUE(test::wait_for_pixel(display_.display(), window->id, x, y, colour, 20s)) << title;
    // Pointer and keys count only once the window has the focus.
    EXPECT_TRUE(test::wait_for_focus(display_.display(), window->id, 20s)) << title;
    return window;
  }
};

TEST_F(FlowTest, PackEncAsksThePasswordTwiceAndWritesAContainerOurReaderOpens) {
  const std::string input = sample_file();
  test::ProgramRun run(program({"pack-enc", input}), environment());
  // The first thing shown is the password screen: its field is there before anything else.
  auto window = open("BROSK — Encrypting", 200, 160, field_fill);
  ASSERT_TRUE(window) << run.error_output();
  test::save_screenshot(display_.name(), window->id, "pack-enc-1-password");
  test::type_text(display_.name(), window->id, "Kalyna-pw-1");
  test::press_key(display_.name(), window->id, "Return");
  test::type_text(display_.name(), window->id, "Kalyna-pw-1");
  test::press_key(display_.name(), window->id, "Return");
  test::save_screenshot(display_.name(), window->id, "pack-enc-2-progress");
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(files_ / "a.klna"); }, job_done)) << run.error_output();
  ASSERT_TRUE(test::wait_for_pixel(display_.display(), window->id, 300, 172, panel_surface, 20s));
  test::save_screenshot(display_.name(), window->id, "pack-enc-3-summary");
  test::press_key(display_.name(), window->id, "Escape");
  EXPECT_EQ(run.wait(test::end), 0) << run.error_output();

  auto reader = open_archive_reader(files_ / "a.klna", std::nullopt);
  ASSERT_TRUE(reader);
  JobProgress progress;
  VectorWriter plain;
  const std::string password = "Kalyna-pw-1";
  auto opened = decrypt_klna_container(
      **reader, progress, std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()), plain);
  ASSERT_TRUE(opened) << display_klna_error(opened.error());
  EXPECT_EQ(std::string(plain.bytes().begin(), plain.bytes().begin() + 4), std::string("PK\x03\x04", 4));
  EXPECT_TRUE(first_with_suffix(files_.path(), ".part") == std::nullopt);
}

TEST_F(FlowTest, UnpackOfAZipCryptoArchiveSaysAPasswordWasWrongThenExtractsWithTheRightOne) {
  BROSK_REQUIRE_TOOL("zip");
  test::write_file(files_ / "src" / "a.txt", "old-style encrypted text\n");
  const auto made = test::run_tool({"zip", "-q", "-P", "Right-pw", (files_ / "pw.zip").string(), "a.txt"}, files_ / "src");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  test::ProgramRun run(program({"unpack", (files_ / "pw.zip").string()}), environment());
  // Tried without a password first, the archive asks for one: the password screen with its field.
  auto window = open("BROSK — Extracting", 200, 160, field_fill);
  ASSERT_TRUE(window) << run.error_output();
  test::type_text(display_.name(), window->id, "Wrong-pw");
  test::press_key(display_.name(), window->id, "Return");
  // Asked again, with the notice in the error colour under the field (thin antialiased text: judged by
  // its hue). Typing clears the notice, which shows that the keys reached the field; under a heavily
  // loaded machine a burst typed in the question's first frames may not, and is typed again.
  const auto notice = [&] {
    return test::region_has(display_.display(), window->id, 26, 182, 300, 204,
                            [](int r, int g, int b) { return r > 150 && r - g > 80 && r - b > 50; });
  };
  ASSERT_TRUE(test::wait_until(notice, 20s)) << run.error_output();
  test::save_screenshot(display_.name(), window->id, "unpack-wrong-password");
  EXPECT_FALSE(fs::exists(files_ / "a.txt"));
  bool extracted = false;
  for (int attempt = 0; attempt < 3 && !extracted; ++attempt) {
    ASSERT_TRUE(test::wait_until(notice, 20s)) << run.error_output();
    std::this_thread::sleep_for(200ms);
    test::type_text(display_.name(), window->id, "Right-pw");
    if (!test::wait_until([&] { return !notice(); }, 3s)) continue;
    test::press_key(display_.name(), window->id, "Return");
    extracted = test::wait_until([&] { return fs::exists(files_ / "a.txt"); }, 20s);
  }
  if (!extracted) test::save_screenshot(display_.name(), window->id, "unpack-stuck");
  ASSERT_TRUE(extracted) << run.error_output();
  ASSERT_TRUE(test::wait_for_pixel(display_.display(), window->id, 300, 172, panel_surface, 20s));
  test::save_screenshot(display_.name(), window->id, "unpack-summary");
  test::press_key(display_.name(), window->id, "Escape");
  EXPECT_EQ(run.wait(test::end), 0) << run.error_output();
  EXPECT_EQ(test::read_file(files_ / "a.txt"), test::read_file(files_ / "src" / "a.txt"));
  EXPECT_TRUE(first_with_suffix(files_.path(), ".dir") == std::nullopt);
}

class AddFormTest : public FlowTest {
 protected:
  // a.txt and the folder b/ with 2.5 MB that do not compress.
  std::vector<std::string> inputs() {
    const std::string file = sample_file();
    test::write_file(files_ / "b" / "r.bin", test::random_bytes(2500000, 3));
    return {file, (files_ / "b").string() + "/"};
  }
  std::optional<test::WindowInfo> open_form(test::ProgramRun& run) {
    auto window = open("BROSK — Add to archive", 200, 135, field_fill);
    EXPECT_TRUE(window) << run.error_output();
    return window;
  }
  void click(const test::WindowInfo& window, int x, int y) { test::click(display_.name(), window.id, x, y); }
  // Create at the bar's right end, once it is enabled.
  void create(const test::WindowInfo& window) {
    ASSERT_TRUE(test::wait_for_pixel(display_.display(), window.id, 384, 548, primary_fill, 20s))
        << "Create stayed disabled";
    click(window, 434, 559);
  }
};

TEST_F(AddFormTest, VolumesOfOneMegabyteGiveASetThePeerAccepts) {
  std::vector<std::string> args = {"add"};
  for (const std::string& input : inputs()) args.push_back(input);
  test::ProgramRun run(program(args), environment());
  auto window = open_form(run);
  ASSERT_TRUE(window);
  test::save_screenshot(display_.name(), window->id, "add-1-form");
  // The volume choice: its list, then "Custom size…", then 1 in the size field (MB is the unit).
  // A click in the window's first frames may go while the window still takes the focus: click again
  // until the list is open.
  const std::uint32_t under_list = test::pixel(display_.display(), window->id, 150, 373);
  bool listed = false;
  for (int attempt = 0; attempt < 4 && !listed; ++attempt) {
    click(*window, 150, 211);
    listed = test::wait_for_pixel_change(display_.display(), window->id, 150, 373, under_list, 3s);
  }
  ASSERT_TRUE(listed) << "the volume list did not open";
  test::save_screenshot(display_.name(), window->id, "add-2-volume-list");
  click(*window, 80, 373);
  ASSERT_TRUE(test::wait_for_pixel(display_.display(), window->id, 300, 205, field_fill, 20s));
  click(*window, 320, 211);
  test::type_text(display_.name(), window->id, "1");
  test::save_screenshot(display_.name(), window->id, "add-3-custom-size");
  create(*window);
  std::optional<fs::path> first;
  ASSERT_TRUE(test::wait_until([&] { return (first = first_with_suffix(files_.path(), ".zip.001")).has_value(); }, job_done))
      << run.error_output();
  ASSERT_TRUE(test::wait_for_pixel(display_.display(), window->id, 300, 172, panel_surface, 20s));
  test::save_screenshot(display_.name(), window->id, "add-4-summary");
  test::press_key(display_.name(), window->id, "Escape");
  EXPECT_EQ(run.wait(test::end), 0) << run.error_output();
  EXPECT_TRUE(first_with_suffix(files_.path(), ".zip.003"));
  BROSK_REQUIRE_TOOL("7zz");
  const auto tested = test::run_tool({"7zz", "t", first->string()});
  EXPECT_EQ(tested.exit_code, 0) << tested.output;
}

TEST_F(AddFormTest, ZipWithAPasswordThePeerOpensWithIt) {
  std::vector<std::string> args = {"add"};
  for (const std::string& input : inputs()) args.push_back(input);
  test::ProgramRun run(program(args), environment());
  auto window = open_form(run);
  ASSERT_TRUE(window);
  click(*window, 36, 254);   // Encrypt archive
  ASSERT_TRUE(test::wait_for_pixel(display_.display(), window->id, 200, 314, field_fill, 20s));
  click(*window, 240, 254);  // ZIP with password
  click(*window, 200, 314);
  test::type_text(display_.name(), window->id, "Aes-pw-1");
  click(*window, 200, 421);  // the confirmation, below the strength meter that encryption shows
  test::type_text(display_.name(), window->id, "Aes-pw-1");
  test::save_screenshot(display_.name(), window->id, "add-aes-form");
  create(*window);
  std::optional<fs::path> archive;
  ASSERT_TRUE(test::wait_until([&] { return (archive = first_with_suffix(files_.path(), ".zip")).has_value(); }, job_done))
      << run.error_output();
  ASSERT_TRUE(test::wait_for_pixel(display_.display(), window->id, 300, 172, panel_surface, 20s));
  test::save_screenshot(display_.name(), window->id, "add-aes-summary");
  test::press_key(display_.name(), window->id, "Escape");
  EXPECT_EQ(run.wait(test::end), 0) << run.error_output();
  BROSK_REQUIRE_TOOL("7zz");
  const auto tested = test::run_tool({"7zz", "t", "-pAes-pw-1", archive->string()});
  EXPECT_EQ(tested.exit_code, 0) << tested.output;
  const auto refused = test::run_tool({"7zz", "t", "-pwrong", archive->string()});
  EXPECT_NE(refused.exit_code, 0);  // it is encrypted
}

}  // namespace
}  // namespace brosk
