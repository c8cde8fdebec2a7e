/*
 * Builds I/O errors around either a stored string or a shared payload, and turns kinds and errors
 * into text.
 */
#include "core/io_error.hpp"

#include <fmt/format.h>


namespace brosk {

std::string_view io_error_kind_name(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::Other: return "Other";
    case IoErrorKind::UnexpectedEof: return "UnexpectedEof";
    case IoErrorKind::Interrupted: return "Interrupted";
    case IoErrorKind::InvalidData: return "InvalidData";
    case IoErrorKind::InvalidInput: return "InvalidInput";
    case IoErrorKind::BrokenPipe: return "BrokenPipe";
    case IoErrorKind::AlreadyExists: return "AlreadyExists";
    case IoErrorKind::WriteZero: return "WriteZero";
    case IoErrorKind::Unsupported: return "Unsupported";
    case IoErrorKind::NotFound: return "NotFound";
    case IoErrorKind::PermissionDenied: return "PermissionDenied";
    case IoErrorKind::StorageFull: return "StorageFull";
  }
  // Reached only by a value outside the enumerators; without a default case the compiler can warn
  // when a new kind lacks a name.
  return "Unknown";
}

IoError::IoError(IoErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

IoError::IoError(IoErrorKind kind, std::shared_ptr<const IoPayload> payload)
    : kind_(kind), payload_(std::move(payload)) {}

IoError IoError::from_os(IoErrorKind kind, int code, std::string_view system_message) {
  // Code 2 with "No such file" is stored as "No such file (os error 2)"; the number is also kept
  // apart so that callers need not parse it.
  IoError error(kind, fmt::format("{} (os error {})", system_message, code));
  error.os_code_ = code;
  return error;
}

std::string IoError::message() const { return payload_ ? payload_->display() : text_; }

}  // namespace brosk
