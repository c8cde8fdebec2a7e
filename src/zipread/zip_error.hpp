// The ZIP reader's own error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/io_error.hpp"

namespace brosk {

class ZipError {
 public:
  enum class Kind : std::uint8_t {
    Io,                  // reading the archive failed (cancellation included)
    UnsupportedArchive,  // a feature the reader does not handle, with a text
    InvalidPassword,     // the password does not open the entry
    InvalidArchive,      // the archive's structure is broken, with a text
    UnsupportedMethod,   // a compression method the reader does not decode
  };

  static ZipError io(IoError error);
  static ZipError unsupported_archive(std::string text);
  // An encrypted entry opened without a password: UnsupportedArchive, marked so that extraction asks
  // for one.
  static ZipError password_required();
  static ZipError invalid_password();
  static ZipError invalid_archive(std::string text);
  static ZipError unsupported_method(std::uint16_t method);

  Kind kind() const { return kind_; }
  // The I/O error of an Io error, else nullptr.
  const IoError* io_error() const { return io_ ? &*io_ : nullptr; }
  // The text of UnsupportedArchive and InvalidArchive errors.
  const std::string& text() const { return text_; }
  std::uint16_t method() const { return method_; }
  // The reader's own text (English; shown after a localised label).
  std::string message() const;
  // Made by password_required().
  bool is_password_required() const { return password_required_; }

 private:
  ZipError(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<IoError> io_;
  std::string text_;
  std::uint16_t method_ = 0;
  bool password_required_ = false;
};

}  // namespace brosk
