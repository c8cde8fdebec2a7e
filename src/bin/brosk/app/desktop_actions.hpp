// The program's own DesktopActions: the file manager, the default program and the keyboard's state.
#pragma once

#include <memory>
#include <optional>

#include "bin/brosk/app/app.hpp"

namespace brosk {

// Caps Lock is read from the window's display (false without a window).
std::shared_ptr<DesktopActions> system_desktop(std::optional<NativeWindow> window);

}  // namespace brosk
