/*
 * Runs the job that the request names and reports its end through a guard. The guard is built
 * before any work, so a throw still sends Finished from its destructor; after an explicit finish,
 * sent_ turns the destructor's call into nothing.
 */
#include "bin/brosk/worker/run_actions.hpp"

#include "bin/brosk/worker/extract_job.hpp"

namespace brosk {

void FinishedGuard::finish(bool cancelled) {
  if (sent_) return;
  sent_ = true;
  send_worker_message(context_, FinishedMessage{cancelled});
}

void run_actions(JobContext context) {
  FinishedGuard finished(context);
  std::optional<SecretText> preset = std::move(context.preset_password);
  context.preset_password.reset();
  if (const auto* pack = std::get_if<PackRequest>(&context.request)) {
    const bool cancelled = run_pack_job(context, pack->inputs, pack->encrypt, PackOptions{}, std::move(preset));
    // The flag is read again after the job, so a cancel that came too late to stop the packing
    // still ends it as cancelled, even with a Created row sent.
    finished.finish(cancelled || context.progress->cancel_requested());
  } else if (const auto* form = std::get_if<FormPackRequest>(&context.request)) {
    const bool cancelled = run_pack_job(context, form->inputs, form->encrypt, form->options, std::move(preset));
    finished.finish(cancelled || context.progress->cancel_requested());
  } else {
    preset.reset();
    ExtractAttempt attempt = context.settings.attempt;
    if (!attempt)
      attempt = [](const std::filesystem::path& archive, std::optional<std::span<const std::uint8_t>> password,
                   JobProgress& progress) { return extract_archive(archive, password, progress); };
    finished.finish(run_unpack_job(context, std::get<UnpackRequest>(context.request).archives, attempt));
  }
}

}  // namespace brosk
