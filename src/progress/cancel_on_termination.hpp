// A termination signal as the job's cancel.
#pragma once

#include "platform/termination_signals.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

// While alive, SIGINT, SIGTERM and SIGHUP set the progress's cancel flag instead of ending the process,
// so that the job stops as a cancel stops it and removes what it has not finished. The progress must
// outlive the scope. Scopes for one progress may nest.
class CancelOnTermination {
 public:
  explicit CancelOnTermination(JobProgress& progress);

 private:
  TerminationSignalScope scope_;
};

}  // namespace brosk
