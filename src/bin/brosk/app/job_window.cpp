#include "bin/brosk/app/job_window.hpp"

#include <algorithm>

namespace brosk {

void apply_worker_message(App& app, WindowControl& window, WorkerMessage message) {
  if (auto* progress = std::get_if<ProgressMessage>(&message)) {
    app.last_index = progress->index;
    app.last_count = progress->count;
    if (!std::holds_alternative<PasswordScreen>(app.screen)) app.screen = ProgressScreen{};
  } else if (auto* question = std::get_if<QuestionMessage>(&message)) {
    PasswordScreen screen;
    screen.archive_name = std::move(question->archive_name);
    screen.wrong_password = question->wrong_password;
    screen.opening = question->opening;
    app.screen = std::move(screen);
  } else if (auto* item = std::get_if<ItemMessage>(&message)) {
    app.results.push_back(std::move(item->result));
  } else {
    app.job_finished = true;
    app.job_cancelled = std::get<FinishedMessage>(message).cancelled;
    const bool nothing_to_show = std::all_of(app.results.begin(), app.results.end(), [](const ItemResult& r) {
      return std::holds_alternative<SkippedResult>(r);
    });
    if (nothing_to_show || app.close_when_finished)
      window.close();
    else
      app.screen = SummaryScreen{};
  }
}

void send_answer(App& app, PasswordReply reply) {
  if (app.answers) (void)app.answers->send(std::move(reply));
  app.started = std::chrono::steady_clock::now();
  app.screen = ProgressScreen{};
}

bool job_running(const App& app) { return app.messages.has_value() && !app.job_finished; }

}  // namespace brosk
