/*
 * Checks how the archive form turns what the user typed into a volume size, a decision whether the
 * job may start, and the texts shown. parse_volume_size gives either an error message or an
 * optional size, where an empty optional means a single file. form_may_start is tested on name,
 * size and passwords together, so a bad value in one of them must block the start. Messages follow
 * the interface language at the moment of the call.
 */
#include <gtest/gtest.h>

#include <limits>

#include "actions/archive_names.hpp"
#include "bin/brosk/app/form_rules.hpp"
#include "language_scope.hpp"

namespace brosk {
namespace {

// Builds a form whose volume choice is Custom; the 0 beside the kind is an index that matters for
// presets. Everything else keeps the form's defaults.
FormScreen custom(const char* typed, bool gb) {
  FormScreen form;
  form.volume = {VolumeChoice::Kind::Custom, 0};
  form.custom_size = typed;
  form.size_in_gb = gb;
  return form;
}

constexpr const char* not_a_number = "Enter the volume size as a number";
constexpr const char* too_small = "The smallest volume size is 1 MB";

TEST(ParseVolumeSize, CustomSizes) {
  struct Case {
    const char* typed;
    bool gb;
    std::uint64_t bytes;   // when accepted
    const char* message;   // when refused
  };
  // A comma counts as a decimal point and the unit is a power of 1024: " 1,5 " in GB is 1.5 ×
  // 1073741824 = 1610612736, and 0,0009765625 GB is 1/1024 GB, exactly the 1 MB minimum. A value
  // too big for 64 bits, such as 1e30 GB, is clamped to the largest one. The string with the
  // no-break space is written in two pieces because a hex escape would otherwise swallow the digit
  // 3 that follows it.
  const Case cases[] = {
      {" 1,5 ", true, 1610612736, nullptr},
      {"1.5", false, 1572864, nullptr},
      {"1", false, 1048576, nullptr},  // exactly 1 MB is accepted
      {"0.99", false, 0, too_small},
      {"0,0009765625", true, 1048576, nullptr},
      {"", false, 0, not_a_number},
      {"abc", false, 0, not_a_number},
      {"1 000", false, 0, not_a_number},
      {"1,000.5", false, 0, not_a_number},  // becomes 1.000.5
      {"1,000", false, 1048576, nullptr},   // becomes 1.000
      {"-5", false, 0, too_small},
      {"inf", false, 0, too_small},
      {"NaN", true, 0, too_small},
      {"-Infinity", false, 0, too_small},
      {"1e30", true, std::numeric_limits<std::uint64_t>::max(), nullptr},
      {"1e400", false, 0, too_small},
      {"1e-400", false, 0, too_small},
      {".5", true, 536870912, nullptr},
      {"5.", false, 5242880, nullptr},
      {"+2", false, 2097152, nullptr},
      {"2E1", false, 20971520, nullptr},
      {".", false, 0, not_a_number},
      {"1e", false, 0, not_a_number},
      {"e5", false, 0, not_a_number},
      {"0x10", false, 0, not_a_number},
      {"\xC2\xA0" "3\xE2\x80\x83", false, 3145728, nullptr},  // no-break space and em space trimmed
      {"\xD9\xA3", false, 0, not_a_number},                     // an Arabic-Indic digit is no digit here
  };
  for (const Case& c : cases) {
    const auto got = parse_volume_size(custom(c.typed, c.gb));
    // A null message marks a row that must be accepted. The ASSERT lines guard error() and the
    // dereference below them, as each is valid for one outcome only; they also end the test at the
    // first row with the wrong outcome.
    if (c.message != nullptr) {
      ASSERT_FALSE(got) << c.typed;
      EXPECT_EQ(got.error(), c.message) << c.typed;
    } else {
      ASSERT_TRUE(got) << c.typed << ": " << got.error();
      EXPECT_EQ(*got, c.bytes) << c.typed;
    }
  }
}

TEST(ParseVolumeSize, SingleFileAndPresets) {
  FormScreen form;
  ASSERT_TRUE(parse_volume_size(form));
  // Success without a value: the outer result is good and the inner optional is empty, which
  // stands for one undivided file.
  EXPECT_FALSE(parse_volume_size(form)->has_value());
  // In units of 1048576 bytes these are 100, 700, 4092, 4480 and 23040. The third, captioned as 4
  // GB for FAT32, stays 4 MB below 4 GB because FAT32 cannot hold a file of 4294967296 bytes.
  const std::uint64_t presets[] = {104857600, 734003200, 4290772992, 4697620480, 24159191040};
  for (std::uint64_t i = 0; i < 5; ++i) {
    form.volume = {VolumeChoice::Kind::Preset, i};
    EXPECT_EQ(parse_volume_size(form).value(), presets[i]);
  }
  // A preset ignores whatever custom size stays typed.
  form.custom_size = "abc";
  // The form still holds the last preset from the loop, so the unreadable custom text must not be
  // parsed.
  EXPECT_TRUE(parse_volume_size(form));
}

TEST(ParseVolumeSize, MessagesInTheInterfaceLanguage) {
  test::LanguageScope uk(UiLanguage::Uk);
  EXPECT_EQ(parse_volume_size(custom("x", false)).error(), "Вкажіть розмір тому числом");
  EXPECT_EQ(parse_volume_size(custom("0", false)).error(), "Найменший розмір тому — 1 МБ");
}

TEST(FormMayStart, NameSizeAndPasswords) {
  struct Case {
    const char* name;
    const char* size;  // nullptr: a single file
    bool encrypt;
    const char *password, *confirmation;
    bool may;
  };
  // Each refused row breaks one condition and leaves the others good: a blank, dots-only or
  // forbidden name, a size of half a megabyte, or passwords that are empty or unequal. In the "a"
  // and "a " row the trailing blank counts as a difference.
  const Case cases[] = {
      {"report", nullptr, false, "", "", true},
      {"   ", nullptr, false, "", "", false},
      {"...", nullptr, false, "", "", false},
      {"a:b", nullptr, false, "", "", false},
      {"report", "0.5", false, "", "", false},
      {"report", "2", false, "", "", true},
      {"report", nullptr, true, "", "", false},
      {"report", nullptr, true, "a", "", false},
      {"report", nullptr, true, "a", "b", false},
      {"report", nullptr, true, "a", "a", true},
      {"report", nullptr, true, "a", "a ", false},
      // Encryption off: whatever the password fields hold does not matter.
      {"report", nullptr, false, "a", "b", true},
  };
  for (const Case& c : cases) {
    // A null size must not reach custom(), which would assign it to a string, so such rows start
    // from the default form.
    FormScreen form = c.size ? custom(c.size, false) : FormScreen{};
    form.archive_name = c.name;
    form.encrypt = c.encrypt;
    form.password.assign(c.password);
    form.confirmation.assign(c.confirmation);
    EXPECT_EQ(form_may_start(form), c.may) << c.name << " " << (c.size ? c.size : "-") << " " << c.password << "/"
                                           << c.confirmation;
  }
}

TEST(FormTexts, ExtensionCaptionsAndCapitalisedErrors) {
  FormScreen form;
  EXPECT_STREQ(form_extension(form), ".zip");
  form.method = EncryptionMethod::Kalyna;
  EXPECT_STREQ(form_extension(form), ".zip");  // the method counts only with encryption on
  // Only now do encryption and Kalyna hold together, and the extension changes; either one alone
  // leaves .zip.
  form.encrypt = true;
  EXPECT_STREQ(form_extension(form), ".klna");
  form.method = EncryptionMethod::ZipAes;
  EXPECT_STREQ(form_extension(form), ".zip");

  EXPECT_STREQ(volume_choice_caption({VolumeChoice::Kind::SingleFile, 0}), "Single file");
  EXPECT_STREQ(volume_choice_caption({VolumeChoice::Kind::Preset, 3}), "4.7 GB — DVD");
  EXPECT_STREQ(volume_choice_caption({VolumeChoice::Kind::Custom, 0}), "Custom size…");

  // The validator's error goes through with_capital_first before it is shown, so these lines check
  // the two functions as a pair.
  EXPECT_EQ(with_capital_first(validate_archive_name("  ").error()), "Enter the archive name");
  EXPECT_EQ(with_capital_first(validate_archive_name("a:b").error()), "The name cannot contain “:”");
  EXPECT_EQ(with_capital_first("ßx"), "SSx");  // full upper-casing may give several characters
  EXPECT_EQ(with_capital_first(""), "");
  EXPECT_EQ(with_capital_first("\xFFz"), "\xFFz");  // not UTF-8: left as it is

  test::LanguageScope uk(UiLanguage::Uk);
  EXPECT_EQ(with_capital_first(validate_archive_name("").error()), "Вкажіть назву архіву");
  EXPECT_STREQ(volume_choice_caption({VolumeChoice::Kind::Preset, 2}), "4 ГБ — флешка FAT32");
  EXPECT_STREQ(volume_choice_caption({VolumeChoice::Kind::Custom, 0}), "Свій розмір…");
}

}  // namespace
}  // namespace brosk
