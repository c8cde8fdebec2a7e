/*
 * Packs palette colours into the numbers the title bar takes and hands them to the window chrome
 * one attribute at a time.
 */
#include "bin/brosk/look/title_bar.hpp"

#include "bin/brosk/look/palette.hpp"
#include "bin/brosk/look/theme.hpp"

namespace brosk {

std::uint32_t color_ref(Rgba color) {
  // Red lands in the lowest byte: rgb(244, 246, 250) gives 0x00FAF6F4.
  return static_cast<std::uint32_t>(color.r) | static_cast<std::uint32_t>(color.g) << 8 |
         static_cast<std::uint32_t>(color.b) << 16;
}

void color_title_bar(WindowChrome& chrome, Rgba caption, Rgba text, bool dark) {
  const std::uint32_t flag = dark ? 1 : 0;
  if (!chrome.set_title_bar_attribute(TitleBarAttribute::DarkMode, flag))
    chrome.set_title_bar_attribute(TitleBarAttribute::DarkModeFallback, flag);
  chrome.set_title_bar_attribute(TitleBarAttribute::CaptionColor, color_ref(caption));
  chrome.set_title_bar_attribute(TitleBarAttribute::BorderColor, color_ref(caption));
  chrome.set_title_bar_attribute(TitleBarAttribute::TextColor, color_ref(text));
}

void color_title_bar_from_theme(WindowChrome& chrome) {
  // Reads the flag and palette as they are now, so call it after apply_theme, and again after each
  // theme change.
  color_title_bar(chrome, palette::background.get(), palette::strong_text.get(), !light_theme());
}

}  // namespace brosk
