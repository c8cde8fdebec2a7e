// Starting other programs. A program is always named by its path and handed its arguments as a vector,
// each one argument exactly as given: no shell, no quoting, no search path, so nothing in an argument can
// change what runs. (Tests and benchmarks that run tools by name look them up first with find_program.)
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace brosk {

enum class ChildOutput : std::uint8_t {
  Inherit,  // the caller's own standard output or error
  Discard,  // the null device
  File,     // the file the options name (created or truncated, mode 0600)
};

struct LaunchOptions {
  // Variables set in the child's environment on top of the caller's (replacing one of the same name).
  std::vector<std::pair<std::string, std::string>> environment;
  ChildOutput standard_output = ChildOutput::Inherit;
  ChildOutput standard_error = ChildOutput::Inherit;
  // With File: the files; when both streams name the same file they share it.
  std::filesystem::path output_file{};
  std::filesystem::path error_file{};
  // Variables removed from the child's environment.
  std::vector<std::string> removed_environment{};
  // The child's working folder; empty keeps the caller's.
  std::filesystem::path working_folder{};
  // Standard input from the null device instead of the caller's (a tool that would ask never waits).
  bool null_input = false;
};

// Runs argv[0] with the arguments argv[1…] (argv[0] is also the program's own argument 0) and waits for it
// without a time limit. Returns its exit code, or 128 plus the signal that ended it; fails with the
// system's error when it cannot be started (a missing file, no permission, an empty argv). Standard input
// is inherited unless null_input; no other descriptor of the caller reaches the program. Safe for
// concurrent use.
IoResult<int> run_and_wait(const std::vector<std::string>& argv, const LaunchOptions& options = {});

struct CapturedRun {
  int exit_code = 0;   // as run_and_wait gives it
  std::string output;  // standard output and standard error, interleaved as written
};
// run_and_wait with standard output and error both read into `output` (the options' choice of outputs
// is not used).
IoResult<CapturedRun> run_and_capture(const std::vector<std::string>& argv, const LaunchOptions& options = {});

// Starts the program the same way without waiting for it. It is never left behind as an uncollected child
// of the caller (it is handed to the system at once). Returns once the program has been executed, or the
// system's error when it could not be. Safe for concurrent use.
IoResult<void> start_detached(const std::vector<std::string>& argv, const LaunchOptions& options = {});

// A started program that its owner waits for. Move-only. A program still running when its handle goes
// is killed and waited for, so none outlives its owner unnoticed. One thread at a time.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits for the end; the exit code as run_and_wait gives it. InvalidInput when already waited for.
  IoResult<int> wait();
  // The exit code once it has ended (it is then collected), nothing while it runs. Never blocks.
  IoResult<std::optional<int>> try_wait();
  // Sends the signal (SIGTERM, SIGKILL, …) without waiting; nothing once it has been collected.
  void signal(int signal_number);

 private:
  friend IoResult<ChildProcess> start_process(const std::vector<std::string>&, const LaunchOptions&);
  friend IoResult<CapturedRun> run_and_capture(const std::vector<std::string>&, const LaunchOptions&);
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
};

// Starts the program as run_and_wait does and returns at once with its handle.
IoResult<ChildProcess> start_process(const std::vector<std::string>& argv, const LaunchOptions& options = {});

// The program file a name stands for on PATH (a name with a slash is taken as it is), or nothing when no
// executable file is found. Reads PATH afresh on every call.
std::optional<std::filesystem::path> find_program(const std::string& name);

}  // namespace brosk
