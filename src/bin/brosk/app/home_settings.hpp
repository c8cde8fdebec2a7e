// The Home screen's two settings as the lists apply them: at once (the same frame already draws with the
// new choice) and stored as preferences for the next start.
#pragma once

#include "bin/brosk/app/app.hpp"
#include "locales/language.hpp"

namespace brosk {

// Makes the language the interface language of the process and stores the `Language` preference with its
// code; the current language does nothing. A preference that cannot be stored still applies.
void choose_language(UiLanguage chosen);

// Stores the `Theme` preference of the entry (0 "system", 1 "light", 2 "dark"), applies it to the current
// toolkit context and recolours the window's title bar when the App has a window.
void choose_theme(App& app, int entry);

}  // namespace brosk
