// The bottom bar: the buttons of the current screen, right to left, its keys, and what they do in the
// same frame.
#include <imgui.h>

#include "bin/brosk/app/button_bar_rules.hpp"
#include "bin/brosk/app/form_rules.hpp"
#include "bin/brosk/app/frame.hpp"
#include "bin/brosk/app/home_actions.hpp"
#include "bin/brosk/app/home_state.hpp"
#include "bin/brosk/app/job_start.hpp"
#include "bin/brosk/app/job_window.hpp"
#include "bin/brosk/app/screens.hpp"
#include "bin/brosk/app/summary_rows.hpp"
#include "bin/brosk/widgets/widgets.hpp"

namespace brosk {
namespace {

bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true); }

float button_width(const BarButton& button) {
  return icon_button_width(button.caption, button.glyph != nullptr, button_min_width(button.kind));
}

// Draws the buttons from the right edge leftwards on one line; returns the action clicked (None if none)
// and leaves the cursor at the line's left edge for what goes beside them.
BarAction draw_buttons(const std::vector<BarButton>& buttons, Rgba accent) {
  const float left = ImGui::GetCursorPosX();
  const float top = ImGui::GetCursorPosY();
  float right = left + ImGui::GetContentRegionAvail().x;
  BarAction chosen = BarAction::None;
  for (const BarButton& button : buttons) {
    const float width = button_width(button);
    ImGui::SetCursorPos(ImVec2(right - width, top));
    std::optional<std::string_view> glyph;
    if (button.glyph != nullptr) glyph = button.glyph;
    if (icon_button(button.caption, glyph, button_fill(button.kind, accent), button_caption(button.kind),
                    button.enabled, width)
            .clicked)
      chosen = button.action;
    right -= width + ImGui::GetStyle().ItemSpacing.x + 4.0f;
  }
  ImGui::SetCursorPos(ImVec2(left, top));
  return chosen;
}

void form_bar(App& app, WindowControl& window) {
  auto& form = std::get<FormScreen>(app.screen);
  BarAction action = draw_buttons(form_buttons(form_may_start(form), form.encrypt, form.method), app.title.accent);
  if (escape_pressed()) action = BarAction::Close;
  if (action == BarAction::Close) window.close();
  if (action == BarAction::Create) start_form_job(app, window);
}

void password_bar(App& app) {
  auto& screen = std::get<PasswordScreen>(app.screen);
  BarAction action = draw_buttons(password_buttons(screen, app.last_count), app.title.accent);
  if (escape_pressed()) action = BarAction::Refuse;
  // The screen above was drawn before the bar: what the choice changed is drawn in a frame of its own.
  if (action != BarAction::None) app.redraw.request();
  if (action == BarAction::Refuse) {
    send_answer(app, std::nullopt);
  } else if (action == BarAction::Confirm &&
             !screen.password.empty() && (screen.opening || screen.password.view() == screen.confirmation.view())) {
    send_answer(app, screen.password.take());
  }
}

void progress_bar(App& app) {
  const BarAction action = draw_buttons(progress_buttons(app.progress->cancel_requested()), app.title.accent);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (38.0f - 12.0f) * 0.5f);
  draw_elapsed(app);
  if (action == BarAction::CancelJob || escape_pressed()) {
    app.progress->request_cancel();
    app.redraw.request();
  }
}

void summary_bar(App& app, WindowControl& window) {
  const std::vector<std::filesystem::path> outputs = output_paths(app.results);
  const BarAction action = draw_buttons(summary_buttons(!outputs.empty()), app.title.accent);
  if (action == BarAction::ShowInFolder && app.desktop) app.desktop->show_in_folder(outputs.front());
  if (action != BarAction::None || escape_pressed() || enter_pressed_this_frame()) window.close();
}

void home_bar(App& app, WindowControl& window) {
  auto& home = std::get<HomeScreen>(app.screen);
  BarAction action = draw_buttons(home_buttons(read_install_state(), home), app.title.accent);
  if (escape_pressed()) action = BarAction::Close;
  perform_home_action(app, window, action);
  // The screen above was drawn before the bar: the new status message and buttons need a frame of their own.
  if (action != BarAction::None) app.redraw.request();
}

}  // namespace

void draw_button_bar(App& app, WindowControl& window) {
  // The choice is made on the screen this frame shows: messages were applied before.
  if (std::holds_alternative<FormScreen>(app.screen))
    form_bar(app, window);
  else if (std::holds_alternative<PasswordScreen>(app.screen))
    password_bar(app);
  else if (std::holds_alternative<ProgressScreen>(app.screen))
    progress_bar(app);
  else if (std::holds_alternative<SummaryScreen>(app.screen))
    summary_bar(app, window);
  else
    home_bar(app, window);
}

}  // namespace brosk
