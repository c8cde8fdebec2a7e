#include <gtest/gtest.h>

#include "platform/code_page.hpp"

namespace brosk {
namespace {

TEST(CodePage, OemPageOfEachLanguage) {
  const std::pair<const char*, const char*> table[] = {
      {"uk", "CP866"}, {"pl", "CP852"}, {"de", "CP850"}, {"fr", "CP850"}, {"it", "CP850"},
      {"es", "CP850"}, {"en", "CP437"}, {"", "CP437"},   {"xx", "CP437"},
  };
  for (const auto& [code, page] : table) EXPECT_STREQ(oem_code_page_for_language(code), page) << code;
}

TEST(CodePage, DecodesEachOemPage) {
  EXPECT_EQ(decode_code_page("\x8f\xe0\xa8\xa2\xa5\xe2", "CP866"), "Привет");
  EXPECT_EQ(decode_code_page("\x81\xe1\x9b", "CP437"), "üß¢");
  EXPECT_EQ(decode_code_page("\xa5\x88", "CP852"), "ął");
  EXPECT_EQ(decode_code_page("\x9b\xd0", "CP850"), "øð");
  EXPECT_EQ(decode_code_page("plain.txt", "CP437"), "plain.txt");
  // Long input grows the output buffer without losing text.
  const std::string many(10000, '\xe1');
  std::string expected;
  for (int i = 0; i < 10000; ++i) expected += "ß";
  EXPECT_EQ(decode_code_page(many, "CP437"), expected);
}

TEST(CodePage, NothingForEmptyInputOrAnUnknownPage) {
  EXPECT_EQ(decode_code_page("", "CP437"), std::nullopt);
  EXPECT_EQ(decode_code_page("abc", "NO-SUCH-PAGE"), std::nullopt);
  // Invalid in the page: a lone UTF-8 lead byte read as UTF-8 input.
  EXPECT_EQ(decode_code_page("\xc3", "UTF-8"), std::nullopt);
}

}  // namespace
}  // namespace brosk
