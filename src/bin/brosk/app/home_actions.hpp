// What the Home screen's buttons do: close, install, uninstall (after its question), and the MSI
// uninstaller; each outcome becomes the screen's status message.
#pragma once

#include "bin/brosk/app/app.hpp"
#include "bin/brosk/app/button_bar_rules.hpp"

namespace brosk {

// Runs on the window thread, synchronously. Without an integration (tests that give none) install and
// uninstall do nothing.
void perform_home_action(App& app, WindowControl& window, BarAction action);

}  // namespace brosk
