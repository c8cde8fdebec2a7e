/*
 * Places text at the toolkit's cursor in a chosen family and size. text_line and ellipsis_line
 * register their own item and draw it on the draw list, while wrapped_text lets the toolkit lay
 * out the text under a temporary font, scale and colour. Whatever is pushed is popped before
 * returning, and the window font scale is set back to 1.
 */
#include "bin/brosk/app/screen_text.hpp"

#include <imgui_internal.h>

#include "bin/brosk/widgets/widgets.hpp"

namespace brosk {
namespace {

// Falls back to the toolkit's current font, so the callers can use the result without a null
// check.
ImFont* font_of(FontFamily family, float size) {
  ImFont* font = find_font(family, size);
  return font != nullptr ? font : ImGui::GetFont();
}

}  // namespace

ImVec2 measure_text(FontFamily family, float size, std::string_view text) {
  return font_of(family, size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void text_line(FontFamily family, float size, Rgba color, std::string_view text) {
  ImFont* font = font_of(family, size);
  const ImVec2 extent = measure_text(family, size, text);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The box is at least `size` high, whatever height was measured.
  const ImRect box(at, ImVec2(at.x + extent.x, at.y + std::max(extent.y, size)));
  ImGui::ItemSize(box);
  // ItemAdd is false for an item outside the visible area. ItemSize has already moved the cursor,
  // so the layout is the same whether or not the text is drawn.
  if (!ImGui::ItemAdd(box, 0)) return;
  ImGui::GetWindowDrawList()->AddText(font, size, at, ImGui::GetColorU32(to_draw_color(color)), text.data(),
                                      text.data() + text.size());
}

void ellipsis_line(FontFamily family, float size, Rgba color, std::string_view text, float width) {
  ImFont* font = font_of(family, size);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The item takes the full given width, even when the text is shorter.
  const ImRect box(at, ImVec2(at.x + width, at.y + size));
  ImGui::ItemSize(box);
  if (!ImGui::ItemAdd(box, 0) || text.empty()) return;
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, to_draw_color(color));
  // RenderTextEllipsis gets no font or size here and uses the current ones, so the size is reached
  // by scaling: a font loaded at 26 and asked for 13 gets 0.5.
  const float scale = size / font->FontSize;
  ImGui::SetWindowFontScale(scale);
  ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), box.Min, box.Max, box.Max.x, box.Max.x, text.data(),
                            text.data() + text.size(), nullptr);
  // Set to 1, not to an earlier value, so callers cannot keep a window scale of their own across
  // this call.
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void wrapped_text(FontFamily family, float size, Rgba color, std::string_view text) {
  ImFont* font = font_of(family, size);
  ImGui::PushFont(font);
  ImGui::SetWindowFontScale(size / font->FontSize);
  ImGui::PushStyleColor(ImGuiCol_Text, to_draw_color(color));
  // Zero means wrapping at the right edge of the content region.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopFont();
}

void notice_line(std::string_view glyph, Rgba color, std::string_view text) {
  ImGui::BeginGroup();
  // Without the icon font the glyph and its gap are both left out, and the text starts at the left
  // edge.
  if (has_icon_font()) {
    text_line(FontFamily::Icons, 13.0f, color, glyph);
    ImGui::SameLine(0.0f, 6.0f);
  }
  text_line(FontFamily::Proportional, 13.0f, color, text);
  ImGui::EndGroup();
}

// Moves the cursor without adding an item; a negative value moves it up.
void add_space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points); }

void horizontal_rule(Rgba color) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + width, at.y + 1.0f), to_draw_color(color));
  ImGui::Dummy(ImVec2(width, 1.0f));
}

}  // namespace brosk
