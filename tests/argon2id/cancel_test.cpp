#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>

#include "allocation_hook.hpp"
#include "argon2id/argon2id.hpp"
#include "progress/job_progress.hpp"

namespace brosk {
namespace {

struct Derivation {
  std::array<std::uint8_t, 3> password = {'p', 'w', '!'};
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 32> out{};
  Derivation() { out.fill(0xAA); }
  Argon2idResult run(const Argon2idParams& params, const JobProgress* progress) {
    return argon2id_derive(params, password, salt, out, progress);
  }
};

TEST(Argon2idCancel, FlagSetBeforeTheStartTakesNoMemory) {
  test::reset_large_allocations();
  JobProgress progress;
  progress.request_cancel();
  Derivation d;
  const auto result = d.run({65536, 1, 1}, &progress);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), Argon2idError::Cancelled);
  EXPECT_EQ(test::large_allocations().allocations, 0);
  EXPECT_EQ(d.out[0], 0xAA) << "output written on cancel";
}

// A cost that runs for many seconds (64 passes over 64 MiB; the largest cost a header may ask for only
// has longer segments, and the flag is tested every few thousand blocks of a segment, not per pass).
// The time after the cancel is counted in processor time, which is the work done whatever else the
// machine runs; on an idle machine it is the wall time.
#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's instrumented stores make the wipe of the 64 MiB array alone take over a second.
constexpr double cancel_limit_seconds = 5.0;
#else
constexpr double cancel_limit_seconds = 1.0;
#endif

TEST(Argon2idCancel, CancelMidwayEndsWithinASecondAndWipesTheArray) {
  for (std::uint32_t lanes : {1u, 4u}) {
    test::reset_large_allocations();
    JobProgress progress;
    Derivation d;
    auto running = std::async(std::launch::async, [&] { return d.run({65536, 64, lanes}, &progress); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(running.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the derivation should still be running";
    const std::clock_t asked = std::clock();
    progress.request_cancel();
    ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto result = running.get();
    EXPECT_LT(double(std::clock() - asked) / CLOCKS_PER_SEC, cancel_limit_seconds) << lanes << " lanes";
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Argon2idError::Cancelled);
    EXPECT_EQ(d.out[0], 0xAA) << "output written on cancel";
    const auto log = test::large_allocations();
    EXPECT_EQ(log.allocations, 1);
    EXPECT_EQ(log.wiped_releases, 1);
    EXPECT_EQ(log.unwiped_releases, 0);
  }
}

TEST(Argon2idCancel, AProgressThatIsNotCancelledChangesNothing) {
  JobProgress progress;
  Derivation with, without;
  ASSERT_TRUE(with.run({256, 2, 2}, &progress));
  ASSERT_TRUE(without.run({256, 2, 2}, nullptr));
  EXPECT_EQ(with.out, without.out);
}

}  // namespace
}  // namespace brosk
