// The progress screen: phase, archive counter, entry, bar, percentage, bytes, speed and remaining time.
#include <imgui.h>

#include "bin/brosk/app/progress_model.hpp"
#include "bin/brosk/app/screen_text.hpp"
#include "bin/brosk/app/screens.hpp"
#include "bin/brosk/look/palette.hpp"

namespace brosk {
namespace {

// The packed form for draw lists, which take no style colour; GetColorU32 also applies the style's
// global alpha.
ImU32 color_of(Rgba color) { return ImGui::GetColorU32(to_draw_color(color)); }

// Draws on the window's draw list, so the Dummy is what makes the bar take up a row in the layout.
// The position is read before it, because Dummy moves the cursor to the next row.
void draw_bar(const App& app, bool indeterminate, float fraction) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::Dummy(ImVec2(width, 10.0f));
  const float left = at.x, right = at.x + width, top = at.y, bottom = at.y + 10.0f;
  const float t = static_cast<float>(ImGui::GetTime());
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(ImVec2(left, top), ImVec2(right, bottom), color_of(palette::track.get()), 5.0f);
  if (indeterminate) {
    const BarSegment segment = indeterminate_segment(left, right, t);
    list->AddRectFilled(ImVec2(segment.x0, top), ImVec2(segment.x1, bottom),
                        color_of(lerp_color(app.title.accent, app.title.second_accent, segment.color_t)), 5.0f);
    return;
  }
  // With nothing to fill, the empty track drawn above is all that shows.
  const auto bar = determinate_bar(left, right, fraction, t);
  if (!bar) return;
  const Rgba fill = lerp_color(app.title.accent, app.title.second_accent, bar->color_t);
  const Rgba lit = overlay_color(bar_highlight, fill);
  // The highlight covers the upper 45 percent: for a bar from 100 to 110 it ends at 104.5.
  const float middle = top + 0.45f * (bottom - top);
  list->AddRectFilled(ImVec2(left, top), ImVec2(bar->fill_end, bottom), color_of(fill), 5.0f);
  list->AddRectFilled(ImVec2(left, top), ImVec2(bar->fill_end, middle), color_of(lit), 5.0f, ImDrawFlags_RoundCornersTop);
  if (bar->sheen) {
    // The sheen brightens what lies under it: the highlight above, the fill below.
    const auto [x0, x1] = *bar->sheen;
    list->AddRectFilled(ImVec2(x0, top), ImVec2(x1, middle), color_of(overlay_color(bar_sheen, lit)), 5.0f,
                        ImDrawFlags_RoundCornersTop);
    list->AddRectFilled(ImVec2(x0, middle), ImVec2(x1, bottom), color_of(overlay_color(bar_sheen, fill)), 5.0f,
                        ImDrawFlags_RoundCornersBottom);
  }
}

// Text whose right edge sits at `right` (screen coordinates), as an item on the current line.
void right_aligned(FontFamily family, float size, Rgba color, const std::string& text, float right) {
  // The width must be measured in the family and size used for drawing, or the edge would miss.
  // With `right` at 500 and a text 120 wide, the line starts at 380; the vertical position stays
  // as the caller left it.
  const float width = measure_text(family, size, text).x;
  ImGui::SetCursorScreenPos(ImVec2(right - width, ImGui::GetCursorScreenPos().y));
  text_line(family, size, color, text);
}

}  // namespace

// Needs app.progress to be set. The counters are read once at the top, so the bar, the speed and
// the texts of one frame all work from the same values.
void draw_progress_screen(App& app) {
  const JobProgress& progress = *app.progress;
  const std::uint64_t done = progress.bytes_done();
  const std::uint64_t expected = progress.bytes_expected();
  const std::uint8_t phase = shown_phase(progress.phase_value());
  const bool cancelling = progress.cancel_requested();
  const bool indeterminate = bar_indeterminate(phase, expected);

  add_space(6.0f);
  // Taken before any item is placed, while the cursor is still at the left edge; the counter and
  // both number lines align to it.
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  const float row_top = ImGui::GetCursorPosY();
  text_line(FontFamily::Semibold, 15.5f, palette::strong_text.get(), phase_text(phase, cancelling));
  if (auto counter = archive_counter(app.last_index, app.last_count)) {
    ImGui::SameLine();
    // Centres the smaller text on the phase line: half of 15.5 - 13 puts it 1.25 lower.
    ImGui::SetCursorPosY(row_top + (15.5f - 13.0f) * 0.5f);
    right_aligned(FontFamily::Proportional, 13.0f, palette::muted_text.get(), *counter, right);
  }
  ellipsis_line(FontFamily::Proportional, 13.0f, palette::muted_text.get(), progress.display_name(),
                ImGui::GetContentRegionAvail().x);
  add_space(10.0f);

  const ImGuiIO& io = ImGui::GetIO();
  // The value is tracked per phase and archive index. The bar and the percentage both use the
  // returned fraction, so they agree even where it differs from the raw byte ratio.
  const float shown = app.bar_fraction.update({phase, app.last_index}, target_fraction(done, expected), ImGui::GetTime(),
                                              io.DeltaTime);
  draw_bar(app, indeterminate, shown);
  // Sampled in every frame, even while the bar is indeterminate and no speed is shown.
  const RateReading rate = measure_rate(app.rate_samples, phase, done, std::chrono::steady_clock::now());
  add_space(12.0f);

  const float numbers_top = ImGui::GetCursorPosY();
  if (!indeterminate) {
    text_line(FontFamily::Semibold, 30.0f, palette::strong_text.get(), percentage_text(shown));
    // Goes back up beside the large percentage, so that the transfer and speed lines stack to its
    // right instead of below it.
    ImGui::SetCursorPosY(numbers_top);
    right_aligned(FontFamily::Proportional, 13.0f, palette::muted_text.get(), transfer_line(done, expected), right);
    if (auto speed = speed_line(rate, done, expected))
      right_aligned(FontFamily::Proportional, 13.0f, palette::dim.get(), *speed, right);
  }
  // Keeps the animation going at about 30 frames a second; without this request the next frame
  // would wait for input or another request.
  app.redraw.request_after(std::chrono::milliseconds(33));
}

void draw_elapsed(const App& app) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - app.started).count();
  if (auto text = elapsed_text(seconds)) text_line(FontFamily::Proportional, 12.0f, palette::dim.get(), *text);
}

}  // namespace brosk
