/*
 * Runs real programs, mostly /bin/sh scripts, and checks what reaches them and what comes back.
 * Arguments, environment, descriptors and folder are observed from inside the child, which writes
 * what it sees to a file that the test reads afterwards. After a waiting call the file is
 * complete, while a detached child has to be polled for. Exit codes and signals share one integer
 * result.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

std::string text_of(const std::filesystem::path& path) {
  // A missing file reads as empty, which lets the polling below treat not yet created and not yet
  // written alike.
  if (!std::filesystem::exists(path)) return "";
  const auto bytes = test::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// Waits for a detached program to write its file.
std::string await(const std::filesystem::path& path) {
  // Gives up after 300 rounds of 10 ms, about three seconds, and then returns an empty text. The
  // extra 20 ms give a write that has only begun time to finish.
  for (int i = 0; i < 300 && text_of(path).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return text_of(path);
}

TEST(Process, EveryArgumentArrivesWholeAndUnread) {
  test::TempDir dir;
  const std::string out = (dir / "args").string();
  const std::vector<std::string> given = {"a b", "", "\"q\"", "$HOME", "`id`", "; rm -rf x", "*", "line\nbreak"};
  // With sh -c the first argument after the script becomes $0, here the output path, and the loop
  // walks through the rest. The brackets make an empty argument visible as [].
  std::vector<std::string> argv = {"/bin/sh", "-c", "for a do printf '[%s]' \"$a\"; done > \"$0\"", out};
  argv.insert(argv.end(), given.begin(), given.end());
  ASSERT_EQ(run_and_wait(argv), 0);
  EXPECT_EQ(text_of(out), "[a b][][\"q\"][$HOME][`id`][; rm -rf x][*][line\nbreak]");
}

TEST(Process, TheExitCodeOrTheSignalIsTheResult) {
  EXPECT_EQ(run_and_wait({"/bin/sh", "-c", "exit 7"}), 7);
  // $$ is the shell itself, so it dies from signal 9 and the result is 137.
  EXPECT_EQ(run_and_wait({"/bin/sh", "-c", "kill -9 $$"}), 128 + 9);
}

TEST(Process, AProgramThatCannotStartIsAnError) {
  test::TempDir dir;
  test::write_file(dir / "not-executable", "#!/bin/sh\n");
  struct Case {
    std::vector<std::string> argv;
    IoErrorKind kind;
  };
  const Case cases[] = {
      {{(dir / "missing").string()}, IoErrorKind::NotFound},
      {{(dir / "not-executable").string()}, IoErrorKind::PermissionDenied},
      {{"sh", "-c", "exit 0"}, IoErrorKind::NotFound},  // never looked up on a search path
      {{}, IoErrorKind::InvalidInput},
  };
  for (const Case& c : cases) {
    auto ran = run_and_wait(c.argv);
    ASSERT_FALSE(ran) << (c.argv.empty() ? "(empty)" : c.argv[0]);
    EXPECT_EQ(ran.error().kind(), c.kind) << ran.error().message();
    // A detached start must report the same failure, although the program is not the caller's
    // child.
    auto started = start_detached(c.argv);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind(), c.kind);
  }
}

TEST(Process, TheEnvironmentGetsTheGivenVariablesOnTop) {
  test::TempDir dir;
  test::ScopedEnv env;
  env.set("BROSK_PROCESS_KEPT", "kept");
  env.set("BROSK_PROCESS_REPLACED", "old");
  const std::string out = (dir / "env").string();
  ASSERT_EQ(run_and_wait({"/bin/sh", "-c", "printf '%s %s %s' \"$BROSK_PROCESS_KEPT\" \"$BROSK_PROCESS_REPLACED\" \"$BROSK_PROCESS_NEW\" > \"$0\"", out},
                         {.environment = {{"BROSK_PROCESS_REPLACED", "new"}, {"BROSK_PROCESS_NEW", "added"}}}),
            0);
  EXPECT_EQ(text_of(out), "kept new added");
}

TEST(Process, OutputCanBeDiscardedAndNoOtherDescriptorLeaks) {
  test::TempDir dir;
  const int stray = ::open("/dev/null", O_RDONLY);  // without close-on-exec
  ASSERT_GE(stray, 3);
  const std::string out = (dir / "fds").string();
  // The shell's own descriptors, read before any redirection of its own.
  const std::string script = "o=$(readlink /proc/$$/fd/1); e=$(readlink /proc/$$/fd/2); l=; [ -e /proc/$$/fd/" +
                             std::to_string(stray) + " ] && l=leaked; printf '%s\\n%s\\n%s' \"$o\" \"$e\" \"$l\" > \"$0\"";
  // In the script, $$ stays the outer shell's process id even inside $( ), so readlink sees that
  // shell's streams and not the pipe of the substitution. The last redirection affects printf
  // alone.
  ASSERT_EQ(run_and_wait({"/bin/sh", "-c", script, out},
                         {.environment = {}, .standard_output = ChildOutput::Discard, .standard_error = ChildOutput::Discard}),
            0);
  EXPECT_EQ(text_of(out), "/dev/null\n/dev/null\n");
  ::close(stray);
}

TEST(Process, ADetachedProgramIsNoChildOfTheCaller) {
  test::TempDir dir;
  const std::string out = (dir / "parent").string();
  ASSERT_TRUE(start_detached({"/bin/sh", "-c", "sleep 0.05; echo $PPID > \"$0\"", out}));
  const std::string parent = await(out);
  ASSERT_FALSE(parent.empty());
  EXPECT_NE(std::stoi(parent), static_cast<int>(::getpid()));
  int status = 0;
  // A positive result would be a finished child that nobody had waited for.
  EXPECT_LE(::waitpid(-1, &status, WNOHANG), 0) << "nothing left to collect";
}

TEST(Process, CaptureTakesBothStreamsAndTheExitCode) {
  auto run = run_and_capture({"/bin/sh", "-c", "echo out; echo err >&2; exit 7"});
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->exit_code, 7);
  EXPECT_EQ(run->output, "out\nerr\n");
}

TEST(Process, FilesFolderRemovedVariablesAndNullInput) {
  test::TempDir dir;
  test::ScopedEnv env;
  env.set("BROSK_PROCESS_GONE", "present");
  LaunchOptions options;
  options.standard_output = ChildOutput::File;
  options.standard_error = ChildOutput::File;
  options.output_file = dir / "both.txt";
  // Both streams name the same file and both lines must survive, so the second must not truncate
  // or overwrite what the first wrote.
  options.error_file = dir / "both.txt";
  options.removed_environment = {"BROSK_PROCESS_GONE"};
  options.working_folder = dir.path();
  options.null_input = true;
  // ${NAME-unset} prints unset only for an absent variable, not for an empty one. cat reads to the
  // end of its input, so with null input it ends at once.
  ASSERT_EQ(run_and_wait({"/bin/sh", "-c", "pwd; echo \"${BROSK_PROCESS_GONE-unset}\" >&2; cat"}, options), 0);
  EXPECT_EQ(text_of(dir / "both.txt"), dir.path().string() + "\nunset\n");

  LaunchOptions errors_only;
  errors_only.standard_output = ChildOutput::Discard;
  errors_only.standard_error = ChildOutput::File;
  errors_only.error_file = dir / "err.txt";
  ASSERT_EQ(run_and_wait({"/bin/sh", "-c", "echo dropped; echo kept >&2"}, errors_only), 0);
  EXPECT_EQ(text_of(dir / "err.txt"), "kept\n");
}

TEST(Process, AStartedProgramIsPolledStoppedAndNeverOutlivesItsHandle) {
  auto child = start_process({"/bin/sleep", "30"});
  ASSERT_TRUE(child) << child.error().message();
  auto running = child->try_wait();
  // The outer check is that the poll worked, the inner one that there is no exit result yet.
  ASSERT_TRUE(running);
  EXPECT_FALSE(*running);
  child->signal(SIGTERM);
  EXPECT_EQ(child->wait(), 128 + SIGTERM);
  EXPECT_FALSE(child->running());
  pid_t pid = 0;
  {
    auto other = start_process({"/bin/sleep", "30"});
    ASSERT_TRUE(other);
    pid = other->pid();
  }
  // Signal 0 sends nothing but still succeeds for a zombie, so the handle must have both ended and
  // collected the program.
  EXPECT_NE(::kill(pid, 0), 0) << "the program outlived its handle";
}

TEST(Process, FindProgramLooksOnPathOnlyWhenAsked) {
  EXPECT_TRUE(find_program("sh"));
  EXPECT_EQ(find_program("/bin/sh"), std::filesystem::path("/bin/sh"));
  EXPECT_FALSE(find_program("brosk-no-such-program-anywhere"));
  EXPECT_FALSE(find_program(""));
}

}  // namespace
}  // namespace brosk
