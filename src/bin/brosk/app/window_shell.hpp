// Opening the window with one of the two painters and running its event loop until it closes.
#pragma once

#include <expected>
#include <string>

#include "bin/brosk/app/create_app.hpp"
#include "bin/brosk/startup/launch_mode.hpp"

namespace brosk {

// What every window of the process is built with.
struct WindowEnvironment {
  SystemIntegration* integration = nullptr;
  FontLocator* fonts = nullptr;
  JobStarter start_job;
};

// Opens one fixed-size, centred window for the mode (title and size by window_settings), painted by the
// painter, builds the App with create_app and runs the event loop on the calling thread (the main
// thread) until the window closes. Frames are drawn only on input and on redraw requests. Returns the
// window shell's description of why the window, its context or its painter could not be created; SDL's
// offscreen and dummy video drivers, which show nothing, count as failures. Shows nothing itself.
std::expected<void, std::string> run_window(LaunchMode mode, Painter painter, const WindowEnvironment& environment);

}  // namespace brosk
