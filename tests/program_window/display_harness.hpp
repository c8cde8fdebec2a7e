// A virtual display for one test, the program running on it, and what the test reads from its windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace brosk::test {

// Xvfb on a free display number, 1280 × 1024, 24 bits; stopped when the object goes.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool ready() const { return display_ != nullptr; }
  const std::string& name() const { return name_; }
  void* display() const { return display_; }

 private:
  ChildProcess server_;
  std::string name_;
  void* display_ = nullptr;  // the test's own connection
};

// The program started with arguments and extra environment; killed when the object goes if it still runs.
class ProgramRun {
 public:
  ProgramRun(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;
  // The exit code once it has ended within the time, or nothing (it still runs).
  std::optional<int> wait(std::chrono::milliseconds limit);
  // What it wrote to standard error so far (complete once it has ended).
  std::string error_output() const;

 private:
  ChildProcess child_;
  std::optional<int> exit_code_;
  std::filesystem::path error_file_;
};

struct WindowInfo {
  std::uint64_t id = 0;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
};

// The first top-level window whose title contains `title`, waited for up to the limit.
std::optional<WindowInfo> find_window(void* display, const std::string& title, std::chrono::milliseconds limit);
// A text property of the window (UTF-8), or nothing.
std::optional<std::string> text_property(void* display, std::uint64_t window, const std::string& name);
// The 32-bit values of a window property (such as the icon's width, height and pixels), or nothing.
std::optional<std::vector<unsigned long>> cardinal_property(void* display, std::uint64_t window, const std::string& name);
// The window's minimum and maximum size hints, when it gave both.
std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> size_limits(void* display, std::uint64_t window);
// The colour of one pixel of the window, red in the high byte (0xRRGGBB).
std::uint32_t pixel(void* display, std::uint64_t window, int x, int y);
// Waits until the pixel has the colour (the window may still be drawing its first frames).
bool wait_for_pixel(void* display, std::uint64_t window, int x, int y, std::uint32_t rgb, std::chrono::milliseconds limit);
// The window manager's close request (WM_DELETE_WINDOW), as a close button sends it.
void request_close(void* display, std::uint64_t window);
// A key pressed on the window through xdotool.
void press_key(const std::string& display_name, std::uint64_t window, const std::string& key);
// Moves the pointer onto the point of the window, lets the window see it there, then clicks the first
// button (xdotool).
void click(const std::string& display_name, std::uint64_t window, int x, int y);
// Types the text into the window (xdotool).
void type_text(const std::string& display_name, std::uint64_t window, const std::string& text);
// Waits until the pixel no longer has the colour.
bool wait_for_pixel_change(void* display, std::uint64_t window, int x, int y, std::uint32_t from,
                           std::chrono::milliseconds limit);
// Waits until the window has the keyboard focus (the program takes it on its first frames; without a
// window manager nothing else gives it).
bool wait_for_focus(void* display, std::uint64_t window, std::chrono::milliseconds limit);
// Whether some pixel of the rectangle (edges included) is within 24 of the colour in each channel:
// antialiased text seldom hits its colour exactly.
bool region_holds(void* display, std::uint64_t window, int x0, int y0, int x1, int y1, std::uint32_t rgb);
// Whether some pixel of the rectangle (edges included) satisfies the test on its red, green and blue.
bool region_has(void* display, std::uint64_t window, int x0, int y0, int x1, int y1,
                const std::function<bool(int, int, int)>& wanted);
// Waits until the condition holds, checking every 50 ms.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);
// Saves a PNG of the window when BROSK_SCREENSHOTS names a folder (for looking at, never compared).
void save_screenshot(const std::string& display_name, std::uint64_t window, const std::string& name);

}  // namespace brosk::test
