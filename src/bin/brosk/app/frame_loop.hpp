// The event-driven loop that both window shells share.
#pragma once

#include <optional>

#include "bin/brosk/app/app.hpp"
#include "bin/brosk/app/key_log.hpp"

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
  // Whether input taken from the system still waits for a frame of its own (key_log.hpp).
  virtual bool input_pending() const = 0;
  virtual void end_frame() = 0;
};

// Hands the log's share of this frame to the current toolkit context (its key table, modifier flags and
// characters); call before the toolkit's NewFrame.
void feed_key_log(KeyLog& log);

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
// window closes. After input three more frames follow (a new pop-up shows on its second frame), and input
// still waiting for its frame gets one at once.
void run_frame_loop(App& app, ShellDriver& driver, ShellControl& control);

}  // namespace brosk
