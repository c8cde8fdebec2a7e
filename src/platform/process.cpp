#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os_error.hpp"

extern char** environ;

namespace brosk {
namespace {

// Everything the child needs, built before the fork: after it only async-signal-safe calls are made.
struct ChildPlan {
  std::vector<std::string> environment_text;
  std::vector<char*> argv;
  std::vector<char*> envp;
  bool discard_output = false;
  bool discard_error = false;
};

ChildPlan plan(const std::vector<std::string>& argv, const LaunchOptions& options) {
  ChildPlan child;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    bool replaced = false;
    for (const auto& [name, value] : options.environment)
      if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') replaced = true;
    if (!replaced) child.environment_text.emplace_back(text);
  }
  for (const auto& [name, value] : options.environment) child.environment_text.push_back(name + "=" + value);
  for (const std::string& argument : argv) child.argv.push_back(const_cast<char*>(argument.c_str()));
  child.argv.push_back(nullptr);
  for (std::string& entry : child.environment_text) child.envp.push_back(entry.data());
  child.envp.push_back(nullptr);
  child.discard_output = options.standard_output == ChildOutput::Discard;
  child.discard_error = options.standard_error == ChildOutput::Discard;
  return child;
}

[[noreturn]] void report_and_exit(int fd) {
  const int error = errno;
  (void)!::write(fd, &error, sizeof error);
  ::_exit(127);
}

// In the child, between fork and exec.
[[noreturn]] void exec_child(const ChildPlan& child, int report_fd) {
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::sigaction(signal_number, &plain, nullptr);
  if (child.discard_output || child.discard_error) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) report_and_exit(report_fd);
    if (child.discard_output && ::dup2(null, 1) < 0) report_and_exit(report_fd);
    if (child.discard_error && ::dup2(null, 2) < 0) report_and_exit(report_fd);
  }
  // Every other descriptor of the caller closes at exec; the report pipe does so already.
  ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execve(child.argv[0], child.argv.data(), child.envp.data());
  report_and_exit(report_fd);
}

// The error number the child reported before exec, or 0 when exec succeeded (the pipe closed silently).
int read_report(int fd) {
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(fd, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Forks a child that executes the plan (or, with `detach`, a middle process that forks it and exits).
IoResult<pid_t> launch(const std::vector<std::string>& argv, const LaunchOptions& options, bool detach) {
  if (argv.empty() || argv.front().empty()) return io_fail(IoErrorKind::InvalidInput, "no program to start");
  const ChildPlan child = plan(argv, options);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return last_os_fail();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return os_fail(error);
  }
  if (pid == 0) {
    ::close(report[0]);
    if (!detach) exec_child(child, report[1]);
    const pid_t program = ::fork();
    if (program < 0) report_and_exit(report[1]);
    if (program == 0) exec_child(child, report[1]);
    ::_exit(0);
  }
  ::close(report[1]);
  if (detach) (void)wait_for(pid);
  if (const int error = read_report(report[0]); error != 0) {
    if (!detach) (void)wait_for(pid);
    return os_fail(error);
  }
  return pid;
}

}  // namespace

IoResult<int> run_and_wait(const std::vector<std::string>& argv, const LaunchOptions& options) {
  auto pid = launch(argv, options, false);
  if (!pid) return std::unexpected(std::move(pid).error());
  const int code = wait_for(*pid);
  if (code < 0) return last_os_fail();
  return code;
}

IoResult<void> start_detached(const std::vector<std::string>& argv, const LaunchOptions& options) {
  auto pid = launch(argv, options, true);
  if (!pid) return std::unexpected(std::move(pid).error());
  return {};
}

}  // namespace brosk
