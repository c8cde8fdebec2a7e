// Termination signals as a request to the running code, checked in a child process each (the
// dispositions and the "received" record are the whole process's).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "platform/termination_signals.hpp"

namespace brosk {
namespace {

void set_flag(void* flag) noexcept { static_cast<std::atomic<bool>*>(flag)->store(true); }

bool handler_is_default(int signal) {
  struct sigaction now {};
  return ::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_DFL;
}

// Runs `body` in a child; its return value is the child's exit code (0: all held).
template <class F>
int in_child(F body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(TerminationSignals, EachSignalReachesEveryLiveScopeAndTheDefaultComesBackAfterTheLast) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EQ(in_child([signal] {
                if (termination_signal_received()) return 1;
                std::atomic<bool> outer{false}, inner{false};
                {
                  TerminationSignalScope a(set_flag, &outer);
                  {
                    TerminationSignalScope b(set_flag, &inner);
                    ::raise(signal);
                    if (!outer || !inner) return 2;
                  }
                  inner = outer = false;
                  ::raise(signal);
                  if (!outer || inner) return 3;  // the ended scope is not called
                  if (handler_is_default(signal)) return 4;
                }
                if (!termination_signal_received()) return 5;
                return handler_is_default(signal) ? 0 : 6;
              }),
              0)
        << strsignal(signal);
  }
}

TEST(TerminationSignals, ASignalTheProcessIgnoredStaysIgnoredAndOneWithoutAScopeEndsIt) {
  EXPECT_EQ(in_child([] {
              ::signal(SIGHUP, SIG_IGN);
              std::atomic<bool> hit{false};
              {
                TerminationSignalScope scope(set_flag, &hit);
                ::raise(SIGHUP);
              }
              struct sigaction now {};
              ::sigaction(SIGHUP, nullptr, &now);
              return !hit && now.sa_handler == SIG_IGN ? 0 : 1;
            }),
            0);
  EXPECT_EQ(in_child([] {
              std::atomic<bool> hit{false};
              { TerminationSignalScope scope(set_flag, &hit); }
              ::raise(SIGTERM);
              return 0;
            }),
            100 + SIGTERM);
}

}  // namespace
}  // namespace brosk
