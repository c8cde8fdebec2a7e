#include "bin/brosk/app/frame_loop.hpp"

#include <imgui.h>

#include <chrono>

#include "bin/brosk/app/frame.hpp"
#include "bin/brosk/widgets/animation.hpp"

namespace brosk {

void feed_key_log(KeyLog& log) {
  if (take_key_hold()) return;
  ImGuiIO& io = ImGui::GetIO();
  KeyLog::Target target;
  target.keys_down = io.KeysDown;
  target.key_count = IM_ARRAYSIZE(io.KeysDown);
  target.ctrl = &io.KeyCtrl;
  target.shift = &io.KeyShift;
  target.alt = &io.KeyAlt;
  target.super = &io.KeySuper;
  target.add_character = [](unsigned int c, void*) { ImGui::GetIO().AddInputCharacter(c); };
  log.before_new_frame(target);
}

void run_frame_loop(App& app, ShellDriver& driver, ShellControl& control) {
  using Clock = RedrawHandle::Clock;
  bool draw = true;
  // Frames still owed to the last input: the toolkit shows a new pop-up (a list opened by a click) only on
  // its second frame, and a click's release is seen a frame after its press.
  int frames_owed = 0;
  for (;;) {
    if (draw) {
      control.new_frame();
      driver.begin_frame();
      app_update(app, control);
      driver.end_frame();
      if (control.window_ends()) return;
      if (take_animation_frame_request()) app.redraw.request_after(std::chrono::milliseconds(16));
      if (driver.input_pending()) app.redraw.request();
      if (frames_owed > 0) {
        --frames_owed;
        app.redraw.request_after(std::chrono::milliseconds(16));
      }
    }
    std::optional<double> timeout;
    if (const auto due = app.redraw.next_due())
      timeout = std::max(0.0, std::chrono::duration<double>(*due - Clock::now()).count());
    const bool input = driver.wait_events(timeout);
    const bool due = app.redraw.take_due(Clock::now()).has_value();
    if (input) {
      app.redraw.request_after(std::chrono::milliseconds(16));
      frames_owed = 2;
    }
    draw = input || due;
  }
}

}  // namespace brosk
