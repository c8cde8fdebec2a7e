// Switching the Windows 11 menu on or off, on a thread of its own so that the window keeps drawing while
// the package is registered or removed and while the user answers the administrator prompt. The job sends
// exactly one outcome, then asks the window for a new frame.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/channel.hpp"
#include "core/result.hpp"

namespace brosk {

// Success, or the failure's text in the interface language.
using Win11MenuOutcome = std::expected<void, std::string>;

struct Win11MenuJobStart {
  Sender<Win11MenuOutcome> outcome;
  std::function<void()> request_redraw;  // may be called from any thread
  bool enable = true;                    // true: switch the menu on
};

// The job: registers the package beside the program (having its certificate trusted once when the
// package is refused for it) or removes it, stores the user's choice only on success, sends the outcome
// (dropped when nobody listens any more) and requests a redraw. Blocks for as long as the package manager
// and the elevated copy take.
void win11_menu_job(Win11MenuJobStart start);

// A running switch: owns the job's thread and the receiving end of its outcome. Used by the window
// thread alone.
class Win11MenuSwitch {
 public:
  // Starts the job (`body`: the job itself, or a test's stand-in). Fails with the system's error when no
  // thread can be started.
  static IoResult<std::unique_ptr<Win11MenuSwitch>> start(
      bool enable, std::function<void()> request_redraw,
      std::function<void(Win11MenuJobStart)> body = win11_menu_job);

  Win11MenuSwitch(const Win11MenuSwitch&) = delete;
  Win11MenuSwitch& operator=(const Win11MenuSwitch&) = delete;
  // Waits for the job's thread, so that nothing it uses is torn down under it; the window drops the
  // switch once the outcome has arrived, or after its loop has ended.
  ~Win11MenuSwitch();

  bool enables() const { return enable_; }
  // Never waits. Nothing while the job runs; once it has ended, its outcome, or, for a job that ended
  // without sending one, a failure with the internal-fault text, so that no one waits for it forever.
  std::optional<Win11MenuOutcome> poll();

 private:
  Win11MenuSwitch(bool enable, Receiver<Win11MenuOutcome> outcome);
  bool enable_;
  bool delivered_ = false;
  Receiver<Win11MenuOutcome> outcome_;
  std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

}  // namespace brosk
