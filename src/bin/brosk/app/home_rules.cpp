#include "bin/brosk/app/home_rules.hpp"

#include <fmt/format.h>

#include "locales/localized.hpp"

namespace brosk {

const char* howto_text(Win11MenuState state, bool package_files) {
  switch (state) {
    case Win11MenuState::NotWindows11: return localized("ПКМ на файлі чи папці → BROSK", "Right-click a file or folder → BROSK");
    case Win11MenuState::Enabled:
      return localized("ПКМ на файлі чи папці → BROSK (і в новому меню Windows 11)",
                       "Right-click a file or folder → BROSK (also in the new Windows 11 menu)");
    case Win11MenuState::NotEnabled: break;
  }
  if (package_files)
    return localized("ПКМ → «Показати додаткові параметри» (Shift+F10) → BROSK",
                     "Right-click → “Show more options” (Shift+F10) → BROSK");
  return localized(
      "ПКМ → «Показати додаткові параметри» (Shift+F10) → BROSK. Нове меню Windows 11 — після встановлення з MSI",
      "Right-click → “Show more options” (Shift+F10) → BROSK. The new Windows 11 menu — after installing from MSI");
}

bool win11_row_shown(Win11MenuState state, bool package_files, bool installed) {
  return state != Win11MenuState::NotWindows11 && package_files && installed;
}

int shown_theme_entry(const std::optional<std::string>& stored) {
  if (stored == "light") return 1;
  if (stored == "dark") return 2;
  return 0;
}

const char* theme_entry_caption(int entry) {
  switch (entry) {
    case 1: return localized("Світла", "Light");
    case 2: return localized("Темна", "Dark");
    default: return localized("Як у системі", "Same as system");
  }
}

const char* theme_entry_value(int entry) {
  switch (entry) {
    case 1: return "light";
    case 2: return "dark";
    default: return "system";
  }
}

const char* language_own_name(UiLanguage language) {
  switch (language) {
    case UiLanguage::Uk: return "Українська";
    case UiLanguage::En: return "English";
    case UiLanguage::De: return "Deutsch";
    case UiLanguage::Fr: return "Français";
    case UiLanguage::It: return "Italiano";
    case UiLanguage::Es: return "Español";
    case UiLanguage::Pl: return "Polski";
  }
  return "English";
}

HomeStatus win11_switch_status(bool enabled, const std::optional<std::string>& failure) {
  if (!failure) {
    if (enabled)
      return {localized("Готово: BROSK з'явиться в новому меню Windows 11.",
                        "Done: BROSK will appear in the new Windows 11 menu."),
              true};
    return {localized("BROSK прибрано з нового меню Windows 11. Класичне меню лишилося.",
                      "BROSK was removed from the new Windows 11 menu. The classic menu remains."),
            true};
  }
  const char* title = enabled ? localized("Нове меню не ввімкнено", "The new menu was not enabled")
                              : localized("Не вдалося прибрати з нового меню", "Could not remove from the new menu");
  return {fmt::format("{}: {}", title, *failure), false};
}

}  // namespace brosk
