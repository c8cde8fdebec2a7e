/*
 * Plays the window's part for a job under test: it starts the job thread, receives its messages
 * until the channel closes, answers questions from the script and keeps everything in a record.
 * When the script asks for a cancel at some phase, a second thread watches the progress and is
 * joined after the job. The other functions turn a finished record into lists that are easy to
 * compare, or look for temporary output left in a folder.
 */
#include "job_runner.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

namespace brosk::test {
namespace {

std::string name_of(const std::filesystem::path& path) { return path.filename().string(); }

}  // namespace

JobRecord run_job(JobRequest request, const JobScript& script, std::optional<std::string> preset) {
  auto progress = std::make_shared<JobProgress>();
  // Set before the thread starts, so the job finds the cancel at its first check.
  if (script.cancel_at_start) progress->request_cancel();
  auto redraws = std::make_shared<std::atomic<int>>(0);
  std::optional<SecretText> preset_password;
  if (preset) preset_password.emplace(*preset);
  auto job = start_job_thread(std::move(request), std::move(preset_password), progress, [redraws] { ++*redraws; },
                              run_actions, script.settings);
  EXPECT_TRUE(job) << job.error().message();
  JobRecord record;
  // EXPECT lets the function go on, so this return keeps a job that failed to start from being
  // dereferenced below.
  if (!job) return record;

  std::atomic<bool> done{false};
  std::thread watcher;
  if (script.cancel_at_phase) {
    watcher = std::thread([&] {
      // Polls from its own thread because the test's thread is blocked in receive. The done flag
      // ends the loop when the phase never comes.
      while (!done.load()) {
        if (progress->phase_value() == *script.cancel_at_phase) {
          progress->request_cancel();
          return;
        }
        std::this_thread::yield();
      }
    });
  }
  std::size_t answered = 0;
  bool finished = false;
  // The loop ends when the job's side closes, not at Finished, so a message sent after Finished is
  // still seen and clears the flag.
  while (auto message = job->messages.receive()) {
    if (finished) record.ended_after_finished = false;
    if (std::holds_alternative<QuestionMessage>(*message)) {
      std::optional<SecretText> reply;
      // A scripted nullopt is a deliberate answer without a password; running past the script is
      // counted. With one answer and two questions, the second gets none and unanswered becomes 1.
      if (answered < script.answers.size()) {
        if (script.answers[answered]) reply.emplace(*script.answers[answered]);
      } else {
        ++record.unanswered;
      }
      ++answered;
      (void)job->answers.send(std::move(reply));
    }
    if (std::holds_alternative<FinishedMessage>(*message)) finished = true;
    // The message is moved away here, so the checks of its kind must come before.
    record.messages.push_back(std::move(*message));
  }
  job->thread.join();
  // Raised before the watcher is joined; otherwise a watcher whose phase never came would loop
  // forever.
  done = true;
  if (watcher.joinable()) watcher.join();
  record.redraws = redraws->load();
  if (!finished) record.ended_after_finished = false;
  return record;
}

std::vector<std::string> words(const JobRecord& record) {
  std::vector<std::string> out;
  for (const WorkerMessage& message : record.messages) {
    if (const auto* p = std::get_if<ProgressMessage>(&message)) {
      out.push_back(fmt::format("progress {}/{}", p->index, p->count));
    } else if (const auto* q = std::get_if<QuestionMessage>(&message)) {
      if (!q->opening)
        out.push_back("question new");
      else
        out.push_back(fmt::format("question open {}{}", q->archive_name.value_or("-"), q->wrong_password ? " wrong" : ""));
    } else if (const auto* item = std::get_if<ItemMessage>(&message)) {
      if (const auto* c = std::get_if<CreatedResult>(&item->result))
        out.push_back("created " + name_of(c->archive));
      else if (const auto* e = std::get_if<ExtractedResult>(&item->result))
        out.push_back(fmt::format("extracted {} -> {}", name_of(e->archive), name_of(e->destination)));
      else if (const auto* f = std::get_if<FailedResult>(&item->result))
        out.push_back(fmt::format("failed {}: {}", name_of(f->name), f->message));
      else
        out.push_back("skipped " + name_of(std::get<SkippedResult>(item->result).name));
    } else {
      // Only the finished kind is left at this point. A new message kind without its own branch
      // would make std::get throw.
      out.push_back(std::get<FinishedMessage>(message).cancelled ? "finished cancelled" : "finished");
    }
  }
  return out;
}

std::vector<ItemResult> results(const JobRecord& record) {
  std::vector<ItemResult> out;
  for (const WorkerMessage& message : record.messages)
    if (const auto* item = std::get_if<ItemMessage>(&message)) out.push_back(item->result);
  return out;
}

// Looks at the folder's direct entries, in no fixed order. rfind from position 0 matches only at
// the start of a name.
std::vector<std::string> temporary_leftovers(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind("~brosk-", 0) == 0) names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace brosk::test
