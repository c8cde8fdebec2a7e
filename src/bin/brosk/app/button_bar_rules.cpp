/*
 * Decides which buttons a screen offers from plain state passed in, and draws nothing. Each list
 * runs from the right edge leftwards, so its first entry is the rightmost button. The action
 * stored in an entry is what draw_buttons hands back on a click, and the bar functions then act on
 * it. Captions vary with the state, so the bars compare actions and not texts.
 */
#include "bin/brosk/app/button_bar_rules.hpp"

#include "bin/brosk/look/palette.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

constexpr const char* archive_glyph = "\uF012";
constexpr const char* lock_glyph = "\uE72E";
constexpr const char* unlock_glyph = "\uE785";
constexpr const char* cancel_glyph = "\uE711";
constexpr const char* folder_glyph = "\uE838";
constexpr const char* download_glyph = "\uE896";
constexpr const char* delete_glyph = "\uE74D";

const char* cancel_caption() { return localized("Скасувати", "Cancel"); }
const char* close_caption() { return localized("Закрити", "Close"); }
const char* uninstall_caption() { return localized("Видалити", "Uninstall"); }

}  // namespace

// `accent` matters for the Accent kind alone; the other kinds take their fill from the palette,
// and Secondary leaves the switch for the neutral track colour.
Rgba button_fill(ButtonKind kind, Rgba accent) {
  switch (kind) {
    case ButtonKind::Primary: return palette::accent_blue.get();
    case ButtonKind::Danger: return palette::accent_red.get();
    case ButtonKind::Accent: return accent;
    case ButtonKind::Waiting: return palette::hover_track.get();
    case ButtonKind::Secondary: break;
  }
  return palette::track.get();
}

Rgba button_caption(ButtonKind kind) {
  if (kind == ButtonKind::Secondary) return palette::strong_text.get();
  return ColorPair{rgb(255, 255, 255), rgb(14, 18, 25)}.get();
}

// A lower bound handed to icon_button_width, which also gets the caption and whether there is a
// glyph.
float button_min_width(ButtonKind kind) { return kind == ButtonKind::Secondary ? 100.0f : 120.0f; }

std::vector<BarButton> form_buttons(bool may_start, bool encrypt, EncryptionMethod method) {
  // The method counts only while encryption is on: with `encrypt` false and Kalyna still selected,
  // Create keeps the archive glyph and the Primary look.
  const bool kalyna = encrypt && method == EncryptionMethod::Kalyna;
  return {{localized("Створити", "Create"), encrypt ? lock_glyph : archive_glyph,
           kalyna ? ButtonKind::Danger : ButtonKind::Primary, may_start, BarAction::Create},
          {cancel_caption(), nullptr, ButtonKind::Secondary, true, BarAction::Close}};
}

std::vector<BarButton> password_buttons(const PasswordScreen& screen, std::uint64_t archives) {
  // password_bar tests the same condition again before it sends, so the two must change together.
  // An opening question has no confirmation to compare; otherwise both entries must match and be
  // non-empty.
  const bool may_send =
      !screen.password.empty() && (screen.opening || screen.password.view() == screen.confirmation.view());
  BarButton confirm = screen.opening
                          ? BarButton{localized("Розпакувати", "Extract"), unlock_glyph, ButtonKind::Accent, may_send,
                                      BarAction::Confirm}
                          : BarButton{localized("Зашифрувати", "Encrypt"), lock_glyph, ButtonKind::Accent, may_send,
                                      BarAction::Confirm};
  // Only the caption changes, the action is Refuse either way. Opening with 3 archives shows Skip,
  // opening with 1 shows Cancel, and encrypting shows Cancel whatever the count.
  const char* refuse = screen.opening && archives >= 2 ? localized("Пропустити", "Skip") : cancel_caption();
  return {confirm, {refuse, nullptr, ButtonKind::Secondary, true, BarAction::Refuse}};
}

std::vector<BarButton> progress_buttons(bool cancelling) {
  // Once cancelling, the single button is disabled and carries None, so the request is not offered
  // a second time.
  if (cancelling) return {{localized("Скасування…", "Cancelling…"), nullptr, ButtonKind::Waiting, false, BarAction::None}};
  return {{cancel_caption(), cancel_glyph, ButtonKind::Secondary, true, BarAction::CancelJob}};
}

std::vector<BarButton> summary_buttons(bool anything_produced) {
  std::vector<BarButton> buttons{{close_caption(), nullptr, ButtonKind::Accent, true, BarAction::Close}};
  // summary_bar takes the first output path when this button is clicked, so it may be offered only
  // when there is at least one output.
  if (anything_produced)
    buttons.push_back(
        {localized("Показати в папці", "Show in folder"), folder_glyph, ButtonKind::Secondary, true, BarAction::ShowInFolder});
  return buttons;
}

// The order of the tests is the rule: a finished uninstall hides everything but Close, an MSI
// installation comes before the confirmation question, and that question comes before the ordinary
// installed pair. With both msi_product_code and confirm_uninstall set, the list is therefore
// Close and UninstallMsi.
std::vector<BarButton> home_buttons(const InstallState& install, const HomeScreen& home) {
  const BarButton close{close_caption(), nullptr, ButtonKind::Primary, true, BarAction::Close};
  if (home.uninstalled) return {close};
  if (install.msi_product_code)
    return {close, {uninstall_caption(), delete_glyph, ButtonKind::Secondary, true, BarAction::UninstallMsi}};
  if (home.confirm_uninstall)
    return {{uninstall_caption(), delete_glyph, ButtonKind::Danger, true, BarAction::Uninstall},
            {cancel_caption(), nullptr, ButtonKind::Secondary, true, BarAction::Close}};
  if (install.installed)
    return {{localized("Перевстановити", "Reinstall"), download_glyph, ButtonKind::Primary, true, BarAction::Install},
            {uninstall_caption(), delete_glyph, ButtonKind::Secondary, true, BarAction::AskUninstall}};
  return {{localized("Встановити", "Install"), download_glyph, ButtonKind::Primary, true, BarAction::Install}};
}

}  // namespace brosk
