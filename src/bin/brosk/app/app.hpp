// The window's application object: one per window, built by create_app on the window thread, owned by
// the window shell and touched only on the window thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bin/brosk/app/progress_model.hpp"
#include "bin/brosk/app/redraw.hpp"
#include "bin/brosk/app/screen.hpp"
#include "bin/brosk/look/color.hpp"
#include "bin/brosk/startup/job_request.hpp"
#include "bin/brosk/worker/job_messages.hpp"
#include "bin/brosk/worker/job_thread.hpp"
#include "core/channel.hpp"
#include "core/result.hpp"
#include "platform/desktop/native_window.hpp"
#include "platform/sized_thread.hpp"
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

class SystemIntegration;

// What the screens ask of the desktop. The program's own is system_desktop() (desktop_actions.hpp);
// tests put a fake in its place.
class DesktopActions {
 public:
  virtual ~DesktopActions() = default;
  // Opens the file manager on the item (selected), else on its folder; never waits, failures ignored.
  virtual void show_in_folder(const std::filesystem::path& item) = 0;
  // Opens a file or an address with the desktop's default program, without waiting for it; the system's
  // error when that program cannot be started.
  virtual IoResult<void> open(const std::string& target) = 0;
  // Whether Caps Lock is on now.
  virtual bool caps_lock_on() = 0;
};

struct App {
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  // Ends a job that still runs: its answers end (a question gets no password), its messages are dropped,
  // its cancel flag is set, and its thread is joined.
  ~App();

  std::optional<NativeWindow> window;
  std::uint8_t frame_count = 0;  // up to 3
  std::optional<TextureId> logo;
  std::optional<Receiver<WorkerMessage>> messages;  // present once a job was started
  std::optional<Sender<PasswordReply>> answers;
  std::optional<JobRequest> request;
  Screen screen = ProgressScreen{};
  std::vector<ItemResult> results;
  RateSamples rate_samples;
  FractionEasing bar_fraction;  // the progress bar's shown fraction
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  OperationTitle title;
  std::shared_ptr<JobProgress> progress = std::make_shared<JobProgress>();
  std::uint64_t last_index = 0;  // of the latest Progress message
  std::uint64_t last_count = 1;
  bool job_finished = false;
  bool job_cancelled = false;
  bool close_when_finished = false;
  RedrawHandle redraw;  // the window's; a job gets a copy
  SizedThread job_thread;  // joined when the App goes
  JobBody job_body;         // what a job runs; empty: run_actions (tests put a stand-in here)
  JobSettings job_settings;
  std::shared_ptr<DesktopActions> desktop;
  SystemIntegration* integration = nullptr;  // the Home screen's install and uninstall; may be null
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
