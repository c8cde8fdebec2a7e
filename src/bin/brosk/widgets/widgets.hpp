// The widgets every screen shares, drawn with the toolkit's painter in the current palette, and their
// fallbacks when the icon font is missing.
#pragma once

#include <optional>
#include <string_view>

#include <imgui.h>

#include "bin/brosk/look/color.hpp"

namespace brosk {

// What a widget did this frame.
struct WidgetResponse {
  bool clicked = false;
  bool hovered = false;
  bool focused = false;  // it has the keyboard focus
};

// Whether the icon font is there (icon_font_loaded of the current context).
bool has_icon_font();

// A push button 38 high and as wide as its label (semibold 14.5) + 36, + 24 with a glyph (shown only
// with the icon font), at least min_width. Enabled: brightened 10 % toward white on hover, darkened 12 %
// toward black while held, pointing-hand cursor. Disabled: no click, no hover, fill and text faded
// toward the window background. A focus ring 2 points outside when it has the keyboard focus.
// The width icon_button takes for these.
float icon_button_width(std::string_view label, bool with_glyph, float min_width);
WidgetResponse icon_button(std::string_view label, std::optional<std::string_view> glyph, Rgba fill, Rgba text,
                           bool enabled, float min_width);

// The 38 × 38 show/hide toggle: the glyph (icons 16) in blue when active, else the inactive colour; without
// the icon font the text "Аа" (semibold 13). The tooltip shows while the pointer is on it.
WidgetResponse icon_toggle_button(std::string_view glyph, bool active, std::string_view tooltip);

// A rounded tile (corner 0.28 × side) of the colour at 16 % with a 35 % outline, the glyph at 0.46 × side
// in the colour; without the icon font a dot of radius 0.16 × side. Paints only.
void icon_badge(ImVec2 min, float side, Rgba color, std::string_view glyph);

// A dim 12.5-point line, wrapped as the toolkit wraps.
void hint_text(std::string_view text);

// A radio-style choice: a circle of radius 9 with the label (body 14) 26 points right; the dot grows with
// the selection, the outline moves toward the accent; a blue focus ring of radius 12.
WidgetResponse radio_option(bool selected, std::string_view label, Rgba accent);

// The strength row of a password: four 34 × 5 segments filled by its level in the level's colour, then
// the level's label; an empty password shows four empty segments and no label.
void password_strength_meter(std::string_view password);

}  // namespace brosk
