// The Home screen: the installation's state, what the program does, help, and the two settings.
#include <imgui.h>

#include "bin/brosk/app/screens.hpp"

namespace brosk {

void draw_home_screen(App& app) { (void)app; }

}  // namespace brosk
