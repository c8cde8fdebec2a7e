/*
 * Checks how a cancelled job is told from a failed one and how its progress is shared between
 * threads. A cancellation travels as an ordinary IoError whose payload type marks it, so it has to
 * come through reader layers unchanged and must not be recognised by its text. JobProgress is
 * tested for its limits first and then with four writing threads and one reading thread at once.
 * The interface language is global state: tests that change it put English back at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/io.hpp"
#include "locales/language.hpp"
#include "progress/cancelled.hpp"
#include "progress/job_progress.hpp"

namespace brosk {
namespace {

// A reader that fails the way an inner reader told it to, like every decoder wrapper does.
class FailingReader final : public Reader {
 public:
  explicit FailingReader(IoError error) : error_(std::move(error)) {}
  // Returns a copy of the stored error and leaves the buffer untouched, so repeated reads fail
  // alike.
  IoResult<std::size_t> read(std::span<std::uint8_t>) override { return std::unexpected(error_); }

 private:
  IoError error_;
};

// A wrapper that passes its inner reader's errors on unchanged.
class PassThroughReader final : public Reader {
 public:
  // Holds only a reference, so the inner reader must outlive the wrapper.
  explicit PassThroughReader(Reader& inner) : inner_(inner) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override { return inner_.read(buf); }

 private:
  Reader& inner_;
};

// Carries the very text of a real cancellation in a payload of a different type, to show that
// neither the wording nor the mere presence of a payload decides.
class OtherPayload final : public IoPayload {
 public:
  std::string display() const override { return "cancelled by the user"; }
  std::string_view debug_name() const override { return "Other"; }
};

TEST(Cancellation, RecognisedThroughWrappersByPayloadType) {
  FailingReader inner(cancelled_io_error());
  PassThroughReader outer(inner);
  std::uint8_t buf[4];
  // The error passes through the inner reader, the wrapper and read_exact. If one of them built a
  // new error from the text, the payload would be lost.
  auto result = read_exact(outer, buf);
  ASSERT_FALSE(result);
  EXPECT_TRUE(is_cancelled(result.error()));
  EXPECT_EQ(result.error().kind(), IoErrorKind::Other);
}

TEST(Cancellation, SameTextWithoutThePayloadIsNotCancellation) {
  EXPECT_FALSE(is_cancelled(IoError(IoErrorKind::Other, "cancelled by the user")));
  EXPECT_FALSE(is_cancelled(IoError(IoErrorKind::Other, std::make_shared<const OtherPayload>())));
}

TEST(Cancellation, DisplayFollowsTheInterfaceLanguage) {
  set_current_language(UiLanguage::Uk);
  // Each error is made after its language is set, so this does not settle whether the text is
  // chosen when the error is made or when it is read.
  EXPECT_EQ(cancelled_io_error().message(), "скасовано користувачем");
  set_current_language(UiLanguage::En);
  EXPECT_EQ(cancelled_io_error().message(), "cancelled by the user");
}

TEST(JobProgress, FractionIsClampedAndZeroWhenNothingExpected) {
  struct Case {
    std::uint64_t done, expected;
    double fraction;
  };
  // 5000 of 0 must give 0.0 instead of a division by zero, 7 of 5 would be 1.4 and is held at 1.0,
  // and 1 of 4 is a plain 0.25.
  for (const Case& c : {Case{5000, 0, 0.0}, Case{0, 0, 0.0}, Case{7, 5, 1.0}, Case{5, 5, 1.0},
                        Case{1, 4, 0.25}}) {
    JobProgress progress;
    progress.set_bytes_done(c.done);
    progress.set_bytes_expected(c.expected);
    EXPECT_DOUBLE_EQ(progress.fraction(), c.fraction) << c.done << "/" << c.expected;
  }
}

TEST(JobProgress, CheckCancelFailsWithTheCancellationErrorOnceRequested) {
  JobProgress progress;
  EXPECT_TRUE(progress.check_cancel());
  progress.request_cancel();
  auto result = progress.check_cancel();
  ASSERT_FALSE(result);
  EXPECT_TRUE(is_cancelled(result.error()));
}

TEST(JobProgress, PhaseTexts) {
  set_current_language(UiLanguage::En);
  EXPECT_STREQ(phase_text(static_cast<std::uint8_t>(Phase::Extracting), false), "Extracting…");
  // phase_text takes a plain byte, not a Phase, so a bare number must yield a text too.
  EXPECT_STREQ(phase_text(9, false), "Preparing…");
  // With the second argument set, the cancelling text replaces that of the phase.
  EXPECT_STREQ(phase_text(static_cast<std::uint8_t>(Phase::Decrypting), true), "Cancelling…");
  set_current_language(UiLanguage::Uk);
  EXPECT_STREQ(phase_text(static_cast<std::uint8_t>(Phase::DerivingKey), false), "Обчислення ключа з пароля…");
  set_current_language(UiLanguage::En);
}

TEST(JobProgress, EmptyNameShowsAsASpace) {
  JobProgress progress;
  EXPECT_EQ(progress.display_name(), " ");
  progress.set_current_name("a/b.txt");
  EXPECT_EQ(progress.display_name(), "a/b.txt");
}

// The window reads while the workers write; run under the thread sanitizer this also shows that every
// field is shared safely.
TEST(JobProgress, WorkersAndTheWindowShareItConcurrently) {
  JobProgress progress;
  constexpr int workers = 4;
  constexpr int steps = 20000;
  std::atomic<bool> done{false};
  // Reads without pause until the workers are done. A name must be seen whole, either the initial
  // space or one that begins as the workers write it, and the fraction may not pass 1.0 while both
  // its numbers change.
  std::thread window([&] {
    while (!done.load()) {
      const std::string name = progress.display_name();
      EXPECT_TRUE(name == " " || name.starts_with("entry-")) << name;
      EXPECT_LE(progress.fraction(), 1.0);
      (void)progress.status_text();
    }
  });
  {
    // Leaving this block joins the threads, so every addition is finished before the totals are
    // checked.
    std::vector<std::jthread> threads;
    // The worker number is captured by value because the loop moves on while the thread runs; the
    // rest is shared by reference.
    for (int w = 0; w < workers; ++w)
      threads.emplace_back([&, w] {
        for (int i = 0; i < steps; ++i) {
          progress.add_bytes_done(3);
          if (i % 64 == 0) progress.set_current_name("entry-" + std::to_string(w) + "-" + std::to_string(i));
          // All workers store the same total of 3 × 4 × 20000 = 240000, so it does not matter
          // which one writes last.
          if (i % 1000 == 0) progress.set_bytes_expected(std::uint64_t{3} * workers * steps);
        }
      });
  }
  progress.request_cancel();
  // Has to precede the join, or the reading loop would never end.
  done.store(true);
  window.join();
  // The exact sum shows that no addition was lost between threads.
  EXPECT_EQ(progress.bytes_done(), std::uint64_t{3} * workers * steps);
  EXPECT_DOUBLE_EQ(progress.fraction(), 1.0);
  EXPECT_TRUE(progress.cancel_requested());
}

}  // namespace
}  // namespace brosk
