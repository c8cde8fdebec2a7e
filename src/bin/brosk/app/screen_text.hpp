// Text and spacing as the screens lay them out: a line in a family, size and colour, a line cut with an
// ellipsis, wrapped text, a notice with its glyph, and extra space between items.
#pragma once

#include <imgui.h>

#include <string_view>

#include "bin/brosk/look/color.hpp"
#include "bin/brosk/look/fonts.hpp"

namespace brosk {

// The size of the text in the family and size (the toolkit's own font when the family is missing).
ImVec2 measure_text(FontFamily family, float size, std::string_view text);
// One line of text as an item.
void text_line(FontFamily family, float size, Rgba color, std::string_view text);
// One line, cut at the end with an ellipsis when wider than `width`; an empty text keeps the line's height.
void ellipsis_line(FontFamily family, float size, Rgba color, std::string_view text, float width);
// Text wrapped at the available width.
void wrapped_text(FontFamily family, float size, Rgba color, std::string_view text);
// The glyph (icons 13, when the icon font is there) and the text (13) in one colour, in a row.
void notice_line(std::string_view glyph, Rgba color, std::string_view text);
// Space in addition to the spacing the toolkit puts between items.
void add_space(float points);
// A rule 1 point high across the available width.
void horizontal_rule(Rgba color);

}  // namespace brosk
