#include "bin/brosk/app/frame.hpp"

#include <imgui.h>

#include <vector>

#include "bin/brosk/app/job_window.hpp"
#include "bin/brosk/app/screens.hpp"
#include "bin/brosk/app/secret_field.hpp"
#include "bin/brosk/look/palette.hpp"
#include "platform/desktop/window_chrome.hpp"
#include "platform/termination_signals.hpp"

namespace brosk {
namespace {

constexpr float bar_margin_top = 10.0f, bar_row_height = 38.0f, bar_margin_bottom = 22.0f;

constexpr ImGuiWindowFlags panel_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoScrollWithMouse;

void first_frames(App& app, WindowControl& window) {
  if (app.frame_count > 2) return;
  const std::uint8_t before = app.frame_count++;
  if (before >= 1) {
    if (app.window) x11_window_chrome(*app.window)->bring_to_front();
    window.focus();
  }
  app.redraw.request();
}

void drain_messages(App& app, WindowControl& window) {
  if (!app.messages) return;
  std::vector<WorkerMessage> waiting;
  while (auto message = app.messages->try_receive()) waiting.push_back(std::move(*message));
  for (WorkerMessage& message : waiting) apply_worker_message(app, window, std::move(message));
  // A job thread that ended without its last message would otherwise keep the window from closing.
  if (!app.job_finished && app.messages->ended())
    apply_worker_message(app, window, FinishedMessage{app.progress->cancel_requested()});
}

// A termination signal during a job (the job thread has turned it into the job's cancel) closes the
// window once the job has cleaned up, as a close request does. Checked before the job's last message
// is taken, so that the frame that takes it closes the window.
void close_after_termination_signal(App& app) {
  if (!termination_signal_received() || !job_running(app) || app.close_when_finished) return;
  app.close_when_finished = true;
  if (std::holds_alternative<PasswordScreen>(app.screen)) send_answer(app, std::nullopt);
}

void refuse_close_while_running(App& app, WindowControl& window) {
  if (!window.close_requested() || !job_running(app)) return;
  window.cancel_close();
  app.close_when_finished = true;
  app.progress->request_cancel();
  if (std::holds_alternative<PasswordScreen>(app.screen)) send_answer(app, std::nullopt);
}

// Panels fill the window with the background colour and carry their own margins.
void begin_panel(const char* name, ImVec2 pos, ImVec2 pivot, ImVec2 size, ImVec2 padding, ImGuiWindowFlags extra = 0) {
  ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, to_draw_color(palette::background.get()));
  ImGui::Begin(name, nullptr, panel_flags | extra);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

}  // namespace

void app_update(App& app, WindowControl& window) {
  first_frames(app, window);
  close_after_termination_signal(app);
  drain_messages(app, window);
  refuse_close_while_running(app, window);

  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The bar's height is its margins and one row of buttons, so the screen's room is known before either
  // is drawn. The screen is drawn first: a text field being edited gives up the keyboard there, before the
  // bar's buttons look at the pointer, so a click on Create while typing is not lost.
  const float bar_height = bar_margin_top + bar_row_height + bar_margin_bottom;
  begin_panel("##central", ImVec2(0.0f, 0.0f), ImVec2(0.0f, 0.0f),
              ImVec2(display.x, std::max(1.0f, display.y - bar_height)), ImVec2(26.0f, 22.0f));
  draw_screen(app, window);
  ImGui::End();

  begin_panel("##bottom", ImVec2(0.0f, display.y - bar_height), ImVec2(0.0f, 0.0f), ImVec2(display.x, bar_height),
              ImVec2(26.0f, bar_margin_top), ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::PushItemWidth(display.x - 52.0f);
  draw_button_bar(app, window);
  ImGui::PopItemWidth();
  ImGui::End();

  // A password screen left in this frame takes the toolkit's copies of what was typed with it.
  const bool secret_screen =
      std::holds_alternative<PasswordScreen>(app.screen) || std::holds_alternative<FormScreen>(app.screen);
  if (!secret_screen && toolkit_holds_secrets()) wipe_toolkit_secrets();
}

}  // namespace brosk
