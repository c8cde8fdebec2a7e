/*
 * Pins how package errors are made and shown. Failure codes and finished deployments are turned
 * into PackageError values, and those into text for the user. The cases are tables, each traced by
 * its code or text so that a failing row can be told from the others.
 */
#include "integration/package_error.hpp"

#include <gtest/gtest.h>

#include "locales/language.hpp"

namespace brosk {
namespace {

TEST(PackageError, FailureCodesBecomeTheirVariants) {
  struct Case {
    std::uint32_t code;
    std::string description;
    PackageError expected;
  };
  // Two codes have variants of their own, and the description does not matter for them. Others
  // become a message: the description without trailing white space, then the code as eight hex
  // digits, so 0x2A reads 0x0000002A. With an empty description, 0x80070005 still gets a text,
  // while 0x8000FFFF keeps just the blank and the code.
  const Case cases[] = {
      {0x800704C7, "whatever", PackageError::user_cancelled()},
      {0x800B0109, "", PackageError::certificate_not_trusted()},
      {0x80070005, "", PackageError::message("Access is denied. (0x80070005)")},
      {0x80070005, "Own text.\r\n  ", PackageError::message("Own text. (0x80070005)")},
      {0x8000FFFF, "", PackageError::message(" (0x8000FFFF)")},
      {0x0000002A, "low", PackageError::message("low (0x0000002A)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(package_error_from_hresult(c.code, c.description), c.expected);
  }
}

TEST(PackageError, AFinishedDeploymentIsJudgedByItsExtendedCode) {
  struct Case {
    std::int32_t code;
    std::string text;
    std::optional<PackageError> expected;  // nullopt: success
  };
  // The code is signed: 1 counts as success despite its text, while values with the top bit set
  // are negative and count as failures. Only the first line of the text is used, trimmed, so a
  // text that starts with a newline leaves the message empty before the code. The casts are needed
  // because braces do not allow the narrowing from an unsigned constant.
  const Case cases[] = {
      {0, "", std::nullopt},
      {1, "a warning", std::nullopt},
      {static_cast<std::int32_t>(0x800B0109), "not trusted", PackageError::certificate_not_trusted()},
      {static_cast<std::int32_t>(0x80073CF3), "  Package failed updates.\r\nSecond line", PackageError::message("Package failed updates. (0x80073CF3)")},
      {static_cast<std::int32_t>(0x80073CF3), "One line only", PackageError::message("One line only (0x80073CF3)")},
      {static_cast<std::int32_t>(0x80073CF3), "\nSecond line only", PackageError::message(" (0x80073CF3)")},
      {static_cast<std::int32_t>(0x80073CF3), "", PackageError::message(" (0x80073CF3)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = check_deployment_result({c.code, c.text});
    if (c.expected)
      EXPECT_EQ(result, std::unexpected(*c.expected));
    else
      EXPECT_TRUE(result);
  }
}

TEST(PackageError, TheUserSeesEachVariantInTheInterfaceLanguage) {
  struct Case {
    UiLanguage language;
    PackageError error;
    std::string text;
  };
  // Named variants are translated, while a message already holds its text and comes out the same,
  // here under German.
  const Case cases[] = {
      {UiLanguage::En, PackageError::file_not_found("BROSK.msix"), "not found: BROSK.msix"},
      {UiLanguage::Uk, PackageError::file_not_found("BROSK.msix"), "не знайдено BROSK.msix"},
      {UiLanguage::En, PackageError::user_cancelled(), "cancelled"},
      {UiLanguage::Uk, PackageError::user_cancelled(), "скасовано"},
      {UiLanguage::En, PackageError::certificate_not_trusted(), "the package signing certificate is not trusted on this computer"},
      {UiLanguage::Uk, PackageError::certificate_not_trusted(), "сертифікат підпису пакета не довірений на цьому комп'ютері"},
      {UiLanguage::De, PackageError::message("Own text (0x80073CF3)"), "Own text (0x80073CF3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The language is process-wide and must be set before the text is made.
    set_current_language(c.language);
    EXPECT_EQ(package_error_text(c.error), c.text);
  }
  // These tests have no fixture to put the language back, so this one undoes its own change.
  clear_language_cache();
}

}  // namespace
}  // namespace brosk
