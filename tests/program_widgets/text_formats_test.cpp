/*
 * Checks size, duration and password-strength texts against tables of inputs and expected results.
 * The loops stream the input or the row's name into the failure message, so a broken row can be
 * told from its neighbours. The size and duration functions take the language as an argument,
 * while the strength labels follow the current language, which is shared state; the test that
 * changes it therefore cleans up at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bin/brosk/widgets/password_strength.hpp"
#include "bin/brosk/widgets/text_formats.hpp"
#include "locales/language.hpp"

namespace brosk {
namespace {

using L = UiLanguage;

// Pins the order of decisions: unit first, then number of decimals, then rounding. Changing that
// order breaks the rows just below a limit.
TEST(FormatSize, UnitsRoundingAndDecimalCommaByLanguage) {
  struct Case {
    std::uint64_t bytes;
    const char *en, *uk, *fr, *de, *pl;
  };
  // 102359 / 1024 is 99.96, still under 100, so it keeps one decimal and rounds to "100.0 KB",
  // while 102400 is exactly 100 and has none. 1048575 / 1024 is 1023.999, so the unit stays KB and
  // the number rounds up to 1024. The largest 64-bit value is just under 2^64, and 2^64 / 2^40 is
  // 16777216 TB.
  const Case cases[] = {
      {0, "0 B", "0 Б", "0 o", "0 B", "0 B"},
      {1023, "1023 B", "1023 Б", "1023 o", "1023 B", "1023 B"},
      {1024, "1.0 KB", "1,0 КБ", "1,0 Ko", "1,0 KB", "1,0 KB"},
      {1536, "1.5 KB", "1,5 КБ", "1,5 Ko", "1,5 KB", "1,5 KB"},
      {102400, "100 KB", "100 КБ", "100 Ko", "100 KB", "100 KB"},
      {102348, "99.9 KB", "99,9 КБ", "99,9 Ko", "99,9 KB", "99,9 KB"},
      {102359, "100.0 KB", "100,0 КБ", "100,0 Ko", "100,0 KB", "100,0 KB"},  // 99.96 shows one decimal
      {1048575, "1024 KB", "1024 КБ", "1024 Ko", "1024 KB", "1024 KB"},
      {1048576, "1.0 MB", "1,0 МБ", "1,0 Mo", "1,0 MB", "1,0 MB"},
      {2560, "2.5 KB", "2,5 КБ", "2,5 Ko", "2,5 KB", "2,5 KB"},          // a tie goes to the even digit
      {3584, "3.5 KB", "3,5 КБ", "3,5 Ko", "3,5 KB", "3,5 KB"},
      {1280, "1.2 KB", "1,2 КБ", "1,2 Ko", "1,2 KB", "1,2 KB"},          // 1.25: tie to even
      {5ull << 30, "5.0 GB", "5,0 ГБ", "5,0 Go", "5,0 GB", "5,0 GB"},
      {1ull << 40, "1.0 TB", "1,0 ТБ", "1,0 To", "1,0 TB", "1,0 TB"},
      {1ull << 50, "1024 TB", "1024 ТБ", "1024 To", "1024 TB", "1024 TB"},  // TB is the largest unit
      {std::numeric_limits<std::uint64_t>::max(), "16777216 TB", "16777216 ТБ", "16777216 To", "16777216 TB",
       "16777216 TB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_size_in(L::En, c.bytes), c.en) << c.bytes;
    EXPECT_EQ(format_size_in(L::Uk, c.bytes), c.uk) << c.bytes;
    EXPECT_EQ(format_size_in(L::Fr, c.bytes), c.fr) << c.bytes;
    EXPECT_EQ(format_size_in(L::De, c.bytes), c.de) << c.bytes;
    EXPECT_EQ(format_size_in(L::Pl, c.bytes), c.pl) << c.bytes;
  }
}

// Here rounding comes before the choice of units: 59.5 becomes 60 seconds and so "1 min 0 s", and
// 3599.6 becomes 3600 and so "1 h 0 min". From an hour upwards the seconds are dropped: 7384 is 2
// h 3 min 4 s and shows as "2 h 3 min".
TEST(FormatDuration, RoundingSaturationAndUnitsByLanguage) {
  // Comparisons with NaN are false, so a plain lower limit can let it slip through; its row
  // expects the same one second as zero and negative input.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double seconds;
    const char *en, *uk, *fr, *de, *pl;
  };
  // 1e30 does not fit a 64-bit count and is held at 2^64 - 1 seconds, which is 5124095576030431
  // hours and 15 seconds, hence 0 min.
  const Case cases[] = {
      {0.0, "1 s", "1 с", "1 s", "1 s", "1 s"},
      {0.4, "1 s", "1 с", "1 s", "1 s", "1 s"},
      {-5.0, "1 s", "1 с", "1 s", "1 s", "1 s"},
      {nan, "1 s", "1 с", "1 s", "1 s", "1 s"},
      {2.5, "3 s", "3 с", "3 s", "3 s", "3 s"},  // halves away from zero
      {59.4, "59 s", "59 с", "59 s", "59 s", "59 s"},
      {59.5, "1 min 0 s", "1 хв 0 с", "1 min 0 s", "1 min 0 s", "1 min 0 s"},
      {125.0, "2 min 5 s", "2 хв 5 с", "2 min 5 s", "2 min 5 s", "2 min 5 s"},
      {3599.4, "59 min 59 s", "59 хв 59 с", "59 min 59 s", "59 min 59 s", "59 min 59 s"},
      {3599.6, "1 h 0 min", "1 год 0 хв", "1 h 0 min", "1 Std. 0 min", "1 godz. 0 min"},
      {3900.0, "1 h 5 min", "1 год 5 хв", "1 h 5 min", "1 Std. 5 min", "1 godz. 5 min"},
      {7384.0, "2 h 3 min", "2 год 3 хв", "2 h 3 min", "2 Std. 3 min", "2 godz. 3 min"},
      {1e30, "5124095576030431 h 0 min", "5124095576030431 год 0 хв", "5124095576030431 h 0 min",
       "5124095576030431 Std. 0 min", "5124095576030431 godz. 0 min"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_duration_in(L::En, c.seconds), c.en) << c.seconds;
    EXPECT_EQ(format_duration_in(L::Uk, c.seconds), c.uk) << c.seconds;
    EXPECT_EQ(format_duration_in(L::Fr, c.seconds), c.fr) << c.seconds;
    EXPECT_EQ(format_duration_in(L::De, c.seconds), c.de) << c.seconds;
    EXPECT_EQ(format_duration_in(L::Pl, c.seconds), c.pl) << c.seconds;
  }
  // Italian and Spanish have no column in the table, so one text with hours and one with minutes
  // stand for them.
  EXPECT_EQ(format_duration_in(L::It, 3600), "1 h 0 min");
  EXPECT_EQ(format_duration_in(L::Es, 61), "1 min 1 s");
}

// The expected score is log2 of the alphabet size times an effective length. The alphabet adds up
// the classes used: 26 for lowercase, 94 for all printable ASCII without a separate count for the
// space, 33 more beyond ASCII. A character that repeats or continues a run counts 0.3 instead of
// 1.
TEST(PasswordStrength, ScoresAndLevels) {
  struct Case {
    const char* name;
    std::string password;
    double score;
    int level;
  };
  // "abcdefgh" is one full character and seven run steps, 1 + 7 * 0.3 = 3.1. "password" loses 0.7
  // for its second s and gets 7.3. Seventeen equal letters score about 27.3 and eighteen about
  // 28.7, which puts the border between levels 0 and 1 in that gap. The Cyrillic word counts six
  // characters, not its twelve bytes.
  const Case cases[] = {
      {"a to h", "abcdefgh", std::log2(26.0) * 3.1, 0},
      {"password", "password", std::log2(26.0) * 7.3, 1},
      {"17 equal letters", std::string(17, 'a'), std::log2(26.0) * 5.8, 0},
      {"18 equal letters", std::string(18, 'a'), std::log2(26.0) * 6.1, 1},
      {"descending run", "cba", std::log2(26.0) * 1.6, 0},
      {"Cyrillic word: lowercase and beyond ASCII", "пароль", std::log2(59.0) * 6.0, 1},
      {"all classes", "Aa1!ж", std::log2(127.0) * 5.0, 1},
      {"space is a symbol", "a b", std::log2(58.0) * 3.0, 0},
      {"long mixed", "Tr0ub4dor&3-horse-Battery", 0.0, 4},
      {"fair", "Xk9#mQ2!", std::log2(94.0) * 8.0, 2},
      {"strong", "Xk9#mQ2!pL7$", std::log2(94.0) * 12.0, 3},
      {"empty", "", 0.0, 0},
  };
  for (const Case& c : cases) {
    const PasswordStrength strength = password_strength(c.password);
    // A score of 0.0 in the table means that the row checks the level alone.
    if (c.score > 0.0) {
      EXPECT_NEAR(strength.score, c.score, 1e-9) << c.name;
    }
    EXPECT_EQ(strength.level, c.level) << c.name << " scored " << strength.score;
  }
}

TEST(PasswordStrength, LabelsSegmentsAndColours) {
  const char* en[] = {"Very weak", "Weak", "Fair", "Strong", "Very strong"};
  // Five levels share four segments, so levels 0 and 1 both fill one.
  const int segments[] = {1, 1, 2, 3, 4};
  for (int level = 0; level < 5; ++level) {
    EXPECT_STREQ(strength_label(level), en[level]);
    EXPECT_EQ(strength_segments(level), segments[level]);
  }
  EXPECT_EQ(strength_color(0).light, rgb(200, 49, 77));
  EXPECT_EQ(strength_color(1).dark, rgb(255, 160, 90));
  EXPECT_NE(strength_color(0).light, strength_color(1).light);  // one segment each, told apart by colour
  set_current_language(UiLanguage::Uk);
  EXPECT_STREQ(strength_label(4), "Дуже надійний");
  set_current_language(UiLanguage::Pl);
  // Pins that Polish has a text of its own, without fixing its wording.
  EXPECT_STRNE(strength_label(0), "Very weak");
  // The language set above would otherwise carry over into tests that run later in the same
  // process.
  clear_language_cache();
}

}  // namespace
}  // namespace brosk
