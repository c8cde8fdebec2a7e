// The outcome of archive work as the job thread sees it: ArchiveError for one extraction, ActionError
// for one archive operation of a job, their texts in the interface language, and the archive kind labels.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "actions/archive_kind.hpp"
#include "core/io_error.hpp"
#include "crypto/klna_error.hpp"
#include "zipread/zip_error.hpp"

namespace brosk {

// What one extraction returns. A value type: it owns the error or text it holds.
class ArchiveError {
 public:
  enum class Kind : std::uint8_t { Io, Zip, PasswordRequired, WrongPassword, Cancelled, Message };

  // An I/O error as it is; map_io_error() is the conversion that recognises cancellation.
  static ArchiveError io(IoError error);
  static ArchiveError zip(ZipError error);
  static ArchiveError password_required();
  static ArchiveError wrong_password();
  static ArchiveError cancelled();
  // A finished text in the interface language, shown unchanged.
  static ArchiveError message(std::string text);

  Kind kind() const { return kind_; }
  // The held error of Io or Zip, else nullptr.
  const IoError* io_error() const { return std::get_if<IoError>(&value_); }
  const ZipError* zip_error() const { return std::get_if<ZipError>(&value_); }
  // The text of a Message, else empty.
  const std::string& text() const;

 private:
  ArchiveError(Kind kind, std::variant<std::monostate, IoError, ZipError, std::string> value)
      : kind_(kind), value_(std::move(value)) {}
  Kind kind_;
  std::variant<std::monostate, IoError, ZipError, std::string> value_;
};

// What one archive operation of a job returns (an extraction, a .klna opening, a creation).
class ActionError {
 public:
  enum class Kind : std::uint8_t { PasswordRequired, WrongPassword, Cancelled, Archive, Klna, Io, Message };

  static ActionError password_required();
  static ActionError wrong_password();
  static ActionError cancelled();
  static ActionError archive(ArchiveError error);
  static ActionError klna(KlnaError error);
  // An I/O error as it is; action_error_from_io() is the conversion that recognises cancellation.
  static ActionError io(IoError error);
  static ActionError message(std::string text);

  Kind kind() const { return kind_; }
  const ArchiveError* archive_error() const { return std::get_if<ArchiveError>(&value_); }
  const KlnaError* klna_error() const { return std::get_if<KlnaError>(&value_); }
  const IoError* io_error() const { return std::get_if<IoError>(&value_); }
  const std::string& text() const;

 private:
  using Value = std::variant<std::monostate, ArchiveError, KlnaError, IoError, std::string>;
  ActionError(Kind kind, Value value) : kind_(kind), value_(std::move(value)) {}
  Kind kind_;
  Value value_;
};

// Cancelled when the error carries the Cancelled payload (recognised by type), else Io holding it.
ArchiveError map_io_error(IoError error);
// Cancelled when the error carries the Cancelled payload (recognised by type), else Io holding it.
ActionError action_error_from_io(IoError error);
// PasswordRequired, WrongPassword and Cancelled keep their meaning; everything else becomes Archive.
ActionError action_error_from_archive(ArchiveError error);

// The texts the user sees, in the interface language: a label, ": " and the held error's own text, or a
// fixed sentence, or a Message unchanged. Never fail; safe for concurrent use.
std::string display_archive_error(const ArchiveError& error);
std::string display_action_error(const ActionError& error);

// The label extraction messages start with ("TAR (compressed)", "7z", …), in the interface language.
// Kinds without a label of their own (ZIP, .klna, unknown) read as "7z". A static text.
const char* archive_kind_label(ArchiveKind kind, StreamKind stream);

}  // namespace brosk
