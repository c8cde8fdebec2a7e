// The two window shells behind run_window.
#pragma once

#include "bin/brosk/app/window_shell.hpp"

namespace brosk {

std::expected<void, std::string> run_glfw_window(LaunchMode mode, const WindowEnvironment& environment);
std::expected<void, std::string> run_sdl_window(LaunchMode mode, const WindowEnvironment& environment);

}  // namespace brosk
