// The password screen's decisions, apart from drawing: when Enter sends, when the confirm button may send,
// which notice shows, and the heading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brosk {

// What the fields did in one frame.
struct PasswordFrameInput {
  bool enter_pressed = false;          // the frame's input held at least one press of Enter
  bool password_lost_focus = false;    // the password field gave up the keyboard focus in this frame
  bool confirmation_lost_focus = false;
};

struct PasswordSubmit {
  bool submit = false;              // try to send (password_may_send still decides)
  bool focus_confirmation = false;  // Enter in the password field moves on to the empty confirmation
};

// Opening: Enter that took the focus from the password field submits. New password: Enter in the
// password field submits when the confirmation is not empty (or lost the focus too), else moves on to the
// confirmation; Enter in the confirmation field submits.
PasswordSubmit password_submit(bool opening, const PasswordFrameInput& input, bool confirmation_empty);

// Whether the password may be sent: not empty and, for a new password, equal byte for byte to its
// confirmation. The confirm button is enabled by the same rule.
bool password_may_send(bool opening, std::string_view password, std::string_view confirmation);

enum class PasswordNotice { None, WrongPassword, CapsLock, Hint, Mismatch };

// The first notice that applies: a wrong password; then, while the confirmation is empty or equal (or the
// password opens an archive), Caps Lock, else the hint for a new password (nothing when opening); else
// the mismatch.
PasswordNotice password_notice(bool wrong_password, bool opening, std::string_view password,
                               std::string_view confirmation, bool caps_lock);

// The heading, in the interface language.
std::string password_heading(bool opening, const std::optional<std::string>& archive_name);

// The Add form's line under its password fields (shown only while encryption is on).
enum class FormPasswordLine { CapsLock, HintZipAes, HintKalyna, Mismatch };
FormPasswordLine form_password_line(bool zip_aes, std::string_view password, std::string_view confirmation,
                                    bool caps_lock);

}  // namespace brosk
