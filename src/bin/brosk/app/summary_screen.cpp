// The result summary: the heading and the framed, scrolling list of result rows.
#include <imgui.h>

#include "bin/brosk/app/screen_text.hpp"
#include "bin/brosk/app/screens.hpp"
#include "bin/brosk/app/summary_rows.hpp"
#include "bin/brosk/look/palette.hpp"
#include "bin/brosk/widgets/widgets.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

constexpr float row_gap = 2.0f;  // between a row's title and detail

// Must agree with what draw_row lays out: a one-line title, the gap, and the detail wrapped at the
// given width. A title 18 high and a detail 30 high give 18 + 2 + 30 = 50; the minimum of 14
// leaves room for the icon.
float row_height(const SummaryRow& row, float width) {
  const float title = measure_text(FontFamily::Semibold, 14.0f, row.title).y;
  ImFont* font = find_font(FontFamily::Proportional, 12.5f);
  if (font == nullptr) font = ImGui::GetFont();
  const float detail =
      font->CalcTextSizeA(12.5f, FLT_MAX, width, row.detail.data(), row.detail.data() + row.detail.size()).y;
  return std::max(title + row_gap + detail, 14.0f);
}

// The height is measured before anything is drawn, so the icon can be centred on a row whose
// detail wraps: in a row 50 high it starts (50 - 14) / 2 = 18 below the top.
void draw_row(const SummaryRow& row) {
  const bool glyph = icon_font_loaded();
  const float glyph_width = glyph ? 14.0f + 8.0f : 0.0f;
  const float top = ImGui::GetCursorPosY();
  const float height = row_height(row, ImGui::GetContentRegionAvail().x - glyph_width);
  ImGui::BeginGroup();
  if (glyph) {
    ImGui::SetCursorPosY(top + (height - 14.0f) * 0.5f);
    text_line(FontFamily::Icons, 14.0f, row.color.get(), row.glyph);
    ImGui::SameLine(0.0f, 8.0f);
    // SameLine returns to the lowered line of the icon, so the texts are moved back to the top of
    // the row.
    ImGui::SetCursorPosY(top);
  }
  ImGui::BeginGroup();
  // Makes the distance between title and detail the one row_height counted.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, row_gap));
  text_line(FontFamily::Semibold, 14.0f, palette::strong_text.get(), row.title);
  wrapped_text(FontFamily::Proportional, 12.5f, palette::muted_text.get(), row.detail);
  ImGui::PopStyleVar();
  ImGui::EndGroup();
  // The outer group turns icon and texts into one item, so the normal item spacing follows once
  // per row, as the height sum in draw_summary_screen expects.
  ImGui::EndGroup();
}

}  // namespace

void draw_summary_screen(App& app) {
  const SummaryHeading heading = summary_heading(app.results);
  add_space(4.0f);
  const float top = ImGui::GetCursorPosY();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  icon_badge(at, 44.0f, heading.color.get(), heading.glyph);
  // The badge is placed by screen position; this item reserves its square in the layout, so that
  // SameLine puts the heading beside it.
  ImGui::Dummy(ImVec2(44.0f, 44.0f));
  ImGui::SameLine(0.0f, 8.0f + 4.0f);
  ImGui::SetCursorPosY(top + (44.0f - 18.0f) * 0.5f);
  text_line(FontFamily::Semibold, 18.0f, palette::strong_text.get(), heading.text);
  if (app.job_cancelled) {
    ImGui::SameLine();
    ImGui::SetCursorPosY(top + (44.0f - 13.0f) * 0.5f + 2.0f);
    text_line(FontFamily::Proportional, 13.0f, palette::muted_text.get(),
              localized("· решту скасовано", "· the rest was cancelled"));
  }
  // The texts moved the cursor up and down, so the next line is set from the badge's bottom edge.
  ImGui::SetCursorPosY(top + 44.0f + ImGui::GetStyle().ItemSpacing.y);
  add_space(10.0f);

  std::vector<SummaryRow> rows;
  for (const ItemResult& result : app.results) rows.push_back(summary_row(result));
  const float width = ImGui::GetContentRegionAvail().x;
  // Takes off the panel's padding of 14 on both sides and, with an icon font, the 14 + 8 that
  // draw_row gives to the icon. A width of 484 leaves 434 for text.
  const float inner_width = width - 28.0f - (icon_font_loaded() ? 22.0f : 0.0f);
  float content = 0.0f;
  for (std::size_t i = 0; i < rows.size(); ++i)
    content += row_height(rows[i], inner_width) + (i > 0 ? ImGui::GetStyle().ItemSpacing.y : 0.0f);
  // Short lists get just their own height and longer ones scroll within 130. Three rows of 34 with
  // a spacing of 4 need 110, which makes the panel 138 high with its padding.
  const float list_height = std::min(content, 130.0f);

  ImGui::PushStyleColor(ImGuiCol_ChildBg, to_draw_color(palette::surface.get()));
  ImGui::PushStyleColor(ImGuiCol_Border, to_draw_color(palette::divider.get()));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 10.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f, 14.0f));
  ImGui::BeginChild("##summary_panel", ImVec2(width, list_height + 28.0f), true,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  // BeginChild has already taken up these styles, so they are dropped here and the inner list does
  // not inherit the padding and border.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
  // A transparent background lets the panel's surface show through. Only this inner child scrolls,
  // which keeps the padding and the rounded frame in place.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
  ImGui::BeginChild("##summary_rows", ImVec2(0.0f, list_height), false);
  for (const SummaryRow& row : rows) draw_row(row);
  // EndChild is due for each BeginChild whatever that returned, so the result is not tested.
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::EndChild();
}

}  // namespace brosk
