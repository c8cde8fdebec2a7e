// The window's title and inner size for each way the program opens it.
#pragma once

#include <string>

#include "bin/brosk/startup/launch_mode.hpp"

namespace brosk {

struct WindowSettings {
  std::string title;  // in the interface language
  int width = 520;    // inner size in points
  int height = 570;
};

// Jobs 520 × 440 titled by the operation, the Add form 520 × 600, Home 520 × 570 titled "BROSK".
WindowSettings window_settings(const LaunchMode& mode);

}  // namespace brosk
