// The window's per-frame work: the first frames' focus, the job's messages, refusing a close while a
// job runs, and the two panels (the button bar along the bottom, the current screen above it).
#pragma once

#include "bin/brosk/app/app.hpp"

namespace brosk {

// One frame, between the toolkit's NewFrame and Render, on the window thread.
void app_update(App& app, WindowControl& window);

// The bottom panel's body (button_bar.cpp); the central panel's is draw_screen (screens.hpp).
void draw_button_bar(App& app, WindowControl& window);

}  // namespace brosk
