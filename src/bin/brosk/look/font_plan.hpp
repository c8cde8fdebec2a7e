// Which font files make up the window's three font families, decided from what a font locator finds.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/font_locator.hpp"

namespace brosk {

// One member of a family: a font file, or the toolkit's own built-in font.
struct FontSource {
  std::string name;                // "segoe", "segoe-sb", "icons", "text", "text-fallback", "toolkit"
  std::optional<FontFile> file;    // none: the toolkit's built-in font
  bool operator==(const FontSource& other) const { return name == other.name; }
};

// A code point the screens ask for and the code point of the icon font that draws it.
using GlyphRemap = std::pair<char32_t, char32_t>;

struct FontPlan {
  // In priority order: a glyph comes from the first member that has it.
  std::vector<FontSource> proportional;
  std::vector<FontSource> semibold;  // the semibold face, then the whole proportional list
  std::vector<FontSource> icons;     // the icon font, then the whole proportional list
  bool icon_font_loaded = false;
  // Applied to the icons family after it is built; empty for an icon font with the screens' own code
  // points.
  std::vector<GlyphRemap> icon_remap;
};

// The icon code points the screens draw.
const std::vector<char32_t>& screen_icon_code_points();

// The plan: the Windows fonts (segoeui.ttf, seguisb.ttf, SegoeIcons.ttf or else segmdl2.ttf) where the
// locator finds them; otherwise the desktop's sans-serif text faces (regular and semibold, with a
// fallback face for the arrows and U+FFFD they may lack) and an installed icon font whose glyphs are
// remapped onto the screens' code points. Every family ends with the toolkit's built-in font, so text
// renders whatever is missing; icon_font_loaded only when an icon font with every screen glyph was found.
FontPlan plan_fonts(FontLocator& locator);

}  // namespace brosk
