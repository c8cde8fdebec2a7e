/*
 * Moves the launch mode into the GLFW shell for OpenGl, otherwise into the SDL shell, and returns
 * its result unchanged.
 */
#include "bin/brosk/app/window_shell.hpp"

#include "bin/brosk/app/shells.hpp"

namespace brosk {

std::expected<void, std::string> run_window(LaunchMode mode, Painter painter, const WindowEnvironment& environment) {
  return painter == Painter::OpenGl ? run_glfw_window(std::move(mode), environment)
                                    : run_sdl_window(std::move(mode), environment);
}

}  // namespace brosk
