#include "progress/cancel_on_termination.hpp"

namespace brosk {
namespace {

// request_cancel is one relaxed store to a lock-free atomic: safe in a signal handler.
void cancel(void* progress) noexcept { static_cast<JobProgress*>(progress)->request_cancel(); }

}  // namespace

CancelOnTermination::CancelOnTermination(JobProgress& progress) : scope_(cancel, &progress) {}

}  // namespace brosk
