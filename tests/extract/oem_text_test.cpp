/*
 * Decodes one set of three bytes under several interface languages and expects the characters of
 * that language's code page, then checks that the form without a language argument follows the
 * language set last.
 */
#include <gtest/gtest.h>

#include "extract/oem_text.hpp"

namespace brosk {
namespace {

TEST(OemText, CodePageFollowsTheInterfaceLanguage) {
  const std::string bytes = "\x8f\xe0\x9b";
  EXPECT_EQ(oem_to_string_in(UiLanguage::Uk, bytes), "ПрЫ");
  EXPECT_EQ(oem_to_string_in(UiLanguage::En, bytes), "Åα¢");
  EXPECT_EQ(oem_to_string_in(UiLanguage::De, bytes), "ÅÓø");
  EXPECT_EQ(oem_to_string_in(UiLanguage::Pl, bytes), "ĆÓŤ");
  EXPECT_EQ(oem_to_string_in(UiLanguage::Uk, ""), "");
  set_current_language(UiLanguage::Es);
  EXPECT_EQ(oem_to_string(bytes), "ÅÓø");
  set_current_language(UiLanguage::En);
  EXPECT_EQ(oem_to_string("readme.txt"), "readme.txt");
}

}  // namespace
}  // namespace brosk
