// Values that ease between 0 and 1 while a condition holds, kept by the toolkit per widget identity.
#pragma once

#include <imgui.h>

namespace brosk {

// Moves the value kept under `id` linearly toward 1 while `condition` holds and toward 0 otherwise,
// taking `duration` seconds for the whole way, and returns it. A value seen for the first time starts at
// its end. While it moves, another frame is asked for (take_animation_frame_request).
float animate_bool(ImGuiID id, bool condition, float duration = 0.12f);

// Whether a widget asked for another frame since the last call; the window's loop asks this after each
// frame. Window thread only.
bool take_animation_frame_request();

}  // namespace brosk
