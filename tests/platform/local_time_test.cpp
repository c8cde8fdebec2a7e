/*
 * Checks conversion between calendar times and counts of 100-nanosecond ticks since 1601, in both
 * directions. Expected values are written as Unix seconds and turned into ticks by a helper. Each
 * test first sets the process time zone, so the results do not depend on the machine. The local
 * conversion gives nothing before 1970 in UTC, while the UTC conversion goes back to 1601.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/local_time.hpp"

namespace brosk {
namespace {

constexpr std::uint64_t unix_epoch_ticks = 116444736000000000ULL;
// One second is 10,000,000 ticks, so ticks(1) is 116444736010000000.
constexpr std::uint64_t ticks(std::int64_t unix_seconds) {
  return static_cast<std::uint64_t>(unix_seconds) * 10000000ULL + unix_epoch_ticks;
}

// Sets the process time zone for one test and puts the old one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    // Copied into a string because setenv may invalidate the pointer getenv returned. If TZ was
    // absent, old_ stays empty and the destructor unsets the variable again.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // Makes the C library take up the new TZ.
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

SystemTime at(std::uint16_t y, std::uint16_t mo, std::uint16_t d, std::uint16_t h = 0, std::uint16_t mi = 0,
              std::uint16_t s = 0, std::uint16_t ms = 0) {
  SystemTime t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.milliseconds = ms;
  return t;
}

TEST(LocalTime, ValidTimesInUtcGiveExactTicks) {
  ScopedTimeZone utc("UTC0");
  EXPECT_EQ(local_systemtime_to_utc(at(1970, 1, 1)), unix_epoch_ticks);
  EXPECT_EQ(local_systemtime_to_utc(at(1980, 1, 1)), ticks(315532800));
  EXPECT_EQ(local_systemtime_to_utc(at(2020, 2, 29, 23, 59, 59, 999)), ticks(1583020799) + 9990000);
  EXPECT_EQ(local_systemtime_to_utc(at(2107, 12, 31, 23, 59, 58)), ticks(4354819198));
  SystemTime wrong_weekday = at(1980, 1, 1);
  wrong_weekday.day_of_week = 5;  // 1 January 1980 was a Tuesday; the field is not consulted
  EXPECT_EQ(local_systemtime_to_utc(wrong_weekday), ticks(315532800));
}

TEST(LocalTime, ImpossibleAndEarlyTimesGiveNothing) {
  ScopedTimeZone utc("UTC0");
  struct Case {
    const char* what;
    SystemTime t;
  };
  // mktime would carry such fields over, turning 31 April into 1 May, so a result here would be a
  // silently shifted date. 1900 is no leap year, being divisible by 100 but not by 400. The last
  // two rows are real dates, refused only for being before 1970.
  const Case cases[] = {
      {"month 0", at(1999, 0, 10)},          {"month 13", at(1999, 13, 10)},
      {"day 0", at(1999, 5, 0)},             {"31 April", at(1999, 4, 31)},
      {"29 February 2021", at(2021, 2, 29)}, {"29 February 1900", at(1900, 2, 29)},
      {"hour 24", at(1999, 5, 5, 24)},       {"minute 60", at(1999, 5, 5, 1, 60)},
      {"second 60", at(1999, 5, 5, 1, 1, 60)}, {"second 62", at(1999, 5, 5, 1, 1, 62)},
      {"1000 ms", at(1999, 5, 5, 1, 1, 1, 1000)}, {"year 1600", at(1600, 1, 1)},
      {"year 30828", at(30828, 1, 1)},      {"just before 1970", at(1969, 12, 31, 23, 59, 59, 999)},
      {"1601", at(1601, 1, 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(local_systemtime_to_utc(c.t), std::nullopt) << c.what;
}

TEST(LocalTime, DaylightSavingFollowsTheRulesOfTheDate) {
  // POSIX offsets count westwards, so EET-2 is two hours ahead of UTC. Summer time runs from the
  // last Sunday of March at 03:00 to the last Sunday of October at 04:00.
  ScopedTimeZone kyiv("EET-2EEST,M3.5.0/3,M10.5.0/4");
  // 2021-01-15 12:00 is UTC+2, 2021-07-15 12:00 is UTC+3.
  EXPECT_EQ(local_systemtime_to_utc(at(2021, 1, 15, 12)), ticks(1610704800));
  EXPECT_EQ(local_systemtime_to_utc(at(2021, 7, 15, 12)), ticks(1626339600));
  // Local midnight of 1 January 1970 is still 1969 in UTC.
  EXPECT_EQ(local_systemtime_to_utc(at(1970, 1, 1, 1, 59, 59)), std::nullopt);
  EXPECT_EQ(local_systemtime_to_utc(at(1970, 1, 1, 2)), unix_epoch_ticks);
}

TEST(LocalTime, UtcCalendarTimesIgnoreTheZone) {
  ScopedTimeZone kyiv("EET-2EEST,M3.5.0/3,M10.5.0/4");
  EXPECT_EQ(utc_systemtime_to_file_time(at(2021, 6, 1, 12)), ticks(1622548800));
  EXPECT_EQ(utc_systemtime_to_file_time(at(1970, 1, 1)), unix_epoch_ticks);
  EXPECT_EQ(utc_systemtime_to_file_time(at(1601, 1, 1)), 0u) << "no 1970 floor for UTC times";
  EXPECT_EQ(utc_systemtime_to_file_time(at(2020, 2, 29, 23, 59, 59, 999)), ticks(1583020799) + 9990000);
  for (const SystemTime& t : {at(2021, 0, 1), at(2021, 2, 29), at(2021, 6, 1, 25), at(2021, 6, 1, 1, 1, 62)})
    EXPECT_EQ(utc_systemtime_to_file_time(t), std::nullopt);
}

TEST(LocalTime, FileTimeBackToLocalCalendar) {
  ScopedTimeZone kyiv("EET-2EEST,M3.5.0/3,M10.5.0/4");
  // 1,230,000 ticks are 123 ms. 09:00 UTC becomes 12:00 in summer time, and converting back must
  // return the same tick count.
  const auto t = file_time_to_local_systemtime(ticks(1626339600) + 1230000);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->year, 2021);
  EXPECT_EQ(t->month, 7);
  EXPECT_EQ(t->day, 15);
  EXPECT_EQ(t->day_of_week, 4);  // a Thursday
  EXPECT_EQ(t->hour, 12);
  EXPECT_EQ(t->minute, 0);
  EXPECT_EQ(t->second, 0);
  EXPECT_EQ(t->milliseconds, 123);
  EXPECT_EQ(local_systemtime_to_utc(*t), ticks(1626339600) + 1230000);
  // A count with the top bit set is out of range.
  EXPECT_EQ(file_time_to_local_systemtime(0x8000000000000000ULL), std::nullopt);
}

}  // namespace
}  // namespace brosk
