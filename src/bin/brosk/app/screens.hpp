// The screens of the central panel and their header. Each draws the App's state for this frame and acts
// on what the user did in it; window thread only.
#pragma once

#include "bin/brosk/app/app.hpp"

namespace brosk {

// The header (picture, title, subtitle), a divider, then the screen of the App's current Screen.
void draw_screen(App& app, WindowControl& window);

void draw_header(App& app);
void draw_password_screen(App& app);
void draw_progress_screen(App& app);
void draw_summary_screen(App& app);
void draw_form_screen(App& app, WindowControl& window);
void draw_home_screen(App& app);

// The elapsed-time label of the progress screen's button bar ("Elapsed 5 s"; nothing in the first second).
void draw_elapsed(const App& app);

// The Add form's password block: password, toggle, strength meter, confirmation; disabled while
// encryption is off. When Enter took the focus from either field, sets start_requested and names the
// field in `entered`.
void draw_form_password_fields(FormScreen& form, float width, bool enter_pressed, bool& start_requested,
                               FormField& entered);

// Whether Enter (or the keypad's Enter) was pressed in this frame, repeats included.
bool enter_pressed_this_frame();

}  // namespace brosk
