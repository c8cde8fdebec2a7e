#include <gtest/gtest.h>

#include <limits>

#include "core/file_time.hpp"
#include "core/utf8.hpp"

namespace brosk {
namespace {

TEST(Utf8, ValidityAndLossyConversion) {
  struct Case {
    std::string_view bytes;
    bool valid;
    std::string_view lossy;
  };
  const Case cases[] = {
      {"plain.txt", true, "plain.txt"},
      {"звіт.pdf", true, "звіт.pdf"},
      {"\xF0\x9F\x93\xA6", true, "\xF0\x9F\x93\xA6"},
      {"a\x80z", false, "a\xEF\xBF\xBDz"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong "/"
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xE2\x82", false, "\xEF\xBF\xBD"},                  // cut short
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << c.bytes;
  }
}

TEST(Utf8, DecodesOneCodePointOrStepsOverOneByte) {
  struct Case {
    std::string_view bytes;
    char32_t code_point;
    std::size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"A!", 0x41, 1, true},
      {"\xD0\x96x", 0x416, 2, true},
      {"\xE2\x80\xA6", 0x2026, 3, true},
      {"\xEF\xBF\xBF", 0xFFFF, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\xC0\x80", 0xFFFD, 1, false},          // overlong
      {"\xE0\x80\x80", 0xFFFD, 1, false},      // overlong
      {"\xED\xA0\x80", 0xFFFD, 1, false},      // surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1, false},  // past U+10FFFF
      {"\xE2\x80", 0xFFFD, 1, false},          // cut off
      {"\x80", 0xFFFD, 1, false},
  };
  for (const Case& c : cases) {
    const Utf8Step step = decode_utf8(c.bytes);
    EXPECT_EQ(step.code_point, c.code_point) << c.bytes;
    EXPECT_EQ(step.length, c.length) << c.bytes;
    EXPECT_EQ(step.valid, c.valid) << c.bytes;
  }
}

TEST(FileTime, UnixConversions) {
  static_assert(file_time_from_unix(0) == 116444736000000000ULL);
  static_assert(file_time_from_unix(1, 500) == 116444736010000005ULL);
  static_assert(unix_seconds_from_file_time(116444736010000005ULL) == 1);
  static_assert(file_time_from_unix(-11644473601) == 0);
  EXPECT_EQ(unix_seconds_from_file_time(0), -11644473600);
}

TEST(FileTime, TimesPastTheLastFileTimeSaturate) {
  // Plain variables, so that the conversion runs as it does for a time read from a file.
  std::int64_t last_whole = 1833029933770;  // the last second whose file time fits
  std::int64_t past = 2000000000000;
  std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(file_time_from_unix(last_whole), std::uint64_t{1844674407370} * 10000000u);
  EXPECT_EQ(file_time_from_unix(last_whole + 1), ~std::uint64_t{0});
  EXPECT_EQ(file_time_from_unix(past, 999999999), ~std::uint64_t{0});
  EXPECT_EQ(file_time_from_unix(largest), ~std::uint64_t{0});
  // Nanoseconds out of their range count as the last tick of the second, never as a second more.
  EXPECT_EQ(file_time_from_unix(0, 4000000000u), file_time_from_unix(0, 999999999));
}

}  // namespace
}  // namespace brosk
