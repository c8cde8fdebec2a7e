// What the 7z reader reports: the kinds its callers decide on (a password is needed, the password is
// probably wrong, a checksum failed, an I/O error) and its own texts for everything else.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/io_error.hpp"

namespace brosk::sevenzip {

class SevenZipError {
 public:
  enum class Kind : std::uint8_t {
    PasswordRequired,  // encrypted data or headers and the empty password
    MaybeBadPassword,  // encrypted data failed to decode or to check; carries that error
    ChecksumFailed,    // data that decoded but did not match their CRC-32 (unencrypted)
    Io,                // an I/O error as it came (reading the archive, or the caller's own)
    Other,             // damaged or unsupported archive: the text says which
  };

  static SevenZipError password_required();
  static SevenZipError maybe_bad_password(IoError error);
  static SevenZipError checksum_failed(std::string what);
  static SevenZipError io(IoError error);
  static SevenZipError other(std::string text);

  Kind kind() const { return kind_; }
  // The carried I/O error of Io and MaybeBadPassword, else nullptr.
  const IoError* io_error() const { return io_ ? &*io_ : nullptr; }
  // The text shown after the "7z: " label.
  std::string display() const;

 private:
  SevenZipError(Kind kind, std::optional<IoError> io, std::string text)
      : kind_(kind), io_(std::move(io)), text_(std::move(text)) {}
  Kind kind_;
  std::optional<IoError> io_;
  std::string text_;
};

template <class T>
using SevenZipResult = std::expected<T, SevenZipError>;

// The payload of the read error an entry reader raises when its data do not match their CRC-32.
class ChecksumMismatch final : public IoPayload {
 public:
  explicit ChecksumMismatch(std::string what) : what_(std::move(what)) {}
  std::string display() const override { return "CRC failed: " + what_; }
  std::string_view debug_name() const override { return "ChecksumMismatch"; }
  const std::string& what() const { return what_; }

 private:
  std::string what_;
};

}  // namespace brosk::sevenzip
