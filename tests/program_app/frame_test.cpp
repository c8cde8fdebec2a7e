/*
 * Drives the window's per-frame update without a display and checks how it reacts to the job, the
 * user and the window. A test plays the job by sending messages into a channel, runs one or more
 * frames, then looks at the App's state, at the calls the RecordingWindow counted and at the
 * replies sent back. Everything runs on one thread, so nothing happens between frames and messages
 * must be sent before the frame meant to see them.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "bin/brosk/app/frame.hpp"
#include "bin/brosk/app/frame_loop.hpp"
#include "bin/brosk/app/job_window.hpp"
#include "support/window_stubs.hpp"

namespace brosk {
namespace {

using test::RecordingWindow;

// A toolkit context with no display: built fonts, a fixed frame time, input set by the test.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither loads nor saves window settings, so runs don't affect one
    // another.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(520, 440);
    io.DeltaTime = 1.0f / 60.0f;
    // Ties Escape to slot 27 of KeysDown, the slot the Escape test presses.
    io.KeyMap[ImGuiKey_Escape] = 27;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels builds the font atlas, which NewFrame needs; the pixels themselves are
    // not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  void TearDown() override { ImGui::DestroyContext(context_); }

  // The update draws with ImGui calls, so it has to run between NewFrame and Render.
  void frame(App& app, RecordingWindow& window) {
    ImGui::NewFrame();
    app_update(app, window);
    ImGui::Render();
  }
  // Gives the App a running job: the test holds the job's ends of both channels.
  void start_fake_job(App& app) {
    // The tests queue several messages before a frame takes them, on the same thread, so a send
    // here must not wait for the receiver.
    auto [to_window, messages] = make_channel<WorkerMessage>(0);
    auto [answers, from_window] = make_channel<PasswordReply>(0);
    app.messages = std::move(messages);
    app.answers = std::move(answers);
    job_side_ = std::move(to_window);
    answers_ = std::move(from_window);
  }

  ImGuiContext* context_ = nullptr;
  // While this end stays open the job counts as running, even if it sends nothing; closing it
  // without a FinishedMessage looks like a job that died.
  Sender<WorkerMessage> job_side_;
  Receiver<PasswordReply> answers_;
};

TEST_F(FrameTest, CloseWithoutAJobGoesAhead) {
  // The third round leaves the screen a new App starts with.
  for (int which = 0; which < 3; ++which) {
    App app;
    if (which == 0) app.screen = HomeScreen{};
    if (which == 1) app.screen = FormScreen{};
    RecordingWindow window;
    window.user_close = true;
    frame(app, window);
    EXPECT_EQ(window.cancelled, 0);
    EXPECT_FALSE(app.progress->cancel_requested());
  }
}

TEST_F(FrameTest, CloseWhileAJobRunsIsRefusedAndCancelsIt) {
  App app;
  start_fake_job(app);
  RecordingWindow window;
  window.user_close = true;
  frame(app, window);
  EXPECT_EQ(window.cancelled, 1);
  EXPECT_TRUE(app.close_when_finished);
  EXPECT_TRUE(app.progress->cancel_requested());
  EXPECT_EQ(window.closed, 0);

  // The job ends after its results: the window closes by itself, without the summary.
  ASSERT_TRUE(job_side_.send(ItemMessage{CreatedResult{"a.zip"}}));
  ASSERT_TRUE(job_side_.send(FinishedMessage{true}));
  // A new window has no close request from the user, so the close counted here comes from
  // close_when_finished.
  RecordingWindow later;
  frame(app, later);
  EXPECT_EQ(later.closed, 1);
  EXPECT_EQ(app.results.size(), 1u);
  EXPECT_TRUE(app.job_finished);
  EXPECT_TRUE(app.job_cancelled);
}

TEST_F(FrameTest, CloseDuringAPasswordQuestionAnswersWithNoPassword) {
  App app;
  start_fake_job(app);
  ASSERT_TRUE(job_side_.send(QuestionMessage{std::string("x.7z"), false, true}));
  RecordingWindow window;
  // The question must be on screen before the user closes; this frame takes the message and
  // switches to it.
  frame(app, window);
  ASSERT_TRUE(std::holds_alternative<PasswordScreen>(app.screen));
  window.user_close = true;
  frame(app, window);
  EXPECT_TRUE(std::holds_alternative<ProgressScreen>(app.screen));
  auto reply = answers_.try_receive();
  ASSERT_TRUE(reply);
  // Two levels: the outer optional says a reply arrived, the inner one is empty because no
  // password was given.
  EXPECT_FALSE(reply->has_value());  // no password
}

TEST_F(FrameTest, MessagesWaitingTogetherAreAppliedInOrderInOneFrame) {
  App app;
  start_fake_job(app);
  ASSERT_TRUE(job_side_.send(ProgressMessage{0, 3}));
  ASSERT_TRUE(job_side_.send(ItemMessage{FailedResult{"a.zip", "bad"}}));
  ASSERT_TRUE(job_side_.send(ProgressMessage{1, 3}));
  ASSERT_TRUE(job_side_.send(ItemMessage{SkippedResult{"b.zip"}}));
  ASSERT_TRUE(job_side_.send(FinishedMessage{false}));
  RecordingWindow window;
  frame(app, window);
  // Both progress messages were applied and the later one stays: index 1 of 3.
  EXPECT_EQ(app.last_index, 1u);
  EXPECT_EQ(app.last_count, 3u);
  EXPECT_EQ(app.results.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<SummaryScreen>(app.screen));  // a failure is something to show
  EXPECT_EQ(window.closed, 0);
}

TEST_F(FrameTest, FinishedWithNothingToShowClosesTheWindow) {
  // No results at all, and skipped items alone, both count as nothing to show.
  const std::vector<std::vector<ItemResult>> cases = {{}, {SkippedResult{"a"}, SkippedResult{"b"}}};
  for (const auto& results : cases) {
    App app;
    start_fake_job(app);
    for (const auto& result : results) ASSERT_TRUE(job_side_.send(ItemMessage{result}));
    ASSERT_TRUE(job_side_.send(FinishedMessage{false}));
    RecordingWindow window;
    frame(app, window);
    EXPECT_EQ(window.closed, 1) << results.size();
  }
}

TEST_F(FrameTest, ProgressDuringAPasswordQuestionKeepsTheQuestion) {
  App app;
  start_fake_job(app);
  ASSERT_TRUE(job_side_.send(QuestionMessage{std::nullopt, true, true}));
  ASSERT_TRUE(job_side_.send(ProgressMessage{2, 5}));
  RecordingWindow window;
  frame(app, window);
  ASSERT_TRUE(std::holds_alternative<PasswordScreen>(app.screen));
  EXPECT_TRUE(std::get<PasswordScreen>(app.screen).wrong_password);
  // The progress is still recorded behind the question, ready for when the progress screen
  // returns.
  EXPECT_EQ(app.last_index, 2u);
}

TEST_F(FrameTest, JobThatVanishedWithoutFinishingLeavesTheWindowClosable) {
  App app;
  start_fake_job(app);
  ASSERT_TRUE(job_side_.send(ItemMessage{FailedResult{"a", "broken"}}));
  job_side_.close();  // the job thread is gone, its last message never came
  RecordingWindow window;
  frame(app, window);
  // The closed channel stands in for the missing FinishedMessage; otherwise the App would go on
  // refusing to close for a job that can't answer.
  EXPECT_TRUE(app.job_finished);
  window.user_close = true;
  frame(app, window);
  EXPECT_EQ(window.cancelled, 0);
}

TEST_F(FrameTest, SecondAndThirdFramesTakeTheFocusAndTheFirstThreeAskForMore) {
  App app;
  app.screen = HomeScreen{};
  RecordingWindow window;
  std::vector<int> focus_after;
  std::vector<bool> requested;
  for (int i = 0; i < 5; ++i) {
    (void)app.redraw.take_due(RedrawHandle::Clock::now() + std::chrono::hours(1));
    frame(app, window);
    focus_after.push_back(window.focused);
    // Requests left from earlier were taken just before the frame, with a time an hour ahead, so a
    // due time found now was asked for by this frame.
    requested.push_back(app.redraw.next_due().has_value());
  }
  EXPECT_EQ(focus_after, (std::vector<int>{0, 1, 2, 2, 2}));
  EXPECT_EQ(requested, (std::vector<bool>{true, true, true, false, false}));
  // The count stops at three, which is enough to tell the opening frames from the rest.
  EXPECT_EQ(app.frame_count, 3);
}

TEST_F(FrameTest, EscapeClosesWithoutAJobAndCancelsARunningOne) {
  // ImGui reports a press when a key goes from up to down, so the key is released for a second
  // frame and the next call starts from up again.
  auto press_escape = [this](App& app, RecordingWindow& window) {
    ImGui::GetIO().KeysDown[27] = true;
    frame(app, window);
    ImGui::GetIO().KeysDown[27] = false;
    frame(app, window);
  };
  App home;
  home.screen = HomeScreen{};
  RecordingWindow home_window;
  press_escape(home, home_window);
  // The helper runs two frames and the App may ask to close in both, so the exact number is left
  // open.
  EXPECT_GE(home_window.closed, 1);

  App job;
  start_fake_job(job);
  RecordingWindow job_window;
  press_escape(job, job_window);
  EXPECT_EQ(job_window.closed, 0);
  EXPECT_TRUE(job.progress->cancel_requested());

  // On a password question Escape refuses it, without cancelling the job.
  App asking;
  start_fake_job(asking);
  // The screen is set directly, with no question sent, so the reply below comes from Escape alone.
  asking.screen = PasswordScreen{};
  RecordingWindow asking_window;
  press_escape(asking, asking_window);
  EXPECT_TRUE(std::holds_alternative<ProgressScreen>(asking.screen));
  EXPECT_FALSE(asking.progress->cancel_requested());
  auto reply = answers_.try_receive();
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->has_value());
}

TEST_F(FrameTest, AnswerRestartsTheElapsedTimeAndShowsProgressEvenWithoutAJob) {
  App app;
  app.screen = PasswordScreen{};
  const auto before = app.started;
  // No channel was set up, so this also shows that an answer nobody can receive does no harm to
  // the change of screen.
  send_answer(app, SecretText("pw"));
  EXPECT_TRUE(std::holds_alternative<ProgressScreen>(app.screen));
  // The clock may not have moved between the two readings, so equal times are accepted.
  EXPECT_GE(app.started, before);
}

}  // namespace
}  // namespace brosk

