/*
 * Makes each kind of ZipError in a named factory that fills the fields its kind needs, which
 * message() later reads back by kind.
 */
#include "zipread/zip_error.hpp"

#include <fmt/format.h>

namespace brosk {

ZipError ZipError::io(IoError error) {
  ZipError e(Kind::Io);
  e.io_ = std::move(error);
  return e;
}

ZipError ZipError::unsupported_archive(std::string text) {
  ZipError e(Kind::UnsupportedArchive);
  e.text_ = std::move(text);
  return e;
}

ZipError ZipError::password_required() {
  // The kind stays UnsupportedArchive, so only is_password_required() tells this error from other
  // unsupported features.
  ZipError e = unsupported_archive("Password required to decrypt file");
  e.password_required_ = true;
  return e;
}

ZipError ZipError::invalid_password() { return ZipError(Kind::InvalidPassword); }

ZipError ZipError::invalid_archive(std::string text) {
  ZipError e(Kind::InvalidArchive);
  e.text_ = std::move(text);
  return e;
}

ZipError ZipError::unsupported_method(std::uint16_t method) {
  ZipError e(Kind::UnsupportedMethod);
  e.method_ = method;
  return e;
}

std::string ZipError::message() const {
  switch (kind_) {
    // Dereferencing is valid because io() alone makes this kind, and it fills io_.
    case Kind::Io: return io_->message();
    case Kind::UnsupportedArchive: return fmt::format("unsupported Zip archive: {}", text_);
    case Kind::InvalidPassword: return "invalid password for file in archive";
    case Kind::InvalidArchive: return fmt::format("invalid Zip archive: {}", text_);
    case Kind::UnsupportedMethod: return fmt::format("unsupported compression method {}", method_);
  }
  // Reached only if kind_ holds none of the enumerators.
  return {};
}

}  // namespace brosk
