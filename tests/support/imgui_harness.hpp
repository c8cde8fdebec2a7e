// A toolkit context with no display for widget and screen tests: fonts from a locator, the program's
// theme, a fixed frame time, the keys mapped as the GLFW shell maps them, and input that the test sets
// (the pointer directly, the keyboard through the same key log the shells use).
#pragma once

#include <imgui.h>

#include <functional>
#include <string_view>

#include "bin/brosk/app/key_log.hpp"
#include "bin/brosk/look/color.hpp"
#include "platform/desktop/font_locator.hpp"

namespace brosk::test {

// GLFW's codes of the keys tests press.
namespace key {
inline constexpr int tab = 258, enter = 257, escape = 256, backspace = 259, caps_lock = 280;
}

// A locator that finds nothing: only the toolkit's own font, no icons.
class NoFonts final : public FontLocator {
 public:
  std::optional<FontFile> windows_font(std::string_view, std::span<const char32_t>) override { return std::nullopt; }
  std::optional<FontFile> find_font(std::span<const std::string_view>, FontWeight, std::span<const char32_t>) override {
    return std::nullopt;
  }
};

class ImGuiHarness {
 public:
  explicit ImGuiHarness(FontLocator& fonts, ImVec2 display = ImVec2(520, 440));
  ~ImGuiHarness();
  ImGuiHarness(const ImGuiHarness&) = delete;
  ImGuiHarness& operator=(const ImGuiHarness&) = delete;

  ImGuiContext* context() const { return context_; }
  void pointer(float x, float y, bool down);
  // A key pressed and released before the next frame (both events in one batch).
  void tap(int key);
  // Characters typed before the next frame, each with its key's press and release.
  void type(std::string_view text);
  KeyLog& keys() { return keys_; }

  // One frame: the key log's share, then `body` between NewFrame and Render.
  void raw_frame(const std::function<void()>& body);
  // One frame whose body draws at the top-left corner (20, 20) of a window covering the display.
  void frame(const std::function<void()>& body);
  // Frames until the key log holds nothing more (at most `limit`).
  void frames_until_keys_done(const std::function<void()>& body, int limit = 200);
  // Whether the last frame() drew anything in exactly that colour; drew_color_in looks at a named window of
  // the last frame instead.
  bool drew_color(Rgba color) const;
  bool drew_color_in(const char* window, Rgba color) const;
  // The rectangle of a toolkit window by name after the last frame (zero when there is none).
  ImVec2 window_pos(const char* name) const;
  ImVec2 window_size(const char* name) const;

 private:
  ImGuiContext* context_ = nullptr;
  ImDrawList* last_list_ = nullptr;
  KeyLog keys_;
};

// One click at a point: the pointer moves there, presses, releases (three frames of `body`).
void click(ImGuiHarness& harness, float x, float y, const std::function<void()>& body);

}  // namespace brosk::test
