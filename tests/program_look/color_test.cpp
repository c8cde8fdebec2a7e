#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bin/brosk/look/color.hpp"

namespace brosk {

void PrintTo(const Rgba& c, std::ostream* out) {
  *out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

namespace {

TEST(LerpColor, Table) {
  const Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255};
  const Rgba blue{31, 111, 214, 255}, amber{255, 210, 94, 255};
  struct Case {
    Rgba a, b;
    float t;
    Rgba expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {black, white, 0.5f, {128, 128, 128, 255}},  // 127.5 rounds away from zero
      {black, white, -3.0f, black},
      {black, white, 7.0f, white},
      {black, white, nan, black},
      {blue, amber, 0.25f, {87, 136, 184, 255}},
      {blue, amber, 1.0f, amber},
      {black, {255, 0, 0, 255}, 0.002f, {1, 0, 0, 255}},
      // Alpha 0 at the result: transparent black, whatever the colour channels held.
      {{200, 10, 10, 0}, {10, 200, 10, 0}, 0.3f, {0, 0, 0, 0}},
      // Partly transparent: premultiplied through linear light (sRGB's curve and its linear toe).
      {{255, 255, 255, 0}, white, 0.5f, {188, 188, 188, 128}},
      {{8, 8, 8, 100}, {8, 8, 8, 100}, 0.0f, {3, 3, 3, 100}},
      {{200, 100, 0, 64}, {200, 100, 0, 64}, 0.9f, {106, 50, 0, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " → " + ::testing::PrintToString(c.b) + " at " + std::to_string(c.t));
    EXPECT_EQ(lerp_color(c.a, c.b, c.t), c.expected);
  }
}

TEST(Colors, DrawColorIsStraightAlphaAndScalingFades) {
  EXPECT_EQ(to_draw_color({31, 111, 214, 255}), 0xFFD66F1Fu);
  EXPECT_EQ(to_draw_color({0, 0, 0, 0}), 0u);
  // A premultiplied half-transparent grey is drawn as the full grey at half alpha.
  EXPECT_EQ(to_draw_color({64, 64, 64, 128}), 0x80808080u);
  // The selection colour: accent blue with every channel and the alpha at 35 %.
  EXPECT_EQ(scaled({31, 111, 214, 255}, 0.35f), (Rgba{11, 39, 75, 89}));
  EXPECT_EQ(scaled({90, 168, 255, 255}, 0.35f), (Rgba{32, 59, 89, 89}));
}

}  // namespace
}  // namespace brosk
