/*
 * Checks what a job thread and its window owe each other: the thread's name and stack, one
 * Finished message whatever happens in the body, and an orderly end when either side goes away.
 * Most tests pass a small lambda as the job's body, so they decide when it sends, asks, throws or
 * waits. The JobThread tests drive the channels themselves, while the StartJob tests go through
 * start_job with an App and a recording window.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <future>
#include <thread>

#include "bin/brosk/app/job_start.hpp"
#include "job_runner.hpp"
#include "platform/threads.hpp"
#include "support/test_support.hpp"
#include "support/window_stubs.hpp"

namespace brosk {
namespace {

using namespace std::chrono_literals;
using test::RecordingWindow;

TEST(JobThread, NamedWorkerWithATwoMebibyteStack) {
  std::promise<std::pair<std::string, std::size_t>> seen;
  auto job = start_job_thread(UnpackRequest{}, std::nullopt, std::make_shared<JobProgress>(), {},
                              [&](JobContext) {
                                pthread_attr_t attributes;
                                std::size_t stack = 0;
                                // The attributes must be read on the worker itself, as
                                // pthread_self names the calling thread. They are destroyed only
                                // if the call filled them.
                                if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                                  pthread_attr_getstacksize(&attributes, &stack);
                                  pthread_attr_destroy(&attributes);
                                }
                                seen.set_value({kernel_thread_name(), stack});
                              });
  ASSERT_TRUE(job);
  job->thread.join();
  const auto [name, stack] = seen.get_future().get();
  EXPECT_EQ(name, "brosk-worker");
  // At least, not exactly, 2 MiB: the system may give a thread more than was asked for.
  EXPECT_GE(stack, std::size_t{2} << 20);
}

TEST(JobThread, FinishedOnceEvenWhenTheBodyFailsInside) {
  auto job = start_job_thread(UnpackRequest{}, std::nullopt, std::make_shared<JobProgress>(), {}, [](JobContext context) {
    // The guard sends Finished when it is destroyed, so unwinding from the throw below sends it as
    // well. The exception has to be caught outside this body, as one that escapes a thread ends
    // the process.
    FinishedGuard finished(context);
    send_worker_message(context, ProgressMessage{0, 1});
    throw std::runtime_error("an internal fault");
  });
  ASSERT_TRUE(job);
  std::vector<WorkerMessage> messages;
  while (auto m = job->messages.receive()) messages.push_back(std::move(*m));
  job->thread.join();
  // The progress message and one Finished: the failure neither loses the last message nor doubles
  // it.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<FinishedMessage>(messages.back()));
}

TEST(JobThread, AGoneWindowDropsMessagesAndAnswersNone) {
  std::promise<bool> asked_none;
  std::promise<void> window_gone;
  auto job = start_job_thread(UnpackRequest{}, std::nullopt, std::make_shared<JobProgress>(), {}, [&](JobContext context) {
    // Holds the job until both channels are closed. Without this wait the message could still be
    // delivered and the case of a gone window would not be tested.
    window_gone.get_future().wait();
    send_worker_message(context, ProgressMessage{0, 1});  // dropped, no error
    asked_none.set_value(!ask_ui_and_wait(context, true, std::string("a.zip"), false).has_value());
  });
  ASSERT_TRUE(job);
  job->messages.close();
  job->answers.close();
  window_gone.set_value();
  auto answer = asked_none.get_future();
  // The time limit reports a job stuck in its question as a failed check instead of waiting on it
  // without end.
  ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(answer.get());
  job->thread.join();
}

TEST(JobThread, EveryMessageAsksForAFrame) {
  test::TempDir dir;
  test::write_file(dir / "a.txt", "a");
  const test::JobRecord record = test::run_job(PackRequest{{dir / "a.txt"}, false});
  // One redraw per message, Finished included. A message without one could sit unseen until
  // something else caused a frame.
  EXPECT_EQ(static_cast<std::size_t>(record.redraws), record.messages.size());
  EXPECT_TRUE(record.ended_after_finished);
}

TEST(StartJob, AQuestionAskedAtOnceIsOnScreenBeforeTheFirstFrame) {
  App app;
  RecordingWindow window;
  // Asks as its first act, so start_job has to wait briefly for early messages to have the
  // password screen ready when it returns.
  app.job_body = [](JobContext context) { (void)ask_ui_and_wait(context, false, std::nullopt, false); };
  const auto before = std::chrono::steady_clock::now();
  start_job(app, window, PackRequest{{"x"}, true}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<PasswordScreen>(app.screen));
  EXPECT_FALSE(std::get<PasswordScreen>(app.screen).opening);
  EXPECT_GE(app.started, before);  // the elapsed time counts from after the wait
  ASSERT_TRUE(app.request);
  EXPECT_EQ(std::get<PackRequest>(*app.request).inputs, (std::vector<std::filesystem::path>{"x"}));
  // The App going while the job waits for its answer: the job gets none and its thread is joined.
}

TEST(StartJob, AJobEndingAtOnceWithoutResultsClosesTheWindowBeforeItsFirstFrame) {
  App app;
  RecordingWindow window;
  app.job_body = [](JobContext context) { send_worker_message(context, FinishedMessage{false}); };
  start_job(app, window, UnpackRequest{}, std::nullopt);
  // Finished arrives with no result before it, so there is nothing to show, and start_job itself
  // closes the window, exactly once.
  EXPECT_EQ(window.closed, 1);
  EXPECT_TRUE(app.job_finished);
}

TEST(StartJob, AnEndlessJobIsCancelledAndJoinedWhenTheAppGoes) {
  // Lives outside the inner block and is shared with the body, so it can still be read after the
  // App is gone.
  auto progress_seen = std::make_shared<std::atomic<bool>>(false);
  {
    App app;
    RecordingWindow window;
    app.job_body = [progress_seen](JobContext context) {
      FinishedGuard finished(context);
      while (!context.progress->cancel_requested()) std::this_thread::sleep_for(1ms);
      *progress_seen = true;
    };
    start_job(app, window, UnpackRequest{}, std::nullopt);
  }
  // True only if leaving the block both requested the cancel and waited for the thread. Without
  // the cancel the body would loop forever; without the join this could be read too early.
  EXPECT_TRUE(progress_seen->load());
}

}  // namespace
}  // namespace brosk
