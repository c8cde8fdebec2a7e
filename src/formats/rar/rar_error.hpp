// The errors of the RAR reader: a category the caller maps, and a display text in the reader's own words.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "core/result.hpp"

namespace brosk::rar {

enum class RarErrorCategory : std::uint8_t {
  PasswordRequired,  // encrypted headers or data and no password given
  WrongPassword,     // the password check failed, or encrypted data did not decode
  ChecksumMismatch,  // decoded data disagree with the stored CRC or hash
  Cancelled,         // the cancel token was set
  Other,             // damaged or unsupported archives, I/O errors of reading or writing
};

// A value type; copies are independent.
class RarError {
 public:
  RarError(RarErrorCategory category, std::string text) : category_(category), text_(std::move(text)) {}
  static RarError cancelled();
  static RarError password_required();
  static RarError wrong_password();
  // Damaged or unsupported input ("bad header CRC").
  static RarError damaged(std::string text) { return {RarErrorCategory::Other, std::move(text)}; }
  // An I/O error of reading or writing: Cancelled when it carries the Cancelled payload (recognised by
  // type), else Other shown as "I/O error: <the error's text>".
  static RarError from_io(const IoError& error);

  RarErrorCategory category() const { return category_; }
  // The text shown after the "RAR: " label.
  const std::string& display() const { return text_; }
  // True for an I/O error of reading or writing (not damage of the archive's contents).
  bool is_io() const { return io_; }

 private:
  RarErrorCategory category_;
  std::string text_;
  bool io_ = false;
};

template <class T>
using RarResult = std::expected<T, RarError>;

inline std::unexpected<RarError> rar_fail(RarError error) { return std::unexpected<RarError>(std::move(error)); }
inline std::unexpected<RarError> rar_damaged(std::string text) { return rar_fail(RarError::damaged(std::move(text))); }
// An I/O result in the reader's terms (RarError::from_io).
inline RarResult<void> from_io(const IoResult<void>& r) {
  if (!r) return rar_fail(RarError::from_io(r.error()));
  return {};
}

}  // namespace brosk::rar
