// The outcome of one archive operation of a job (an extraction, a .klna opening, a creation) as the job
// thread reports it, and its text in the interface language.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "core/io_error.hpp"
#include "extract/archive_error.hpp"
#include "klna/klna_error.hpp"

namespace brosk {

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
ActionError action_error_from_io(IoError error);
// PasswordRequired, WrongPassword and Cancelled keep their meaning; everything else becomes Archive.
ActionError action_error_from_archive(ArchiveError error);

// The text the user sees, in the interface language: a fixed sentence, the held error's own text after
// its label, or a Message unchanged. Never fails; safe for concurrent use.
std::string display_action_error(const ActionError& error);

}  // namespace brosk
