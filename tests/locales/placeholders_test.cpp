/*
 * Checks that fill_placeholders() swaps "{n}" for the n-th argument and leaves other braces as
 * they are. The arguments are applied one after another over the whole text, so the order matters
 * when a value itself contains a placeholder. The table drives the overload that takes a span of
 * strings, the second test the one that formats mixed values.
 */
#include "locales/placeholders.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "platform/os_error.hpp"

namespace brosk {
namespace {

struct FillCase {
  const char* text;
  std::vector<std::string> args;
  const char* expected;
};

TEST(FillPlaceholders, ReplacesNumberedPlaceholdersInArgumentOrder) {
  // Traced for "{0} and {1}" with "{1}" and "x": key 0 gives "{1} and {1}", then key 1 gives "x
  // and x". In "{{0}}" the inner "{0}" matches and the outer braces stay.
  const std::vector<FillCase> cases = {
      {"Archive {0} of {1}", {"2", "5"}, "Archive 2 of 5"},
      {"{1} vor {0}", {"a", "b"}, "b vor a"},
      {"{1}, then {1} again", {"x", "y"}, "y, then y again"},
      {"{0}{0}{0}", {"ab"}, "ababab"},
      {"left {2} alone", {"a", "b"}, "left {2} alone"},
      {"{0}", {}, "{0}"},
      {"{} and { 0 } and {0 } and { 0}", {"x"}, "{} and { 0 } and {0 } and { 0}"},
      {"{{0}}", {"x"}, "{x}"},
      {"{10} is not {1}", {"a", "b"}, "{10} is not b"},
      {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
      // An earlier value is scanned by the later keys, not by its own.
      {"{0} and {1}", {"{1}", "x"}, "x and x"},
      {"{0}", {"{0}"}, "{0}"},
      {"{1}{0}", {"{1}", "x"}, "xx"},
      {"«{0}» — {1}…", {"архів.zip", "\"{q}\""}, "«архів.zip» — \"{q}\"…"},
      {"", {"x"}, ""},
  };
  for (const FillCase& c : cases)
    EXPECT_EQ(fill_placeholders(c.text, std::span<const std::string>(c.args)), c.expected) << c.text;
}

TEST(FillPlaceholders, TakesAnyDisplayableValue) {
  EXPECT_EQ(fill_placeholders("Archive {0} of {1}", 2, 5u), "Archive 2 of 5");
  EXPECT_EQ(fill_placeholders("{0}", std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(fill_placeholders("{0} {1}", std::int64_t{-3}, std::string("text")), "-3 text");
  EXPECT_EQ(fill_placeholders("missing: {0}", std::filesystem::path("/tmp/a b/c.zip")), "missing: /tmp/a b/c.zip");
  // A byte that is not valid UTF-8 in a path becomes U+FFFD, the bytes EF BF BD, so the filled
  // text stays valid UTF-8.
  EXPECT_EQ(fill_placeholders("{0}", std::filesystem::path("/tmp/\xff.zip")), "/tmp/\xEF\xBF\xBD.zip");
  EXPECT_EQ(fill_placeholders("{0}: {1}", "I/O error", os_error(ENOENT)),
            "I/O error: No such file or directory (os error 2)");
  EXPECT_EQ(fill_placeholders("no values {0}"), "no values {0}");
}

}  // namespace
}  // namespace brosk
