// The outcome of one extraction: ArchiveError, the result every extraction driver returns, its text in
// the interface language, and the archive kind labels that extraction messages start with.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/io_error.hpp"
#include "extract/archive_kind.hpp"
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

// The result of every extraction driver and branch.
using ArchiveResult = std::expected<void, ArchiveError>;

// Cancelled when the error carries the Cancelled payload (recognised by type), else Io holding it.
ArchiveError map_io_error(IoError error);

// map_io_error for an error met while an entry's file or folder was made: a name the file system
// cannot hold (a component or a path too long) also names the entry, "I/O error: <text>: <name>", since
// the system's text alone does not say which of thousands of entries it was.
ArchiveError map_entry_io_error(IoError error, std::string_view entry_name);

// The text the user sees, in the interface language: a label, ": " and the held error's own text, or a
// fixed sentence, or a Message unchanged. Never fails; safe for concurrent use.
std::string display_archive_error(const ArchiveError& error);

// The label extraction messages start with ("TAR (compressed)", "7z", …), in the interface language.
// Kinds without a label of their own (ZIP, .klna, unknown) read as "7z". A static text.
const char* archive_kind_label(ArchiveKind kind, StreamKind stream);

// "помилка вводу-виводу" / "I/O error", ": " and the error's own text.
std::string io_error_text(const IoError& error);
// "скасовано" / "cancelled".
const char* cancelled_text();

}  // namespace brosk
