#include "platform/utf16.hpp"

#include <gtest/gtest.h>

namespace brosk {
namespace {

TEST(Utf16, ConvertsBothWaysWithReplacement) {
  EXPECT_EQ(utf8_to_utf16("aї🔒"), (std::u16string{u'a', u'ї', 0xD83D, 0xDD12}));
  EXPECT_EQ(utf16_to_utf8(u"aї\U0001F512"), "aї🔒");
  EXPECT_EQ(utf8_to_utf16(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
  // Ill-formed UTF-8: one U+FFFD per ill-formed sequence.
  EXPECT_EQ(utf8_to_utf16("\xE2\x82x\xFF"), (std::u16string{0xFFFD, u'x', 0xFFFD}));
  EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), std::u16string(3, 0xFFFD));  // an encoded surrogate
  // Unpaired surrogates in UTF-16.
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xD83D, u'x'}), "\xEF\xBF\xBDx");
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xDD12}), "\xEF\xBF\xBD");
  EXPECT_EQ(utf16_to_utf8(std::u16string{u'x', 0xD83D}), "x\xEF\xBF\xBD");
}

}  // namespace
}  // namespace brosk
