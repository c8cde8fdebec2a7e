// The body of a job's thread: what the request asks for, reported to the window, with Finished last.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "bin/brosk/worker/job_context.hpp"

namespace brosk {

// Dispatches on the request: Pack and FormPack to run_pack_job, Unpack to run_unpack_job. Sends Finished
// exactly once, last, on every way out (an internal fault included), then releases the context.
void run_actions(JobContext context);

// Sends Finished once: through finish(), or when it goes without that (with the cancel flag as it is).
class FinishedGuard {
 public:
  explicit FinishedGuard(JobContext& context) : context_(context) {}
  FinishedGuard(const FinishedGuard&) = delete;
  FinishedGuard& operator=(const FinishedGuard&) = delete;
  ~FinishedGuard() { finish(context_.progress->cancel_requested()); }
  void finish(bool cancelled);

 private:
  JobContext& context_;
  bool sent_ = false;
};

// One new archive beside the first input: asks for the new password when encryption is on and none was
// given (no answer: returns true at once, nothing sent), then Progress (0, 1), then one Created or Failed
// result. Returns true when the job ended as cancelled (no result then). The password is wiped on every
// way out.
bool run_pack_job(JobContext& context, const std::vector<std::filesystem::path>& inputs, bool encrypt,
                  const PackOptions& options, std::optional<SecretText> preset_password);

}  // namespace brosk
