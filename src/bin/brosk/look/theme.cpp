/*
 * Turns a theme number and the desktop's colour scheme into one light-or-dark flag, then restyles
 * a toolkit context to match. In apply_theme, theme_is_light decides, asking the system source
 * only for theme 0; then the toolkit's preset fills the style's colours, and the palette and fixed
 * metrics go over it. The flag is shared by the whole process, while the style and default font
 * belong to the context passed in. Run install_fonts for that context first, or the body font is
 * not set.
 */
#include "bin/brosk/look/theme.hpp"

#include <imgui.h>

#include "bin/brosk/look/fonts.hpp"
#include "bin/brosk/look/palette.hpp"
#include "platform/desktop/color_scheme.hpp"

namespace brosk {
namespace {

bool light_flag = false;

ImVec4 vec(Rgba color) {
  const std::uint32_t c = to_draw_color(color);
  return ImGui::ColorConvertU32ToFloat4(c);
}

ImVec4 transparent() { return ImVec4(0, 0, 0, 0); }

void set_colors(ImGuiStyle& style) {
  ImVec4* colors = style.Colors;
  colors[ImGuiCol_Text] = vec(palette::strong_text.get());
  colors[ImGuiCol_TextDisabled] = vec(palette::dim.get());
  colors[ImGuiCol_WindowBg] = vec(palette::background.get());  // the panels fill the whole window
  colors[ImGuiCol_ChildBg] = transparent();
  colors[ImGuiCol_PopupBg] = vec(palette::surface.get());
  colors[ImGuiCol_Border] = vec(palette::divider.get());
  colors[ImGuiCol_BorderShadow] = transparent();
  // The toolkit's frames are mostly text fields, whose interior is the deepest background.
  colors[ImGuiCol_FrameBg] = vec(palette::deepest.get());
  // Same colour as at rest, so a text field keeps its fill when hovered or edited.
  colors[ImGuiCol_FrameBgHovered] = vec(palette::deepest.get());
  colors[ImGuiCol_FrameBgActive] = vec(palette::deepest.get());
  colors[ImGuiCol_Button] = vec(palette::track.get());
  colors[ImGuiCol_ButtonHovered] = vec(palette::hover_track.get());
  colors[ImGuiCol_ButtonActive] = vec(palette::hover_track.get());
  const Rgba selection = scaled(palette::accent_blue.get(), 0.35f);
  colors[ImGuiCol_Header] = vec(selection);
  colors[ImGuiCol_HeaderHovered] = vec(palette::hover_track.get());
  colors[ImGuiCol_HeaderActive] = vec(palette::hover_track.get());
  colors[ImGuiCol_TextSelectedBg] = vec(selection);
  colors[ImGuiCol_CheckMark] = vec(palette::accent_blue.get());
  colors[ImGuiCol_SliderGrab] = vec(palette::accent_blue.get());
  colors[ImGuiCol_SliderGrabActive] = vec(palette::accent_blue.get());
  colors[ImGuiCol_Separator] = vec(palette::divider.get());
  colors[ImGuiCol_SeparatorHovered] = vec(palette::dim.get());
  colors[ImGuiCol_SeparatorActive] = vec(palette::accent_blue.get());
  colors[ImGuiCol_ScrollbarBg] = transparent();
  colors[ImGuiCol_ScrollbarGrab] = vec(palette::divider.get());
  colors[ImGuiCol_ScrollbarGrabHovered] = vec(palette::dim.get());
  colors[ImGuiCol_ScrollbarGrabActive] = vec(palette::accent_blue.get());
  colors[ImGuiCol_NavHighlight] = vec(palette::accent_blue.get());
}

void set_metrics(ImGuiStyle& style) {
  style.FrameRounding = 8.0f;
  style.GrabRounding = 8.0f;
  style.TabRounding = 8.0f;
  style.ScrollbarRounding = 8.0f;
  style.WindowRounding = 10.0f;
  style.PopupRounding = 6.0f;
  style.ChildRounding = 0.0f;
  style.WindowBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;
  style.FrameBorderSize = 1.0f;
  style.ItemSpacing = ImVec2(8.0f, 8.0f);
  style.FramePadding = ImVec2(14.0f, 8.0f);
}

}  // namespace

bool light_theme() { return light_flag; }

SystemThemeSource desktop_theme_source() {
  // Captures nothing and asks the desktop on each call, so a later apply_theme sees a changed
  // scheme.
  return []() -> std::optional<SystemThemeValue> {
    switch (desktop_color_scheme()) {
      case ColorScheme::Light: return SystemThemeValue{SystemValueType::Dword, {1, 0, 0, 0}};
      case ColorScheme::Dark: return SystemThemeValue{SystemValueType::Dword, {0, 0, 0, 0}};
      case ColorScheme::NoPreference: break;
    }
    return std::nullopt;
  };
}

std::uint8_t theme_from_preference(const std::optional<std::string>& value) {
  // An empty optional equals neither literal and falls through to 0, as does "Light", since the
  // match is case-sensitive.
  if (value == "light") return 1;
  if (value == "dark") return 2;
  return 0;
}

bool theme_is_light(std::uint8_t theme, const SystemThemeSource& system) {
  if (theme == 2) return false;
  if (theme != 0) return true;
  // Calling an empty std::function would throw, so an empty source counts as no value, which means
  // dark.
  const std::optional<SystemThemeValue> value = system ? system() : std::nullopt;
  if (!value || value->bytes.size() != 4) return false;
  const auto& b = value->bytes;
  // Testing for non-zero makes byte order irrelevant: {1, 0, 0, 0} and {0, 0, 0, 1} are both light
  // under either Dword type.
  switch (value->type) {
    case SystemValueType::Dword: return (b[0] | b[1] | b[2] | b[3]) != 0;
    case SystemValueType::DwordBigEndian: return (b[3] | b[2] | b[1] | b[0]) != 0;
    case SystemValueType::Other: break;
  }
  return false;
}

void apply_theme(ImGuiContext* context, std::uint8_t theme, const SystemThemeSource& system) {
  light_flag = theme_is_light(theme, system);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  ImGuiStyle& style = ImGui::GetStyle();
  if (light_flag)
    ImGui::StyleColorsLight(&style);
  else
    ImGui::StyleColorsDark(&style);
  // Must follow the preset, which also fills the colours set_colors leaves alone, such as those of
  // tabs and tables, and would overwrite the palette if it ran later.
  set_colors(style);
  set_metrics(style);
  // find_font looks in the current context, hence the switch above; a null result leaves
  // FontDefault unchanged.
  if (ImFont* body = find_font(FontFamily::Proportional, text_size::body)) ImGui::GetIO().FontDefault = body;
  ImGui::SetCurrentContext(previous);
}

std::array<float, 4> background_color() {
  const Rgba c = palette::background.get();
  // For example, the dark background's red of 20 becomes 20 / 255, about 0.078.
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
}

}  // namespace brosk
