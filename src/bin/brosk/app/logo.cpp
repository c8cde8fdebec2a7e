#include "bin/brosk/app/logo.hpp"

#include <algorithm>
#include <cmath>

namespace brosk {
namespace {

// Coverage (0..1) of a pixel by a rounded square inset by `inset` with corner radius `radius`.
float rounded_square(float x, float y, float inset, float radius) {
  const float lo = inset + radius;
  const float hi = logo_size - inset - radius;
  const float dx = std::max({lo - x, 0.0f, x - hi});
  const float dy = std::max({lo - y, 0.0f, y - hi});
  const float distance = std::sqrt(dx * dx + dy * dy) - radius;
  return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// A blue tile with a white zipper down its middle and an amber pull tab: an archive.
std::array<std::uint8_t, logo_size * logo_size * 4> draw() {
  std::array<std::uint8_t, logo_size * logo_size * 4> pixels{};
  for (int row = 0; row < logo_size; ++row) {
    for (int column = 0; column < logo_size; ++column) {
      const float x = column + 0.5f, y = row + 0.5f;
      const float cover = rounded_square(x, y, 2.0f, 13.0f);
      const float shade = y / logo_size;
      float r = 31 + (20 - 31) * shade, g = 111 + (78 - 111) * shade, b = 214 + (170 - 214) * shade;
      const bool teeth = std::fabs(x - 32.0f) < 5.0f && y > 8.0f && y < 44.0f &&
                         ((static_cast<int>(y) / 4) % 2 == 0 ? x < 32.0f : x >= 32.0f);
      const bool tab = std::fabs(x - 32.0f) < 7.0f && y >= 44.0f && y < 56.0f;
      if (teeth) r = g = b = 255;
      if (tab) r = 255, g = 210, b = 94;
      std::uint8_t* p = &pixels[(row * logo_size + column) * 4];
      p[0] = static_cast<std::uint8_t>(r);
      p[1] = static_cast<std::uint8_t>(g);
      p[2] = static_cast<std::uint8_t>(b);
      p[3] = static_cast<std::uint8_t>(std::lround(cover * 255.0f));
    }
  }
  return pixels;
}

}  // namespace

const std::array<std::uint8_t, logo_size * logo_size * 4>& logo_pixels() {
  static const auto pixels = draw();
  return pixels;
}

}  // namespace brosk
