// How the program opens its window, as the command line decided, and which painter draws it.
#pragma once

#include <filesystem>
#include <variant>
#include <vector>

#include "bin/brosk/startup/job_request.hpp"

namespace brosk {

// The window starts the job at once.
struct JobLaunch {
  JobRequest request;
  bool operator==(const JobLaunch&) const = default;
};
// The window opens the archive form for these paths.
struct AddLaunch {
  std::vector<std::filesystem::path> paths;
  bool operator==(const AddLaunch&) const = default;
};
// The window opens the Home screen, with the uninstall confirmation open or not.
struct HomeLaunch {
  bool confirm_uninstall = false;
  bool operator==(const HomeLaunch&) const = default;
};

// A value: a copy copies every path.
using LaunchMode = std::variant<JobLaunch, AddLaunch, HomeLaunch>;

// The first painter is OpenGL 3 through GLFW; the second SDL2's own renderer, tried when the first fails.
enum class Painter { OpenGl, Sdl };

}  // namespace brosk
