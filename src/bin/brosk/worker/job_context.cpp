/*
 * Carries a job's messages to the window and turns a password question into one blocking call,
 * which sends the question and then waits for its reply.
 */
#include "bin/brosk/worker/job_context.hpp"

namespace brosk {

void send_worker_message(JobContext& context, WorkerMessage message) {
  (void)context.to_window.send(std::move(message));
  // An empty std::function throws when called, so a context without redraw skips this.
  if (context.redraw) context.redraw();
}

std::optional<SecretText> ask_ui_and_wait(JobContext& context, bool opening, std::optional<std::string> archive_name,
                                          bool wrong_password) {
  send_worker_message(context, QuestionMessage{std::move(archive_name), wrong_password, opening});
  std::optional<PasswordReply> reply = context.answers.receive();
  if (!reply || !*reply) return std::nullopt;  // no answer end any more, or no password
  return std::move(**reply);
}

}  // namespace brosk
