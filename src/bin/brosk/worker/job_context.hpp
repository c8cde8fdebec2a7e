// What a job's thread owns while it runs, and the two calls through which it talks to the window.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <expected>
#include <filesystem>
#include <string>

#include "actions/action_error.hpp"
#include "actions/extract_archive.hpp"
#include "bin/brosk/startup/job_request.hpp"
#include "bin/brosk/worker/job_messages.hpp"
#include "core/channel.hpp"
#include "progress/job_progress.hpp"
#include "klna/klna_format.hpp"

namespace brosk {

// One extraction attempt of an archive (extract_job.hpp), as a test may stand in for it.
using ExtractAttemptResult = std::expected<ExtractedOutput, ActionError>;

// How a job does its work, where tests need another value than the program's.
struct JobSettings {
  KdfParams klna_cost = klna_writer_kdf;  // the key derivation cost of a new .klna container
  // An extraction attempt in place of the program's own; empty: extract_archive.
  std::function<ExtractAttemptResult(const std::filesystem::path&, std::optional<std::span<const std::uint8_t>>,
                                     JobProgress&)>
      attempt;
};

// Moved into the job thread, which owns it until the thread ends.
struct JobContext {
  Sender<WorkerMessage> to_window;
  Receiver<PasswordReply> answers;
  JobRequest request;
  std::optional<SecretText> preset_password;  // the Add form's password; none for command-line jobs
  std::shared_ptr<JobProgress> progress;
  std::function<void()> redraw;  // asks the window for a frame at once; any thread
  JobSettings settings;
};

// Job side: queues the message for the window (dropped when the window is gone) and asks it for a frame
// in every case. Never fails.
void send_worker_message(JobContext& context, WorkerMessage message);

// Job side: sends a Question and waits, without a time limit, for the window's one answer. Returns the
// password, or none when the user gave none or the window is gone.
std::optional<SecretText> ask_ui_and_wait(JobContext& context, bool opening, std::optional<std::string> archive_name,
                                          bool wrong_password);

}  // namespace brosk
