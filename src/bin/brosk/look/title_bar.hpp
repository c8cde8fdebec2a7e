// The title bar coloured to match the window.
#pragma once

#include <cstdint>

#include "bin/brosk/look/color.hpp"
#include "platform/desktop/window_chrome.hpp"

namespace brosk {

// 0x00BBGGRR.
std::uint32_t color_ref(Rgba color);

// Asks the chrome, in this order, for dark mode (and, when that is refused, the same by the fallback
// attribute), the caption colour, the border colour (the caption colour again) and the text colour; a
// refusal never stops the steps after it.
void color_title_bar(WindowChrome& chrome, Rgba caption, Rgba text, bool dark);

// color_title_bar with the current palette: the background as caption and border, the strong text as
// text, dark unless light_theme().
void color_title_bar_from_theme(WindowChrome& chrome);

}  // namespace brosk
