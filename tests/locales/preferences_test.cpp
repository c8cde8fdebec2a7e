/*
 * Checks which stored values read_pref_string() hands back and which it reports as nullopt. The
 * limit is 63 UTF-16 units, counted before trailing NULs are dropped, and the type must be a plain
 * string. Values are written through the fixture's set_preference(), which creates the preferences
 * key when needed, so the test for a missing key has to read before it writes.
 */
#include "locales/preferences.hpp"

#include <gtest/gtest.h>

#include "locales/locale_fixture.hpp"

namespace brosk {
namespace {

using namespace std::string_literals;
using test::LocaleTest;

// Needed for characters of several UTF-8 bytes, which the std::string(count, char) constructor
// cannot repeat.
std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

struct PrefCase {
  const char* what;
  RegValue stored;
  // nullopt means no usable value; it differs from "", which a stored empty string or one of NULs
  // alone yields.
  std::optional<std::string> expected;
};

TEST_F(LocaleTest, ReadPrefStringWithinTheBufferOf64Units) {
  // A lock emoji takes two units, so 31 of them plus "a" are 63 units and fit, while 32 make 64
  // and are refused. 63 Cyrillic letters fit too, although they take 126 bytes.
  const std::vector<PrefCase> cases = {
      {"plain", RegValue::string("dark"), "dark"},
      {"empty", RegValue::string(""), ""},
      {"63 ASCII characters", RegValue::string(std::string(63, 'a')), std::string(63, 'a')},
      {"64 ASCII characters", RegValue::string(std::string(64, 'a')), std::nullopt},
      // The limit counts UTF-16 units, not UTF-8 bytes.
      {"63 Cyrillic letters", RegValue::string(repeat("ї", 63)), repeat("ї", 63)},
      {"64 Cyrillic letters", RegValue::string(repeat("ї", 64)), std::nullopt},
      {"31 pairs and one unit", RegValue::string(repeat("🔒", 31) + "a"), repeat("🔒", 31) + "a"},
      {"32 surrogate pairs", RegValue::string(repeat("🔒", 32)), std::nullopt},
      {"trailing NULs", RegValue::string("light\0\0\0"s), "light"},
      {"only NULs", RegValue::string("\0\0"s), ""},
      {"a NUL inside stays", RegValue::string("da\0rk"s), "da\0rk"s},
      {"invalid UTF-8", RegValue::string("a\xff"), "a\xEF\xBF\xBD"},
      {"cut-off sequence", RegValue::string("a\xE2\x82"), "a\xEF\xBF\xBD"},
      {"expandable string", RegValue::expand_string("dark"), std::nullopt},
      {"number", RegValue::dword(1), std::nullopt},
      {"binary", RegValue::binary({'d', 0, 'a', 0}), std::nullopt},
  };
  for (const PrefCase& c : cases) {
    SCOPED_TRACE(c.what);
    set_preference("Theme", c.stored);
    EXPECT_EQ(read_pref_string("Theme"), c.expected);
    // Value names are matched without regard to case.
    EXPECT_EQ(read_pref_string("THEME"), c.expected);
  }
}

TEST_F(LocaleTest, ReadPrefStringWithoutKeyOrValue) {
  EXPECT_EQ(read_pref_string("Theme"), std::nullopt);
  // Creates the preferences key with another value in it, so the next read fails on the missing
  // value and not on the missing key.
  set_preference("Language", RegValue::string("uk"));
  EXPECT_EQ(read_pref_string("Theme"), std::nullopt);
  // The value must sit under the preferences key itself.
  ASSERT_TRUE(RegKey::create(RegHive::CurrentUser, "Software\\BROSK")->set_value("Theme", RegValue::string("dark")));
  EXPECT_EQ(read_pref_string("Theme"), std::nullopt);
}

}  // namespace
}  // namespace brosk
