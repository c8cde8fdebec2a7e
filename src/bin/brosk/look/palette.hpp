// The window's palette: every colour as a light/dark pair. Screens and widgets pick with .get().
#pragma once

#include "bin/brosk/look/color.hpp"

namespace brosk::palette {

inline constexpr ColorPair background{rgb(244, 246, 250), rgb(20, 23, 30)};  // panels, clear colour, title bar
inline constexpr ColorPair surface{rgb(255, 255, 255), rgb(27, 31, 40)};     // resting widgets, pop-ups
inline constexpr ColorPair deepest{rgb(255, 255, 255), rgb(16, 19, 25)};     // text-field interiors
inline constexpr ColorPair track{rgb(234, 238, 244), rgb(36, 41, 53)};       // inactive widget fill
inline constexpr ColorPair hover_track{rgb(221, 227, 236), rgb(46, 52, 66)}; // hovered, pressed, open fill
inline constexpr ColorPair divider{rgb(213, 219, 229), rgb(44, 50, 64)};     // outlines and rules
inline constexpr ColorPair dim{rgb(138, 147, 165), rgb(92, 100, 118)};       // hovered outline, dim text
inline constexpr ColorPair strong_text{rgb(26, 30, 39), rgb(230, 233, 239)};
inline constexpr ColorPair muted_text{rgb(90, 99, 117), rgb(140, 149, 168)};  // also the inactive glyph
inline constexpr ColorPair accent_blue{rgb(31, 111, 214), rgb(90, 168, 255)};
inline constexpr ColorPair accent_red{rgb(200, 49, 77), rgb(242, 92, 120)};  // crimson
inline constexpr ColorPair accent_green{rgb(19, 138, 94), rgb(69, 214, 160)};
inline constexpr ColorPair accent_amber{rgb(181, 122, 0), rgb(255, 210, 94)};
inline constexpr ColorPair code_background{rgb(230, 230, 230), rgb(64, 64, 64)};
inline constexpr ColorPair warning_text{rgb(255, 100, 0), rgb(255, 143, 0)};
inline constexpr ColorPair error_text{rgb(255, 0, 0), rgb(255, 0, 0)};

}  // namespace brosk::palette
