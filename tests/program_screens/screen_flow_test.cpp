// The screens driven frame by frame in a toolkit context without a display: keys through the key log,
// clicks at the buttons' places, the job's side held by the test.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <mutex>

#include "bin/brosk/app/frame.hpp"
#include "bin/brosk/app/job_start.hpp"
#include "bin/brosk/app/job_window.hpp"
#include "bin/brosk/widgets/widgets.hpp"
#include "support/imgui_harness.hpp"
#include "support/window_stubs.hpp"

namespace brosk {
namespace {

using test::RecordingDesktop;
using test::RecordingWindow;

struct Button {
  const char* caption;
  bool glyph;
  float min_width;
};

class ScreenFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    locator_ = make_system_font_locator();
    harness_ = std::make_unique<test::ImGuiHarness>(*locator_, display());
    desktop_ = std::make_shared<RecordingDesktop>();
    app_.desktop = desktop_;
  }
  virtual ImVec2 display() const { return ImVec2(520, 440); }
  void frame() { harness_->raw_frame([&] { app_update(app_, window_); }); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void frames_until_keys_done() { harness_->frames_until_keys_done([&] { app_update(app_, window_); }); }

  // The job's ends of both channels, held by the test.
  void start_fake_job() {
    auto [to_window, messages] = make_channel<WorkerMessage>(0);
    auto [answers, from_window] = make_channel<PasswordReply>(0);
    app_.messages = std::move(messages);
    app_.answers = std::move(answers);
    job_ = std::move(to_window);
    replies_ = std::move(from_window);
  }

  // Clicks the button that stands `index` places from the right end of the bar (the first named is 0).
  void click_bar_button(const std::vector<Button>& buttons, std::size_t index) {
    frame();  // the bar's window exists and has its size
    const ImVec2 pos = harness_->window_pos("##bottom");
    float right = pos.x + harness_->window_size("##bottom").x - 26.0f;
    float centre = 0;
    for (std::size_t i = 0; i <= index; ++i) {
      const float width = icon_button_width(buttons[i].caption, buttons[i].glyph, buttons[i].min_width);
      centre = right - width / 2;
      right -= width + 12.0f;
    }
    test::click(*harness_, centre, pos.y + 10.0f + 19.0f, [&] { app_update(app_, window_); });
  }

  PasswordScreen* password_screen() { return std::get_if<PasswordScreen>(&app_.screen); }

  // What the toolkit keeps of edited text, as bytes.
  std::string toolkit_text_copies() {
    const ImGuiInputTextState& state = GImGui->InputTextState;
    std::string bytes;
    auto add = [&](const auto& vector) {
      if (vector.Data != nullptr)
        bytes.append(reinterpret_cast<const char*>(vector.Data), vector.Capacity * sizeof(vector.Data[0]));
    };
    add(state.TextW);
    add(state.TextA);
    add(state.InitialTextA);
    add(ImGui::GetIO().InputQueueCharacters);
    return bytes;
  }

  // Declared before the App, so that the App (and its job thread) goes before the toolkit context.
  std::unique_ptr<FontLocator> locator_;
  std::unique_ptr<test::ImGuiHarness> harness_;
  std::shared_ptr<RecordingDesktop> desktop_;
  App app_;
  RecordingWindow window_;
  Sender<WorkerMessage> job_;
  Receiver<PasswordReply> replies_;
};

bool holds_any(const std::string& bytes, std::string_view needle) {
  // The toolkit keeps wide characters as well as UTF-8: look for the first letter in either.
  return bytes.find(needle) != std::string::npos || bytes.find(needle.substr(0, 1)) != std::string::npos;
}

TEST_F(ScreenFlow, OpeningPasswordTypedWithEnterReachesTheJob) {
  start_fake_job();
  ASSERT_TRUE(job_.send(QuestionMessage{std::string("x.zip"), false, true}));
  frames(2);
  ASSERT_TRUE(password_screen());
  // Enter in the empty field sends nothing.
  harness_->tap(test::key::enter);
  frames_until_keys_done();
  ASSERT_TRUE(password_screen());
  EXPECT_FALSE(replies_.try_receive());
  // Typed and Enter, all between two frames.
  harness_->type("qz");
  harness_->tap(test::key::enter);
  frames_until_keys_done();
  auto reply = replies_.try_receive();
  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->has_value());
  EXPECT_EQ((*reply)->view(), "qz");
  EXPECT_TRUE(std::holds_alternative<ProgressScreen>(app_.screen));
  EXPECT_FALSE(holds_any(toolkit_text_copies(), "qz"));
}

// The toolkit moves the focus to the field only in the frame after the screen first shows, so what is
// typed as soon as the question is seen (a wrong password's notice included) must still reach the field
// whole: a lost first letter turns the right password into a wrong one.
TEST_F(ScreenFlow, PasswordTypedAsSoonAsTheQuestionShowsReachesTheJobWhole) {
  start_fake_job();
  for (const bool wrong : {false, true}) {
    ASSERT_TRUE(job_.send(QuestionMessage{std::string("pw.zip"), wrong, true}));
    frame();
    ASSERT_TRUE(password_screen());
    harness_->type("Right-pw");
    harness_->tap(test::key::enter);
    frames_until_keys_done();
    auto reply = replies_.try_receive();
    ASSERT_TRUE(reply && reply->has_value()) << "wrong notice " << wrong;
    EXPECT_EQ((*reply)->view(), "Right-pw") << "wrong notice " << wrong;
  }
}

TEST_F(ScreenFlow, EnterTappedWithinOneFrameStillSubmits) {
  start_fake_job();
  ASSERT_TRUE(job_.send(QuestionMessage{std::nullopt, false, true}));
  frames(2);
  harness_->type("k");
  frames_until_keys_done();
  ASSERT_EQ(password_screen()->password.view(), "k");
  harness_->tap(test::key::enter);  // pressed and released before the next frame
  frame();
  auto reply = replies_.try_receive();
  ASSERT_TRUE(reply && reply->has_value());
  EXPECT_EQ((*reply)->view(), "k");
}

TEST_F(ScreenFlow, NewPasswordMismatchWeakAndStrong) {
  start_fake_job();
  ASSERT_TRUE(job_.send(QuestionMessage{std::nullopt, false, false}));
  frames(2);
  // Enter in the password field moves on to the confirmation; what follows lands there.
  harness_->type("password");
  harness_->tap(test::key::enter);
  harness_->type("passwore");
  harness_->tap(test::key::enter);
  frames_until_keys_done();
  ASSERT_TRUE(password_screen());
  EXPECT_EQ(password_screen()->password.view(), "password");
  EXPECT_EQ(password_screen()->confirmation.view(), "passwore");
  EXPECT_FALSE(replies_.try_receive());  // a mismatch is never sent
  EXPECT_TRUE(harness_->drew_color_in("##central", rgb(255, 160, 90)));  // weak
  EXPECT_TRUE(harness_->drew_color_in("##central", rgb(242, 92, 120)));  // the mismatch notice

  // Mend the confirmation and add to both: very strong now, and equal.
  harness_->tap(test::key::backspace);
  harness_->type("d-Tr0ub4dor&3");
  frames_until_keys_done();
  for (int i = 0; i < 3; ++i) harness_->keys().pressed(test::key::tab), harness_->keys().released(test::key::tab);
  frames_until_keys_done();
  EXPECT_EQ(password_screen()->confirmation.view(), "password-Tr0ub4dor&3");
  // Typing into the password field (focused by a click) and Enter there, with the confirmation filled in.
  test::click(*harness_, 100, 160, [&] { app_update(app_, window_); });
  harness_->keys().pressed(269);  // End
  harness_->keys().released(269);
  harness_->type("-Tr0ub4dor&3");
  frames_until_keys_done();
  EXPECT_TRUE(harness_->drew_color_in("##central", rgb(69, 214, 160)));  // very strong
  harness_->tap(test::key::enter);
  frames_until_keys_done();
  auto reply = replies_.try_receive();
  ASSERT_TRUE(reply && reply->has_value());
  EXPECT_EQ((*reply)->view(), "password-Tr0ub4dor&3");
  EXPECT_FALSE(holds_any(toolkit_text_copies(), "password"));
}

TEST_F(ScreenFlow, SkipOnAQuestionRepliesWithNone) {
  start_fake_job();
  ASSERT_TRUE(job_.send(ProgressMessage{1, 3}));
  ASSERT_TRUE(job_.send(QuestionMessage{std::string("b.zip"), true, true}));
  frames(2);
  ASSERT_TRUE(password_screen());
  harness_->type("typed");
  frames_until_keys_done();
  click_bar_button({{"Extract", true, 120}, {"Skip", false, 100}}, 1);
  auto reply = replies_.try_receive();
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->has_value());
  EXPECT_TRUE(std::holds_alternative<ProgressScreen>(app_.screen));
  EXPECT_FALSE(holds_any(toolkit_text_copies(), "typed"));
}

TEST_F(ScreenFlow, CancelDuringProgressSetsTheFlagAndTheButtonWaits) {
  start_fake_job();
  ASSERT_TRUE(job_.send(ProgressMessage{0, 1}));
  frame();
  ASSERT_TRUE(std::holds_alternative<ProgressScreen>(app_.screen));
  click_bar_button({{"Cancel", true, 100}}, 0);
  EXPECT_TRUE(app_.progress->cancel_requested());
  frame();
  // The button now waits, and a click on it does nothing more.
  click_bar_button({{"Cancelling…", false, 120}}, 0);
  EXPECT_TRUE(app_.progress->cancel_requested());
  EXPECT_EQ(window_.closed, 0);
  ASSERT_TRUE(job_.send(FinishedMessage{true}));
  frame();
  EXPECT_EQ(window_.closed, 1);  // nothing to show
}

TEST_F(ScreenFlow, ShowInFolderReachesTheFileManagerWithTheFirstOutput) {
  start_fake_job();
  ASSERT_TRUE(job_.send(ItemMessage{FailedResult{"/x/bad.zip", "no"}}));
  ASSERT_TRUE(job_.send(ItemMessage{ExtractedResult{"/x/a.zip", "/x/a"}}));
  ASSERT_TRUE(job_.send(ItemMessage{CreatedResult{"/x/b.zip"}}));
  ASSERT_TRUE(job_.send(FinishedMessage{false}));
  frame();
  ASSERT_TRUE(std::holds_alternative<SummaryScreen>(app_.screen));
  click_bar_button({{"Close", false, 120}, {"Show in folder", true, 100}}, 1);
  EXPECT_EQ(desktop_->shown, (std::vector<std::filesystem::path>{"/x/a"}));
  EXPECT_GE(window_.closed, 1);
}

TEST_F(ScreenFlow, SummaryClosesOnEnter) {
  start_fake_job();
  ASSERT_TRUE(job_.send(ItemMessage{FailedResult{"/x/bad.zip", "no"}}));
  ASSERT_TRUE(job_.send(FinishedMessage{false}));
  frame();
  harness_->tap(test::key::enter);
  frames_until_keys_done();
  EXPECT_GE(window_.closed, 1);
  EXPECT_TRUE(desktop_->shown.empty());
}

// A job body that records what it was given and finishes at once.
struct RecordedJob {
  std::mutex mutex;
  std::optional<JobRequest> request;
  std::optional<std::string> preset;
  JobBody body() {
    return [this](JobContext context) {
      {
        std::lock_guard lock(mutex);
        request = context.request;
        if (context.preset_password) preset = std::string(context.preset_password->view());
      }
      send_worker_message(context, FinishedMessage{false});
    };
  }
};

class FormFlow : public ScreenFlow {
 protected:
  void SetUp() override {
    ScreenFlow::SetUp();
    FormScreen form;
    form.archive_name = "";
    app_.screen = std::move(form);
    app_.request = FormPackRequest{PackOptions{}, {"/x/a.txt"}, false};
    app_.job_body = recorded_.body();
  }
  void TearDown() override { app_.job_thread.join(); }  // before the recorder goes
  ImVec2 display() const override { return ImVec2(520, 600); }
  FormScreen& form() { return std::get<FormScreen>(app_.screen); }
  bool started() const { return app_.messages.has_value(); }
  RecordedJob recorded_;
};

TEST_F(FormFlow, EnterCreatesOnlyWhenTheFormMayStart) {
  frames(2);
  harness_->tap(test::key::enter);  // the name is empty
  frames_until_keys_done();
  EXPECT_FALSE(started());
  ASSERT_TRUE(std::holds_alternative<FormScreen>(app_.screen));
  harness_->type("notes");
  harness_->tap(test::key::enter);
  frames_until_keys_done();
  ASSERT_TRUE(started());
  app_.job_thread.join();
  std::lock_guard lock(recorded_.mutex);
  ASSERT_TRUE(recorded_.request);
  const auto* request = std::get_if<FormPackRequest>(&*recorded_.request);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->options.archive_name, "notes");
  EXPECT_EQ(request->inputs, (std::vector<std::filesystem::path>{"/x/a.txt"}));
  EXPECT_FALSE(request->encrypt);
  EXPECT_EQ(request->options.method, EncryptionMethod::Kalyna);
  EXPECT_FALSE(recorded_.preset);
}

TEST_F(FormFlow, CreateMovesThePasswordIntoTheJob) {
  form().archive_name = "safe";
  form().encrypt = true;
  form().method = EncryptionMethod::ZipAes;
  form().password.assign("pw1");
  form().confirmation.assign("pw2");
  const std::vector<Button> bar = {{"Create", true, 120}, {"Cancel", false, 100}};
  click_bar_button(bar, 0);
  EXPECT_FALSE(started());  // the passwords differ
  form().confirmation.assign("pw1");
  click_bar_button(bar, 0);
  ASSERT_TRUE(started());
  EXPECT_TRUE(std::holds_alternative<ProgressScreen>(app_.screen));
  app_.job_thread.join();
  std::lock_guard lock(recorded_.mutex);
  EXPECT_EQ(recorded_.preset, "pw1");
  const auto& request = std::get<FormPackRequest>(*recorded_.request);
  EXPECT_TRUE(request.encrypt);
  EXPECT_EQ(request.options.method, EncryptionMethod::ZipAes);
  EXPECT_EQ(std::string(app_.title.glyph), "\uE72E");
}

TEST_F(FormFlow, EscapeWithCreateInTheSameFrameClosesAndStartsNothing) {
  form().archive_name = "x";
  frame();
  const ImVec2 pos = harness_->window_pos("##bottom");
  const float width = icon_button_width("Create", true, 120);
  const float x = pos.x + harness_->window_size("##bottom").x - 26.0f - width / 2, y = pos.y + 29.0f;
  harness_->pointer(x, y, false);
  frame();
  harness_->pointer(x, y, true);
  frame();
  harness_->pointer(x, y, false);
  harness_->tap(test::key::escape);
  frame();
  EXPECT_GE(window_.closed, 1);
  EXPECT_FALSE(started());
}

}  // namespace
}  // namespace brosk
