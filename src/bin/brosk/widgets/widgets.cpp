#include "bin/brosk/widgets/widgets.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "bin/brosk/look/fonts.hpp"
#include "bin/brosk/look/palette.hpp"
#include "bin/brosk/look/theme.hpp"
#include "bin/brosk/widgets/animation.hpp"
#include "bin/brosk/widgets/password_strength.hpp"

namespace brosk {
namespace {

constexpr Rgba white{255, 255, 255, 255};
constexpr Rgba black{0, 0, 0, 255};

// Through the toolkit's style alpha, so that a region the caller disabled is drawn faded.
ImU32 draw(Rgba color) { return ImGui::GetColorU32(to_draw_color(color)); }

ImVec2 measure(FontFamily family, float size, std::string_view text) {
  ImFont* font = find_font(family, size);
  if (font == nullptr) font = ImGui::GetFont();
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void draw_text(FontFamily family, float size, ImVec2 at, Rgba color, std::string_view text) {
  ImFont* font = find_font(family, size);
  if (font == nullptr) font = ImGui::GetFont();
  ImGui::GetWindowDrawList()->AddText(font, size, at, draw(color), text.data(), text.data() + text.size());
}

// Text centred on a point.
void draw_text_centred(FontFamily family, float size, ImVec2 centre, Rgba color, std::string_view text) {
  const ImVec2 extent = measure(family, size, text);
  draw_text(family, size, ImVec2(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f), color, text);
}

// Reserves the rectangle as one clickable item; `enabled` false makes it take no clicks and no hover.
WidgetResponse behave(ImGuiID id, const ImRect& box, bool enabled, bool& held) {
  held = false;
  ImGui::ItemSize(box);
  WidgetResponse response;
  if (!ImGui::ItemAdd(box, id)) return response;
  // A region the caller disabled takes no clicks either.
  if (!enabled || (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0) return response;
  bool hovered = false;
  response.clicked = ImGui::ButtonBehavior(box, id, &hovered, &held);
  response.hovered = hovered;
  response.focused = GImGui->NavId == id && !GImGui->NavDisableHighlight;
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return response;
}

}  // namespace

bool has_icon_font() { return icon_font_loaded(); }

float icon_button_width(std::string_view label, bool with_glyph, float min_width) {
  const bool show_glyph = with_glyph && has_icon_font();
  return std::max(measure(FontFamily::Semibold, 14.5f, label).x + 36.0f + (show_glyph ? 24.0f : 0.0f), min_width);
}

WidgetResponse icon_button(std::string_view label, std::optional<std::string_view> glyph, Rgba fill, Rgba text,
                           bool enabled, float min_width) {
  const std::string key = std::string(label) + "##icon_button";
  const ImGuiID id = ImGui::GetID(key.c_str());
  const bool show_glyph = glyph.has_value() && has_icon_font();
  const ImVec2 label_size = measure(FontFamily::Semibold, 14.5f, label);
  const float width = icon_button_width(label, glyph.has_value(), min_width);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect box(at, ImVec2(at.x + width, at.y + 38.0f));
  bool held = false;
  const WidgetResponse response = behave(id, box, enabled, held);
  const float hover = animate_bool(id, response.hovered);
  const Rgba background = palette::background.get();
  Rgba face = fill, ink = text;
  if (!enabled) {
    face = lerp_color(fill, background, 0.55f);
    ink = lerp_color(text, background, 0.5f);
  } else if (held) {
    face = lerp_color(fill, black, 0.12f);
  } else {
    face = lerp_color(fill, white, 0.1f * hover);
  }
  if (!ImGui::IsItemVisible()) return response;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(box.Min, box.Max, draw(face), 9.0f);
  if (response.focused && enabled)
    list->AddRect(ImVec2(box.Min.x - 2, box.Min.y - 2), ImVec2(box.Max.x + 2, box.Max.y + 2),
                  draw(palette::accent_blue.get()), 11.0f, 0, 1.5f);
  const float block = label_size.x + (show_glyph ? 24.0f : 0.0f);
  const float left = box.GetCenter().x - block * 0.5f;
  const float middle = box.GetCenter().y;
  if (show_glyph) draw_text_centred(FontFamily::Icons, 15.0f, ImVec2(left + 8.0f, middle + 1.0f), ink, *glyph);
  draw_text(FontFamily::Semibold, 14.5f, ImVec2(left + (show_glyph ? 24.0f : 0.0f), middle - label_size.y * 0.5f),
            ink, label);
  return response;
}

WidgetResponse icon_toggle_button(std::string_view glyph, bool active, std::string_view tooltip) {
  const ImGuiID id = ImGui::GetID("##icon_toggle");
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect box(at, ImVec2(at.x + 38.0f, at.y + 38.0f));
  bool held = false;
  const WidgetResponse response = behave(id, box, true, held);
  const float hover = animate_bool(id, response.hovered);
  if (response.hovered && !tooltip.empty()) ImGui::SetTooltip("%.*s", static_cast<int>(tooltip.size()), tooltip.data());
  if (!ImGui::IsItemVisible()) return response;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(box.Min, box.Max, draw(lerp_color(palette::track.get(), palette::hover_track.get(), hover)), 9.0f);
  const Rgba ink = active ? palette::accent_blue.get() : palette::muted_text.get();
  if (has_icon_font())
    draw_text_centred(FontFamily::Icons, 16.0f, box.GetCenter(), ink, glyph);
  else
    draw_text_centred(FontFamily::Semibold, 13.0f, box.GetCenter(), ink, "Аа");
  return response;
}

void icon_badge(ImVec2 min, float side, Rgba color, std::string_view glyph) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 max(min.x + side, min.y + side);
  const float radius = 0.28f * side;
  list->AddRectFilled(min, max, draw(scaled(color, 0.16f)), radius);
  list->AddRect(min, max, draw(scaled(color, 0.35f)), radius, 0, 1.0f);
  const ImVec2 centre(min.x + side * 0.5f, min.y + side * 0.5f);
  if (has_icon_font())
    draw_text_centred(FontFamily::Icons, 0.46f * side, centre, color, glyph);
  else
    list->AddCircleFilled(centre, 0.16f * side, draw(color));
}

void hint_text(std::string_view text) {
  ImGui::PushFont(find_font(FontFamily::Proportional, text_size::small));
  ImGui::PushStyleColor(ImGuiCol_Text, draw(palette::dim.get()));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

WidgetResponse radio_option(bool selected, std::string_view label, Rgba accent) {
  const std::string key = std::string(label) + "##radio_option";
  const ImGuiID id = ImGui::GetID(key.c_str());
  const ImVec2 label_size = measure(FontFamily::Proportional, 14.0f, label);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect box(at, ImVec2(at.x + label_size.x + 26.0f, at.y + 24.0f));
  bool held = false;
  const WidgetResponse response = behave(id, box, true, held);
  const float selection = animate_bool(id + 1, selected);
  const float hover = animate_bool(id, response.hovered);
  if (!ImGui::IsItemVisible()) return response;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 centre(box.Min.x + 9.0f, box.GetCenter().y);
  list->AddCircleFilled(centre, 9.0f, draw(lerp_color(palette::track.get(), palette::hover_track.get(), hover)));
  const Rgba ring = lerp_color(lerp_color(palette::divider.get(), palette::dim.get(), hover), accent, selection);
  list->AddCircle(centre, 9.0f, draw(ring), 0, 1.0f);
  if (selection > 0.01f) list->AddCircleFilled(centre, 4.5f * selection, draw(accent));
  if (response.focused) list->AddCircle(centre, 12.0f, draw(palette::accent_blue.get()), 0, 1.5f);
  draw_text(FontFamily::Proportional, 14.0f, ImVec2(box.Min.x + 26.0f, centre.y - label_size.y * 0.5f),
            palette::strong_text.get(), label);
  return response;
}

void password_strength_meter(std::string_view password) {
  const bool empty = password.empty();
  const PasswordStrength strength = password_strength(password);
  const int filled = empty ? 0 : strength_segments(strength.level);
  const Rgba color = strength_color(strength.level).get();
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const char* label = empty ? "" : strength_label(strength.level);
  const ImVec2 label_size = measure(FontFamily::Proportional, text_size::small, label);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const ImRect row(at, ImVec2(at.x + width, at.y + interact_height));
  ImGui::ItemSize(row);
  if (!ImGui::ItemAdd(row, 0)) return;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float top = row.GetCenter().y - 2.5f;
  float x = at.x;
  for (int i = 0; i < 4; ++i) {
    list->AddRectFilled(ImVec2(x, top), ImVec2(x + 34.0f, top + 5.0f), draw(i < filled ? color : palette::track.get()),
                        2.0f);
    x += 34.0f + spacing;
  }
  if (!empty) draw_text(FontFamily::Proportional, text_size::small, ImVec2(x - spacing + 6.0f, row.GetCenter().y - label_size.y * 0.5f), color, label);
}

}  // namespace brosk
