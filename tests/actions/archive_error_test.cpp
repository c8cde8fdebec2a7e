/*
 * Checks the texts shown for action and archive errors, the conversions from I/O and archive
 * errors into those types, and the labels of archive kinds. The display functions take no language
 * argument, so a test sets the current language before it calls them, and the fixture sets it back
 * afterwards. One table of cases serves both the comparison with written-out Ukrainian and English
 * texts and the check that an archive error reads the same wrapped or bare. The conversion tests
 * compare kinds and payloads, which do not depend on the language, and so do without the fixture.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "actions/action_error.hpp"
#include "locales/language.hpp"
#include "locales/localized.hpp"
#include "platform/os_error.hpp"
#include "progress/cancelled.hpp"

namespace brosk {
namespace {

// Restores the interface language the test program started with.
class InLanguage : public testing::Test {
 protected:
  // GoogleTest runs this even when a fatal assertion ends the test body early, so a failing test
  // does not pass its language on to the next one.
  void TearDown() override { set_current_language(saved_); }
  // Read while the fixture object is constructed, which happens anew for every test and before its
  // body can change the language.
  UiLanguage saved_ = interface_language();
};

// One error with its expected text in both languages; the name only identifies the case in failure
// output.
struct DisplayCase {
  const char* name;
  ActionError error;
  const char* uk;
  const char* en;
};

// The detail text belongs to the error and is the same in both columns; only the label in front of
// it changes. An I/O error inside a ZIP error gets the ZIP label alone, without a second I/O
// label. A wrong password reads differently as an action error and as an archive error, so the two
// cases are not interchangeable.
std::vector<DisplayCase> display_cases() {
  const IoError made(IoErrorKind::InvalidData, "bad header");
  return {
      {"Action PasswordRequired", ActionError::password_required(), "потрібен пароль", "password required"},
      {"Action WrongPassword", ActionError::wrong_password(), "неправильний пароль або пошкоджений файл",
       "wrong password or damaged file"},
      {"Action Cancelled", ActionError::cancelled(), "скасовано", "cancelled"},
      {"Action Io", ActionError::io(made), "помилка вводу-виводу: bad header", "I/O error: bad header"},
      {"Action Message", ActionError::message("готовий текст"), "готовий текст", "готовий текст"},
      {"Archive Io", ActionError::archive(ArchiveError::io(made)), "помилка вводу-виводу: bad header",
       "I/O error: bad header"},
      {"Archive Zip", ActionError::archive(ArchiveError::zip(ZipError::invalid_archive("no end record"))),
       "помилка ZIP: invalid Zip archive: no end record", "ZIP error: invalid Zip archive: no end record"},
      {"Archive Zip Io", ActionError::archive(ArchiveError::zip(ZipError::io(made))), "помилка ZIP: bad header",
       "ZIP error: bad header"},
      {"Archive PasswordRequired", ActionError::archive(ArchiveError::password_required()),
       "архів захищено паролем", "the archive is password-protected"},
      {"Archive WrongPassword", ActionError::archive(ArchiveError::wrong_password()), "неправильний пароль",
       "wrong password"},
      {"Archive Cancelled", ActionError::archive(ArchiveError::cancelled()), "скасовано", "cancelled"},
      {"Archive Message", ActionError::archive(ArchiveError::message("7z: Data Error")), "7z: Data Error",
       "7z: Data Error"},
      {"Klna AuthFailed", ActionError::klna(KlnaError::auth_failed()),
       "помилка аутентифікації: неправильний пароль або пошкоджений файл",
       "authentication failed: wrong password or damaged file"},
      {"Klna Io", ActionError::klna(KlnaError::io(made)), "помилка вводу-виводу: bad header",
       "I/O error: bad header"},
      {"Klna Kdf", ActionError::klna(KlnaError::kdf("memory cost too high")), "помилка KDF: memory cost too high",
       "KDF error: memory cost too high"},
      {"Klna Damaged", ActionError::klna(KlnaError::damaged("файл обрізано")), "пошкоджений файл .klna: файл обрізано",
       "damaged .klna file: файл обрізано"},
      {"Klna Rng", ActionError::klna(KlnaError::rng("no entropy")), "помилка ГВЧ: no entropy", "RNG error: no entropy"},
  };
}

// The table is built once, before the first language switch, so both texts come from the same
// error objects. An error that fixed its wording at creation would fail here.
TEST_F(InLanguage, EveryErrorDisplaysInUkrainianAndEnglish) {
  for (const DisplayCase& c : display_cases()) {
    SCOPED_TRACE(c.name);
    set_current_language(UiLanguage::Uk);
    EXPECT_EQ(display_action_error(c.error), c.uk);
    set_current_language(UiLanguage::En);
    EXPECT_EQ(display_action_error(c.error), c.en);
  }
}

TEST_F(InLanguage, ArchiveErrorsDisplayTheSameInsideAndOutsideAnActionError) {
  for (UiLanguage language : {UiLanguage::Uk, UiLanguage::En}) {
    set_current_language(language);
    for (const DisplayCase& c : display_cases()) {
      // Null for cases that hold no archive error, which are skipped.
      if (const ArchiveError* archive = c.error.archive_error()) {
        EXPECT_EQ(display_archive_error(*archive), display_action_error(c.error)) << c.name;
      }
    }
  }
}

TEST_F(InLanguage, AnOsErrorShowsTheSystemTextAfterTheLabel) {
  set_current_language(UiLanguage::En);
  // The expected text is the C library's message for ENOENT, whose number is 2, so it depends on
  // the platform.
  const ArchiveError mapped = map_io_error(os_error(ENOENT));
  ASSERT_EQ(mapped.kind(), ArchiveError::Kind::Io);
  EXPECT_EQ(display_archive_error(mapped), "I/O error: No such file or directory (os error 2)");
}

TEST_F(InLanguage, TableLanguagesTranslateTheLabelAndKeepTheDetail) {
  set_current_language(UiLanguage::De);
  // The expected label comes from the translation table, with English as the fallback, so the test
  // holds for whatever wording the table has and checks how label and detail are joined.
  const std::string label = translate(UiLanguage::De, "I/O error").value_or("I/O error");
  EXPECT_EQ(display_action_error(ActionError::io(IoError(IoErrorKind::Other, "detail text"))),
            label + ": detail text");
  const std::string cancelled = translate(UiLanguage::De, "cancelled").value_or("cancelled");
  EXPECT_EQ(display_action_error(ActionError::cancelled()), cancelled);
}

// The German texts written out, so that a table that lost its rows (or an empty one) fails here.
TEST_F(InLanguage, AGermanInterfaceShowsTheGermanTexts) {
  set_current_language(UiLanguage::De);
  EXPECT_EQ(display_action_error(ActionError::wrong_password()), "falsches Passwort oder beschädigte Datei");
  EXPECT_EQ(display_action_error(ActionError::password_required()), "Passwort erforderlich");
  EXPECT_EQ(display_action_error(ActionError::cancelled()), "abgebrochen");
  EXPECT_EQ(display_action_error(ActionError::io(IoError(IoErrorKind::Other, "disk"))), "E/A-Fehler: disk");
}

// Such an error already carries its finished text, so it gets no label and no translation: the
// Ukrainian message stays Ukrainian under an English interface.
TEST_F(InLanguage, AMessageIsShownUnchangedInEveryLanguage) {
  for (UiLanguage language : all_languages) {
    set_current_language(language);
    EXPECT_EQ(display_archive_error(ArchiveError::message("LZH: обрізано")), "LZH: обрізано");
    EXPECT_EQ(display_action_error(ActionError::message("any text")), "any text");
  }
}

TEST(ErrorConversions, CancellationIsRecognisedByItsPayloadNotItsText) {
  EXPECT_EQ(map_io_error(cancelled_io_error()).kind(), ArchiveError::Kind::Cancelled);
  EXPECT_EQ(action_error_from_io(cancelled_io_error()).kind(), ActionError::Kind::Cancelled);

  // The same words without the payload are an ordinary error.
  const IoError lookalike(IoErrorKind::Other, "cancelled by the user");
  EXPECT_EQ(map_io_error(lookalike).kind(), ArchiveError::Kind::Io);
  EXPECT_EQ(action_error_from_io(lookalike).kind(), ActionError::Kind::Io);

  // An ordinary system error must keep its kind and number through both conversions, so that
  // callers can still tell a denied permission from other failures.
  const ArchiveError io = map_io_error(os_error(EACCES));
  // Stops the test before the pointer is dereferenced in the lines below.
  ASSERT_NE(io.io_error(), nullptr);
  EXPECT_EQ(io.io_error()->kind(), IoErrorKind::PermissionDenied);
  EXPECT_EQ(io.io_error()->os_code(), EACCES);
  const ActionError action_io = action_error_from_io(os_error(EACCES));
  ASSERT_NE(action_io.io_error(), nullptr);
  EXPECT_EQ(action_io.io_error()->os_code(), EACCES);
}

// Three archive errors become the action's own kinds, so a caller can react to them without
// unwrapping anything; the others are wrapped whole. A ZIP error for an invalid password is among
// the wrapped ones: only the archive error's own kind decides, not what is nested in it.
TEST(ErrorConversions, FromArchiveKeepsThePasswordAndCancelMeanings) {
  struct Case {
    ArchiveError from;
    ActionError::Kind to;
  };
  const Case cases[] = {
      {ArchiveError::password_required(), ActionError::Kind::PasswordRequired},
      {ArchiveError::wrong_password(), ActionError::Kind::WrongPassword},
      {ArchiveError::cancelled(), ActionError::Kind::Cancelled},
      {ArchiveError::io(IoError(IoErrorKind::Other, "x")), ActionError::Kind::Archive},
      {ArchiveError::zip(ZipError::invalid_password()), ActionError::Kind::Archive},
      {ArchiveError::message("m"), ActionError::Kind::Archive},
  };
  for (const Case& c : cases) {
    const ActionError action = action_error_from_archive(c.from);
    EXPECT_EQ(action.kind(), c.to) << display_archive_error(c.from);
    if (c.to == ActionError::Kind::Archive) {
      ASSERT_NE(action.archive_error(), nullptr);
      EXPECT_EQ(action.archive_error()->kind(), c.from.kind());
    }
  }
  // The loop compared kinds only; this shows that the text survives as well. The pointer is not
  // tested again because the loop's fatal assertion has already covered a message error.
  const ActionError message = action_error_from_archive(ArchiveError::message("held text"));
  EXPECT_EQ(message.archive_error()->text(), "held text");
}

TEST_F(InLanguage, ArchiveKindLabels) {
  struct Case {
    ArchiveKind kind;
    StreamKind stream;
    const char* uk;
    const char* en;
  };
  // The stream kind changes the label for TAR, where both Gzip and Zstd give the compressed form.
  // Zip and Unknown have no label of their own here and are expected to give "7z".
  const Case cases[] = {
      {ArchiveKind::SevenZip, StreamKind::None, "7z", "7z"},
      {ArchiveKind::Rar, StreamKind::None, "RAR", "RAR"},
      {ArchiveKind::Tar, StreamKind::None, "TAR", "TAR"},
      {ArchiveKind::Tar, StreamKind::Gzip, "TAR (стиснений)", "TAR (compressed)"},
      {ArchiveKind::Tar, StreamKind::Zstd, "TAR (стиснений)", "TAR (compressed)"},
      {ArchiveKind::Compressed, StreamKind::Xz, "стиснений файл", "compressed file"},
      {ArchiveKind::Cab, StreamKind::None, "CAB", "CAB"},
      {ArchiveKind::Lzh, StreamKind::None, "LZH", "LZH"},
      {ArchiveKind::Iso, StreamKind::None, "ISO", "ISO"},
      {ArchiveKind::Arj, StreamKind::None, "ARJ", "ARJ"},
      {ArchiveKind::Zip, StreamKind::None, "7z", "7z"},
      {ArchiveKind::Unknown, StreamKind::None, "7z", "7z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.en);
    set_current_language(UiLanguage::Uk);
    EXPECT_STREQ(archive_kind_label(c.kind, c.stream), c.uk);
    set_current_language(UiLanguage::En);
    EXPECT_STREQ(archive_kind_label(c.kind, c.stream), c.en);
  }
  // The plain TAR label must stay the same in every language, unlike the compressed one checked
  // after it.
  for (UiLanguage language : all_languages) {
    set_current_language(language);
    EXPECT_STREQ(archive_kind_label(ArchiveKind::Tar, StreamKind::None), "TAR");
  }
  set_current_language(UiLanguage::De);
  EXPECT_STREQ(archive_kind_label(ArchiveKind::Tar, StreamKind::Gzip),
               translate(UiLanguage::De, "TAR (compressed)").value_or("TAR (compressed)"));
}

}  // namespace
}  // namespace brosk
