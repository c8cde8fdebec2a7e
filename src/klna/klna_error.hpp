// The error of every .klna operation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/io_error.hpp"

namespace brosk {

class KlnaError {
 public:
  enum class Kind : std::uint8_t {
    Io,          // reading, writing, cancellation (an Io holding the Cancelled error)
    Kdf,         // a failed key derivation, with its fixed message
    Damaged,     // damage to header, frame, padding or end of file, text already localised
    AuthFailed,  // a frame's tag did not match
    Rng,         // the system's random generator failed (writer only)
  };

  static KlnaError io(IoError error);
  static KlnaError kdf(std::string message);
  static KlnaError damaged(std::string text);
  static KlnaError auth_failed();
  static KlnaError rng(std::string text);

  Kind kind() const { return kind_; }
  const IoError* io_error() const { return io_ ? &*io_ : nullptr; }
  const std::string& text() const { return text_; }

 private:
  KlnaError(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<IoError> io_;
  std::string text_;
};

// The label of the variant in the interface language, ": " and the payload's text; AuthFailed alone.
std::string display_klna_error(const KlnaError& error);

}  // namespace brosk
