/*
 * Checks which window settings a launch mode gives, which title, glyph and accents a job request
 * gives, and how a redraw handle keeps, hands out and signals requests. The first two tests are
 * tables: a row holds an input and its expected values, and one loop compares them. The redraw
 * tests pass their own time points or count calls to an attached callback, so they never sleep.
 * Expected texts are English except where the first test switches language and then clears that
 * choice.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bin/brosk/app/operation_title.hpp"
#include "bin/brosk/app/redraw.hpp"
#include "bin/brosk/app/window_settings.hpp"
#include "bin/brosk/look/palette.hpp"
#include "locales/language.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

TEST(WindowSettings, TitleAndSizeByLaunchMode) {
  struct Case {
    LaunchMode mode;
    std::string title;
    int width, height;
  };
  // A job's title follows its request: the flag after the inputs picks Encrypting over Archiving.
  // The job rows share 520 by 440, while the add and home windows are taller.
  const Case cases[] = {
      {JobLaunch{PackRequest{{"a"}, true}}, "BROSK — Encrypting", 520, 440},
      {JobLaunch{PackRequest{{"a"}, false}}, "BROSK — Archiving", 520, 440},
      {JobLaunch{UnpackRequest{{"a.zip"}}}, "BROSK — Extracting", 520, 440},
      {JobLaunch{FormPackRequest{{}, {"a"}, true}}, "BROSK — Encrypting", 520, 440},
      {AddLaunch{{"a"}}, "BROSK — Add to archive", 520, 600},
      {HomeLaunch{false}, "BROSK", 520, 570},
      {HomeLaunch{true}, "BROSK", 520, 570},
  };
  for (const Case& c : cases) {
    const WindowSettings settings = window_settings(c.mode);
    EXPECT_EQ(settings.title, c.title);
    EXPECT_EQ(settings.width, c.width) << c.title;
    EXPECT_EQ(settings.height, c.height) << c.title;
  }
  set_current_language(UiLanguage::Uk);
  EXPECT_EQ(window_settings(LaunchMode(JobLaunch{UnpackRequest{{"a"}}})).title, "BROSK — Розпакування");
  EXPECT_EQ(window_settings(LaunchMode(HomeLaunch{})).title, "BROSK");
  // The language set above is process-wide state. Dropping it keeps Ukrainian from reaching later
  // tests, which expect English titles.
  clear_language_cache();
}

TEST(OperationTitle, TitleGlyphAndAccentsByRequest) {
  test::TempDir dir;
  test::write_file(dir / "b.klna", std::string("KLNA") + std::string(60, '\0'));
  // Four signature bytes and 18 zeros make the 22-byte end record that is by itself a valid empty
  // ZIP.
  test::write_file(dir / "a.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  using namespace palette;
  struct Case {
    JobRequest request;
    std::string text;
    std::string glyph;
    Rgba accent, second;
  };
  // With encryption on, the form's method decides the first accent: Kalyna gives red and ZipAes
  // blue, under the same glyph. For unpacking, one .klna in the list is enough: a.zip with b.klna
  // is Decrypting, a.zip alone is Extracting.
  const Case cases[] = {
      {PackRequest{{"x"}, true}, "Encrypting archive", "\uE72E", accent_red.get(), accent_amber.get()},
      {PackRequest{{"x"}, false}, "Archiving", "\uF012", accent_blue.get(), accent_amber.get()},
      {FormPackRequest{{}, {"x"}, false}, "Add to archive", "\uE710", accent_blue.get(), accent_amber.get()},
      {FormPackRequest{{std::nullopt, std::nullopt, EncryptionMethod::Kalyna}, {"x"}, true}, "Add to archive", "\uE72E",
       accent_red.get(), accent_amber.get()},
      {FormPackRequest{{std::nullopt, std::nullopt, EncryptionMethod::ZipAes}, {"x"}, true}, "Add to archive", "\uE72E",
       accent_blue.get(), accent_amber.get()},
      {UnpackRequest{{dir / "a.zip", dir / "b.klna"}}, "Decrypting archive", "\uE785", accent_red.get(), accent_blue.get()},
      {UnpackRequest{{dir / "a.zip"}}, "Extracting", "\uE838", accent_blue.get(), accent_green.get()},
  };
  for (const Case& c : cases) {
    const OperationTitle title = operation_title(c.request);
    EXPECT_EQ(std::string(title.text), c.text);
    EXPECT_EQ(std::string(title.glyph), c.glyph) << c.text;
    EXPECT_EQ(title.accent, c.accent) << c.text;
    EXPECT_EQ(title.second_accent, c.second) << c.text;
  }
}

TEST(RedrawHandle, EarliestRequestWinsAndIsTakenOnce) {
  RedrawHandle handle;
  const auto now = RedrawHandle::Clock::now();
  EXPECT_FALSE(handle.next_due());
  handle.request_after(std::chrono::seconds(10));
  handle.request_after(std::chrono::milliseconds(33));
  ASSERT_TRUE(handle.next_due());
  // The 33 ms request came second but is due first. One second leaves room for a slow run and is
  // still far below the 10 seconds asked for earlier.
  EXPECT_LT(*handle.next_due(), now + std::chrono::seconds(1));
  EXPECT_FALSE(handle.take_due(now));  // not due yet
  // Taking a due request consumes it, so the same time point asked again gives false.
  EXPECT_TRUE(handle.take_due(now + std::chrono::seconds(1)));
  EXPECT_FALSE(handle.take_due(now + std::chrono::seconds(1)));
}

TEST(RedrawHandle, WakesTheWindowFromAnyThreadAndStaysSafeAfterTeardown) {
  RedrawHandle handle;
  std::atomic<int> wakes{0};
  handle.attach([&] { ++wakes; });
  // The copy shares its state with the original, which is why the later detach on the original
  // also silences requests made through the copy.
  RedrawHandle job_copy = handle;
  std::thread job([job_copy]() mutable {
    for (int i = 0; i < 100; ++i) job_copy.request();
  });
  job.join();
  EXPECT_EQ(wakes.load(), 100);
  handle.detach();
  std::thread late([job_copy]() mutable { job_copy.request(); });
  late.join();
  EXPECT_EQ(wakes.load(), 100);
  // Detaching drops only the callback. The requests were never taken, so a due time is still
  // there.
  EXPECT_TRUE(handle.next_due());
}

}  // namespace
}  // namespace brosk
