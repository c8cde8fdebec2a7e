/*
 * Asks isatty about standard error; any answer but 1 means no.
 */
#include "platform/terminal.hpp"

#include <unistd.h>

namespace brosk {

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace brosk
