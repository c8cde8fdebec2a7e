// The event-driven loop that both window shells share.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "bin/brosk/app/app.hpp"

namespace brosk {

// What a window shell does for the loop; the loop calls it on the window thread.
class ShellDriver {
 public:
  virtual ~ShellDriver() = default;
  // Waits until an event arrives or the timeout (seconds; none: without limit) passes, then takes every
  // waiting event into the toolkit. Returns whether anything arrived that needs a frame (input, exposure,
  // a close request).
  virtual bool wait_events(std::optional<double> timeout) = 0;
  // Whether the user asked to close the window since the last frame; clear_close_request forgets it.
  virtual bool close_requested() = 0;
  virtual void clear_close_request() = 0;
  virtual void focus() = 0;
  // The toolkit's frame around the App's frame, and showing it.
  virtual void begin_frame() = 0;
  virtual void end_frame() = 0;
};

// Keeps a key that was pressed and released between two frames down for one frame, so that the toolkit
// (which reads the keys' state once a frame) sees every tap, even when a slow frame let both events
// arrive together. The shells tell it the presses and call it before the toolkit's frame starts.
class KeyTaps {
 public:
  void pressed(int key) {
    presses_.push_back(key);
    held_.insert(key);
  }
  void released(int key) { held_.erase(key); }
  void before_new_frame(bool* keys_down, int key_count);

 private:
  std::vector<int> presses_;
  std::vector<int> forced_;
  std::set<int> held_;
};

// The WindowControl the App sees for one shell.
class ShellControl final : public WindowControl {
 public:
  explicit ShellControl(ShellDriver& driver) : driver_(driver) {}
  bool close_requested() override { return driver_.close_requested() && !cancelled_; }
  void cancel_close() override {
    cancelled_ = true;
    driver_.clear_close_request();
  }
  void close() override { closing_ = true; }
  void focus() override { driver_.focus(); }
  // Loop side: a new frame forgets the last one's cancel; the window ends after a frame that closed it.
  void new_frame() { cancelled_ = false; }
  bool window_ends() { return closing_ || close_requested(); }

 private:
  ShellDriver& driver_;
  bool cancelled_ = false;
  bool closing_ = false;
};

// Draws the first frame at once, then a frame after every event and every due redraw request, until the
// window closes. After a frame with input one more follows, so that a press and its release that came in
// one batch are both seen.
void run_frame_loop(App& app, ShellDriver& driver, ShellControl& control);

}  // namespace brosk
