#include <gtest/gtest.h>

#include "bin/brosk/app/progress_model.hpp"
#include "language_scope.hpp"

namespace brosk {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(ProgressBar, ModeByPhaseAndTotal) {
  struct Case {
    std::uint8_t phase;
    std::uint64_t expected;
    bool indeterminate;
  };
  const Case cases[] = {{0, 100, true}, {1, 100, true}, {2, 100, false}, {3, 100, false},
                        {4, 100, false}, {5, 100, false}, {5, 0, true}, {9, 100, true}};
  for (const Case& c : cases) EXPECT_EQ(bar_indeterminate(c.phase, c.expected), c.indeterminate) << int(c.phase);
  EXPECT_EQ(shown_phase(9), 0);
  EXPECT_EQ(shown_phase(5), 5);
  EXPECT_FLOAT_EQ(target_fraction(50, 200), 0.25f);
  EXPECT_FLOAT_EQ(target_fraction(300, 200), 1.0f);  // done running ahead
  EXPECT_FLOAT_EQ(target_fraction(5, 0), 0.0f);
}

TEST(FractionEasing, SlidesOverAQuarterSecondAndJumpsForANewKey) {
  FractionEasing easing;
  const double frame = 1.0 / 60.0;
  EXPECT_FLOAT_EQ(easing.update({2, 0}, 0.2f, 10.0, frame), 0.2f);  // first seen: at its target
  // A new target: half the frame time counts at once, then linear over 0.25 s.
  EXPECT_NEAR(easing.update({2, 0}, 0.6f, 11.0, frame), 0.2f + 0.4f * (frame / 2) / 0.25, 1e-5);
  EXPECT_NEAR(easing.update({2, 0}, 0.6f, 11.125 - frame / 2, frame), 0.4f, 1e-5);
  EXPECT_FLOAT_EQ(easing.update({2, 0}, 0.6f, 11.3, frame), 0.6f);
  // The next archive (a new key) jumps to its value instead of sliding back.
  EXPECT_FLOAT_EQ(easing.update({2, 1}, 0.05f, 11.31, frame), 0.05f);
  // A key seen before goes on from where it stopped.
  EXPECT_NEAR(easing.update({2, 0}, 0.8f, 12.0, 0.0), 0.6f, 1e-6);
}

TEST(MeasureRate, TwoSecondWindowValidAfterFourTenths) {
  RateSamples ring;
  const Clock::time_point t0 = Clock::now();
  EXPECT_FALSE(measure_rate(ring, 2, 0, t0).valid);                      // a single sample
  EXPECT_FALSE(measure_rate(ring, 2, 400, t0 + milliseconds(400)).valid);  // exactly 0.4 s: not yet
  const RateReading half = measure_rate(ring, 2, 1000, t0 + milliseconds(1000));
  ASSERT_TRUE(half.valid);
  EXPECT_DOUBLE_EQ(half.bytes_per_second, 1000.0);
  // At 2.0 s the first sample is exactly 2 s old and stays; at 2.5 s it goes.
  EXPECT_DOUBLE_EQ(measure_rate(ring, 2, 4000, t0 + milliseconds(2000)).bytes_per_second, 2000.0);
  const RateReading later = measure_rate(ring, 2, 5000, t0 + milliseconds(2500));
  EXPECT_EQ(ring.samples.front().at, t0 + milliseconds(1000));
  EXPECT_DOUBLE_EQ(later.bytes_per_second, 4000.0 / 1.5);
  // A new phase starts afresh, and so does a counter that went back (the next archive).
  EXPECT_FALSE(measure_rate(ring, 5, 6000, t0 + milliseconds(2600)).valid);
  EXPECT_EQ(ring.samples.size(), 1u);
  (void)measure_rate(ring, 5, 7000, t0 + milliseconds(2700));
  EXPECT_FALSE(measure_rate(ring, 5, 10, t0 + milliseconds(3500)).valid);
  EXPECT_EQ(ring.samples.size(), 1u);
  EXPECT_EQ(ring.phase, 5);
}

TEST(ProgressBarGeometry, SegmentFillAndSheen) {
  // Indeterminate: 0.28 of the width, at the left end when sin(1.1 t) is -1.
  const float at_left = -3.14159265f / 2.0f / 1.1f;
  const BarSegment left = indeterminate_segment(100, 600, at_left);
  EXPECT_NEAR(left.x0, 100.0f, 1e-3);
  EXPECT_NEAR(left.x1 - left.x0, 140.0f, 1e-3);
  const BarSegment middle = indeterminate_segment(100, 600, 0.0f);
  EXPECT_NEAR(middle.x0, 100.0f + 180.0f, 1e-3);
  EXPECT_NEAR(middle.color_t, 180.0f / 500.0f, 1e-5);

  EXPECT_FALSE(determinate_bar(0, 500, 0.0f, 0.0f));
  const auto tiny = determinate_bar(0, 500, 0.001f, 0.0f);
  ASSERT_TRUE(tiny);
  EXPECT_FLOAT_EQ(tiny->fill_end, 10.0f);  // never thinner than 10 points
  const auto full = determinate_bar(0, 500, 1.5f, 0.3f);
  ASSERT_TRUE(full);
  EXPECT_FLOAT_EQ(full->fill_end, 500.0f);
  EXPECT_FALSE(full->sheen);  // no sheen on a full bar
  // The sheen band is 60 wide, enters at the left (phase 0) and is clipped to the fill.
  const auto start = determinate_bar(0, 500, 0.5f, 0.0f);
  EXPECT_FALSE(start->sheen);  // all of it left of the fill
  const auto mid = determinate_bar(0, 500, 0.5f, 0.5f / 0.9f);
  ASSERT_TRUE(mid->sheen);
  EXPECT_NEAR(mid->sheen->first, (250.0f + 60.0f) * 0.5f - 60.0f, 1e-3);
  EXPECT_NEAR(mid->sheen->second - mid->sheen->first, 60.0f, 1e-3);
}

TEST(ProgressTexts, PercentTransferSpeedElapsedCounter) {
  EXPECT_EQ(percentage_text(0.42f), "42%");
  EXPECT_EQ(percentage_text(0.425f), "42%");  // a half goes to the even neighbour
  EXPECT_EQ(percentage_text(0.435f), "44%");
  EXPECT_EQ(percentage_text(1.0f), "100%");
  EXPECT_EQ(transfer_line(1048576, 2097152), "1.0 MB of 2.0 MB");

  EXPECT_FALSE(speed_line({false, 1e6}, 0, 10));
  EXPECT_FALSE(speed_line({true, 1.0}, 0, 10));  // exactly one byte a second: not shown
  EXPECT_EQ(speed_line({true, 1048576.0 * 12.4}, 0, static_cast<std::uint64_t>(1048576.0 * 12.4 * 125)),
            "12.4 MB/s · left ~2 min 5 s");
  EXPECT_EQ(speed_line({true, 2048.0}, 900, 100), "2.0 KB/s · left ~1 s");  // done past expected: nothing left

  EXPECT_FALSE(elapsed_text(1.0));
  EXPECT_FALSE(elapsed_text(-3.0));
  EXPECT_EQ(elapsed_text(1.2), "Elapsed 1 s");
  EXPECT_FALSE(archive_counter(0, 1));
  EXPECT_EQ(archive_counter(1, 3), "Archive 2 of 3");

  test::LanguageScope uk(UiLanguage::Uk);
  EXPECT_EQ(transfer_line(1536, 1048576), "1,5 КБ з 1,0 МБ");
  EXPECT_EQ(speed_line({true, 1048576.0 * 12.4}, 0, static_cast<std::uint64_t>(1048576.0 * 12.4 * 125)),
            "12,4 МБ/с · ще ~2 хв 5 с");
  EXPECT_EQ(elapsed_text(65), "Минуло 1 хв 5 с");
  EXPECT_EQ(archive_counter(0, 2), "Архів 1 з 2");
}

TEST(HeaderSubtitle, FirstNameAndTheCountOfTheRest) {
  EXPECT_EQ(items_subtitle({}), "");
  EXPECT_EQ(items_subtitle({"/home/u/Photos"}), "Photos");
  EXPECT_EQ(items_subtitle({"/"}), "");  // no last component
  EXPECT_EQ(items_subtitle({"/a/report.docx", "/a/b", "/a/c"}), "report.docx and 2 more items");
  EXPECT_EQ(items_subtitle({"/a/x", "/a/y"}), "x and 1 more item");
  EXPECT_EQ(items_subtitle({"/a/bad\xFF"}), "bad\xEF\xBF\xBD");
  {
    test::LanguageScope uk(UiLanguage::Uk);
    EXPECT_EQ(items_subtitle({"/a/report.docx", "/a/b", "/a/c"}), "report.docx та ще 2 об'єкти");
    std::vector<std::filesystem::path> six(6, "/a/x");
    EXPECT_EQ(items_subtitle(six), "x та ще 5 об'єктів");
  }
  {
    // A table language: its own word for "and" and the Polish forms by the number.
    test::LanguageScope pl(UiLanguage::Pl);
    EXPECT_EQ(items_subtitle({"/a/x", "/a/y", "/a/z"}), "x i 2 inne elementy");
    EXPECT_EQ(items_subtitle(std::vector<std::filesystem::path>(6, "/a/x")), "x i 5 innych elementów");
    EXPECT_EQ(items_subtitle({"/a/x", "/a/y"}), "x i 1 inny element");
  }
}

TEST(OverlayColor, BrightensWhatLiesUnder) {
  EXPECT_EQ(overlay_color(bar_highlight, rgb(0, 0, 0)), rgb(56, 56, 56));
  EXPECT_EQ(overlay_color(bar_highlight, rgb(255, 255, 255)), rgb(255, 255, 255));  // clamped
  EXPECT_EQ(overlay_color(bar_sheen, rgb(100, 0, 200)), rgb(161, 66, 255));
}

}  // namespace
}  // namespace brosk
