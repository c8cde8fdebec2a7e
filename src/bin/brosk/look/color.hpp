// Colours of the window: 8-bit RGBA in the painter's stored form (colour channels premultiplied by alpha),
// the light/dark pairs every screen picks from, and the blend between two colours.
#pragma once

#include <cstdint>

namespace brosk {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

constexpr Rgba rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }

// A colour of the light palette and its counterpart in the dark one.
struct ColorPair {
  Rgba light;
  Rgba dark;
  // The colour of the theme in use (light_theme()).
  Rgba get() const;
};

// The colour between a and b at t (clamped to 0..1), channel by channel, rounded half away from zero;
// a result that is neither opaque nor transparent is premultiplied through linear light (sRGB decoded,
// scaled by alpha, encoded again); alpha 0 gives transparent black. Pure; safe anywhere.
Rgba lerp_color(Rgba a, Rgba b, float t);

// The straight-alpha 32-bit colour the toolkit draws with (R in the low byte).
std::uint32_t to_draw_color(Rgba color);

// Every channel and the alpha multiplied by f (rounded, clamped), as a premultiplied colour fades.
Rgba scaled(Rgba color, float f);

}  // namespace brosk
