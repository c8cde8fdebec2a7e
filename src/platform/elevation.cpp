/*
 * Builds one argument vector and runs it by one of two routes: directly when the process is
 * already root, or, with BROSK_ROOT set, behind an emulated prompt and marked by an environment
 * variable. Both routes wait for the exit code.
 */
#include "platform/elevation.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fs.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"

namespace brosk {

IoResult<int> run_elevated_and_wait(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program.native()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const LaunchOptions hidden{.environment = {}, .standard_output = ChildOutput::Discard, .standard_error = ChildOutput::Discard};

  const char* root = std::getenv("BROSK_ROOT");
  if (root == nullptr || root[0] == '\0') {
    if (::geteuid() != 0) return io_fail(IoErrorKind::Unsupported, "administrator rights cannot be requested here");
    return run_and_wait(argv, hidden);
  }
  // A file that cannot be read counts as consent. Only the beginning is compared, so "decline"
  // followed by a line break still declines.
  if (auto answer = read_whole_file(std::filesystem::path(root) / "elevation-prompt", 4096)) {
    const std::string text(answer->begin(), answer->end());
    if (text.starts_with("decline")) return os_fail(ECANCELED);
  }
  LaunchOptions elevated = hidden;
  elevated.environment.emplace_back("BROSK_ELEVATED", "1");
  return run_and_wait(argv, elevated);
}

}  // namespace brosk
