#include "actions/action_error.hpp"

#include "locales/localized.hpp"
#include "progress/cancelled.hpp"

namespace brosk {
namespace {

const std::string empty_text;

}  // namespace

ActionError ActionError::password_required() { return ActionError(Kind::PasswordRequired, {}); }
ActionError ActionError::wrong_password() { return ActionError(Kind::WrongPassword, {}); }
ActionError ActionError::cancelled() { return ActionError(Kind::Cancelled, {}); }
ActionError ActionError::archive(ArchiveError error) { return ActionError(Kind::Archive, std::move(error)); }
ActionError ActionError::klna(KlnaError error) { return ActionError(Kind::Klna, std::move(error)); }
ActionError ActionError::io(IoError error) { return ActionError(Kind::Io, std::move(error)); }
ActionError ActionError::message(std::string text) { return ActionError(Kind::Message, std::move(text)); }

const std::string& ActionError::text() const {
  const std::string* text = std::get_if<std::string>(&value_);
  return text != nullptr ? *text : empty_text;
}

ActionError action_error_from_io(IoError error) {
  if (is_cancelled(error)) return ActionError::cancelled();
  return ActionError::io(std::move(error));
}

ActionError action_error_from_archive(ArchiveError error) {
  switch (error.kind()) {
    case ArchiveError::Kind::PasswordRequired: return ActionError::password_required();
    case ArchiveError::Kind::WrongPassword: return ActionError::wrong_password();
    case ArchiveError::Kind::Cancelled: return ActionError::cancelled();
    default: return ActionError::archive(std::move(error));
  }
}

std::string display_action_error(const ActionError& error) {
  switch (error.kind()) {
    case ActionError::Kind::PasswordRequired: return localized("потрібен пароль", "password required");
    case ActionError::Kind::WrongPassword:
      return localized("неправильний пароль або пошкоджений файл", "wrong password or damaged file");
    case ActionError::Kind::Cancelled: return cancelled_text();
    case ActionError::Kind::Archive: return display_archive_error(*error.archive_error());
    case ActionError::Kind::Klna: return display_klna_error(*error.klna_error());
    case ActionError::Kind::Io: return io_error_text(*error.io_error());
    case ActionError::Kind::Message: return error.text();
  }
  return {};
}

}  // namespace brosk
