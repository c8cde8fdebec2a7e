// The window's application object: one per window, built by create_app on the window thread, owned by
// the window shell and touched only on the window thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bin/brosk/app/job_messages.hpp"
#include "bin/brosk/app/redraw.hpp"
#include "bin/brosk/app/screen.hpp"
#include "bin/brosk/look/color.hpp"
#include "bin/brosk/startup/job_request.hpp"
#include "core/channel.hpp"
#include "platform/desktop/native_window.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

// The title, glyph and accent colours of the running operation.
struct OperationTitle {
  const char* text = "BROSK";      // in the user's language, static
  const char* glyph = "\uF012";    // one character of the icons family
  Rgba accent;
  Rgba second_accent;
};

// A texture the painter holds for the toolkit (its texture id).
using TextureId = void*;

struct RateSample {
  std::chrono::steady_clock::time_point at;
  std::uint64_t done = 0;
};

struct App {
  std::optional<NativeWindow> window;
  std::uint8_t frame_count = 0;  // up to 3
  std::optional<TextureId> logo;
  std::optional<Receiver<WorkerMessage>> messages;  // present once a job was started
  std::optional<Sender<PasswordReply>> answers;
  std::optional<JobRequest> request;
  Screen screen = ProgressScreen{};
  std::vector<ItemResult> results;
  std::deque<RateSample> rate_samples;
  std::uint8_t rate_phase = 255;  // the phase of rate_samples; 255 none yet
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  OperationTitle title;
  std::shared_ptr<JobProgress> progress = std::make_shared<JobProgress>();
  std::uint64_t last_index = 0;  // of the latest Progress message
  std::uint64_t last_count = 1;
  bool job_finished = false;
  bool job_cancelled = false;
  bool close_when_finished = false;
  RedrawHandle redraw;  // the window's; a job gets a copy
};

// The frame's view of the window shell.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  // Whether the user asked in this frame to close the window (its close button, the window manager).
  virtual bool close_requested() = 0;
  // Keeps the window open despite this frame's close request.
  virtual void cancel_close() = 0;
  // The program's own close: the window closes after this frame; never refused.
  virtual void close() = 0;
  // Gives the window the keyboard focus.
  virtual void focus() = 0;
};

}  // namespace brosk
