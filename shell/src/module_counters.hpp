// The two module-wide counters that decide whether the library may be unloaded: live objects and server
// locks. Both start at 0 when the library is loaded and change only by atomic steps.
#pragma once

#include <cstdint>

namespace brosk::shell {

// +1 just before an object of the library is made; −1 when it is gone (or its making was abandoned).
void object_made();
void object_gone();
// LockServer: a lock adds 1, an unlock subtracts 1 (below 0 counts as unlocked).
void lock_server(bool lock);

// Whether nothing counts: no live object and no lock above 0. Safe for concurrent use.
bool module_unused();

}  // namespace brosk::shell
