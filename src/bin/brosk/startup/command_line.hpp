// The program's command line: the first argument decides whether the process runs a registration or
// certificate option and ends with its exit code, installs or uninstalls silently, or opens the window
// on the Home screen or on an operation for a list of paths (given as arguments and in list files).
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "bin/brosk/startup/launch_mode.hpp"
#include "bin/brosk/startup/system_integration.hpp"
#include "core/result.hpp"

namespace brosk {

// Everything the command line reaches outside itself; tests give a fake.
class StartupServices {
 public:
  virtual ~StartupServices() = default;
  virtual SystemIntegration& integration() = 0;
  // The running program's path.
  virtual IoResult<std::filesystem::path> own_program_path() = 0;
  // The whole content of a list file; fails for anything but a regular file.
  virtual IoResult<std::string> read_list_file(const std::filesystem::path& path) = 0;
  // Whether the path is a list file that the context-menu library handed over (and so may be deleted).
  virtual bool is_hand_over_list_file(const std::filesystem::path& path) = 0;
  // Deletes a file; failures are the caller's to ignore.
  virtual void remove_file(const std::filesystem::path& path) = 0;
  // Shows the text in the program's error box and returns when the user closed it.
  virtual void show_error_box(const std::string& text) = 0;
  // Opens the window for the mode with the painter and runs it until it closes; the error describes why
  // the window or its painter could not be created.
  virtual std::expected<void, std::string> run_window(LaunchMode mode, Painter painter) = 0;
};

// The message for a list file that could not be read: "file list", a colon, a blank and the error.
std::string list_file_error(const IoError& error);

// The paths of a list file's text: one per line (LF, or CR LF; a CR that ends the last line without a LF
// stays), blank lines and lines of white space skipped, every other line kept exactly.
std::vector<std::filesystem::path> list_file_paths(std::string_view text);

// Runs the command line (argv as the system gave it, argument 0 the program) and returns the process's
// exit code: 0 for success, for every run that opened the window and after a message was shown; 1 for a
// failed option, a failed silent install or uninstall, and a message suppressed by /S or --quiet.
int run_command_line(std::span<const std::string> args, StartupServices& services);

}  // namespace brosk
