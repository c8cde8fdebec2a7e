// The window's fonts: three families (proportional text, semibold text, icons), each baked into the
// toolkit's atlas at every size the screens use, since the toolkit rasterises fonts ahead of time.
#pragma once

#include <span>

#include "platform/desktop/font_locator.hpp"

struct ImFont;
struct ImGuiContext;

namespace brosk {

enum class FontFamily { Proportional, Semibold, Icons };

// The text sizes of the style, in points.
namespace text_size {
inline constexpr float body = 14.5f;     // body text and button text, proportional
inline constexpr float small = 12.5f;    // small text, proportional
inline constexpr float heading = 20.0f;  // headings, semibold
}  // namespace text_size

struct BakedFont {
  FontFamily family;
  float size;
};
// Every (family, size) the screens draw with.
std::span<const BakedFont> baked_fonts();

// Builds the three families from what the locator finds (font_plan.hpp), bakes every size with FreeType
// and stores the fonts and icon_font_loaded with the context. Text renders even when no font file is
// found (the toolkit's own font stands in). Call once per context, on its thread, before the first frame.
void install_fonts(ImGuiContext* context, FontLocator& locator);
// Forgets what install_fonts stored with the context; call before destroying it.
void release_fonts(ImGuiContext* context);

// The current context's font of the family baked at the size nearest to `size` (draw it at `size`);
// nullptr before install_fonts.
ImFont* find_font(FontFamily family, float size);
// Whether the current context has an icon font with every icon the screens draw; false before
// install_fonts.
bool icon_font_loaded();

}  // namespace brosk
