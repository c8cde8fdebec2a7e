/*
 * Checks the password rules: when Enter submits, whether a password may be sent, and which notice,
 * heading or hint is shown. The rules are free functions that take all their state as arguments,
 * so each table row is independent of the others. Most of them turn on whether an archive is being
 * opened or a new password chosen. Opening ignores the confirmation; choosing compares it with the
 * password.
 */
#include <gtest/gtest.h>

#include "bin/brosk/app/password_rules.hpp"
#include "language_scope.hpp"

namespace brosk {
namespace {

TEST(PasswordSubmit, EnterThatTookTheFocusDecides) {
  struct Case {
    bool opening;
    PasswordFrameInput input;
    bool confirmation_empty;
    bool submit, focus_confirmation;
  };
  // The three input flags are Enter pressed, password field left and confirmation field left.
  // Submitting needs Enter together with a field losing focus in the same frame, so the row with
  // Enter alone does nothing. An empty confirmation redirects the focus only when Enter came from
  // the password field.
  const Case cases[] = {
      // Opening: Enter that left the field submits; leaving without Enter (a click away) does not.
      {true, {true, true, false}, true, true, false},
      {true, {false, true, false}, true, false, false},
      {true, {true, false, false}, true, false, false},
      // New password, Enter in the password field: on to an empty confirmation, else submit.
      {false, {true, true, false}, true, false, true},
      {false, {true, true, false}, false, true, false},
      {false, {false, true, false}, false, false, false},
      // Enter in the confirmation field.
      {false, {true, false, true}, false, true, false},
      {false, {true, false, true}, true, true, false},
      {false, {false, false, true}, false, false, false},
      {false, {true, false, false}, false, false, false},
  };
  for (const Case& c : cases) {
    const PasswordSubmit got = password_submit(c.opening, c.input, c.confirmation_empty);
    EXPECT_EQ(got.submit, c.submit) << c.opening << c.input.enter_pressed << c.input.password_lost_focus
                                    << c.input.confirmation_lost_focus << c.confirmation_empty;
    EXPECT_EQ(got.focus_confirmation, c.focus_confirmation);
  }
}

// Two empty passwords are equal but still refused, in both modes. In the last case the words look
// the same but take 5 and 6 bytes in UTF-8, so they do not match.
TEST(PasswordMaySend, NotEmptyAndForANewPasswordEqualByteForByte) {
  EXPECT_FALSE(password_may_send(true, "", ""));
  EXPECT_TRUE(password_may_send(true, "x", "anything"));
  EXPECT_FALSE(password_may_send(false, "", ""));
  EXPECT_TRUE(password_may_send(false, "secret", "secret"));
  EXPECT_FALSE(password_may_send(false, "secret", "secret "));  // a trailing blank differs
  EXPECT_FALSE(password_may_send(false, "secret", "secreT"));
  // No normalisation: é as one code point and as e with a combining accent differ.
  EXPECT_FALSE(password_may_send(false, "caf\xC3\xA9", "cafe\xCC\x81"));
}

TEST(PasswordNotice, FirstThatApplies) {
  struct Case {
    bool wrong, opening;
    const char *password, *confirmation;
    bool caps;
    PasswordNotice notice;
  };
  // The rows fix the order: wrong password, then mismatch, then Caps Lock, then the hint, which
  // opening replaces with None. An empty confirmation is not yet a mismatch, so "x" with nothing
  // confirmed still gets the hint.
  const Case cases[] = {
      {true, true, "", "", true, PasswordNotice::WrongPassword},  // over Caps Lock
      {false, true, "x", "", true, PasswordNotice::CapsLock},
      {false, true, "x", "", false, PasswordNotice::None},
      {false, false, "x", "", false, PasswordNotice::Hint},
      {false, false, "x", "", true, PasswordNotice::CapsLock},
      {false, false, "x", "x", false, PasswordNotice::Hint},
      {false, false, "x", "y", true, PasswordNotice::Mismatch},
      {true, false, "x", "y", false, PasswordNotice::WrongPassword},
  };
  for (const Case& c : cases)
    EXPECT_EQ(password_notice(c.wrong, c.opening, c.password, c.confirmation, c.caps), c.notice)
        << c.password << "/" << c.confirmation;
}

TEST(PasswordHeading, ByModeAndName) {
  EXPECT_EQ(password_heading(true, std::string("x.7z")), "Archive “x.7z” is password-protected.");
  EXPECT_EQ(password_heading(true, std::nullopt), "The archive is password-protected.");
  // A name passed while choosing a new password has no effect on the heading.
  EXPECT_EQ(password_heading(false, std::string("ignored")), "Choose a password to encrypt the archive with.");
  test::LanguageScope uk(UiLanguage::Uk);
  EXPECT_EQ(password_heading(true, std::string("x.7z")), "Архів «x.7z» захищено паролем.");
  EXPECT_EQ(password_heading(false, std::nullopt), "Придумайте пароль — ним буде зашифровано архів.");
}

TEST(FormPasswordLine, MismatchThenCapsLockThenTheMethodsHint) {
  // The first argument picks the hint, true for ZipAes and false for Kalyna. Hints come last, so
  // Caps Lock hides them and a mismatch hides both.
  EXPECT_EQ(form_password_line(true, "a", "", false), FormPasswordLine::HintZipAes);
  EXPECT_EQ(form_password_line(false, "a", "a", false), FormPasswordLine::HintKalyna);
  EXPECT_EQ(form_password_line(false, "a", "", true), FormPasswordLine::CapsLock);
  EXPECT_EQ(form_password_line(false, "a", "b", true), FormPasswordLine::Mismatch);
}

}  // namespace
}  // namespace brosk
