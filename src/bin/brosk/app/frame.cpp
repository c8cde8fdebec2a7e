#include "bin/brosk/app/frame.hpp"

#include <imgui.h>

#include <vector>

#include "bin/brosk/app/job_window.hpp"
#include "bin/brosk/app/screens.hpp"
#include "bin/brosk/app/secret_field.hpp"
#include "bin/brosk/look/palette.hpp"
#include "platform/desktop/window_chrome.hpp"

namespace brosk {
namespace {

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

void refuse_close_while_running(App& app, WindowControl& window) {
  if (!window.close_requested() || !job_running(app)) return;
  window.cancel_close();
  app.close_when_finished = true;
  app.progress->request_cancel();
  if (std::holds_alternative<PasswordScreen>(app.screen)) send_answer(app, std::nullopt);
}

// Panels fill the window with the background colour and carry their own margins.
void begin_panel(const char* name, ImVec2 pos, ImVec2 pivot, ImVec2 size, ImVec2 padding) {
  ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, to_draw_color(palette::background.get()));
  ImGui::Begin(name, nullptr, panel_flags | (size.y == 0.0f ? ImGuiWindowFlags_AlwaysAutoResize : 0));
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

}  // namespace

void app_update(App& app, WindowControl& window) {
  first_frames(app, window);
  drain_messages(app, window);
  refuse_close_while_running(app, window);

  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The button bar first: its height (following its content) is taken before the screen gets the rest.
  begin_panel("##bottom", ImVec2(0.0f, display.y), ImVec2(0.0f, 1.0f), ImVec2(display.x, 0.0f),
              ImVec2(26.0f, 10.0f));
  ImGui::SetCursorPosX(26.0f);
  ImGui::BeginGroup();
  ImGui::PushItemWidth(display.x - 52.0f);
  draw_button_bar(app, window);
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  // 22 points under the content: the padding's 10, the item spacing and the rest.
  ImGui::Dummy(ImVec2(display.x - 52.0f, std::max(0.0f, 22.0f - 10.0f - ImGui::GetStyle().ItemSpacing.y)));
  const float bar_height = ImGui::GetWindowHeight();
  ImGui::End();

  begin_panel("##central", ImVec2(0.0f, 0.0f), ImVec2(0.0f, 0.0f),
              ImVec2(display.x, std::max(1.0f, display.y - bar_height)), ImVec2(26.0f, 22.0f));
  draw_screen(app, window);
  ImGui::End();

  // A password screen left in this frame takes the toolkit's copies of what was typed with it.
  const bool secret_screen =
      std::holds_alternative<PasswordScreen>(app.screen) || std::holds_alternative<FormScreen>(app.screen);
  if (!secret_screen && toolkit_holds_secrets()) wipe_toolkit_secrets();
}

}  // namespace brosk
