/*
 * Checks how a theme is chosen and how it reaches ImGui's style and the window's title bar. A
 * preference becomes a number, where 0 follows the system, 1 is light and 2 is dark, and
 * theme_is_light settles it with the value that a source callback returns. apply_theme then sets
 * the style and the state that light_theme(), background_color(), the palette and
 * color_title_bar_from_theme() read without being told the theme, so it has to run before them.
 * RecordingChrome stands in for the window and logs each title bar request.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "bin/brosk/look/palette.hpp"
#include "bin/brosk/look/theme.hpp"
#include "bin/brosk/look/title_bar.hpp"

namespace brosk {
namespace {

// The value is captured by copy, so the callable stays valid after this function returns. A
// nullopt means that nothing is known of the system's theme.
SystemThemeSource source(std::optional<SystemThemeValue> value) {
  return [value] { return value; };
}

TEST(Theme, PreferenceNumbers) {
  struct Case {
    std::optional<std::string> value;
    std::uint8_t theme;
  };
  // The match is exact: a capital letter or a leading space makes the value unknown. Unknown,
  // empty and missing values all give 0, which follows the system.
  const Case cases[] = {{"dark", 2}, {"light", 1}, {"Dark", 0}, {"LIGHT", 0}, {"system", 0}, {"", 0}, {std::nullopt, 0},
                        {" dark", 0}};
  for (const Case& c : cases) EXPECT_EQ(theme_from_preference(c.value), c.theme) << c.value.value_or("(none)");
}

TEST(Theme, SystemValueDecidesOnlyWhenFollowingTheSystem) {
  using T = SystemValueType;
  struct Case {
    const char* name;
    std::uint8_t theme;
    std::optional<SystemThemeValue> system;
    bool light;
  };
  // The bytes are read in the order the type names: {0, 0, 0, 1} is 16777216 as Dword and 1 as
  // DwordBigEndian, both non-zero and so light. A value that is not exactly four bytes or has
  // another type counts as missing, which means dark. Only theme 0 looks at the system at all; 2
  // is dark, and 9 is light like 1.
  const Case cases[] = {
      {"light apps", 0, SystemThemeValue{T::Dword, {1, 0, 0, 0}}, true},
      {"dark apps", 0, SystemThemeValue{T::Dword, {0, 0, 0, 0}}, false},
      {"any non-zero number", 0, SystemThemeValue{T::Dword, {2, 0, 0, 0}}, true},
      {"high byte only", 0, SystemThemeValue{T::Dword, {0, 0, 0, 1}}, true},
      {"big-endian light", 0, SystemThemeValue{T::DwordBigEndian, {0, 0, 0, 1}}, true},
      {"big-endian dark", 0, SystemThemeValue{T::DwordBigEndian, {0, 0, 0, 0}}, false},
      {"missing", 0, std::nullopt, false},
      {"too short", 0, SystemThemeValue{T::Dword, {1, 0, 0}}, false},
      {"too long", 0, SystemThemeValue{T::Dword, {1, 0, 0, 0, 0, 0, 0, 0}}, false},
      {"another type", 0, SystemThemeValue{T::Other, {1, 0, 0, 0}}, false},
      {"light regardless of a dark system", 1, SystemThemeValue{T::Dword, {0, 0, 0, 0}}, true},
      {"dark regardless of a light system", 2, SystemThemeValue{T::Dword, {1, 0, 0, 0}}, false},
      {"other numbers are light", 9, std::nullopt, true},
  };
  for (const Case& c : cases) EXPECT_EQ(theme_is_light(c.theme, source(c.system)), c.light) << c.name;
}

class StyleTest : public ::testing::Test {
 protected:
  void SetUp() override { context_ = ImGui::CreateContext(); }
  void TearDown() override { ImGui::DestroyContext(context_); }
  // ImGui keeps style colours as four floats. Packing them back into 32 bits allows an exact
  // comparison with to_draw_color. It reads the current context, so it works only between SetUp
  // and TearDown.
  static ImU32 color(ImGuiCol which) { return ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[which]); }
  ImGuiContext* context_ = nullptr;
};

TEST_F(StyleTest, LightAndDarkStylesComeFromThePalette) {
  apply_theme(context_, 1, source(std::nullopt));
  EXPECT_TRUE(light_theme());
  EXPECT_EQ(color(ImGuiCol_Button), to_draw_color(rgb(234, 238, 244)));
  EXPECT_EQ(color(ImGuiCol_ButtonHovered), to_draw_color(rgb(221, 227, 236)));
  EXPECT_EQ(color(ImGuiCol_Text), to_draw_color(rgb(26, 30, 39)));
  EXPECT_EQ(color(ImGuiCol_Border), to_draw_color(rgb(213, 219, 229)));
  EXPECT_EQ(color(ImGuiCol_WindowBg), to_draw_color(rgb(244, 246, 250)));
  EXPECT_EQ(color(ImGuiCol_PopupBg), to_draw_color(rgb(255, 255, 255)));
  EXPECT_EQ(color(ImGuiCol_NavHighlight), to_draw_color(rgb(31, 111, 214)));
  // The clear colour is red, green, blue and alpha as floats from 0 to 1. Its red, 244 / 255, is
  // that of the window background checked above.
  const auto light_clear = background_color();
  EXPECT_FLOAT_EQ(light_clear[0], 244.0f / 255.0f);
  EXPECT_FLOAT_EQ(light_clear[3], 1.0f);

  apply_theme(context_, 0, source(std::nullopt));  // nothing known of the system: dark
  EXPECT_FALSE(light_theme());
  EXPECT_EQ(color(ImGuiCol_Text), to_draw_color(rgb(230, 233, 239)));
  EXPECT_EQ(color(ImGuiCol_FrameBg), to_draw_color(rgb(16, 19, 25)));
  // This is the dark accent blue (90, 168, 255) with each channel and the alpha at 35 %: 31.5
  // rounds to 32, 58.8 to 59, and 89.25 to 89.
  EXPECT_EQ(color(ImGuiCol_TextSelectedBg), to_draw_color(Rgba{32, 59, 89, 89}));
  EXPECT_FLOAT_EQ(background_color()[2], 30.0f / 255.0f);
  // The same palette entry follows the applied theme: in the light theme the accent was (31, 111,
  // 214).
  EXPECT_EQ(palette::accent_blue.get(), rgb(90, 168, 255));
}

TEST_F(StyleTest, SpacingAndRoundingAreThePrograms) {
  apply_theme(context_, 2, source(std::nullopt));
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.ItemSpacing.x, 8.0f);
  EXPECT_EQ(style.ItemSpacing.y, 8.0f);
  EXPECT_EQ(style.FramePadding.x, 14.0f);
  EXPECT_EQ(style.FramePadding.y, 8.0f);
  EXPECT_EQ(style.FrameRounding, 8.0f);
  EXPECT_EQ(style.WindowRounding, 10.0f);
  EXPECT_EQ(style.PopupRounding, 6.0f);
  EXPECT_EQ(style.FrameBorderSize, 1.0f);
}

class RecordingChrome final : public WindowChrome {
 public:
  std::vector<std::pair<TitleBarAttribute, std::uint32_t>> calls;
  // Attributes that the fake window turns down. The test fills this in before the call.
  std::vector<TitleBarAttribute> refused;
  bool set_title_bar_attribute(TitleBarAttribute attribute, std::uint32_t value) override {
    // The request is logged before the answer is worked out, so refused attributes appear in the
    // list as well.
    calls.emplace_back(attribute, value);
    return std::find(refused.begin(), refused.end(), attribute) == refused.end();
  }
  bool bring_to_front() override { return true; }
  bool set_text_property(std::string_view, std::string_view) override { return true; }
};

TEST(TitleBar, EveryStepRunsWhateverIsRefused) {
  using A = TitleBarAttribute;
  // In hexadecimal 20, 23, 30 is 14, 17, 1E. Red goes in the lowest byte, so the digits read in
  // reverse: 1E1714.
  const std::uint32_t caption = 0x1E1714, text = 0xEFE9E6;  // 20,23,30 and 230,233,239 as 0x00BBGGRR
  struct Case {
    const char* name;
    std::vector<A> refused;
    std::vector<std::pair<A, std::uint32_t>> calls;
  };
  // The fallback is requested only when DarkMode itself is refused, and straight after it. A
  // refused colour has no substitute and does not stop the requests that follow. The border takes
  // the caption's colour.
  const Case cases[] = {
      {"all accepted", {}, {{A::DarkMode, 1}, {A::CaptionColor, caption}, {A::BorderColor, caption}, {A::TextColor, text}}},
      {"dark mode refused: the fallback with the same value",
       {A::DarkMode},
       {{A::DarkMode, 1}, {A::DarkModeFallback, 1}, {A::CaptionColor, caption}, {A::BorderColor, caption},
        {A::TextColor, text}}},
      {"colours refused, as X11 does",
       {A::CaptionColor, A::BorderColor, A::TextColor},
       {{A::DarkMode, 1}, {A::CaptionColor, caption}, {A::BorderColor, caption}, {A::TextColor, text}}},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, because its list of calls only grows.
    RecordingChrome chrome;
    chrome.refused = c.refused;
    color_title_bar(chrome, rgb(20, 23, 30), rgb(230, 233, 239), true);
    EXPECT_EQ(chrome.calls, c.calls) << c.name;
  }
}

TEST(TitleBar, LightThemeAsksForTheLightBar) {
  ImGuiContext* context = ImGui::CreateContext();
  apply_theme(context, 1, source(std::nullopt));
  RecordingChrome chrome;
  color_title_bar_from_theme(chrome);
  // The context is destroyed before the checks, since a failed ASSERT_EQ leaves the test at once
  // and would skip it. The recorder keeps its own copy of the calls.
  ImGui::DestroyContext(context);
  ASSERT_EQ(chrome.calls.size(), 4u);
  EXPECT_EQ(chrome.calls[0], std::pair(TitleBarAttribute::DarkMode, 0u));
  // The caption takes the light window background: 244, 246, 250 is F4, F6, FA, which gives FAF6F4
  // with blue first. The text colour below is 26, 30, 39, or 271E1A.
  EXPECT_EQ(chrome.calls[1], std::pair(TitleBarAttribute::CaptionColor, 0xFAF6F4u));
  EXPECT_EQ(chrome.calls[3], std::pair(TitleBarAttribute::TextColor, 0x271E1Au));
}

}  // namespace
}  // namespace brosk
