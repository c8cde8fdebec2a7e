// Operating-system errors as IoError values.
#pragma once

#include "core/io_error.hpp"
#include "core/result.hpp"

namespace brosk {

// The system's message for an error code, without the code.
std::string os_error_text(int code);
// An IoError for an errno value: its kind follows the code, its display text is the system's message and
// " (os error <code>)".
IoError os_error(int code);
// os_error(errno), for use right after a failed call.
IoError last_os_error();
inline std::unexpected<IoError> os_fail(int code) { return std::unexpected<IoError>(os_error(code)); }
inline std::unexpected<IoError> last_os_fail() { return std::unexpected<IoError>(last_os_error()); }

}  // namespace brosk
