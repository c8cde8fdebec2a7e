// The program's version, as the Home header, the help copy and the uninstall entry show it: defined once,
// beside the deliverables' names (the library's versioned name holds it too).
#pragma once

#include "platform/deliverables.hpp"
