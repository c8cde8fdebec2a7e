/*
 * Draws the header, a divider and the one screen whose type app.screen holds.
 */
#include <imgui.h>

#include "bin/brosk/app/screen_text.hpp"
#include "bin/brosk/app/screens.hpp"
#include "bin/brosk/look/palette.hpp"

namespace brosk {

bool enter_pressed_this_frame() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), true) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), true);
}

void draw_screen(App& app, WindowControl& window) {
  draw_header(app);
  // The toolkit has already added its item spacing, so only the rest up to 14 is added: 6 when the
  // spacing is 8.
  add_space(14.0f - ImGui::GetStyle().ItemSpacing.y);
  horizontal_rule(palette::divider.get());
  add_space(14.0f - ImGui::GetStyle().ItemSpacing.y);
  // One chain, so a screen that replaces app.screen while drawing does not get its successor drawn
  // in the same frame. HomeScreen is the final else, where a new Screen type without its own
  // branch would also land.
  if (std::holds_alternative<FormScreen>(app.screen))
    draw_form_screen(app, window);
  else if (std::holds_alternative<PasswordScreen>(app.screen))
    draw_password_screen(app);
  else if (std::holds_alternative<ProgressScreen>(app.screen))
    draw_progress_screen(app);
  else if (std::holds_alternative<SummaryScreen>(app.screen))
    draw_summary_screen(app);
  else
    draw_home_screen(app);
}

}  // namespace brosk
