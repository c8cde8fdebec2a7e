#include "start_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"

extern char** environ;

namespace brosk::shell {

namespace {

void write_errno_and_exit(int fd, int code) {
  const int error = errno;
  (void)!::write(fd, &error, sizeof error);
  ::_exit(code);
}

// Runs in the grandchild, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_program(const char* path, char* const* argv, int report_fd) {
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::sigaction(signal_number, &plain, nullptr);
  // Every descriptor of the caller closes at exec; the report pipe does so already.
  ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execve(path, argv, environ);
  write_errno_and_exit(report_fd, 127);
  ::_exit(127);
}

}  // namespace

IoResult<void> start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return last_os_fail();
  // The middle process exits at once, so the program is adopted by the system and never lingers as an
  // uncollected child of the file manager.
  const pid_t middle = ::fork();
  if (middle < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return os_fail(error);
  }
  if (middle == 0) {
    ::close(report[0]);
    const pid_t program_pid = ::fork();
    if (program_pid < 0) write_errno_and_exit(report[1], 1);
    if (program_pid == 0) exec_program(argv[0], argv.data(), report[1]);
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes without a word when exec succeeded; otherwise it carries the error number.
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) return os_fail(error);
  return {};
}

}  // namespace brosk::shell
