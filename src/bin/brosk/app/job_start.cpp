#include "bin/brosk/app/job_start.hpp"

#include <cstdio>
#include <cstdlib>

#include "actions/archive_names.hpp"
#include "bin/brosk/app/form_rules.hpp"
#include "bin/brosk/app/job_window.hpp"
#include "bin/brosk/app/operation_title.hpp"
#include "bin/brosk/worker/run_actions.hpp"

namespace brosk {

void start_job(App& app, WindowControl& window, JobRequest request, std::optional<SecretText> preset_password) {
  RedrawHandle redraw = app.redraw;
  auto job = start_job_thread(request, std::move(preset_password), app.progress, [redraw]() mutable { redraw.request(); },
                              app.job_body ? app.job_body : JobBody(run_actions), app.job_settings);
  if (!job) {
    std::fprintf(stderr, "BROSK: не вдалося запустити робочий потік: %s\n", job.error().message().c_str());
    std::abort();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  if (auto first = job->messages.receive_until(deadline)) apply_worker_message(app, window, std::move(*first));
  app.started = std::chrono::steady_clock::now();
  app.messages = std::move(job->messages);
  app.answers = std::move(job->answers);
  app.job_thread = std::move(job->thread);
  app.request = std::move(request);
}

void start_form_job(App& app, WindowControl& window) {
  auto* form = std::get_if<FormScreen>(&app.screen);
  if (form == nullptr) return;
  auto name = validate_archive_name(form->archive_name);
  auto volume = parse_volume_size(*form);
  if (!name || !volume) return;
  std::vector<std::filesystem::path> inputs;
  if (app.request) inputs = request_items(*app.request);
  std::optional<SecretText> preset;
  EncryptionMethod method = EncryptionMethod::Kalyna;
  if (form->encrypt) {
    preset = form->password.take();
    method = form->method;
  }
  JobRequest request = FormPackRequest{PackOptions{*volume, std::move(*name), method}, std::move(inputs), form->encrypt};
  app.title = operation_title(request);
  app.screen = ProgressScreen{};
  start_job(app, window, std::move(request), std::move(preset));
}

}  // namespace brosk
