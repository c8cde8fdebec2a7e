#include "bin/brosk/app/password_rules.hpp"

#include "locales/localized.hpp"
#include "locales/placeholders.hpp"

namespace brosk {

PasswordSubmit password_submit(bool opening, const PasswordFrameInput& input, bool confirmation_empty) {
  if (opening) return {input.enter_pressed && input.password_lost_focus, false};
  if (input.password_lost_focus) {
    if (!input.enter_pressed) return {};
    if (confirmation_empty && !input.confirmation_lost_focus) return {false, true};
    return {true, false};
  }
  return {input.enter_pressed && input.confirmation_lost_focus, false};
}

bool password_may_send(bool opening, std::string_view password, std::string_view confirmation) {
  return !password.empty() && (opening || password == confirmation);
}

PasswordNotice password_notice(bool wrong_password, bool opening, std::string_view password,
                               std::string_view confirmation, bool caps_lock) {
  if (wrong_password) return PasswordNotice::WrongPassword;
  if (opening || confirmation.empty() || confirmation == password) {
    if (caps_lock) return PasswordNotice::CapsLock;
    return opening ? PasswordNotice::None : PasswordNotice::Hint;
  }
  return PasswordNotice::Mismatch;
}

std::string password_heading(bool opening, const std::optional<std::string>& archive_name) {
  if (!opening) return localized("Придумайте пароль — ним буде зашифровано архів.", "Choose a password to encrypt the archive with.");
  if (archive_name)
    return fill_placeholders(localized("Архів «{0}» захищено паролем.", "Archive “{0}” is password-protected."),
                             *archive_name);
  return localized("Архів захищено паролем.", "The archive is password-protected.");
}

FormPasswordLine form_password_line(bool zip_aes, std::string_view password, std::string_view confirmation,
                                    bool caps_lock) {
  if (!confirmation.empty() && confirmation != password) return FormPasswordLine::Mismatch;
  if (caps_lock) return FormPasswordLine::CapsLock;
  return zip_aes ? FormPasswordLine::HintZipAes : FormPasswordLine::HintKalyna;
}

}  // namespace brosk
