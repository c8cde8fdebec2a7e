// Thread names and priorities.
#pragma once

#include <string>
#include <string_view>

namespace brosk {

// Names the calling thread. The kernel keeps at most 15 bytes, so the name given to it is cut there (at
// a UTF-8 character boundary); the whole name stays readable through current_thread_name(). Returns
// false when the kernel refused the name (the recorded name is set either way).
bool set_current_thread_name(std::string_view name);
// The name the calling thread was given through set_current_thread_name, or "" when it has none.
std::string current_thread_name();
// The name the kernel holds for the calling thread (at most 15 bytes).
std::string kernel_thread_name();
// Lowers the calling thread's priority below the process's normal one; a thread that is already as low
// keeps its priority, so the call never raises one. Meant for threads other than the process's first.
// Failures are ignored.
void lower_current_thread_priority();

}  // namespace brosk
