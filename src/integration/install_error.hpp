// The error of registration, installation and uninstallation.
#pragma once

#include <expected>
#include <string>
#include <variant>

#include "core/io_error.hpp"

namespace brosk {

// Either a system I/O error or a finished text in the user's language. Cheap to copy.
class InstallError {
 public:
  static InstallError io(IoError error) { return InstallError(std::move(error)); }
  static InstallError message(std::string text) { return InstallError(std::move(text)); }

  bool is_io() const { return std::holds_alternative<IoError>(value_); }
  // The I/O error of an Io error, else nullptr.
  const IoError* io_error() const { return std::get_if<IoError>(&value_); }
  // The text of a Message error, else nullptr.
  const std::string* message_text() const { return std::get_if<std::string>(&value_); }

 private:
  explicit InstallError(IoError error) : value_(std::move(error)) {}
  explicit InstallError(std::string text) : value_(std::move(text)) {}
  std::variant<IoError, std::string> value_;
};

template <class T>
using InstallResult = std::expected<T, InstallError>;

// The text shown for the error: the system's description of an I/O error, or the message as it is.
std::string display_install_error(const InstallError& error);

// `return install_io_fail(result.error());`
inline std::unexpected<InstallError> install_io_fail(IoError error) {
  return std::unexpected(InstallError::io(std::move(error)));
}

}  // namespace brosk
