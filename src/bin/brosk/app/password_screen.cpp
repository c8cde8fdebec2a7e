// The password screen of a job's question, and the password block of the Add form.
#include <imgui.h>

#include <utility>

#include "bin/brosk/app/job_window.hpp"
#include "bin/brosk/app/key_log.hpp"
#include "bin/brosk/app/password_rules.hpp"
#include "bin/brosk/app/screen_text.hpp"
#include "bin/brosk/app/screens.hpp"
#include "bin/brosk/app/secret_field.hpp"
#include "bin/brosk/look/palette.hpp"
#include "bin/brosk/widgets/widgets.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

constexpr const char* warning_glyph = "\uE7BA";
constexpr const char* caps_lock_glyph = "\uE946";

bool caps_lock(const App& app) { return app.desktop && app.desktop->caps_lock_on(); }

// The show/hide toggle beside a field; flips `shown`.
void show_toggle(bool& shown) {
  const bool clicked = icon_toggle_button(shown ? "\uED1A" : "\uE890", shown,
                                          shown ? localized("Приховати пароль", "Hide password")
                                                : localized("Показати пароль", "Show password"))
                           .clicked;
  if (clicked) shown = !shown;
}

void field_label(const char* uk, const char* en) {
  text_line(FontFamily::Proportional, 12.5f, palette::muted_text.get(), localized(uk, en));
}

}  // namespace

void draw_password_screen(App& app) {
  auto& screen = std::get<PasswordScreen>(app.screen);
  text_line(FontFamily::Proportional, text_size::body, palette::strong_text.get(),
            password_heading(screen.opening, screen.archive_name));
  add_space(4.0f);
  field_label("Пароль", "Password");
  const FieldLook look{ImGui::GetContentRegionAvail().x - 46.0f, 38.0f, 15.5f, ImVec2(10.0f, 9.0f)};
  // The toolkit moves the focus only in the next frame: keys typed meanwhile wait for the field, or the
  // first letters of a password typed as soon as the question shows would be lost.
  if (screen.focus_request) hold_keys_for_one_frame();
  const FieldResult password = secret_field("##password", screen.password, screen.show_password, look, screen.focus_request);
  screen.focus_request = false;
  ImGui::SameLine();
  show_toggle(screen.show_password);
  if (password.changed) screen.wrong_password = false;

  PasswordFrameInput input{enter_pressed_this_frame(), password.lost_focus, false};
  bool submit = false;
  bool moved_on = false;
  if (screen.opening) {
    submit = password_submit(true, input, true).submit;
  } else {
    password_strength_meter(screen.password.view());
    field_label("Підтвердження", "Confirm password");
    // Enter in the password field moves on to an empty confirmation.
    moved_on = password_submit(false, input, screen.confirmation.empty()).focus_confirmation;
    if (moved_on) hold_keys_for_one_frame();
    const FieldResult confirmation = secret_field("##confirmation", screen.confirmation, screen.show_password, look,
                                                  moved_on || screen.focus_confirmation);
    screen.focus_confirmation = false;
    input.confirmation_lost_focus = confirmation.lost_focus;
    submit = password_submit(false, input, screen.confirmation.empty()).submit;
  }

  add_space(2.0f);
  switch (password_notice(screen.wrong_password, screen.opening, screen.password.view(), screen.confirmation.view(),
                          caps_lock(app))) {
    case PasswordNotice::WrongPassword:
      notice_line(warning_glyph, palette::accent_red.get(),
                  localized("Неправильний пароль — спробуйте ще раз", "Wrong password — please try again"));
      break;
    case PasswordNotice::CapsLock:
      notice_line(caps_lock_glyph, palette::accent_amber.get(), localized("Увімкнено Caps Lock", "Caps Lock is on"));
      break;
    case PasswordNotice::Hint:
      hint_text(localized("Пароль неможливо відновити: без нього архів не відкрити. Шифр Kalyna-256 (ДСТУ 7624:2014), "
                          "ключ — Argon2id.",
                          "A forgotten password cannot be recovered: the archive cannot be opened without it. "
                          "Kalyna-256 cipher (DSTU 7624:2014), key — Argon2id."));
      break;
    case PasswordNotice::Mismatch:
      notice_line(warning_glyph, palette::accent_red.get(), localized("Паролі не збігаються", "Passwords do not match"));
      break;
    case PasswordNotice::None: break;
  }

  if (submit && password_may_send(screen.opening, screen.password.view(), screen.confirmation.view())) {
    send_answer(app, screen.password.take());  // the screen is replaced: nothing of it may be used after this
    return;
  }
  // Enter took the focus from a field and sent nothing: the user keeps typing there.
  if (input.enter_pressed && (password.lost_focus || input.confirmation_lost_focus)) {
    if (input.confirmation_lost_focus) screen.focus_confirmation = true;
    else if (!moved_on) screen.focus_request = true;
    hold_keys_for_one_frame();
  }
}

void draw_form_password_fields(FormScreen& form, float width, bool enter_pressed, bool& start_requested,
                               FormField& entered) {
  ImGui::BeginGroup();
  ImGui::BeginDisabled(!form.encrypt);
  field_label("Пароль", "Password");
  const FieldLook look{width - 46.0f, 36.0f, 15.0f, ImVec2(10.0f, 8.0f)};
  const FieldResult password = secret_field("##form_password", form.password, form.show_password, look,
                                            std::exchange(form.refocus, FormField::Unset) == FormField::Password);
  if (password.lost_focus && enter_pressed) {
    start_requested = true;
    entered = FormField::Password;
  }
  ImGui::SameLine();
  show_toggle(form.show_password);
  if (form.encrypt) password_strength_meter(form.password.view());
  field_label("Підтвердження", "Confirm password");
  const bool refocus_confirmation = form.refocus == FormField::Confirmation;
  if (refocus_confirmation) form.refocus = FormField::Unset;
  const FieldResult confirmation =
      secret_field("##form_confirmation", form.confirmation, form.show_password, look, refocus_confirmation);
  if (confirmation.lost_focus && enter_pressed) {
    start_requested = true;
    entered = FormField::Confirmation;
  }
  ImGui::EndDisabled();
  ImGui::EndGroup();
}

}  // namespace brosk
