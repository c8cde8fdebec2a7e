// Starting a job on its own thread, "brosk-worker", with the two channels between it and the window.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "bin/brosk/worker/job_context.hpp"
#include "platform/sized_thread.hpp"

namespace brosk {

// The job's body: run_actions, or a test's stand-in. It runs at the thread's edge (nothing it throws
// escapes) and owns the context.
using JobBody = std::function<void(JobContext)>;

// The window's ends of a started job and the thread itself (joined when this goes).
struct JobHandle {
  Receiver<WorkerMessage> messages;
  Sender<PasswordReply> answers;
  SizedThread thread;
};

// The thread's stack, as large as a job's deepest calls need.
inline constexpr std::size_t job_stack_size = 2u << 20;

// Makes both channels (unbounded), builds the context around them and starts the body on a thread named
// "brosk-worker" with a 2 MiB stack. While the body runs, SIGINT, SIGTERM and SIGHUP set the progress's
// cancel flag instead of ending the process. Fails with the system's error when the thread cannot be
// started.
IoResult<JobHandle> start_job_thread(JobRequest request, std::optional<SecretText> preset_password,
                                     std::shared_ptr<JobProgress> progress, std::function<void()> redraw,
                                     JobBody body, JobSettings settings = {});

}  // namespace brosk
