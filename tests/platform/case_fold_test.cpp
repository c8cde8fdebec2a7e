#include "platform/case_fold.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace brosk {
namespace {

TEST(CaseFold, LowerCasesUnicodeAndKeepsIllFormedBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Docs/A.TXT", "docs/a.txt"},
      {"\xC3\x84RGER/\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x86\xD0\xA2.txt",
       "\xC3\xA4rger/\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD1\x96\xD1\x82.txt"},
      {"A\xFF\xC3" "B", "a\xFF\xC3" "b"},          // stray and cut-off bytes stay as they are
      {"\xC0\xC1Z", "\xC0\xC1z"},                  // overlong lead bytes too
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},    // U+10400 outside the basic plane
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(unicode_lower(in), expected) << in;
}

TEST(CaseFold, UpperCasesUnicodeAndKeepsIllFormedBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Software\\Brosk\\prefs", "SOFTWARE\\BROSK\\PREFS"},
      {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD1\x96\xD1\x82", "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x86\xD0\xA2"},
      {"\xC3\xA4\xC3\xB6", "\xC3\x84\xC3\x96"},
      {"a\xFF" "b\xE2\x82", "A\xFF" "B\xE2\x82"},  // a stray byte and a cut-off sequence stay
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},    // U+10428 outside the basic plane
      {"", ""},
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(unicode_upper(in), expected) << in;
}

// The two mappings agree on which names are the same name for ordinary letters, whatever the case.
TEST(CaseFold, MixedCaseNamesFoldAlike) {
  for (const char* name : {"ReadMe.TXT", "readme.txt", "README.TXT", "rEADmE.tXT"}) {
    EXPECT_EQ(unicode_upper(name), "README.TXT") << name;
    EXPECT_EQ(unicode_lower(name), "readme.txt") << name;
  }
}

}  // namespace
}  // namespace brosk
