#include "bin/brosk/app/frame_loop.hpp"

#include <chrono>

#include "bin/brosk/app/frame.hpp"
#include "bin/brosk/widgets/animation.hpp"

namespace brosk {

void KeyTaps::before_new_frame(bool* keys_down, int key_count) {
  // Last frame's taps go back to the key's real state.
  for (const int key : forced_)
    if (key >= 0 && key < key_count) keys_down[key] = held_.count(key) > 0;
  forced_.clear();
  for (const int key : presses_) {
    if (key < 0 || key >= key_count || keys_down[key]) continue;
    keys_down[key] = true;
    forced_.push_back(key);
  }
  presses_.clear();
}

void run_frame_loop(App& app, ShellDriver& driver, ShellControl& control) {
  using Clock = RedrawHandle::Clock;
  bool draw = true;
  for (;;) {
    if (draw) {
      control.new_frame();
      driver.begin_frame();
      app_update(app, control);
      driver.end_frame();
      if (control.window_ends()) return;
      if (take_animation_frame_request()) app.redraw.request_after(std::chrono::milliseconds(16));
    }
    std::optional<double> timeout;
    if (const auto due = app.redraw.next_due())
      timeout = std::max(0.0, std::chrono::duration<double>(*due - Clock::now()).count());
    const bool input = driver.wait_events(timeout);
    const bool due = app.redraw.take_due(Clock::now()).has_value();
    if (input) app.redraw.request_after(std::chrono::milliseconds(16));
    draw = input || due;
  }
}

}  // namespace brosk
