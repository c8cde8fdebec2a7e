/*
 * Builds, reads and words the error value of an extraction. The factories pair each kind with the
 * payload it needs, the two mapping functions decide which kind an I/O error becomes, and
 * display_archive_error switches on the kind to produce the text. The language is picked when a
 * text is built, so a Message keeps the wording it was created with.
 */
#include "extract/archive_error.hpp"

#include <cerrno>

#include "locales/localized.hpp"
#include "progress/cancelled.hpp"

namespace brosk {
namespace {

// text() returns a reference, so kinds without a text need a string that outlives the call.
const std::string empty_text;

std::string labelled(const char* label, const std::string& detail) { return std::string(label) + ": " + detail; }

}  // namespace

std::string io_error_text(const IoError& error) {
  return labelled(localized("помилка вводу-виводу", "I/O error"), error.message());
}

const char* cancelled_text() { return localized("скасовано", "cancelled"); }

ArchiveError ArchiveError::io(IoError error) { return ArchiveError(Kind::Io, std::move(error)); }
ArchiveError ArchiveError::zip(ZipError error) { return ArchiveError(Kind::Zip, std::move(error)); }
ArchiveError ArchiveError::password_required() { return ArchiveError(Kind::PasswordRequired, {}); }
ArchiveError ArchiveError::wrong_password() { return ArchiveError(Kind::WrongPassword, {}); }
ArchiveError ArchiveError::cancelled() { return ArchiveError(Kind::Cancelled, {}); }
ArchiveError ArchiveError::message(std::string text) { return ArchiveError(Kind::Message, std::move(text)); }

const std::string& ArchiveError::text() const {
  const std::string* text = std::get_if<std::string>(&value_);
  return text != nullptr ? *text : empty_text;
}

ArchiveError map_entry_io_error(IoError error, std::string_view entry_name) {
  // The result is a Message, not an Io error, so io_error() gives null for it and the system's
  // code can no longer be read back.
  if (error.os_code() == ENAMETOOLONG) return ArchiveError::message(io_error_text(error) + ": " + std::string(entry_name));
  return map_io_error(std::move(error));
}

ArchiveError map_io_error(IoError error) {
  // Tested before the error is moved from; a cancelled read would otherwise be shown as an I/O
  // error.
  if (is_cancelled(error)) return ArchiveError::cancelled();
  return ArchiveError::io(std::move(error));
}

std::string display_archive_error(const ArchiveError& error) {
  switch (error.kind()) {
    // Dereferenced unchecked: the constructor is private and io() makes this kind with an IoError
    // inside. The Zip case relies on zip() in the same way.
    case ArchiveError::Kind::Io: return io_error_text(*error.io_error());
    case ArchiveError::Kind::Zip: return labelled(localized("помилка ZIP", "ZIP error"), error.zip_error()->message());
    case ArchiveError::Kind::PasswordRequired:
      return localized("архів захищено паролем", "the archive is password-protected");
    case ArchiveError::Kind::WrongPassword: return localized("неправильний пароль", "wrong password");
    case ArchiveError::Kind::Cancelled: return cancelled_text();
    case ArchiveError::Kind::Message: return error.text();
  }
  return {};
}

const char* archive_kind_label(ArchiveKind kind, StreamKind stream) {
  switch (kind) {
    case ArchiveKind::Rar: return "RAR";
    // Only TAR consults stream: None gives "TAR", any other value the compressed label.
    case ArchiveKind::Tar: return stream == StreamKind::None ? "TAR" : localized("TAR (стиснений)", "TAR (compressed)");
    case ArchiveKind::Compressed: return localized("стиснений файл", "compressed file");
    case ArchiveKind::Cab: return "CAB";
    case ArchiveKind::Lzh: return "LZH";
    case ArchiveKind::Iso: return "ISO";
    case ArchiveKind::Arj: return "ARJ";
    default: return "7z";
  }
}

}  // namespace brosk
