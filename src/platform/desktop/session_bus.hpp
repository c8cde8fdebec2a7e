// The desktop's session message bus, only when one runs already.
#pragma once

namespace brosk {

// Whether a session bus exists (its address is set, or its socket lies in the runtime folder). Callers
// connect only then, so that connecting never makes GIO launch a bus of its own.
bool session_bus_present();

}  // namespace brosk
