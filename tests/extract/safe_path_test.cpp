/*
 * Checks how archive entry names become relative paths, which names are refused, and which entries
 * a selection covers. A table fixes the exact result for chosen names; a random run then checks
 * properties that hold whatever the name was. The separate check for device names compares a whole
 * name as given, while the path function applies it to the part before the first dot.
 */
#include <gtest/gtest.h>

#include <random>

#include "extract/safe_path.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

using namespace std::string_literals;

// An expected value of nullopt means that the name must be refused as a whole.
struct Case {
  std::string name;
  std::optional<std::string> expected;  // components joined by '/'
};

TEST(SafeRelativePath, TableOfNames) {
  // Rows with mixed rules fix the order of the steps. Characters are replaced before the device
  // check, so nul: becomes nul_ and needs no prefix; trailing dots and spaces go before it, so PRN
  // with a space gives _PRN. The test for .. sees the component untrimmed: .. with a space after
  // it is trimmed to an empty name and written as _. The s suffix keeps the zero bytes inside a
  // name.
  const Case cases[] = {
      // separators, empty and dot components
      {"a/./b", "a/b"},
      {"a//b/", "a/b"},
      {"a\\b/c\\\\d", "a/b/c/d"},
      {"./x", "x"},
      {"", std::nullopt},
      {"/", std::nullopt},
      {"./.\\.", std::nullopt},
      {"\\\\", std::nullopt},
      // ".." anywhere refuses the whole name, behind either separator
      {"a/../b", std::nullopt},
      {"..", std::nullopt},
      {"../evil", std::nullopt},
      {"..\\evil", std::nullopt},
      {"a\\..\\..\\etc\\passwd", std::nullopt},
      {"x\\..", std::nullopt},
      {"a/..\\b", std::nullopt},
      {"/..", std::nullopt},
      {"ok/fine/../../..", std::nullopt},
      // absolute paths, drives, UNC and device prefixes become relative
      {"/etc/passwd", "etc/passwd"},
      {"//etc//shadow", "etc/shadow"},
      {"C:\\x\\y", "C_/x/y"},
      {"c:evil.exe", "c_evil.exe"},
      {"\\\\srv\\share\\f", "srv/share/f"},
      {"\\\\?\\C:\\Windows\\x", "_/C_/Windows/x"},
      {"\\\\.\\PhysicalDrive0", "PhysicalDrive0"},
      {"\\\\.\\CON", "_CON"},
      {"\\??\\C:\\x", "__/C_/x"},
      // forbidden and control characters
      {"report?.txt", "report_.txt"},
      {"a:b", "a_b"},
      {"a\tb", "a_b"},
      {"\"*:<>?|", "_______"},
      {"a\x1f" "b\x7f", "a_b\x7f"},
      {"a\0b"s, "a_b"},
      {"\0"s, "_"},
      {"..\0"s, ".._"},
      {"x/\0/y"s, "x/_/y"},
      // trailing dots and spaces
      {"name. . .", "name"},
      {"...", "_"},
      {" .", "_"},
      {".. ", "_"},
      {" ..", "_"},
      {"x/.../y", "x/_/y"},
      {" lead", " lead"},
      {".hidden", ".hidden"},
      // reserved device names, before the first dot, ASCII case-insensitive, equal length
      {"CON", "_CON"},
      {"con.txt", "_con.txt"},
      {"Com1.tar.gz", "_Com1.tar.gz"},
      {"LPT¹", "_LPT¹"},
      {"com³.log", "_com³.log"},
      {"conin$", "_conin$"},
      {"CONOUT$.x", "_CONOUT$.x"},
      {"dir/aux/nul.txt", "dir/_aux/_nul.txt"},
      {"aux.", "_aux"},
      {"PRN ", "_PRN"},
      {"CONSOLE", "CONSOLE"},
      {"COM10", "COM10"},
      {"COM⁴", "COM⁴"},
      {"CON .txt", "CON .txt"},
      {"nul:", "nul_"},
      {"x.con", "x.con"},
      // everything else is kept
      {"Звіт/файл.txt", "Звіт/файл.txt"},
      {"a b/c d", "a b/c d"},
  };
  for (const auto& c : cases) {
    const auto got = safe_relative_path(c.name);
    if (!c.expected) {
      // The message may read got because gtest evaluates it on failure, and then got holds a
      // value.
      EXPECT_FALSE(got) << "name '" << c.name << "' gave '" << got->string() << "'";
    } else {
      ASSERT_TRUE(got) << "name '" << c.name << "' was refused";
      EXPECT_EQ(got->string(), *c.expected) << "name '" << c.name << "'";
      EXPECT_TRUE(got->is_relative());
    }
  }
}

TEST(SafeRelativePath, OverlongNamesAreKeptWhole) {
  const std::string component(1000, 'a');
  EXPECT_EQ(safe_relative_path(component)->string(), component);
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "d/";
  const auto rel = safe_relative_path(deep + "f");
  ASSERT_TRUE(rel);
  // 5000 folders and the final f give 5001 components, so neither length nor depth is cut.
  EXPECT_EQ(std::distance(rel->begin(), rel->end()), 5001);
}

// Whatever the name, an answer is a plain relative path whose components are ordinary names.
TEST(SafeRelativePath, RandomNamesNeverLeaveTheDestination) {
  // The dot appears twice to make .. likelier, and the fixed seed repeats the same names on each
  // run.
  const char alphabet[] = {'a', '.', '.', '/', '\\', ' ', ':', '\0', 'C', '?'};
  std::mt19937 rng(42);
  const std::filesystem::path root = "/dest/root";
  int refused = 0;
  for (int i = 0; i < 50000; ++i) {
    std::string name(rng() % 12, 'a');
    for (char& c : name) c = alphabet[rng() % sizeof alphabet];
    const auto rel = safe_relative_path(name);
    if (!rel) {
      ++refused;
      continue;
    }
    ASSERT_TRUE(rel->is_relative()) << name;
    for (const auto& part : *rel) {
      const std::string text = part.string();
      ASSERT_FALSE(text.empty() || text == "." || text == "..") << name;
      // The explicit length of 5 keeps the zero byte in the set and lets the search go past it.
      ASSERT_EQ(text.find_first_of(std::string("/\\\0:?", 5)), std::string::npos) << name;
      ASSERT_NE(text.back(), '.') << name;
      ASSERT_NE(text.back(), ' ') << name;
    }
    const std::string joined = (root / *rel).lexically_normal().string();
    // The slash at the end of the prefix rejects both the root itself and a sibling such as
    // /dest/rootx.
    ASSERT_EQ(joined.rfind("/dest/root/", 0), 0u) << name;
  }
  EXPECT_GT(refused, 0);
}

TEST(ReservedDeviceName, MatchesWholeNamesOnly) {
  for (const char* name : {"CON", "con", "CoNiN$", "conout$", "PRN", "aux", "NUL", "com0", "COM9", "COM¹", "lpt²",
                           "LPT³", "lpt5"})
    EXPECT_TRUE(is_reserved_device_name(name)) << name;
  // The match is exact: a space on either side or a missing digit is enough to fail it.
  for (const char* name : {"", "CO", "CONS", "COM", "COM10", "LPT", "NULL", "COM⁴", "CON ", " CON", "CÖN"})
    EXPECT_FALSE(is_reserved_device_name(name)) << name;
}

TEST(Selection, WholeComponentPrefixes) {
  const std::optional<std::vector<std::string>> none;
  const std::optional<std::vector<std::string>> a = std::vector<std::string>{"a"};
  const std::optional<std::vector<std::string>> deep = std::vector<std::string>{"x", "a\\b/"};
  // No selection takes every entry, while an empty one takes none.
  const std::optional<std::vector<std::string>> empty = std::vector<std::string>{};
  EXPECT_TRUE(is_selected(none, "anything/at/all"));
  EXPECT_TRUE(is_selected(a, "a"));
  EXPECT_TRUE(is_selected(a, "a/b.txt"));
  EXPECT_FALSE(is_selected(a, "ab.txt"));
  EXPECT_FALSE(is_selected(a, "b/a"));
  EXPECT_TRUE(is_selected(deep, "a/b/c"));
  EXPECT_TRUE(is_selected(deep, "x"));
  EXPECT_FALSE(is_selected(deep, "a/bc"));
  EXPECT_FALSE(is_selected(deep, "a"));
  EXPECT_FALSE(is_selected(empty, "a"));
}

}  // namespace
}  // namespace brosk
