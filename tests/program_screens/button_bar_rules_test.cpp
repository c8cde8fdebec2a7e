/*
 * Checks the rules that decide which buttons a screen's bar holds, in what order and how they
 * look. The list-making rules take plain screen state and return BarButton values, so caption,
 * kind, glyph, action and enabled are read without drawing a window. Order is part of the result,
 * as the tests compare whole lists and index into them. Captions are expected in English except
 * while a LanguageScope is alive.
 */
#include <gtest/gtest.h>

#include "bin/brosk/app/button_bar_rules.hpp"
#include "bin/brosk/look/palette.hpp"
#include "language_scope.hpp"

namespace brosk {
namespace {

// A caption is a C string, so copying it into std::string makes the later EXPECT_EQ compare the
// letters and not the pointers.
std::vector<std::string> captions(const std::vector<BarButton>& buttons) {
  std::vector<std::string> out;
  for (const BarButton& b : buttons) out.push_back(b.caption);
  return out;
}

TEST(FormButtons, CreateByEncryptionAndCancel) {
  // Encryption is off here, so passing Kalyna must not matter: the button stays Primary.
  auto plain = form_buttons(true, false, EncryptionMethod::Kalyna);
  EXPECT_EQ(captions(plain), (std::vector<std::string>{"Create", "Cancel"}));
  EXPECT_EQ(plain[0].kind, ButtonKind::Primary);
  EXPECT_STREQ(plain[0].glyph, "\uF012");
  EXPECT_TRUE(plain[0].enabled);
  EXPECT_EQ(plain[1].kind, ButtonKind::Secondary);
  auto kalyna = form_buttons(false, true, EncryptionMethod::Kalyna);
  EXPECT_EQ(kalyna[0].kind, ButtonKind::Danger);
  EXPECT_STREQ(kalyna[0].glyph, "\uE72E");
  EXPECT_FALSE(kalyna[0].enabled);
  EXPECT_TRUE(kalyna[1].enabled);  // Cancel always
  // Danger needs both encryption and Kalyna; encryption with ZipAes keeps the Primary look.
  EXPECT_EQ(form_buttons(true, true, EncryptionMethod::ZipAes)[0].kind, ButtonKind::Primary);
}

TEST(PasswordButtons, ConfirmRuleAndSkipForSeveralArchives) {
  PasswordScreen opening;
  opening.opening = true;
  auto buttons = password_buttons(opening, 1);
  EXPECT_EQ(captions(buttons), (std::vector<std::string>{"Extract", "Cancel"}));
  EXPECT_FALSE(buttons[0].enabled);  // nothing typed
  EXPECT_EQ(buttons[0].kind, ButtonKind::Accent);
  // One typed byte is enough when opening, although the confirmation is still empty.
  opening.password.assign("x");
  EXPECT_TRUE(password_buttons(opening, 1)[0].enabled);
  EXPECT_EQ(captions(password_buttons(opening, 3)), (std::vector<std::string>{"Extract", "Skip"}));

  PasswordScreen fresh;
  fresh.opening = false;
  fresh.password.assign("secret");
  fresh.confirmation.assign("secreT");
  buttons = password_buttons(fresh, 3);
  EXPECT_EQ(captions(buttons), (std::vector<std::string>{"Encrypt", "Cancel"}));  // Skip only when opening
  EXPECT_FALSE(buttons[0].enabled);  // one byte differs
  fresh.confirmation.assign("secret");
  EXPECT_TRUE(password_buttons(fresh, 3)[0].enabled);
}

TEST(ProgressAndSummaryButtons, CancellingAndShowInFolder) {
  EXPECT_EQ(progress_buttons(false)[0].action, BarAction::CancelJob);
  const auto waiting = progress_buttons(true);
  // ASSERT rather than EXPECT, because the lines below index waiting[0] and an empty list would be
  // read out of bounds.
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_STREQ(waiting[0].caption, "Cancelling…");
  EXPECT_FALSE(waiting[0].enabled);
  EXPECT_EQ(waiting[0].kind, ButtonKind::Waiting);
  EXPECT_EQ(captions(summary_buttons(false)), (std::vector<std::string>{"Close"}));
  EXPECT_EQ(captions(summary_buttons(true)), (std::vector<std::string>{"Close", "Show in folder"}));
  // From here to the end of the test the same calls must give Ukrainian captions, so the language
  // is looked up when the list is built.
  test::LanguageScope uk(UiLanguage::Uk);
  EXPECT_EQ(captions(summary_buttons(true)), (std::vector<std::string>{"Закрити", "Показати в папці"}));
  EXPECT_EQ(captions(progress_buttons(true)), (std::vector<std::string>{"Скасування…"}));
}

TEST(HomeButtons, FirstRowThatApplies) {
  struct Case {
    InstallState install;
    bool confirm, uninstalled;
    std::vector<std::string> captions;
    std::vector<BarAction> actions;
  };
  const InstallState none{};
  const InstallState user{true, "1.9.0", std::nullopt, false};
  const InstallState msi{true, "1.9.0", "{PRODUCT}", true};
  // The rows fix the precedence. A finished uninstall beats a pending confirmation, so {user,
  // true, true} leaves just Close. An MSI copy gets its own action, UninstallMsi, and has Close
  // first. Confirmation is honoured even when nothing is installed, as the last row shows.
  const Case cases[] = {
      {none, false, false, {"Install"}, {BarAction::Install}},
      {user, false, false, {"Reinstall", "Uninstall"}, {BarAction::Install, BarAction::AskUninstall}},
      {user, true, false, {"Uninstall", "Cancel"}, {BarAction::Uninstall, BarAction::Close}},
      {msi, true, false, {"Close", "Uninstall"}, {BarAction::Close, BarAction::UninstallMsi}},
      {user, true, true, {"Close"}, {BarAction::Close}},
      {none, true, false, {"Uninstall", "Cancel"}, {BarAction::Uninstall, BarAction::Close}},
  };
  for (const Case& c : cases) {
    HomeScreen home;
    home.confirm_uninstall = c.confirm;
    home.uninstalled = c.uninstalled;
    const auto buttons = home_buttons(c.install, home);
    EXPECT_EQ(captions(buttons), c.captions);
    std::vector<BarAction> actions;
    for (const BarButton& b : buttons) actions.push_back(b.action);
    EXPECT_EQ(actions, c.actions);
  }
  HomeScreen home;
  home.confirm_uninstall = true;
  EXPECT_EQ(home_buttons(user, home)[0].kind, ButtonKind::Danger);
}

TEST(ButtonLook, FillsCaptionsAndWidths) {
  // A colour passed in by the caller: Accent must return it unchanged, while Primary must ignore
  // it and take the palette's blue.
  const Rgba accent = rgb(1, 2, 3);
  EXPECT_EQ(button_fill(ButtonKind::Accent, accent), accent);
  EXPECT_EQ(button_fill(ButtonKind::Primary, accent), palette::accent_blue.get());
  EXPECT_EQ(button_caption(ButtonKind::Secondary), palette::strong_text.get());
  EXPECT_EQ(button_min_width(ButtonKind::Secondary), 100.0f);
  EXPECT_EQ(button_min_width(ButtonKind::Danger), 120.0f);
}

}  // namespace
}  // namespace brosk
