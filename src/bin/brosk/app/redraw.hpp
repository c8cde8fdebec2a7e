// The window's redraw handle: any thread may ask the window to draw a new frame, now or after a delay.
// The window draws only on input and on these requests, so an idle window costs nothing.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace brosk {

// Copies share one request state. Every member is safe for concurrent use. A handle stays safe to use
// after its window is gone: requests are then only recorded and never wake anything.
class RedrawHandle {
 public:
  using Clock = std::chrono::steady_clock;

  RedrawHandle();

  // A new frame as soon as possible.
  void request();
  // A new frame once the delay has passed (an earlier request still wins).
  void request_after(Clock::duration delay);

  // Window side. The earliest requested instant, or nothing when no frame is requested; clears it when it
  // has come (at or before now), so that one request gives one frame.
  std::optional<Clock::time_point> take_due(Clock::time_point now);
  // The earliest requested instant without clearing it.
  std::optional<Clock::time_point> next_due() const;
  // Installs the function that wakes the window's event wait (called with the handle's lock held, so
  // detach waits for a wake in progress); detach removes it for good.
  void attach(std::function<void()> wake);
  void detach();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace brosk
