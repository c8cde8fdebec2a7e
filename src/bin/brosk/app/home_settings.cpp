#include "bin/brosk/app/home_settings.hpp"

#include <imgui.h>

#include "bin/brosk/app/home_rules.hpp"
#include "bin/brosk/look/theme.hpp"
#include "bin/brosk/look/title_bar.hpp"
#include "integration/registry_ops.hpp"
#include "platform/desktop/native_window.hpp"

namespace brosk {

void choose_language(UiLanguage chosen) {
  if (chosen == interface_language()) return;
  set_current_language(chosen);
  (void)write_pref_string("Language", language_code(chosen));
}

void choose_theme(App& app, int entry) {
  (void)write_pref_string("Theme", theme_entry_value(entry));
  apply_theme(ImGui::GetCurrentContext(), static_cast<std::uint8_t>(entry));
  if (app.window) color_title_bar_from_theme(*x11_window_chrome(*app.window));
}

}  // namespace brosk
