/*
 * Drives a background watcher from the side of an extraction: the tests change the shared state
 * and wait for the effect. The watcher carries the running byte count to the progress and the
 * guard, and turns a user's cancel or a guard's stop into a set token. Publication happens on
 * another thread, so its effects are polled for. Progress, guard and state are declared before the
 * watcher, so that they outlive it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "extract/cancel_token.hpp"
#include "extract/rar_watcher.hpp"
#include "locales/language.hpp"

namespace brosk {
namespace {

using namespace std::chrono_literals;

// Polls cond for up to two seconds (many ticks).
template <class F>
bool eventually(F cond) {
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < until) {
    if (cond()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // A last look after the deadline catches a condition that came true during the final sleep.
  return cond();
}

TEST(CancelToken, ParentChainAndSharedCopies) {
  CancelToken root;
  CancelToken copy = root;
  CancelToken child = CancelToken::child_of(root);
  CancelToken grandchild = CancelToken::child_of(child);
  EXPECT_FALSE(grandchild.is_set());
  grandchild.set();
  EXPECT_TRUE(grandchild.is_set());
  EXPECT_FALSE(child.is_set());
  EXPECT_FALSE(root.is_set());
  CancelToken other = CancelToken::child_of(child);
  // Copies share one flag, so setting the copy shows in root and, through the parent links, in
  // both generations below.
  copy.set();
  EXPECT_TRUE(root.is_set());
  EXPECT_TRUE(child.is_set());
  EXPECT_TRUE(other.is_set());
}

TEST(RarWatcher, PublishesBytesAndTheEntryName) {
  JobProgress progress;
  ExtractGuard guard(std::nullopt, 1 << 20);
  RarWatchState state(progress, &guard, CancelToken());
  auto watcher = RarWatcher::start(state);
  ASSERT_TRUE(watcher);
  state.name->set("dir/first.bin");
  state.written->fetch_add(1000);
  EXPECT_TRUE(eventually([&] { return progress.bytes_done() == 1000 && guard.written() == 1000; }));
  EXPECT_EQ(progress.current_name(), "dir/first.bin");
  // The counter is a running total: 1000 + 234 must arrive as 1234, not as 2234 from adding the
  // whole count again.
  state.written->fetch_add(234);
  EXPECT_TRUE(eventually([&] { return progress.bytes_done() == 1234; }));
  EXPECT_EQ(guard.written(), 1234u);
  EXPECT_FALSE(state.token.is_set());
  watcher->finish();
  EXPECT_TRUE(state.done.load());
}

TEST(RarWatcher, CancelFlagSetsTheToken) {
  JobProgress progress;
  RarWatchState state(progress, nullptr, CancelToken());
  auto watcher = RarWatcher::start(state);
  ASSERT_TRUE(watcher);
  std::this_thread::sleep_for(60ms);
  EXPECT_FALSE(state.token.is_set());
  progress.request_cancel();
  EXPECT_TRUE(eventually([&] { return state.token.is_set(); }));
}

TEST(RarWatcher, GuardStopSetsTheTokenAndKeepsTheMessage) {
  set_current_language(UiLanguage::En);
  JobProgress progress;
  ExtractGuard guard(std::nullopt, 1);
  RarWatchState state(progress, &guard, CancelToken());
  auto watcher = RarWatcher::start(state);
  ASSERT_TRUE(watcher);
  state.written->store(2ULL << 30);
  EXPECT_TRUE(eventually([&] { return state.token.is_set(); }));
  watcher->finish();
  EXPECT_EQ(guard.take_stop_message(),
            "Extraction stopped: the archive expands abnormally and looks like a zip bomb.");
  EXPECT_FALSE(progress.cancel_requested());
  // The reader then ends as cancelled; the stop message is what the branch reports.
  const ArchiveError reported = guard.with_stop_message(ArchiveError::cancelled());
  EXPECT_EQ(reported.kind(), ArchiveError::Kind::Message);
  // The message was already taken once above, so taking it must leave it in place.
  EXPECT_EQ(reported.text(), *guard.take_stop_message());
}

TEST(RarWatcher, FinishJoinsWithinATickAndDoneBeforeStartReturnsAtOnce) {
  JobProgress progress;
  RarWatchState state(progress, nullptr, CancelToken());
  {
    auto watcher = RarWatcher::start(state);
    ASSERT_TRUE(watcher);
    const auto start = std::chrono::steady_clock::now();
    watcher->finish();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  }
  RarWatchState finished(progress, nullptr, CancelToken());
  finished.done = true;
  finished.written->store(99);
  // Called directly on this thread, so the test would hang if the function did not see done; the
  // 99 bytes stay unpublished.
  rar_watcher(finished);
  EXPECT_EQ(progress.bytes_done(), 0u);
}

TEST(RarWatcher, MovedWatcherStillRunsUntilItsOwnerFinishes) {
  JobProgress progress;
  RarWatchState state(progress, nullptr, CancelToken());
  auto started = RarWatcher::start(state);
  ASSERT_TRUE(started);
  RarWatcher watcher = std::move(*started);
  // Moving the handle must not end the watch: the moved-from object may not mark the state as
  // done.
  EXPECT_FALSE(state.done.load());
  state.written->store(5);
  EXPECT_TRUE(eventually([&] { return progress.bytes_done() == 5; }));
}

}  // namespace
}  // namespace brosk
