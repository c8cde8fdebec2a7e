/*
 * Turns an errno value into an IoError that carries a general kind, the raw code and the system's
 * text.
 */
#include "platform/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace brosk {

std::string os_error_text(int code) {
  char buf[256];
  // GNU strerror_r returns a pointer that may or may not point into buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  // The text is copied here because buf ends with this call.
  return text != nullptr ? std::string(text) : std::string("Unknown error");
}

// Codes without a closer match become Other; the number itself still travels in the IoError.
// ENOTSUP and EOPNOTSUPP are one number on Linux, so a case for the second would not compile.
static IoErrorKind kind_of_errno(int code) {
  switch (code) {
    case ENOENT: case ENOTDIR: return IoErrorKind::NotFound;
    case EACCES: case EPERM: case EROFS: return IoErrorKind::PermissionDenied;
    case EEXIST: case ENOTEMPTY: return IoErrorKind::AlreadyExists;
    case EINTR: return IoErrorKind::Interrupted;
    case EPIPE: return IoErrorKind::BrokenPipe;
    case EINVAL: case ENAMETOOLONG: case ELOOP: return IoErrorKind::InvalidInput;
    case ENOTSUP: case ENOSYS: case EXDEV: return IoErrorKind::Unsupported;
    case ENOSPC: case EDQUOT: case EFBIG: return IoErrorKind::StorageFull;
    default: return IoErrorKind::Other;
  }
}

IoError os_error(int code) { return IoError::from_os(kind_of_errno(code), code, os_error_text(code)); }

IoError last_os_error() { return os_error(errno); }

}  // namespace brosk
