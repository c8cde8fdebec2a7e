// The window manager's part of a window: its title bar's look, bringing it to the front, and labels that
// tools can read from the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/desktop/native_window.hpp"

namespace brosk {

// What a title bar may be asked to show. A desktop that cannot show an attribute refuses it.
enum class TitleBarAttribute : std::uint8_t {
  DarkMode,          // value 0 or 1: a dark title bar
  DarkModeFallback,  // the same, for window managers that know only an older way of asking
  CaptionColor,      // 0x00BBGGRR
  BorderColor,       // 0x00BBGGRR
  TextColor,         // 0x00BBGGRR
};

// One window's chrome. Call it on the window thread while the window exists.
class WindowChrome {
 public:
  virtual ~WindowChrome() = default;
  // Asks for the attribute; false when the desktop refused it or cannot show it.
  virtual bool set_title_bar_attribute(TitleBarAttribute attribute, std::uint32_t value) = 0;
  // Raises the window above the others and asks the window manager to give it the input focus; false
  // when the request could not be sent (the window manager may still keep it behind).
  virtual bool bring_to_front() = 0;
  // Sets a text property of the window (UTF-8) that tools such as xprop can read.
  virtual bool set_text_property(std::string_view name, std::string_view value) = 0;
};

// The chrome of an X11 window. Dark mode is the theme-variant hint that GTK-based window managers read
// (_GTK_THEME_VARIANT, "dark" or "light"), asked for the same way by both dark-mode attributes; X11 has
// no colour hints, so the three colour attributes are refused.
std::unique_ptr<WindowChrome> x11_window_chrome(NativeWindow window);

}  // namespace brosk
