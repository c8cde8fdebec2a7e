// The screens' bodies until the screens themselves are built: the header's title (and on Home the
// program's subtitle) over the divider, and the keyboard's way out of the window.
#include <imgui.h>

#include <string>

#include "bin/brosk/app/frame.hpp"
#include "bin/brosk/app/job_window.hpp"
#include "bin/brosk/app/version.hpp"
#include "bin/brosk/look/fonts.hpp"
#include "bin/brosk/look/palette.hpp"
#include "locales/localized.hpp"

namespace brosk {

void draw_screen(App& app) {
  const bool home = std::holds_alternative<HomeScreen>(app.screen);
  ImGui::PushFont(find_font(FontFamily::Semibold, 19.0f));
  ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(to_draw_color(palette::strong_text.get())), "%s",
                     home ? "BROSK" : app.title.text);
  ImGui::PopFont();
  if (home) {
    std::string subtitle = localized("ZIP-архіватор із шифруванням «Калина» · версія {}",
                                     "ZIP archiver with Kalyna encryption · version {}");
    if (const auto at = subtitle.find("{}"); at != std::string::npos) subtitle.replace(at, 2, program_version);
    ImGui::PushFont(find_font(FontFamily::Proportional, 13.0f));
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(to_draw_color(palette::muted_text.get())), "%s",
                       subtitle.c_str());
    ImGui::PopFont();
  }
  ImGui::Dummy(ImVec2(0.0f, 14.0f - ImGui::GetStyle().ItemSpacing.y));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + width, at.y + 1.0f),
                                            to_draw_color(palette::divider.get()));
  ImGui::Dummy(ImVec2(width, 1.0f));
}

void draw_button_bar(App& app, WindowControl& window) {
  if (!ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) return;
  if (std::holds_alternative<PasswordScreen>(app.screen))
    send_answer(app, std::nullopt);  // the question is refused
  else if (job_running(app))
    app.progress->request_cancel();
  else
    window.close();
}

}  // namespace brosk
