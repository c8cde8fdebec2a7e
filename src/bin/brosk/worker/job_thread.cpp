#include "bin/brosk/worker/job_thread.hpp"

#include "core/thread_edge.hpp"
#include "platform/threads.hpp"
#include "progress/cancel_on_termination.hpp"

namespace brosk {

IoResult<JobHandle> start_job_thread(JobRequest request, std::optional<SecretText> preset_password,
                                     std::shared_ptr<JobProgress> progress, std::function<void()> redraw,
                                     JobBody body, JobSettings settings) {
  auto [to_window, messages] = make_channel<WorkerMessage>(0);
  auto [answers, from_window] = make_channel<PasswordReply>(0);
  // Shared so that the context is released even when the thread never starts.
  auto context = std::make_shared<JobContext>(JobContext{std::move(to_window), std::move(from_window),
                                                         std::move(request), std::move(preset_password),
                                                         std::move(progress), std::move(redraw), settings});
  auto thread = SizedThread::start(job_stack_size, [context, body = std::move(body)]() mutable {
    set_current_thread_name("brosk-worker");
    JobContext own = std::move(*context);
    context.reset();
    // A termination signal during the job is its cancel: it stops and cleans up as after Cancel.
    const std::shared_ptr<JobProgress> progress = own.progress;
    std::optional<CancelOnTermination> on_signal;
    if (progress) on_signal.emplace(*progress);
    run_at_thread_edge([&] { body(std::move(own)); }, [] {});
  });
  if (!thread) return std::unexpected(std::move(thread).error());
  return JobHandle{std::move(messages), std::move(answers), std::move(*thread)};
}

}  // namespace brosk
