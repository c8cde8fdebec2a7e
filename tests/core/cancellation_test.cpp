/*
 * Checks that a user's cancellation can still be recognised after it has travelled as an ordinary
 * IoError, and that JobProgress gives usable values for display. The error comes from
 * cancelled_io_error, passes through a wrapping reader and read_exact, and is told apart at the
 * end by is_cancelled. The interface language is state that outlives a test, so tests that compare
 * translated texts set it first and leave English behind.
 */
#include <gtest/gtest.h>

#include "core/io.hpp"
#include "core/progress/cancelled.hpp"
#include "core/progress/job_progress.hpp"
#include "locales/language.hpp"

namespace brosk {
namespace {

// A reader that fails the way an inner reader told it to, like every decoder wrapper does.
class FailingReader final : public Reader {
 public:
  explicit FailingReader(IoError error) : error_(std::move(error)) {}
  IoResult<std::size_t> read(std::span<std::uint8_t>) override { return std::unexpected(error_); }

 private:
  IoError error_;
};

// A wrapper that passes its inner reader's errors on unchanged.
class PassThroughReader final : public Reader {
 public:
  explicit PassThroughReader(Reader& inner) : inner_(inner) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override { return inner_.read(buf); }

 private:
  Reader& inner_;
};

// Has the same English words as the real cancellation but is another type, so a check that
// compared texts would be fooled by it.
class OtherPayload final : public IoPayload {
 public:
  std::string display() const override { return "cancelled by the user"; }
  std::string_view debug_name() const override { return "Other"; }
};

TEST(Cancellation, RecognisedThroughWrappersByPayloadType) {
  FailingReader inner(cancelled_io_error());
  PassThroughReader outer(inner);
  std::uint8_t buf[4];
  auto result = read_exact(outer, buf);
  ASSERT_FALSE(result);
  EXPECT_TRUE(is_cancelled(result.error()));
  // The kind is only the general Other, so code that looks at the kind alone cannot tell a
  // cancellation from other failures.
  EXPECT_EQ(result.error().kind(), IoErrorKind::Other);
}

TEST(Cancellation, SameTextWithoutThePayloadIsNotCancellation) {
  // First the text with no payload object at all, then a payload of the wrong type: neither may
  // count.
  EXPECT_FALSE(is_cancelled(IoError(IoErrorKind::Other, "cancelled by the user")));
  EXPECT_FALSE(is_cancelled(IoError(IoErrorKind::Other, std::make_shared<const OtherPayload>())));
}

TEST(Cancellation, DisplayFollowsTheInterfaceLanguage) {
  set_current_language(UiLanguage::Uk);
  EXPECT_EQ(cancelled_io_error().message(), "скасовано користувачем");
  set_current_language(UiLanguage::En);
  EXPECT_EQ(cancelled_io_error().message(), "cancelled by the user");
}

TEST(JobProgress, FractionIsClampedAndZeroWhenNothingExpected) {
  struct Case {
    std::uint64_t done, expected;
    double fraction;
  };
  // With nothing expected, 5000 done gives 0.0 instead of a division by zero; 7 of 5 would be 1.4
  // and is held at 1.0.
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
  EXPECT_STREQ(phase_text(9, false), "Preparing…");
  // The cancel flag wins over the phase: Decrypting is not shown once it is set.
  EXPECT_STREQ(phase_text(static_cast<std::uint8_t>(Phase::Decrypting), true), "Cancelling…");
  set_current_language(UiLanguage::Uk);
  EXPECT_STREQ(phase_text(static_cast<std::uint8_t>(Phase::DerivingKey), false), "Обчислення ключа з пароля…");
  // Puts English back for tests that run later in the same process.
  set_current_language(UiLanguage::En);
}

TEST(JobProgress, EmptyNameShowsAsASpace) {
  JobProgress progress;
  EXPECT_EQ(progress.display_name(), " ");
  progress.set_current_name("a/b.txt");
  EXPECT_EQ(progress.display_name(), "a/b.txt");
}

}  // namespace
}  // namespace brosk
