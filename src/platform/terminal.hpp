// Whether a standard stream goes to a terminal, for output that only makes sense on one (a line that
// updates itself in place).
#pragma once

namespace brosk {

// True when standard error is a terminal (not a file, a pipe or closed). Never fails.
bool standard_error_is_terminal();

}  // namespace brosk
