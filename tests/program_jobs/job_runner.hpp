// A job run against a scripted window: the test's thread stands in for the window, answers the job's
// questions from a script, may set the cancel flag when the job reaches a phase, and records every message.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bin/brosk/worker/job_thread.hpp"
#include "bin/brosk/worker/run_actions.hpp"

namespace brosk::test {

struct JobScript {
  std::vector<std::optional<std::string>> answers;  // one per question, in order; none: no password
  std::optional<std::uint8_t> cancel_at_phase;       // set the cancel flag once the job is in this phase
  bool cancel_at_start = false;
  JobSettings settings{KdfParams{8, 1, 1}, {}};  // a cheap key derivation unless a test needs a slow one
};

struct JobRecord {
  std::vector<WorkerMessage> messages;  // in arrival order, Finished last
  int redraws = 0;                       // frames the job asked for
  bool ended_after_finished = true;      // nothing came after Finished, and the job's ends were closed
  std::size_t unanswered = 0;            // questions beyond the script (answered with none)
};

// Runs the request through run_actions on the job thread and waits for it to end (the thread is joined).
JobRecord run_job(JobRequest request, const JobScript& script = {}, std::optional<std::string> preset = {});

// The messages as short words, for comparing sequences: "progress 0/1", "question open x.zip",
// "question new", "question open x.zip wrong", "created a.zip", "extracted a.zip -> a", "failed a: text",
// "skipped a", "finished", "finished cancelled". Paths show their last component.
std::vector<std::string> words(const JobRecord& record);

// The results of the record, in order.
std::vector<ItemResult> results(const JobRecord& record);

// The names in a folder that a job's temporary output would have ("~brosk-…").
std::vector<std::string> temporary_leftovers(const std::filesystem::path& folder);

}  // namespace brosk::test
