/*
 * Runs the widgets through real Dear ImGui frames and checks the clicks they report, their sizes
 * and the colours they draw. A test places the pointer, runs a frame with a drawing lambda, and
 * then reads values captured in the lambda or asks the harness about colours. Pointer and widget
 * state carry over between frames of one harness, so the order of these calls matters: a click
 * takes one frame with the button down and a later one with it up.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>

#include "bin/brosk/look/fonts.hpp"
#include "bin/brosk/look/palette.hpp"
#include "bin/brosk/look/theme.hpp"
#include "bin/brosk/widgets/animation.hpp"
#include "bin/brosk/widgets/widgets.hpp"
#include "support/imgui_harness.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

using NoFonts = test::NoFonts;

// The shared harness, as these tests have always used it: a frame draws at (20, 20).
class Harness : public test::ImGuiHarness {
 public:
  explicit Harness(FontLocator& fonts) : test::ImGuiHarness(fonts) {}
};

// Google Test builds a new fixture for each test, so locators are not shared. The harness takes
// the locator by reference; being a local of the test body, it is gone before the fixture releases
// locator_.
class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override { locator_ = make_system_font_locator(); }
  std::unique_ptr<FontLocator> locator_;
};

// The colour tests derive their expected shades from this same primary, so they follow if it
// changes.
const Rgba primary = rgb(90, 168, 255), caption = rgb(14, 18, 25);

// Pointer steps over a button at (20, 20) and whether each frame reported a click.
struct Step {
  float x, y;
  bool down;
};
// Runs one frame per step and returns one flag per step, in order. The harness is not reset, so a
// second call on it starts from the pointer state the first one left.
std::vector<bool> clicks(Harness& h, const std::vector<Step>& steps, bool enabled, bool in_disabled_region) {
  std::vector<bool> seen;
  for (const Step& s : steps) {
    h.pointer(s.x, s.y, s.down);
    bool clicked = false;
    h.frame([&] {
      // ImGui requires BeginDisabled and EndDisabled to pair up within the frame, so both hang on
      // the same flag.
      if (in_disabled_region) ImGui::BeginDisabled();
      // The minimum width of 120 makes the button reach at least from x 20 to 140, so a pointer at
      // (40, 30) is over it whatever the label's font.
      clicked = icon_button("Create", std::string_view("\uF012"), primary, caption, enabled, 120.0f).clicked;
      if (in_disabled_region) ImGui::EndDisabled();
    });
    seen.push_back(clicked);
  }
  return seen;
}

TEST_F(WidgetsTest, EnabledButtonClicksOnReleaseOverIt) {
  Harness h(*locator_);
  // The click belongs to the frame of the release, the third. The fourth frame shows that it is
  // reported once and does not repeat.
  EXPECT_EQ(clicks(h, {{40, 30, false}, {40, 30, true}, {40, 30, false}, {40, 30, false}}, true, false),
            (std::vector<bool>{false, false, true, false}));
  // Pressed over it, released elsewhere: no click.
  EXPECT_EQ(clicks(h, {{40, 30, true}, {400, 400, true}, {400, 400, false}}, true, false),
            (std::vector<bool>{false, false, false}));
}

TEST_F(WidgetsTest, DisabledButtonNeverClicks) {
  // A plain click, a held press followed by a second click, and a press that begins outside and is
  // dragged onto the button.
  const std::vector<std::vector<Step>> sequences = {
      {{40, 30, false}, {40, 30, true}, {40, 30, false}},
      {{40, 30, true}, {40, 30, true}, {40, 30, false}, {40, 30, true}, {40, 30, false}},
      {{400, 400, true}, {40, 30, true}, {40, 30, false}},
  };
  for (const auto& steps : sequences) {
    // A new harness per sequence keeps a press from leaking into the next one. The two ways of
    // disabling share it, and all sequences end with the button up.
    Harness h(*locator_);
    for (const bool region : {false, true}) {
      // Either the button says it is disabled, or the region around it does.
      const auto seen = clicks(h, steps, /*enabled=*/region, region);
      EXPECT_EQ(seen, std::vector<bool>(steps.size(), false)) << (region ? "disabled region" : "disabled flag");
    }
  }
}

// Fixes the layout numbers: 36 pixels beside the label, another 24 when a glyph is drawn, and a
// minimum width that wins over a short label.
TEST_F(WidgetsTest, ButtonSizeFollowsItsLabelAndGlyph) {
  Harness h(*locator_);
  ImVec2 with_glyph, without_glyph, minimum;
  float label = 0.0f;
  h.frame([&] {
    ImFont* font = find_font(FontFamily::Semibold, 14.5f);
    label = font->CalcTextSizeA(14.5f, FLT_MAX, 0.0f, "Create").x;
    icon_button("Create", std::string_view("\uF012"), primary, caption, true, 0.0f);
    // GetItemRectSize describes the last item, so it has to be read before the next button is
    // drawn.
    with_glyph = ImGui::GetItemRectSize();
    icon_button("Create", std::nullopt, primary, caption, true, 0.0f);
    without_glyph = ImGui::GetItemRectSize();
    icon_button("OK", std::nullopt, primary, caption, true, 120.0f);
    minimum = ImGui::GetItemRectSize();
  });
  EXPECT_FLOAT_EQ(without_glyph.x, label + 36.0f);
  EXPECT_FLOAT_EQ(without_glyph.y, 38.0f);
  // Without an icon font the button leaves out the glyph and its 24 pixels, so this width holds
  // just when the font was loaded.
  if (icon_font_loaded()) {
    EXPECT_FLOAT_EQ(with_glyph.x, label + 60.0f);
  }
  EXPECT_FLOAT_EQ(minimum.x, 120.0f);
}

TEST_F(WidgetsTest, ButtonColoursByState) {
  Harness h(*locator_);
  // With the pointer far away, the faded colour can come from the disabled flag alone and not from
  // hovering.
  h.pointer(400, 400, false);
  h.frame([&] { icon_button("Go", std::nullopt, primary, caption, false, 100.0f); });
  EXPECT_TRUE(h.drew_color(lerp_color(primary, palette::background.get(), 0.55f)));  // disabled: faded
  h.pointer(30, 30, true);
  h.frame([&] { icon_button("Go", std::nullopt, primary, caption, true, 100.0f); });
  h.frame([&] { icon_button("Go", std::nullopt, primary, caption, true, 100.0f); });
  EXPECT_TRUE(h.drew_color(lerp_color(primary, rgb(0, 0, 0), 0.12f)));  // held: darker
}

TEST_F(WidgetsTest, HoverAnimatesOverATenthOfASecondAndAsksForFrames) {
  Harness h(*locator_);
  h.pointer(400, 400, false);
  // Draws the button at rest once. The request flag is then cleared, so that the count below
  // starts with the hover.
  h.frame([&] { icon_button("Go", std::nullopt, primary, caption, true, 100.0f); });
  (void)take_animation_frame_request();
  h.pointer(30, 30, false);
  int frames_asked = 0;
  // Twelve frames last 0.2 s, longer than the 0.12 s movement, so its end falls inside the loop.
  for (int i = 0; i < 12; ++i) {
    h.frame([&] { icon_button("Go", std::nullopt, primary, caption, true, 100.0f); });
    frames_asked += take_animation_frame_request() ? 1 : 0;
  }
  // 0.12 s at 1/60 s a frame: about seven frames of movement after the first hovered one, then rest.
  EXPECT_GE(frames_asked, 7);
  // The upper limit proves that the requests stop; a button that kept asking would reach 12.
  EXPECT_LE(frames_asked, 9);
  EXPECT_TRUE(h.drew_color(lerp_color(primary, rgb(255, 255, 255), 0.1f)));  // fully hovered
}

TEST_F(WidgetsTest, WithoutTheIconFontEveryGlyphHasItsFallback) {
  NoFonts none;
  Harness h(none);
  EXPECT_FALSE(has_icon_font());
  ImVec2 with_glyph;
  float label = 0.0f;
  h.frame([&] {
    // Measured with ImGui's current font, since the locator here supplies none. The expected width
    // is then the one of a button without a glyph, label plus 36.
    label = ImGui::GetFont()->CalcTextSizeA(14.5f, FLT_MAX, 0.0f, "Create").x;
    icon_button("Create", std::string_view("\uF012"), primary, caption, true, 0.0f);
    with_glyph = ImGui::GetItemRectSize();
  });
  EXPECT_FLOAT_EQ(with_glyph.x, label + 36.0f);  // the label alone, centred
  const Rgba red = palette::accent_red.get();
  h.frame([&] { icon_badge(ImGui::GetCursorScreenPos(), 44.0f, red, "\uE711"); });
  EXPECT_TRUE(h.drew_color(red));  // the dot
  EXPECT_TRUE(h.drew_color(scaled(red, 0.16f)));
  h.frame([&] { icon_toggle_button("\uE890", true, "Show password"); });
  EXPECT_TRUE(h.drew_color(palette::accent_blue.get()));  // "Аа" in the active colour
}

TEST_F(WidgetsTest, RadioOptionSizeAndClick) {
  Harness h(*locator_);
  bool clicked = false;
  ImVec2 size;
  float label = 0.0f;
  const auto draw = [&] {
    label = find_font(FontFamily::Proportional, 14.0f)->CalcTextSizeA(14.0f, FLT_MAX, 0.0f, "Kalyna").x;
    // Collects over the three frames, because the click shows up in one of them and the next draw
    // would otherwise overwrite it.
    clicked |= radio_option(false, "Kalyna", palette::accent_red.get()).clicked;
    size = ImGui::GetItemRectSize();
  };
  h.pointer(25, 30, false);
  h.frame(draw);
  h.pointer(25, 30, true);
  h.frame(draw);
  h.pointer(25, 30, false);
  h.frame(draw);
  EXPECT_TRUE(clicked);
  EXPECT_FLOAT_EQ(size.x, label + 26.0f);
  EXPECT_FLOAT_EQ(size.y, 24.0f);
}

TEST_F(WidgetsTest, StrengthMeterFillsSegmentsByLevel) {
  Harness h(*locator_);
  h.frame([&] { password_strength_meter(""); });
  EXPECT_TRUE(h.drew_color(palette::track.get()));
  EXPECT_FALSE(h.drew_color(rgb(242, 92, 120)));
  h.frame([&] { password_strength_meter("password"); });  // weak: one segment
  // This is the dark shade of strength level 1, the level that "password" gets in the score table.
  EXPECT_TRUE(h.drew_color(rgb(255, 160, 90)));
  h.frame([&] { password_strength_meter("Tr0ub4dor&3-horse-Battery"); });  // very strong: all four
  EXPECT_TRUE(h.drew_color(rgb(69, 214, 160)));
  // With all four segments filled, no empty track is left to draw.
  EXPECT_FALSE(h.drew_color(palette::track.get()));
}

}  // namespace
}  // namespace brosk
