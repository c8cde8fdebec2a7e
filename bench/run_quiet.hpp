// Running a peer tool from a benchmark: an argument vector (no shell), output thrown away.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace brosk::bench {

// Runs a program found on PATH with standard input and output on /dev/null and standard error into
// err_file when given (else /dev/null); returns its exit code, -1 when it could not run (128 + N when
// signal N ended it).
inline int run_quiet(const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& err_file = {}) {
  if (argv.empty()) return -1;
  const auto program = find_program(argv[0]);
  if (!program) return -1;
  std::vector<std::string> args = argv;
  args[0] = program->native();
  LaunchOptions options;
  options.null_input = true;
  options.standard_output = ChildOutput::Discard;
  options.standard_error = err_file ? ChildOutput::File : ChildOutput::Discard;
  if (err_file) options.error_file = *err_file;
  auto code = run_and_wait(args, options);
  return code ? *code : -1;
}

}  // namespace brosk::bench
