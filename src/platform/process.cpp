/*
 * Starts programs with fork and execve and collects their exit codes. run_and_wait,
 * run_and_capture, start_process and start_detached go through launch, which builds a ChildPlan
 * before the fork, lets exec_child set up signals, streams and folder in the child, and learns
 * from a close-on-exec pipe whether the exec succeeded. Unless the start was detached, the pid
 * then has to be collected once, directly or through a ChildProcess, whose pid_ is -1 when nothing
 * is left to collect. find_program stands apart and only looks up a name.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/os_error.hpp"

extern char** environ;

namespace brosk {
namespace {

// Everything the child needs, built before the fork: after it only async-signal-safe calls are made.
struct ChildPlan {
  // Owns the text that envp points into. Moving the plan keeps those pointers valid; a copy's envp
  // would still point into the original.
  std::vector<std::string> environment_text;
  std::vector<char*> argv;
  std::vector<char*> envp;
  ChildOutput output = ChildOutput::Inherit;
  ChildOutput error = ChildOutput::Inherit;
  std::string output_file;
  std::string error_file;
  bool same_file = false;
  std::string working_folder;
  bool null_input = false;
  int capture_fd = -1;  // both streams into this descriptor (a pipe's end)
};

// The '=' must follow the name at once: PATH matches "PATH=/bin" but not "PATHEXT=x".
bool names_variable(std::string_view entry, const std::string& name) {
  return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

ChildPlan plan(const std::vector<std::string>& argv, const LaunchOptions& options) {
  ChildPlan child;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    bool replaced = false;
    for (const auto& [name, value] : options.environment)
      if (names_variable(text, name)) replaced = true;
    for (const std::string& name : options.removed_environment)
      if (names_variable(text, name)) replaced = true;
    if (!replaced) child.environment_text.emplace_back(text);
  }
  // Added after the filter, so a variable that is both set and removed ends up set.
  for (const auto& [name, value] : options.environment) child.environment_text.push_back(name + "=" + value);
  for (const std::string& argument : argv) child.argv.push_back(const_cast<char*>(argument.c_str()));
  child.argv.push_back(nullptr);
  // Taken only once environment_text is complete, since growing the vector can move the strings
  // and leave the pointers dangling.
  for (std::string& entry : child.environment_text) child.envp.push_back(entry.data());
  child.envp.push_back(nullptr);
  child.output = options.standard_output;
  child.error = options.standard_error;
  child.output_file = options.output_file.native();
  child.error_file = options.error_file.native();
  child.same_file = child.output == ChildOutput::File && child.error == ChildOutput::File &&
                    options.output_file == options.error_file;
  child.working_folder = options.working_folder.native();
  child.null_input = options.null_input;
  return child;
}

// Sends errno up the report pipe. _exit skips the exit handlers and stdio buffers copied from the
// caller, which would otherwise run or be flushed a second time.
[[noreturn]] void report_and_exit(int fd) {
  const int error = errno;
  (void)!::write(fd, &error, sizeof error);
  ::_exit(127);
}

// Points descriptor `fd` at the null device or a file, as the plan asks. In the child: no allocation.
void redirect(int fd, ChildOutput how, const std::string& file, int report_fd) {
  if (how == ChildOutput::Inherit) return;
  const int opened = how == ChildOutput::Discard ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                                                 : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (opened < 0 || ::dup2(opened, fd) < 0) report_and_exit(report_fd);
}

// In the child, between fork and exec.
[[noreturn]] void exec_child(const ChildPlan& child, int report_fd) {
  // Blocked and ignored signals stay so across exec, so both are reset; otherwise a program could
  // start deaf to SIGTERM.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::sigaction(signal_number, &plain, nullptr);
  if (child.null_input) {
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, 0) < 0) report_and_exit(report_fd);
  }
  if (child.capture_fd >= 0) {
    if (::dup2(child.capture_fd, 1) < 0 || ::dup2(child.capture_fd, 2) < 0) report_and_exit(report_fd);
  } else {
    redirect(1, child.output, child.output_file, report_fd);
    if (child.same_file) {
      // A duplicated descriptor shares the file offset, so the two streams follow each other; two
      // separate opens would each write from offset 0, over one another.
      if (::dup2(1, 2) < 0) report_and_exit(report_fd);
    } else {
      redirect(2, child.error, child.error_file, report_fd);
    }
  }
  // Comes after the redirections: relative output files resolve against the caller's folder, but a
  // relative argv[0] against this one.
  if (!child.working_folder.empty() && ::chdir(child.working_folder.c_str()) != 0) report_and_exit(report_fd);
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

// An exit with 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return exit_code_of(status);
}

// Forks a child that executes the plan (or, with `detach`, a middle process that forks it and exits).
IoResult<pid_t> launch(const std::vector<std::string>& argv, const LaunchOptions& options, bool detach,
                       int capture_fd = -1) {
  if (argv.empty() || argv.front().empty()) return io_fail(IoErrorKind::InvalidInput, "no program to start");
  ChildPlan child = plan(argv, options);
  child.capture_fd = capture_fd;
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
    // The middle process exits right after this fork, so the system adopts the program and the
    // caller has no child left to collect.
    const pid_t program = ::fork();
    if (program < 0) report_and_exit(report[1]);
    if (program == 0) exec_child(child, report[1]);
    ::_exit(0);
  }
  ::close(report[1]);
  if (detach) (void)wait_for(pid);
  // The caller's own write end must be closed by now, or this read would never see the end of the
  // pipe.
  if (const int error = read_report(report[0]); error != 0) {
    // The failed child exits with 127 and is collected here, since the caller gets no pid for it.
    if (!detach) (void)wait_for(pid);
    return os_fail(error);
  }
  // With detach this is the middle process, already collected; start_detached takes it just as a
  // sign of success.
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

IoResult<CapturedRun> run_and_capture(const std::vector<std::string>& argv, const LaunchOptions& options) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return last_os_fail();
  auto pid = launch(argv, options, false, ends[1]);
  ::close(ends[1]);
  if (!pid) {
    ::close(ends[0]);
    return std::unexpected(std::move(pid).error());
  }
  // From here on an exception, such as a failed append, still kills and collects the program.
  ChildProcess child(*pid);
  CapturedRun run;
  char buffer[65536];
  // Reads to the end before waiting: a program that fills the pipe blocks in its write and would
  // never exit. The end comes once every holder of the write end has closed it, so a background
  // process that inherited the stream delays it.
  for (;;) {
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(ends[0]);
  auto code = child.wait();
  if (!code) return std::unexpected(std::move(code).error());
  run.exit_code = *code;
  return run;
}

IoResult<ChildProcess> start_process(const std::vector<std::string>& argv, const LaunchOptions& options) {
  auto pid = launch(argv, options, false);
  if (!pid) return std::unexpected(std::move(pid).error());
  return ChildProcess(*pid);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  (void)wait();
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  // The inner exchange empties other, the outer one installs its pid and hands the previous one to
  // a temporary owner, whose destructor kills and collects that program.
  if (this != &other) ChildProcess old(std::exchange(pid_, std::exchange(other.pid_, -1)));
  return *this;
}

IoResult<int> ChildProcess::wait() {
  if (pid_ <= 0) return io_fail(IoErrorKind::InvalidInput, "the program has been waited for already");
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0)
    if (errno != EINTR) return last_os_fail();
  // Once collected, the number may be given to another process, so it must not be waited for or
  // signalled again.
  pid_ = -1;
  return exit_code_of(status);
}

IoResult<std::optional<int>> ChildProcess::try_wait() {
  if (pid_ <= 0) return io_fail(IoErrorKind::InvalidInput, "the program has been waited for already");
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid_, &status, WNOHANG)) < 0)
    if (errno != EINTR) return last_os_fail();
  if (got == 0) return std::optional<int>();
  pid_ = -1;
  return std::optional<int>(exit_code_of(status));
}

void ChildProcess::signal(int signal_number) {
  // An ended program keeps its pid until it is collected, so the signal cannot reach a stranger.
  if (pid_ > 0) ::kill(pid_, signal_number);
}

std::optional<std::filesystem::path> find_program(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0) return std::filesystem::path(name);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // An empty entry is skipped and not taken as the current folder: "/a::/b" tries /a and /b.
    if (!dir.empty()) {
      std::filesystem::path candidate = std::filesystem::path(dir) / name;
      // Folders can pass the X_OK test too, as that permission lets them be searched.
      if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace brosk
