// The signals that ask a process to end (SIGINT, SIGTERM, SIGHUP), turned into a request to the code
// that is running, so that it can stop the way a cancel stops it and clean up after itself.
#pragma once

namespace brosk {

// Called from a signal handler: it may only do what such a handler may (store to a lock-free atomic).
using TerminationHandler = void (*)(void* context) noexcept;

// While a scope lives, the three signals call its handler instead of ending the process; a signal the
// process ignored at the first scope stays ignored. When the last scope goes, the signals' earlier
// dispositions come back. Scopes may nest and overlap on any threads (at most 16 at once; beyond that a
// scope watches nothing). The destructor returns only when no handler call for it is under way.
class TerminationSignalScope {
 public:
  TerminationSignalScope(TerminationHandler handler, void* context);
  ~TerminationSignalScope();
  TerminationSignalScope(const TerminationSignalScope&) = delete;
  TerminationSignalScope& operator=(const TerminationSignalScope&) = delete;

 private:
  int slot_;
};

// Whether one of the three signals arrived while a scope lived (at any time in this process). Never fails.
bool termination_signal_received();

}  // namespace brosk
