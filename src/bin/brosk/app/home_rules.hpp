// The Home screen's decisions, apart from drawing: the how-to text, when the compact-menu row shows, the
// theme and language lists, and the status message after a compact-menu switch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bin/brosk/app/screen.hpp"
#include "locales/language.hpp"

namespace brosk {

// The how-to card's text for the compact menu's state and whether its package lies beside the program.
const char* howto_text(Win11MenuState state, bool package_files);

// Whether the compact-menu row shows: a system that has that menu, its package beside the program, and
// the program installed.
bool win11_row_shown(Win11MenuState state, bool package_files, bool installed);

// The theme list's entries, in order: 0 the system's, 1 light, 2 dark.
inline constexpr int theme_entries = 3;
// The entry the stored preference shows: exactly "light" 1, exactly "dark" 2, anything else (or none) 0.
int shown_theme_entry(const std::optional<std::string>& stored);
// The entry's caption in the interface language, and the preference value it stores.
const char* theme_entry_caption(int entry);
const char* theme_entry_value(int entry);

// The language's name in its own language ("Українська", "English", …).
const char* language_own_name(UiLanguage language);

// The status message after a compact-menu switch in the given direction ended with `failure` (none:
// success).
struct HomeStatus {
  std::string text;
  bool ok = false;
};
HomeStatus win11_switch_status(bool enabled, const std::optional<std::string>& failure);

}  // namespace brosk
