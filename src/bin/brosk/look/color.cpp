/*
 * Blends, fades and converts 8-bit colours whose channels are stored premultiplied. lerp_color
 * mixes the stored bytes first and then applies alpha in linear light, while to_draw_color divides
 * alpha out again for the toolkit.
 */
#include "bin/brosk/look/color.hpp"

#include <algorithm>
#include <cmath>

#include "bin/brosk/look/theme.hpp"

namespace brosk {
namespace {

// The sRGB transfer function in 8-bit terms (s / 255 / 12.92 and ((s / 255 + 0.055) / 1.055)^2.4).
float linear_from_srgb(std::uint8_t s) {
  if (s <= 10) return static_cast<float>(s) / 3294.6f;
  return std::pow((static_cast<float>(s) + 14.025f) / 269.025f, 2.4f);
}

// Adding 0.5 before the cast rounds to the nearest byte; values outside 0..1 end at 0 or 255.
std::uint8_t srgb_from_linear(float l) {
  if (l <= 0.0f) return 0;
  if (l <= 0.0031308f) return static_cast<std::uint8_t>(3294.6f * l + 0.5f);
  if (l <= 1.0f) return static_cast<std::uint8_t>(269.025f * std::pow(l, 1.0f / 2.4f) - 14.025f + 0.5f);
  return 255;
}

std::uint8_t blend_channel(std::uint8_t a, std::uint8_t b, float t) {
  const float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

}  // namespace

Rgba ColorPair::get() const { return light_theme() ? light : dark; }

// NaN counts as 0 and gives a. Opaque white to transparent white at 0.5 mixes to alpha 128, and
// each colour channel becomes 188 after the linear scaling.
Rgba lerp_color(Rgba a, Rgba b, float t) {
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  const Rgba mixed{blend_channel(a.r, b.r, t), blend_channel(a.g, b.g, t), blend_channel(a.b, b.b, t),
                   blend_channel(a.a, b.a, t)};
  if (mixed.a == 0) return {0, 0, 0, 0};
  if (mixed.a == 255) return mixed;
  const float alpha = static_cast<float>(mixed.a) / 255.0f;
  return {srgb_from_linear(linear_from_srgb(mixed.r) * alpha), srgb_from_linear(linear_from_srgb(mixed.g) * alpha),
          srgb_from_linear(linear_from_srgb(mixed.b) * alpha), mixed.a};
}

std::uint32_t to_draw_color(Rgba color) {
  if (color.a == 0) return 0;
  auto straight = [&](std::uint8_t c) {
    if (color.a == 255) return static_cast<std::uint32_t>(c);
    // Half the alpha is added to round: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The limit
    // catches channels larger than their alpha, and alpha 0 has returned before the division.
    return static_cast<std::uint32_t>(std::min(255, (c * 255 + color.a / 2) / color.a));
  };
  return straight(color.r) | straight(color.g) << 8 | straight(color.b) << 16 |
         static_cast<std::uint32_t>(color.a) << 24;
}

Rgba scaled(Rgba color, float f) {
  auto scale = [f](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::clamp(std::round(static_cast<float>(c) * f), 0.0f, 255.0f));
  };
  return {scale(color.r), scale(color.g), scale(color.b), scale(color.a)};
}

}  // namespace brosk
